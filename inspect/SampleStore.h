#pragma once

#include "LittleEndian.h"
#include "SampleFile.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

namespace kelvorin {

// The samples of a data chunk, as many as the chunk declares. They stay in
// the file and are read when asked for: a chunk of any size takes no memory,
// and one that claims more than the file has reads as zero past its end.
// Samples are little-endian in the file and decoded on access.
template <typename Sample>
class SampleStore {
    static_assert(std::is_same_v<Sample, std::uint8_t> || std::is_same_v<Sample, std::int16_t>);

public:
    static constexpr std::int64_t kBytesPerSample = sizeof(Sample);

    SampleStore() = default;
    SampleStore(std::int64_t declaredCount, std::shared_ptr<SampleFile> bytes)
        : count_(declaredCount), bytes_(std::move(bytes))
    {
    }

    // The declared number of samples.
    std::int64_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // How many bytes the file held when it was walked; the rest reads as zero.
    std::int64_t PresentBytes() const { return bytes_ ? bytes_->PresentBytes() : 0; }

    // index must lie in [0, size()).
    Sample operator[](std::int64_t index) const
    {
        const std::int64_t offset = index * kBytesPerSample;
        const std::int64_t present = PresentBytes();
        if (offset >= present)
            return Sample{0};
        // A file that ended inside a value delivered its low byte only.
        const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(kBytesPerSample, present - offset));
        std::uint8_t bytes[kBytesPerSample] = {};
        bytes_->ReadBytes(offset, bytes, wanted);
        if constexpr (std::is_same_v<Sample, std::uint8_t>)
            return bytes[0];
        else
            return ReadInt16LE(bytes);
    }

    // Lets go of the file until the next read.
    void CloseFile() const
    {
        if (bytes_)
            bytes_->Close();
    }

private:
    std::int64_t count_ = 0;
    std::shared_ptr<SampleFile> bytes_;
};

}  // namespace kelvorin
