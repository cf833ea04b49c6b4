#pragma once

#include "platform/FileSystem.h"
#include "WaveState.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kelvorin {

// Reads single samples of a data chunk where it lies in the file, for the
// plot's picks: only a small block around each, whatever the size of the
// file. No mapping: a file cut short by another program while mapped would
// raise SIGBUS. Samples are little-endian and decoded from bytes. Bytes past
// those present, or gone from the file since it was walked, read as zero.
// The file stays open as long as the reader lives.
class SampleReader {
public:
    SampleReader() = default;  // over no bytes: every sample reads as zero
    SampleReader(std::unique_ptr<InputFile> file, SampleSpan span);

    std::uint8_t ReadUnsigned8(std::int64_t index);
    std::int16_t ReadInt16(std::int64_t index);
    // `size` bytes from `at` in the data chunk's body.
    void ReadBytes(std::int64_t at, std::uint8_t* out, std::size_t size);

private:
    void LoadBlock(std::int64_t start);

    std::unique_ptr<InputFile> file_;
    SampleSpan span_;
    std::vector<std::uint8_t> block_;
    std::int64_t blockStart_ = -1;  // file offset of block_[0]; -1 for none
    std::size_t blockSize_ = 0;
};

// A reader over the samples of an inspected file, or nothing when the file's
// size or date is no longer that of the inspection (it was changed, replaced
// or removed): what it holds now is not what the report describes.
std::optional<SampleReader> OpenSampleReader(FileSystem& files, const WaveState& state);

// Whether the file at the state's path is still the one inspected.
bool IsSameFile(FileSystem& files, const WaveState& state);

}  // namespace kelvorin
