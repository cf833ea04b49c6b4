#include "SampleReader.h"

#include "LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kelvorin {

namespace {
// One page: a cold pick costs a single page read, and the picks of the
// second stereo pass or of nearby columns often land in the same block.
constexpr std::int64_t kBlockBytes = 4096;

// The frames the data chunk declares (its fact count, where that fits), or
// for data whose size was never written or went round 4 GiB, those of the
// blocks it holds, a last short one included.
std::int64_t CountBlockFrames(const DataChunk& data, const BlockLayout& layout)
{
    // Far beyond any file, and small enough that the strip's sample count
    // (frames times channels) stays defined.
    constexpr std::uint64_t kMostFrames = std::numeric_limits<std::int64_t>::max() / 4;
    const bool declared = static_cast<std::uint64_t>(data.sampleBytes) == data.declaredSize;
    if (declared && data.frames)
        return static_cast<std::int64_t>(std::min(*data.frames, kMostFrames));
    const auto blocks = static_cast<std::uint64_t>(data.sampleBytes + layout.blockBytes - 1) / layout.blockBytes;
    return static_cast<std::int64_t>(std::min(blocks * static_cast<std::uint64_t>(layout.framesPerBlock), kMostFrames));
}

}  // namespace

WaveState StateOf(const Inspection& inspection)
{
    WaveState state;
    state.WavePath = inspection.path;
    state.HeaderOK = inspection.ok();
    state.Damaged = !inspection.damage.empty();
    if (inspection.format) {
        state.WaveFormat = inspection.format->record;
        state.SampleEncoding = inspection.format->encoding;
        state.Blocks = BlockLayoutOf(*inspection.format);
    }
    if (inspection.data) {
        state.DataLength = inspection.data->dataLength;
        state.DataBytes = inspection.data->sampleBytes;
        state.Samples = {inspection.data->bodyOffset, inspection.data->presentBytes};
        if (state.Blocks)
            state.DataFrames = CountBlockFrames(*inspection.data, *state.Blocks);
    }
    state.File = inspection.file;
    return state;
}

SampleReader::SampleReader(std::unique_ptr<InputFile> file, SampleSpan span) : file_(std::move(file)), span_(span)
{
    span_.presentBytes = std::max<std::int64_t>(span_.presentBytes, 0);
    if (file_) {
        // The picks are scattered: read-ahead would turn each into 128 KiB.
        file_->AdviseRandomAccess();
    }
}

std::uint8_t SampleReader::ReadUnsigned8(std::int64_t index)
{
    std::uint8_t byte = 0;
    ReadBytes(index, &byte, 1);
    return byte;
}

std::int16_t SampleReader::ReadInt16(std::int64_t index)
{
    // A file that ended inside a value delivered its low byte only.
    std::uint8_t bytes[2] = {};
    ReadBytes(index * 2, bytes, sizeof bytes);
    return ReadInt16LE(bytes);
}

void SampleReader::LoadBlock(std::int64_t start)
{
    blockStart_ = start;
    block_.resize(static_cast<std::size_t>(kBlockBytes));
    blockSize_ = file_->ReadAt(start, block_.data(), block_.size());
}

void SampleReader::ReadBytes(std::int64_t at, std::uint8_t* out, std::size_t size)
{
    std::memset(out, 0, size);
    if (!file_)
        return;
    for (std::size_t i = 0; i < size; ++i) {
        const std::int64_t inBody = at + static_cast<std::int64_t>(i);
        if (inBody < 0 || inBody >= span_.presentBytes)
            continue;
        const std::int64_t inFile = span_.offset + inBody;
        if (blockStart_ < 0 || inFile < blockStart_ || inFile >= blockStart_ + kBlockBytes)
            LoadBlock(inFile - inFile % kBlockBytes);
        const auto inBlock = static_cast<std::size_t>(inFile - blockStart_);
        if (inBlock < blockSize_)
            out[i] = block_[inBlock];
    }
}

bool IsSameFile(FileSystem& files, const WaveState& state)
{
    if (state.WavePath.empty())
        return !state.File;
    return files.QueryFile(state.WavePath) == state.File;
}

std::optional<SampleReader> OpenSampleReader(FileSystem& files, const WaveState& state)
{
    if (!IsSameFile(files, state))
        return std::nullopt;
    if (state.Samples.presentBytes <= 0)
        return SampleReader();
    std::unique_ptr<InputFile> file = files.OpenForReading(state.WavePath);
    if (!file)
        return std::nullopt;
    return SampleReader(std::move(file), state.Samples);
}

}  // namespace kelvorin
