#pragma once

#include "ByteBuffer.h"
#include "LittleEndian.h"

#include <cstdint>
#include <type_traits>
#include <utility>

namespace kelvorin {

// The samples of a data chunk, as many as the chunk declares. Only the bytes
// the file really held take memory: a chunk that claims more than the file
// has reads as zero past its end, without zero-filled storage behind it.
// Samples are little-endian in the bytes and decoded on access.
template <typename Sample>
class SampleStore {
    static_assert(std::is_same_v<Sample, std::uint8_t> || std::is_same_v<Sample, std::int16_t>);

public:
    static constexpr std::int64_t kBytesPerSample = sizeof(Sample);

    SampleStore() = default;
    SampleStore(std::int64_t declaredCount, ByteBuffer bytes, std::size_t presentBytes)
        : count_(declaredCount), bytes_(std::move(bytes)), present_(presentBytes)
    {
    }

    // The declared number of samples.
    std::int64_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // How many bytes the file delivered; the rest of the store reads as zero.
    std::size_t PresentBytes() const { return present_; }

    // index must lie in [0, size()).
    Sample operator[](std::int64_t index) const
    {
        const auto offset = static_cast<std::uint64_t>(index) * kBytesPerSample;
        if constexpr (std::is_same_v<Sample, std::uint8_t>) {
            return offset < present_ ? bytes_.data()[offset] : Sample{0};
        } else {
            if (offset + 2 <= present_)
                return ReadInt16LE(bytes_.data() + offset);
            // A file that ends inside a value delivers its low byte only.
            return offset < present_ ? static_cast<Sample>(bytes_.data()[offset]) : Sample{0};
        }
    }

private:
    std::int64_t count_ = 0;
    ByteBuffer bytes_;
    std::size_t present_ = 0;
};

}  // namespace kelvorin
