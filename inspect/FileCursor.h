#pragma once

#include "platform/FileSystem.h"

#include <cstdint>
#include <vector>

namespace kelvorin {

// Reads a file forward from a position of its own. Small reads are served
// from a window of the file kept in memory, so walking a million chunk
// headers costs a few system calls, not millions. Bytes past the end of the
// file read as zero.
class FileCursor {
public:
    explicit FileCursor(InputFile& file);

    std::int64_t Position() const { return position_; }
    std::int64_t Length() const { return length_; }
    void Seek(std::int64_t position) { position_ = position; }
    std::int64_t Remaining() const { return length_ - position_; }

    void ReadBytes(std::uint8_t* out, std::size_t size);
    std::int16_t ReadInt16();
    std::int32_t ReadInt32();

private:
    bool FillWindow(std::int64_t at);

    InputFile& file_;
    std::int64_t length_;
    std::int64_t position_ = 0;
    std::vector<std::uint8_t> window_;
    std::int64_t windowStart_ = 0;
    std::size_t windowSize_ = 0;
};

}  // namespace kelvorin
