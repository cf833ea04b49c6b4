#include "FileCursor.h"

#include "LittleEndian.h"

#include <algorithm>
#include <cstring>

namespace kelvorin {

namespace {
constexpr std::int64_t kWindowBytes = 64 * 1024;
}

// A small file gets a window of its own size: checking thousands of files
// should not clear 64 KiB for each.
FileCursor::FileCursor(InputFile& file)
    : file_(file), length_(file.Length()),
      window_(static_cast<std::size_t>(std::clamp<std::int64_t>(length_, 1, kWindowBytes)))
{}

bool FileCursor::FillWindow(std::int64_t at)
{
    windowStart_ = at;
    windowSize_ = (at >= 0 && at < length_) ? file_.ReadAt(at, window_.data(), window_.size()) : 0;
    return windowSize_ > 0;
}

void FileCursor::ReadBytes(std::uint8_t* out, std::size_t size)
{
    std::memset(out, 0, size);
    std::size_t done = 0;
    while (done < size) {
        const std::int64_t at = position_ + static_cast<std::int64_t>(done);
        const bool inWindow = at >= windowStart_ && at < windowStart_ + static_cast<std::int64_t>(windowSize_);
        if (!inWindow && !FillWindow(at))
            break;  // end of the file: the rest stays zero
        const auto offset = static_cast<std::size_t>(at - windowStart_);
        const std::size_t n = std::min(size - done, windowSize_ - offset);
        std::memcpy(out + done, window_.data() + offset, n);
        done += n;
    }
    position_ += static_cast<std::int64_t>(size);
}

std::int16_t FileCursor::ReadInt16()
{
    std::uint8_t bytes[2];
    ReadBytes(bytes, sizeof bytes);
    return ReadInt16LE(bytes);
}

std::int32_t FileCursor::ReadInt32()
{
    std::uint8_t bytes[4];
    ReadBytes(bytes, sizeof bytes);
    return ReadInt32LE(bytes);
}

}  // namespace kelvorin
