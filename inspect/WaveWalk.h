#pragma once

#include "FileSystem.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// Where an inspection stopped short of its end, if it did.
enum class Rejection { None, EmptyPath, Unreadable, TooSmall, NoRiff, NoWaveFmt };

// Format fields that contradict each other.
enum class FormatWarning {
    BytesPerSecond,  // bytes per second against channels, rate and bits
    BlockAlign,      // block size against channels and bits
};

// One chunk header met on the walk.
struct ChunkHeader {
    std::array<std::uint8_t, 4> id{};  // the bytes as they stand in the file
    std::int64_t offset = 0;           // where the id starts in the file
    std::int32_t size = 0;             // as declared, negative included
};

// A data chunk and where its samples lie.
struct DataChunk {
    std::int64_t bodyOffset = 0;
    std::int32_t declaredSize = 0;
    // Samples as the plot counts them: bytes for 8-bit data, 16-bit values
    // (half the bytes, truncated) for any other width.
    std::int32_t dataLength = 0;
    // How many of the bytes those samples take lay inside the file; the rest
    // read as zero.
    std::int64_t presentBytes = 0;
    std::optional<double> playingSeconds;  // nothing when unknown
};

// What one walk found. It ran to its end exactly when nothing rejected it.
struct Inspection {
    std::string path;  // taken from the argument string
    Rejection rejection = Rejection::None;
    std::string reason;             // the system's words when the file could not be read
    std::optional<FileFacts> file;  // size and date, once queried
    std::optional<WaveFormatRecord> format;
    bool bytesPerSecondWarning = false;
    bool blockAlignWarning = false;
    std::optional<DataChunk> data;  // the last data chunk walked

    bool ok() const { return rejection == Rejection::None; }
};

// Told what the walk meets, in file order. Every event has an empty default,
// so a listener takes only what it needs. The walk keeps nothing per chunk:
// a listener that wants a list keeps it.
class WalkListener {
public:
    virtual ~WalkListener() = default;
    // The path taken from the argument string, before anything is read.
    virtual void OnPath(const std::string& path) { (void)path; }
    // The file passed the size gate: it will be opened and read.
    virtual void OnFile(const FileFacts& facts) { (void)facts; }
    virtual void OnFormat(const WaveFormatRecord& format) { (void)format; }
    virtual void OnWarning(FormatWarning warning) { (void)warning; }
    virtual void OnChunk(const ChunkHeader& chunk) { (void)chunk; }
    // After OnChunk for a data chunk of non-negative size.
    virtual void OnDataChunk(const DataChunk& data) { (void)data; }
    // Last of all, whether the walk ran to its end or was rejected.
    virtual void OnEnd(const Inspection& inspection) { (void)inspection; }
};

// Walks the WAVE file named by the argument string once, front to back,
// telling the listener what it meets. Reads headers only, never a sample,
// and holds the file only while it walks.
Inspection WalkWaveFile(std::string_view argumentString, FileSystem& files, WalkListener& listener);

}  // namespace kelvorin
