#pragma once

#include "platform/FileSystem.h"
#include "inspect/WaveState.h"
#include "inspect/InspectionTypes.h"
#include "present/Policy.h"
#include "toolkit/ListControl.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin {

// The report lines that tell of one chunk: its id and length lines and what
// follows them about it (playing time, a cut body), [first, end).
struct ChunkLines {
    std::size_t first = 0;
    std::size_t end = 0;
    ChunkHeader chunk;
};

// Which lines of the report belong to which chunk, in report order.
class ReportChunks {
public:
    void Add(const ChunkLines& lines) { chunks_.push_back(lines); }
    void Clear() { chunks_.clear(); }
    // The last entry grows by the lines told of its chunk after its header.
    void ExtendLast(std::size_t end)
    {
        if (!chunks_.empty())
            chunks_.back().end = end;
    }
    const ChunkLines* Last() const { return chunks_.empty() ? nullptr : &chunks_.back(); }
    // The chunk whose lines hold this line, if any.
    std::optional<ChunkHeader> ChunkAt(std::size_t line) const;

private:
    std::vector<ChunkLines> chunks_;
};

// Inspects the WAVE file named by the argument string: appends the report to
// the list line by line as the walk finds each value, and fills the state.
// HeaderOK ends true only when the whole walk ran. No sample is read and
// the file is closed again before it returns. A file that cannot be read
// gets one more line, the system's reason. When `chunks` is given, it is
// filled with which lines tell of which chunk.
// The path in the program's argument string. A path that names nothing as
// given, but is wrapped in one pair of double quotation marks, names what
// lies inside: Windows hands over a path with spaces that way.
std::string TakeWavePath(std::string_view argumentString, FileSystem& files);

// The paths the window is started with: the argument string as one path
// (TakeWavePath's rule) when it names a file, so that a path with spaces
// opens unquoted; else, when there are several arguments (the words of the
// command line, or the quoted names Windows gives for several files) and
// one of them names a file, each argument; else the argument string alone.
std::vector<std::string> TakeWavePaths(std::string_view argumentString, const std::vector<std::string>& arguments,
                                       FileSystem& files);

// What the window keeps of a report it put into the list.
struct CheckedReport {
    std::size_t lines = 0;                   // how many were appended
    std::optional<std::size_t> firstMarked;  // the first warning, damage or rejection line
};

// Warning, damage and rejection lines are marked in the list (MarkItem).
// Started without a path, the rejection line is followed by a hint how to
// open a file; a file rejected before its name line (too short, or not to
// be found) gets its name and the reason.
// The report ends with the verdict's line; under a policy, each broken rule
// has a line before it. A window started without a file gets neither.
CheckedReport CheckWaveHeader(std::string_view argumentString, WaveState& state, ListControl& list,
                              FileSystem& files, ReportChunks* chunks = nullptr, const Policy* policy = nullptr);

// Walks the file again for what the chunk at the header's offset says, and
// gives the details window's lines: its id, offset and length, then what
// its body says, indented.
std::vector<std::string> ChunkDetailLines(const std::string& path, const ChunkHeader& chunk, FileSystem& files);

}  // namespace kelvorin
