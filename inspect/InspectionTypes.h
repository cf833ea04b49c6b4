#pragma once

// What an inspection finds, as values: the format, the chunks, the data's
// place and extent, the damage. The walk that finds them is WaveWalk.h; the
// outputs that tell them are in present/.
#include "platform/FileSystem.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin {

// The 16-byte format block of a WAVE file, six signed fields in file order.
struct WaveFormatRecord {
    std::int16_t FormatTag = 0;
    std::int16_t Channels = 0;
    std::int32_t SamplesPerSec = 0;
    std::int32_t AvgBytesPerSec = 0;
    std::int16_t BlockAlign = 0;
    std::int16_t BitsPerSample = 0;
};

// What the samples are, from the format tag (or, in the extensible layout,
// its sub-format).
enum class Encoding { Pcm, Float, ALaw, MuLaw, ImaAdpcm, MsAdpcm, Gsm, Mp3, Other };

// Everything but PCM, float, A-law and µ-law: samples whose bytes per second
// and block size do not follow from channels, rate and bits.
inline bool IsCompressed(Encoding e)
{
    return e != Encoding::Pcm && e != Encoding::Float && e != Encoding::ALaw && e != Encoding::MuLaw;
}

// Compressed data is streamed by its bytes per second and block size; a
// player given 0 for either (ffmpeg's MP3 in WAVE) divides by it.
inline bool LacksStreamRate(const WaveFormatRecord& f, Encoding e)
{
    return IsCompressed(e) && (f.AvgBytesPerSec <= 0 || f.BlockAlign <= 0);
}

// The fields after the record in the extensible layout (tag 0xFFFE).
struct FormatExtension {
    std::uint16_t validBits = 0;
    std::uint32_t channelMask = 0;
    // The sub-format's tag number, when its GUID is one of the tag-based ones.
    std::optional<std::uint16_t> subFormat;
};

// The format chunk as read.
struct FormatChunk {
    WaveFormatRecord record;
    // Compressed data in blocks of a fixed number of samples (IMA and MS
    // ADPCM, GSM 6.10): that number, from the format's extra bytes.
    std::optional<std::uint32_t> samplesPerBlock;
    // MS ADPCM's predictor coefficient pairs, as the extra bytes give them;
    // empty when they are missing or do not fit the chunk.
    std::vector<std::array<std::int16_t, 2>> coefficients;
    std::optional<FormatExtension> extension;
    Encoding encoding = Encoding::Other;
};

// The file's outer chunk: RIFF, or RF64 and BW64, whose sizes past 4 GiB
// stand in a ds64 chunk.
enum class Container { Riff, Rf64, Bw64 };

// Its tag, as the report and JSON name it.
inline std::string_view ContainerName(Container container)
{
    switch (container) {
    case Container::Riff: return "RIFF";
    case Container::Rf64: return "RF64";
    case Container::Bw64: return "BW64";
    }
    return "RIFF";
}

// Where an inspection stopped short of its end, if it did.
enum class Rejection { None, EmptyPath, Unreadable, TooSmall, NoRiff, NoWave, NoFormatChunk };

// Format fields that contradict each other.
enum class FormatWarning {
    BytesPerSecond,  // bytes per second against channels, rate and bits
    BlockAlign,      // block size against channels and bits
    FactSamples,     // the fact chunk's sample count against the data
    Ds64Samples,     // the ds64 chunk's sample count against the data
    NegativeField,   // a channel count or rate that reads as negative: no time
    NoStreamRate,    // compressed data with no bytes per second or block size
};

// One chunk header met on the walk.
struct ChunkHeader {
    std::array<std::uint8_t, 4> id{};  // the bytes as they stand in the file
    std::int64_t offset = 0;           // where the id starts in the file
    // As declared: the 32-bit field, unsigned; for the data chunk of an RF64
    // file, the 64-bit size its ds64 chunk gives.
    std::uint64_t size = 0;
};

// A data chunk and where its samples lie.
struct DataChunk {
    ChunkHeader header;  // as the walk told it
    std::int64_t bodyOffset = 0;
    std::uint64_t declaredSize = 0;
    // Samples as the plot counts them: bytes for 8-bit data, 16-bit values
    // (half the bytes, truncated) for any other width.
    std::int64_t dataLength = 0;
    // How many of the bytes those samples take lay inside the file; the rest
    // read as zero.
    std::int64_t presentBytes = 0;
    // The bytes the samples are spread over: the declared size, or for an
    // unfinished recording the bytes after the header.
    std::int64_t sampleBytes = 0;
    std::optional<double> playingSeconds;  // nothing when unknown
    // Sample frames, as the playing time counts them: the whole frames of
    // the size taken, or for compressed data the fact chunk's count (or,
    // where that cannot be right, the data's whole blocks); nothing when
    // unknown.
    std::optional<std::uint64_t> frames;
    // The frames a reader can decode from the bytes the file holds: never a
    // placeholder's, and the same as `frames` for a whole file.
    std::optional<std::uint64_t> playableFrames;
};

// What is wrong with a file whose header could be read.
enum class DamageKind {
    Truncated,      // a chunk's body runs past the end of the file
    TrailingBytes,  // bytes after the end of the RIFF body
    RiffSize,       // a RIFF size that fits neither the file nor its chunks
    NoData,         // a format chunk but no data chunk
    Unfinished,     // a data size never filled in, samples after it
    SizesWrapped,   // a RIFF past 4 GiB whose 32-bit sizes went round
    ChunksAfterRiff,  // whole chunks after the end the RIFF size gives
    MissingPad,     // an odd-sized body with no pad byte before the next chunk
    CutHeader,      // the last chunk header cut by the end of the file
    PartialFrame,   // a data size that is not a whole number of frames
    Md5Mismatch,    // an MD5 chunk that is not the data's MD5 (found by a scan)
    StaleDataSize,  // a data size a writer stopped updating, more sound after it
    TwoDataChunks,  // more than one data chunk: the last is the one described
};
inline constexpr std::size_t kDamageKinds = static_cast<std::size_t>(DamageKind::TwoDataChunks) + 1;

struct Damage {
    DamageKind kind = DamageKind::Truncated;
    // Truncated: the chunk, its declared size and the body bytes present.
    // MissingPad, PartialFrame: the chunk. CutHeader: where the header
    // starts (chunk.offset) and its bytes present.
    ChunkHeader chunk;
    std::int64_t presentBytes = 0;
    // TrailingBytes: how many; Unfinished: the sample bytes present;
    // StaleDataSize: the bytes after the declared end of the data;
    // SizesWrapped: the data chunk's size with its turns of 4 GiB, 0 when
    // only the RIFF size went round; ChunksAfterRiff: the bytes after the
    // RIFF end; PartialFrame: the bytes past the last whole frame.
    std::int64_t bytes = 0;
    // RiffSize: the RIFF size declared (64-bit in RF64), against the file.
    // SizesWrapped: the RIFF size with its turns of 4 GiB.
    std::uint64_t declaredRiffSize = 0;
    std::int64_t fileSize = 0;
    // Unfinished, SizesWrapped, StaleDataSize: how long the samples present
    // play (for StaleDataSize, those after the declared end).
    std::optional<double> playingSeconds;
    // TwoDataChunks: where the first data chunk starts (the last is
    // `chunk`).
    std::int64_t firstOffset = 0;
    // StaleDataSize: the bytes after the declared end may not be sound
    // (far more of them than the data declares), so they are not taken in.
    bool doubtful = false;
};

// How many findings of one kind the inspection keeps; the rest are counted.
inline constexpr std::size_t kMostFindingsOfAKind = 100;

// Findings of a kind past the first kMostFindingsOfAKind: only counted.
struct DamageCount {
    DamageKind kind = DamageKind::Truncated;
    std::uint64_t count = 0;
};

// Where a writer left out a pad byte, for the repair, which puts in every
// one: the chunk's offset, size and id, in 16 bytes.
struct PadLeftOut {
    std::int64_t offset = 0;
    std::uint32_t size = 0;
    std::array<std::uint8_t, 4> id{};
};

// What one walk found. It ran to its end exactly when nothing rejected it.
struct Inspection {
    std::string path;  // as given
    Rejection rejection = Rejection::None;
    // Unreadable: why, in the system's words.
    std::string reason;
    std::optional<FileFacts> file;  // size and date, once queried
    // What the directory tells of a file that could not be queried for
    // reading (no permission), for the JSON's size and date.
    std::optional<FileFacts> unreadableFile;
    std::optional<Container> container;  // once its tag is read
    std::optional<FormatChunk> format;
    // In the order told; a fact or ds64 count the data cannot hold, or far
    // short of it, among them.
    std::vector<FormatWarning> warnings;
    std::optional<std::uint32_t> factSamples;  // of a fact chunk before the data
    std::optional<ChunkHeader> factChunk;      // the fact chunk it stands in
    std::optional<DataChunk> data;             // the last data chunk walked
    std::vector<Damage> damage;                // in the order found, at most kMostFindingsOfAKind of a kind
    std::vector<DamageCount> damageLeftOut;    // the findings past those, by kind, in the order first left out
    std::vector<PadLeftOut> padsLeftOut;      // every one, in file order

    // A listener ended the walk early: what came after was not looked at.
    bool stopped = false;

    bool ok() const { return rejection == Rejection::None; }
    bool Warned() const { return !warnings.empty() || !damage.empty(); }
    bool HasWarning(FormatWarning warning) const
    {
        return std::find(warnings.begin(), warnings.end(), warning) != warnings.end();
    }
};

}  // namespace kelvorin
