#pragma once

#include "inspect/WaveWalk.h"

#include <string_view>

namespace kelvorin {

// Where the report's lines go, one at a time, as soon as each is known.
class LineSink {
public:
    virtual ~LineSink() = default;
    virtual void AppendLine(std::string_view line) = 0;
    // A line that tells of one chunk: its id and length, its playing time,
    // its details, its damage. A sink that maps lines to chunks takes them
    // here; any other takes them as lines.
    virtual void AppendChunkLine(std::string_view line, const ChunkHeader& chunk)
    {
        (void)chunk;
        AppendLine(line);
    }
};

// Writes the Japanese report from the walk's events: the file lines, the
// container when it is not RIFF, the format lines with the encoding's name
// and the warnings, an id and a length line for every chunk, the
// playing time of each data chunk, and the line that tells why a file was
// rejected. Keeps nothing but the format, so a file of any number of chunks
// costs it no memory. With details asked for, each chunk's length line is
// followed by the indented lines of what its body says.
class ReportFormatter final : public WalkListener {
public:
    explicit ReportFormatter(LineSink& lines, bool details = false) : lines_(lines), details_(details) {}

    void OnPath(const std::string& path) override { path_ = &path; }
    void OnFile(const FileFacts& facts) override;
    void OnContainer(Container container) override;
    void OnFormat(const FormatChunk& format) override;
    void OnWarning(FormatWarning warning) override;
    Walking OnChunk(const WalkedChunk& chunk) override;
    bool WantsDetails() const override { return details_; }
    void OnDamage(const Damage& damage) override;
    void OnEnd(const Inspection& inspection) override;

private:
    LineSink& lines_;
    const bool details_;
    const std::string* path_ = nullptr;
    bool formatRead_ = false;
    bool chunksBeforeFormat_ = false;
    bool noStrip_ = false;  // the format's samples cannot be drawn
};

}  // namespace kelvorin
