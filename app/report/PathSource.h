#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace kelvorin {

// The paths given on the command line, then those of the list, read one at a
// time so that a list of any length is never held whole.
//
// A list is UTF-8, with or without a byte-order mark, UTF-16 LE with its
// mark (what a Windows editor may save) or without one (what
// `cmd /u /c dir /b > list.txt` writes), or UTF-16 BE with its mark; on
// Windows a line whose bytes are not UTF-8 is read in the ANSI code page, as
// `dir /b > list.txt` writes it.
// Lines end in "\n" or "\r\n", or with -0 in a NUL.
//
// A list is hostile: an entry is read into at most the room of the longest
// path, and one longer than that, or a line holding a NUL byte (a list from
// find -print0 read without -0), is refused and passed over to its end.
// An empty line (an editor's last one) is no path at all; with -0 an empty
// entry is the empty path, as given.
class PathSource {
public:
    // Turns one path given on the command line into the paths it stands for.
    using Expand = std::function<std::vector<std::string>(const std::string& path)>;
    // Told why an entry of the list was refused ("line 3 holds a NUL byte; ...").
    using Refuse = std::function<void(const std::string& why)>;

#ifdef _WIN32
    // The longest path Windows opens, through the \\?\ form.
    static constexpr std::size_t kLongestPath = 32767;
    static constexpr const char* kLongestPathUnit = "UTF-16 units";
#else
    // PATH_MAX less its closing NUL.
    static constexpr std::size_t kLongestPath = 4095;
    static constexpr const char* kLongestPathUnit = "bytes";
#endif

    PathSource(const std::vector<std::string>& paths, std::istream* list, bool nulSeparated, Expand expand = nullptr,
               Refuse refuse = nullptr);

    std::optional<std::string> Next();
    bool ReadFailed() const { return readFailed_; }
    // Whether any entry of the list was refused.
    bool Refused() const { return refused_; }

private:
    // What reading one entry of the list gave.
    enum class Entry { Path, TooLong, End };

    std::optional<std::string> NextFromList();
    void DetectEncoding();
    bool ReadUtf16Unit(char32_t& unit);
    Entry ReadUtf16Entry(std::string& path);
    Entry ReadByteEntry(std::string& path);
    bool TakePending(std::string& path);
    std::optional<std::string> WhyRefused(const std::string& path, Entry entry) const;

    const std::vector<std::string>& paths_;
    std::size_t next_ = 0;
    std::vector<std::string> expanded_;
    std::size_t nextExpanded_ = 0;
    std::istream* list_;
    char separator_;
    Expand expand_;
    std::string pending_;  // bytes read ahead that begin the first line
    bool encodingKnown_ = false;
    enum class Utf16 { None, Le, Be } utf16_ = Utf16::None;
    bool readFailed_ = false;
    Refuse refuse_;
    bool refused_ = false;
    std::uint64_t entries_ = 0;  // entries of the list read so far, for the messages
    std::vector<char> room_;     // one entry's bytes, as many as the longest path may take
};

// The paths a command-line path stands for. On Windows, where the shell
// hands `*.wav` over as it is, a name with * or ? in its last part is
// expanded to the matching names in the order Explorer and dir show them
// (case aside, numbers by their value); one that matches nothing stands for
// no path at all. Elsewhere the shell has done that.
std::vector<std::string> ExpandPathPattern(const std::string& path);

}  // namespace kelvorin
