#pragma once

#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace kelvorin {

// The paths given on the command line, then those of the list, read one at a
// time so that a list of any length is never held whole.
//
// A list is UTF-8, with or without a byte-order mark, or UTF-16 LE with its
// mark (what a Windows editor may save); on Windows a line whose bytes are
// not UTF-8 is read in the ANSI code page, as `dir /b > list.txt` writes it.
// Lines end in "\n" or "\r\n", or with -0 in a NUL.
class PathSource {
public:
    // Turns one path given on the command line into the paths it stands for.
    using Expand = std::function<std::vector<std::string>(const std::string& path)>;

    PathSource(const std::vector<std::string>& paths, std::istream* list, bool nulSeparated, Expand expand = nullptr);

    std::optional<std::string> Next();
    bool ReadFailed() const { return readFailed_; }

private:
    std::optional<std::string> NextFromList();
    void DetectEncoding();
    bool ReadUtf16Line(std::string& path);
    bool ReadByteLine(std::string& path);

    const std::vector<std::string>& paths_;
    std::size_t next_ = 0;
    std::vector<std::string> expanded_;
    std::size_t nextExpanded_ = 0;
    std::istream* list_;
    char separator_;
    Expand expand_;
    std::string pending_;  // bytes read ahead that begin the first line
    bool encodingKnown_ = false;
    bool utf16_ = false;
    bool readFailed_ = false;
};

// The paths a command-line path stands for. On Windows, where the shell
// hands `*.wav` over as it is, a name with * or ? in its last part is
// expanded to the matching names, in order, as Windows programs expand it;
// one that matches nothing stays as it is. Elsewhere the shell has done that.
std::vector<std::string> ExpandPathPattern(const std::string& path);

}  // namespace kelvorin
