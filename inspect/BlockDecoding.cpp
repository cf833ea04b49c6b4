#include "BlockDecoding.h"

#include "Encodings.h"
#include "LittleEndian.h"
#include "SampleReader.h"

#include "platform/SoundLibrary.h"

#include <algorithm>
#include <cstring>

namespace kelvorin {

namespace {

constexpr int kImaHeaderBytes = 4;  // per channel: first sample, step index, a reserved byte
constexpr int kMsHeaderBytes = 7;   // per channel: predictor, delta, two samples
constexpr int kGsmBlockBytes = 65;  // two 32.5-byte frames
constexpr int kGsmBlockFrames = 320;
constexpr int kImaLastStepIndex = 88;

// The coefficient pairs every MS ADPCM writer stores, and the only ones the
// decoder uses.
constexpr std::array<std::array<std::int16_t, 2>, 7> kMsCoefficients = {
    {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}}};

// GSM 6.10 carries its filters' state from block to block, so a block
// decoded alone starts from silence in its first samples. The blocks before
// it are decoded first: eight (a third of a second at 8 kHz) bring the
// state where a decoding from the start would have it, for any sound but
// the most steady tones, whose last differences stay below a pixel.
constexpr int kGsmWarmUpBlocks = 8;

// The frames whole blocks of `blockBytes` hold, given the header each
// channel's part starts with and the samples that header carries.
bool HoldsFrames(int blockBytes, int channels, int headerBytes, int headerFrames, std::uint32_t frames)
{
    const int nibbles = (blockBytes - headerBytes * channels) * 2;
    if (blockBytes <= headerBytes * channels || nibbles % channels != 0)
        return false;
    return frames == static_cast<std::uint32_t>(nibbles / channels + headerFrames);
}

bool IsImaLayout(const WaveFormatRecord& f, std::uint32_t frames)
{
    return f.BitsPerSample == 4 && f.BlockAlign % (kImaHeaderBytes * f.Channels) == 0 &&
           HoldsFrames(f.BlockAlign, f.Channels, kImaHeaderBytes, 1, frames);
}

bool IsMsLayout(const FormatChunk& format, std::uint32_t frames)
{
    const WaveFormatRecord& f = format.record;
    return f.BitsPerSample == 4 && HoldsFrames(f.BlockAlign, f.Channels, kMsHeaderBytes, 2, frames) &&
           std::equal(format.coefficients.begin(), format.coefficients.end(), kMsCoefficients.begin(),
                      kMsCoefficients.end());
}

void PutId(std::vector<std::uint8_t>& out, const char* id)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(id[i]));
}

// The header of a WAVE file of `blocks` blocks in the layout, made from the
// checked fields alone, so that the decoder reads none of the file's own
// header. The rate plays no part in decoding.
std::vector<std::uint8_t> MakeWaveHeader(const BlockLayout& layout, std::int64_t blocks)
{
    constexpr std::uint32_t kRate = 8000;
    const auto blockBytes = static_cast<std::uint32_t>(layout.blockBytes);
    const auto perBlock = static_cast<std::uint32_t>(layout.framesPerBlock);
    const auto channels = static_cast<std::uint32_t>(layout.channels);
    const auto dataBytes = static_cast<std::uint32_t>(blocks * layout.blockBytes);
    const bool ms = layout.encoding == Encoding::MsAdpcm;
    const std::uint32_t extraBytes = ms ? 4 + 4 * kMsCoefficients.size() : 2;
    const std::uint32_t formatBytes = 18 + extraBytes;
    std::vector<std::uint8_t> out;
    out.reserve(formatBytes + 40);
    PutId(out, "RIFF");
    AppendLE(out, 4 + 8 + formatBytes + 12 + 8 + dataBytes, 4);
    PutId(out, "WAVE");
    PutId(out, "fmt ");
    AppendLE(out, formatBytes, 4);
    AppendLE(out, TagOf(layout.encoding), 2);
    AppendLE(out, channels, 2);
    AppendLE(out, kRate, 4);
    AppendLE(out, static_cast<std::uint32_t>(std::uint64_t{kRate} * blockBytes / perBlock), 4);
    AppendLE(out, blockBytes, 2);
    AppendLE(out, layout.encoding == Encoding::Gsm ? 0 : 4, 2);
    AppendLE(out, extraBytes, 2);
    AppendLE(out, perBlock, 2);
    if (ms) {
        AppendLE(out, kMsCoefficients.size(), 2);
        for (const auto& pair : kMsCoefficients) {
            AppendLE(out, static_cast<std::uint16_t>(pair[0]), 2);
            AppendLE(out, static_cast<std::uint16_t>(pair[1]), 2);
        }
    }
    PutId(out, "fact");
    AppendLE(out, 4, 4);
    AppendLE(out, static_cast<std::uint32_t>(blocks * layout.framesPerBlock), 4);
    PutId(out, "data");
    AppendLE(out, dataBytes, 4);
    return out;
}

}  // namespace

std::optional<BlockLayout> BlockLayoutOf(const FormatChunk& format)
{
    const WaveFormatRecord& f = format.record;
    if (!format.samplesPerBlock || f.Channels < 1 || f.BlockAlign <= 0)
        return std::nullopt;
    const std::uint32_t frames = *format.samplesPerBlock;
    bool valid = false;
    switch (format.encoding) {
    case Encoding::ImaAdpcm: valid = f.Channels <= 2 && IsImaLayout(f, frames); break;
    case Encoding::MsAdpcm: valid = f.Channels <= 2 && IsMsLayout(format, frames); break;
    case Encoding::Gsm: valid = f.Channels == 1 && f.BlockAlign == kGsmBlockBytes && frames == kGsmBlockFrames; break;
    default: break;
    }
    if (!valid)
        return std::nullopt;
    return BlockLayout{format.encoding, f.Channels, f.BlockAlign, static_cast<int>(frames)};
}

ShortBlock ReadableStart(const BlockLayout& layout, std::int64_t bytes)
{
    const std::int64_t channels = layout.channels;
    bytes = std::min<std::int64_t>(bytes, layout.blockBytes - 1);
    switch (layout.encoding) {
    case Encoding::ImaAdpcm: {
        // A header of 4 bytes a channel holds the first sample; then words
        // of 4 bytes a channel, 8 samples each.
        const std::int64_t header = kImaHeaderBytes * channels;
        if (bytes < header)
            return {};
        const std::int64_t groups = (bytes - header) / header;
        return {header + groups * header, 1 + groups * 8};
    }
    case Encoding::MsAdpcm: {
        // A header of 7 bytes a channel holds the first two samples; then a
        // sample a nibble, the channels in turn.
        const std::int64_t header = kMsHeaderBytes * channels;
        if (bytes < header)
            return {};
        const std::int64_t nibbles = (bytes - header) * 2 / channels * channels;
        return {header + nibbles / 2, 2 + nibbles / channels};
    }
    default: return {};
    }
}

std::int64_t FramesOfBlocks(const BlockLayout& layout, std::int64_t bytes)
{
    const std::int64_t whole = bytes / layout.blockBytes;
    return whole * layout.framesPerBlock + ReadableStart(layout, bytes % layout.blockBytes).frames;
}

bool LacksSampleDecoding(const FormatChunk& format) { return IsCompressed(format.encoding) && !BlockLayoutOf(format); }

// A made header followed by blocks of the data chunk, read through the
// sample reader, as libsndfile reads it.
struct BlockStream {
    std::vector<std::uint8_t> header;
    SampleReader* samples = nullptr;
    std::int64_t dataStart = 0;  // in the data chunk: the first block's offset
    std::int64_t length = 0;
    std::int64_t position = 0;
    const SoundLibrary* library = nullptr;
    SNDFILE* sound = nullptr;

    ~BlockStream()
    {
        if (sound != nullptr)
            library->close(sound);
    }
};

namespace {

sf_count_t StreamLength(void* user) { return static_cast<BlockStream*>(user)->length; }

sf_count_t SeekStream(sf_count_t offset, int whence, void* user)
{
    auto* stream = static_cast<BlockStream*>(user);
    const sf_count_t base = whence == SEEK_CUR ? stream->position : whence == SEEK_END ? stream->length : 0;
    stream->position = std::clamp<sf_count_t>(base + offset, 0, stream->length);
    return stream->position;
}

sf_count_t ReadStream(void* out, sf_count_t count, void* user)
{
    auto* stream = static_cast<BlockStream*>(user);
    const sf_count_t size = std::clamp<sf_count_t>(count, 0, stream->length - stream->position);
    auto* bytes = static_cast<std::uint8_t*>(out);
    const auto headerBytes = static_cast<sf_count_t>(stream->header.size());
    sf_count_t done = 0;
    for (; done < size && stream->position + done < headerBytes; ++done)
        bytes[done] = stream->header[static_cast<std::size_t>(stream->position + done)];
    if (done < size)
        stream->samples->ReadBytes(stream->dataStart + stream->position + done - headerBytes, bytes + done,
                                   static_cast<std::size_t>(size - done));
    stream->position += size;
    return size;
}

sf_count_t WriteNothing(const void*, sf_count_t, void*) { return 0; }

sf_count_t TellStream(void* user) { return static_cast<BlockStream*>(user)->position; }

}  // namespace

BlockDecoder::BlockDecoder(const BlockLayout& layout, std::int64_t presentBytes)
    : layout_(layout), presentBytes_(presentBytes)
{}

BlockDecoder::~BlockDecoder() = default;

std::int16_t BlockDecoder::ReadSample(SampleReader& samples, std::int64_t frame, int channel)
{
    if (frame < 0 || channel < 0 || channel >= layout_.channels)
        return 0;
    const std::int64_t block = frame / layout_.framesPerBlock;
    if (block != heldBlock_)
        DecodeBlock(samples, block);
    const auto at = static_cast<std::size_t>((frame % layout_.framesPerBlock) * layout_.channels + channel);
    return frames_[at];
}

// A made file of `blocks` blocks from `firstBlock` on, open for decoding.
void BlockDecoder::OpenStream(SampleReader& samples, std::int64_t firstBlock, std::int64_t blocks)
{
    const SoundLibrary* library = LoadSoundLibrary();
    if (library == nullptr) {
        stream_.reset();
        return;  // no decoder: the blocks read as silence
    }
    stream_ = std::make_unique<BlockStream>();
    stream_->library = library;
    stream_->header = MakeWaveHeader(layout_, blocks);
    stream_->samples = &samples;
    stream_->dataStart = firstBlock * layout_.blockBytes;
    stream_->length = static_cast<std::int64_t>(stream_->header.size()) + blocks * layout_.blockBytes;
    SF_VIRTUAL_IO io{StreamLength, SeekStream, ReadStream, WriteNothing, TellStream};
    SF_INFO info{};
    stream_->sound = library->openVirtual(&io, SFM_READ, &info, stream_.get());
    nextBlock_ = firstBlock;
    if (stream_->sound != nullptr && info.channels != layout_.channels)
        stream_.reset();
    else if (stream_->sound == nullptr)
        stream_.reset();
}

// A block header a decoder would misread: an MS ADPCM predictor past the
// table, an IMA step index past the step table.
bool BlockDecoder::HasBadHeader(SampleReader& samples, std::int64_t block)
{
    const int channels = layout_.channels;
    for (int channel = 0; channel < channels; ++channel) {
        std::uint8_t byte = 0;
        if (layout_.encoding == Encoding::MsAdpcm) {
            samples.ReadBytes(block * layout_.blockBytes + channel, &byte, 1);
            if (byte >= kMsCoefficients.size())
                return true;
        }
        if (layout_.encoding == Encoding::ImaAdpcm) {
            samples.ReadBytes(block * layout_.blockBytes + channel * kImaHeaderBytes + 2, &byte, 1);
            if (byte > kImaLastStepIndex)
                return true;
        }
    }
    return false;
}

// ADPCM blocks stand alone: each is decoded by itself. GSM 6.10 blocks are
// read on from an open stream while the picks move forward a few blocks at
// a time, and otherwise from a few blocks before the one asked for.
void BlockDecoder::DecodeBlock(SampleReader& samples, std::int64_t block)
{
    heldBlock_ = block;
    const auto blockSamples = static_cast<std::size_t>(layout_.framesPerBlock) * layout_.channels;
    frames_.assign(blockSamples, 0);
    if (block * layout_.blockBytes >= presentBytes_)
        return;  // past the bytes present: silence
    const bool gsm = layout_.encoding == Encoding::Gsm;
    if (!gsm && HasBadHeader(samples, block))
        return;
    if (!gsm || !stream_ || block < nextBlock_ || block - nextBlock_ > kGsmWarmUpBlocks) {
        const std::int64_t first = gsm ? std::max<std::int64_t>(0, block - kGsmWarmUpBlocks) : block;
        const std::int64_t presentBlocks = (presentBytes_ + layout_.blockBytes - 1) / layout_.blockBytes;
        // The made header's sizes are 32-bit: a longer stream ends early
        // and is opened again further on.
        const std::int64_t most = 0x7FFF0000 / std::max(layout_.blockBytes, layout_.framesPerBlock);
        OpenStream(samples, first, gsm ? std::min(presentBlocks - first, most) : 1);
    }
    if (!stream_)
        return;
    stream_->samples = &samples;
    const sf_count_t perBlock = layout_.framesPerBlock;
    for (; nextBlock_ <= block; ++nextBlock_) {
        frames_.assign(blockSamples, 0);
        if (stream_->library->readShortFrames(stream_->sound, frames_.data(), perBlock) != perBlock) {
            stream_.reset();
            return;
        }
    }
}

}  // namespace kelvorin
