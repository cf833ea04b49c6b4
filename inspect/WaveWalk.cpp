#include "WaveWalk.h"

#include "FileCursor.h"

#include <algorithm>
#include <cstring>

namespace kelvorin {

namespace {

constexpr std::int32_t kRiffTag = 0x46464952;  // "RIFF"
constexpr std::int32_t kWaveTag = 0x45564157;  // "WAVE"
constexpr std::int32_t kFmtTag = 0x20746D66;   // "fmt "
constexpr std::int64_t kLargestRejectedSize = 44;
// Where the format record starts, and its size.
constexpr std::int64_t kFormatRecordOffset = 20;
constexpr std::int32_t kFormatRecordBytes = 16;
// A chunk header is read only while at least this many bytes remain.
constexpr std::int64_t kLeastRemainderToWalk = 10;

WaveFormatRecord ReadFormatRecord(FileCursor& in)
{
    WaveFormatRecord f;
    f.FormatTag = in.ReadInt16();
    f.Channels = in.ReadInt16();
    f.SamplesPerSec = in.ReadInt32();
    f.AvgBytesPerSec = in.ReadInt32();
    f.BlockAlign = in.ReadInt16();
    f.BitsPerSample = in.ReadInt16();
    return f;
}

void CheckFormatFields(const WaveFormatRecord& f, Inspection& inspection, WalkListener& listener)
{
    // Bytes per second must equal channels x rate x bits / 8 as a real number.
    // Comparing product with 8 x the stored value is that comparison made
    // exactly: no truncation, and no rounding for products beyond 2^53.
    const std::int64_t bitsPerSecond = std::int64_t{f.Channels} * f.SamplesPerSec * f.BitsPerSample;
    inspection.bytesPerSecondWarning = bitsPerSecond != std::int64_t{8} * f.AvgBytesPerSec;
    if (inspection.bytesPerSecondWarning)
        listener.OnWarning(FormatWarning::BytesPerSecond);

    const std::int32_t bitsPerBlock = std::int32_t{f.BitsPerSample} * f.Channels;
    inspection.blockAlignWarning = bitsPerBlock != std::int32_t{8} * f.BlockAlign;
    if (inspection.blockAlignWarning)
        listener.OnWarning(FormatWarning::BlockAlign);
}

// Bits a sample takes in the data: widths above 8 bits sit in whole bytes
// (12-bit samples in 2 bytes, 20-bit in 3), while compressed widths below 8
// bits (4-bit ADPCM) are packed.
double StoredBitsPerSample(std::int16_t bits) { return bits > 8 ? (bits + 7) / 8 * 8.0 : bits; }

// 8-bit and 16-bit data count their samples as the plot does; any other
// width is timed from the declared bytes and the sample width, since the
// plot's 16-bit count is not its samples. Nothing when unknown.
std::optional<double> PlayingSeconds(std::int32_t declaredBytes, std::int32_t dataLength, const WaveFormatRecord& f)
{
    const bool countedAsSamples = f.BitsPerSample == 8 || f.BitsPerSample == 16;
    // A width of 0 or below gives no time at all, not a time of 0 or below.
    if (f.Channels == 0 || f.SamplesPerSec == 0 || (!countedAsSamples && f.BitsPerSample <= 0))
        return std::nullopt;
    return countedAsSamples ? static_cast<double>(dataLength) / f.Channels / f.SamplesPerSec
                            : static_cast<double>(declaredBytes) * 8 / f.Channels /
                                  StoredBitsPerSample(f.BitsPerSample) / f.SamplesPerSec;
}

// A data chunk of `size` (>= 0) declared bytes whose body starts at the
// cursor: where its samples lie, and how many of their bytes the file holds.
DataChunk LocateDataChunk(const FileCursor& in, std::int32_t size, const WaveFormatRecord& format)
{
    DataChunk data;
    data.bodyOffset = in.Position();
    data.declaredSize = size;
    const bool eightBit = format.BitsPerSample == 8;
    // Any other width is read as 16-bit values, half the bytes truncated.
    data.dataLength = eightBit ? size : size / 2;
    const std::int64_t used = eightBit ? size : std::int64_t{2} * data.dataLength;
    data.presentBytes = std::clamp<std::int64_t>(in.Remaining(), 0, used);
    data.playingSeconds = PlayingSeconds(size, data.dataLength, format);
    return data;
}

// RIFF pads a body of odd size to an even length with one zero byte. A writer
// that did not pad leaves the next id's first byte there, never a zero, so
// only a zero inside the file is taken as padding.
void SkipPadByte(FileCursor& in, std::int32_t bodySize)
{
    if (bodySize < 0 || bodySize % 2 == 0 || in.Remaining() <= 0)
        return;
    std::uint8_t pad = 0xFF;
    const std::int64_t at = in.Position();
    in.ReadBytes(&pad, 1);
    if (pad != 0)
        in.Seek(at);
}

bool IsDataId(const std::array<std::uint8_t, 4>& id) { return std::memcmp(id.data(), "data", 4) == 0; }

void WalkChunks(FileCursor& in, Inspection& inspection, WalkListener& listener)
{
    do {
        ChunkHeader chunk;
        chunk.offset = in.Position();
        in.ReadBytes(chunk.id.data(), chunk.id.size());
        chunk.size = in.ReadInt32();
        listener.OnChunk(chunk);

        // A negative size would walk backward or place samples before their
        // chunk: the walk ends here, with the chunk told and nothing located.
        if (chunk.size < 0)
            return;
        const std::int64_t bodyStart = in.Position();
        if (IsDataId(chunk.id)) {
            inspection.data = LocateDataChunk(in, chunk.size, *inspection.format);
            listener.OnDataChunk(*inspection.data);
        }
        // The next chunk starts after the declared body, whatever the samples use.
        in.Seek(bodyStart + chunk.size);
        SkipPadByte(in, chunk.size);
    } while (in.Remaining() >= kLeastRemainderToWalk);
}

// The first chunk after the format chunk. A format chunk longer than the
// 16-byte record (18 bytes for a cbSize field, 40 for the extensible format)
// is skipped whole, with its pad byte; a shorter or negative declared size
// keeps the walk right after the record.
void SeekPastFormatChunk(FileCursor& in, std::int32_t fmtSize)
{
    if (fmtSize <= kFormatRecordBytes)
        return;
    in.Seek(kFormatRecordOffset + fmtSize);
    SkipPadByte(in, fmtSize);
}

// A path that names nothing as given, but is wrapped in one pair of double
// quotation marks (blanks around them allowed), names what lies inside: that
// is how Windows hands over a path with spaces ("Open with", a file dropped
// on the program). A Windows path cannot hold a quotation mark, and a file
// whose name really has them still opens by that name.
std::string TakeWavePath(std::string_view argumentString, FileSystem& files)
{
    const std::size_t first = argumentString.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return std::string(argumentString);
    const std::size_t last = argumentString.find_last_not_of(" \t");
    const std::string_view trimmed = argumentString.substr(first, last - first + 1);
    const bool quoted = trimmed.size() >= 2 && trimmed.front() == '"' && trimmed.back() == '"' &&
                        trimmed.find('"', 1) == trimmed.size() - 1;
    if (!quoted || files.Exists(std::string(argumentString)))
        return std::string(argumentString);
    return std::string(trimmed.substr(1, trimmed.size() - 2));
}

// Everything from the size gate to the end of the walk; returns why it
// stopped short, if it did.
Rejection WalkFile(Inspection& inspection, FileSystem& files, WalkListener& listener)
{
    if (inspection.path.empty())
        return Rejection::EmptyPath;
    inspection.file = files.QueryFile(inspection.path, &inspection.reason);
    if (!inspection.file)
        return Rejection::Unreadable;
    if (inspection.file->size <= kLargestRejectedSize)
        return Rejection::TooSmall;
    listener.OnFile(*inspection.file);

    const std::unique_ptr<InputFile> file = files.OpenForReading(inspection.path, &inspection.reason);
    if (!file)
        return Rejection::Unreadable;
    FileCursor in(*file);
    if (in.ReadInt32() != kRiffTag)
        return Rejection::NoRiff;
    in.ReadInt32();  // RIFF size: not used
    const std::int32_t wave = in.ReadInt32();
    const std::int32_t fmt = in.ReadInt32();
    if (wave != kWaveTag || fmt != kFmtTag)
        return Rejection::NoWaveFmt;
    const std::int32_t fmtSize = in.ReadInt32();
    inspection.format = ReadFormatRecord(in);
    listener.OnFormat(*inspection.format);
    CheckFormatFields(*inspection.format, inspection, listener);

    SeekPastFormatChunk(in, fmtSize);
    // Right after a 16-byte record the 44-byte gate leaves a header to read;
    // after a longer format chunk there may be nothing left to walk.
    if (fmtSize <= kFormatRecordBytes || in.Remaining() >= kLeastRemainderToWalk)
        WalkChunks(in, inspection, listener);
    return Rejection::None;
}

}  // namespace

Inspection WalkWaveFile(std::string_view argumentString, FileSystem& files, WalkListener& listener)
{
    Inspection inspection;
    inspection.path = TakeWavePath(argumentString, files);
    listener.OnPath(inspection.path);
    inspection.rejection = WalkFile(inspection, files, listener);
    if (inspection.rejection != Rejection::Unreadable)
        inspection.reason.clear();
    listener.OnEnd(inspection);
    return inspection;
}

}  // namespace kelvorin
