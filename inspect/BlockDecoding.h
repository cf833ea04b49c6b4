#pragma once

#include "InspectionTypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kelvorin {

class SampleReader;

// Compressed sound stored in blocks of a fixed size, each holding a fixed
// number of frames: IMA ADPCM, MS ADPCM and GSM 6.10, with fields checked
// against each other before anything is decoded.
struct BlockLayout {
    Encoding encoding = Encoding::Other;
    int channels = 0;
    int blockBytes = 0;
    int framesPerBlock = 0;
};

// The layout of a format whose blocks can be decoded, or nothing: another
// encoding, or fields that do not describe a block a decoder can read (no
// block size, samples per block that the block cannot hold, MS ADPCM
// coefficients other than the standard ones, more than two ADPCM channels).
std::optional<BlockLayout> BlockLayoutOf(const FormatChunk& format);

// The start of a block cut short that a decoder reads: its header and the
// whole groups of samples after it, and the frames they hold. Nothing when
// the header itself is cut; GSM 6.10 blocks are read only whole.
struct ShortBlock {
    std::int64_t bytes = 0;
    std::int64_t frames = 0;
};
ShortBlock ReadableStart(const BlockLayout& layout, std::int64_t bytes);

// The frames of `bytes` of blocked data: its whole blocks and the readable
// start of a last short one.
std::int64_t FramesOfBlocks(const BlockLayout& layout, std::int64_t bytes);

// Whether the strip has no way to show the samples of this format: any
// compressed or unknown encoding but the block layouts above.
bool LacksSampleDecoding(const FormatChunk& format);

struct BlockStream;

// Decodes the frames of a data chunk one block at a time through libsndfile,
// holding the last block decoded, so that scattered picks cost one block
// each and never the whole chunk. A block the file does not hold (past the
// bytes present) reads as silence, as does one whose header a decoder would
// refuse.
class BlockDecoder {
public:
    // `presentBytes`: the data chunk's bytes that the file holds.
    BlockDecoder(const BlockLayout& layout, std::int64_t presentBytes);
    ~BlockDecoder();
    BlockDecoder(const BlockDecoder&) = delete;
    BlockDecoder& operator=(const BlockDecoder&) = delete;

    // The 16-bit sample of `channel` in `frame`.
    std::int16_t ReadSample(SampleReader& samples, std::int64_t frame, int channel);

private:
    void DecodeBlock(SampleReader& samples, std::int64_t block);
    void OpenStream(SampleReader& samples, std::int64_t firstBlock, std::int64_t blocks);
    bool HasBadHeader(SampleReader& samples, std::int64_t block);

    BlockLayout layout_;
    std::int64_t presentBytes_ = 0;
    std::int64_t heldBlock_ = -1;
    std::vector<std::int16_t> frames_;  // the held block, interleaved
    std::unique_ptr<BlockStream> stream_;
    std::int64_t nextBlock_ = -1;  // the block the open stream delivers next
};

}  // namespace kelvorin
