#include "FileCursor.h"

#include "LittleEndian.h"

#include <algorithm>
#include <cstring>

namespace kelvorin {

namespace {
// The first read takes 4 KiB, which holds the header and the first chunks of
// nearly every file; each further read takes four times more, up to 64 KiB,
// so a file of many chunks soon reads in large steps. Starting small spares
// a one-file call most of the pages it would clear and fill.
constexpr std::int64_t kFirstWindowBytes = 4 * 1024;
constexpr std::int64_t kWindowBytes = 64 * 1024;
}  // namespace

// A small file gets a window of its own size: checking thousands of files
// should not clear 64 KiB for each.
FileCursor::FileCursor(InputFile& file)
    : file_(file), length_(file.Length()),
      window_(static_cast<std::size_t>(std::clamp<std::int64_t>(length_, 1, kFirstWindowBytes)))
{}

bool FileCursor::FillWindow(std::int64_t at)
{
    if (windowSize_ > 0)  // a refill: grow toward the full window
        window_.resize(static_cast<std::size_t>(std::min<std::int64_t>(
            {static_cast<std::int64_t>(window_.size()) * 4, kWindowBytes, std::max<std::int64_t>(length_, 1)})));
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
