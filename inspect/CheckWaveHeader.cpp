#include "CheckWaveHeader.h"

#include "ChunkIdText.h"
#include "FileCursor.h"
#include "PathText.h"
#include "ReportText.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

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

std::string Join(std::string_view label, std::string_view value)
{
    std::string line;
    line.reserve(label.size() + value.size());
    line.append(label).append(value);
    return line;
}

std::string Join(std::string_view label, std::int64_t number, std::string_view unit = {})
{
    return Join(label, std::to_string(number)).append(unit);
}

void AppendFileLines(const std::string& path, const FileFacts& facts, ListControl& list)
{
    list.AppendItem(Join(report::kName, ShowPath(path)));
    list.AppendItem(Join(report::kSize, facts.size));
    list.AppendItem(Join(report::kDate, report::FormatDateTime(facts.modified)));
    list.AppendItem("");
}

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

std::string_view ChannelsSuffix(std::int16_t channels)
{
    switch (channels) {
    case 1: return report::kMono;
    case 2: return report::kStereo;
    default: return {};
    }
}

void AppendFormatLines(const WaveFormatRecord& f, ListControl& list)
{
    list.AppendItem(Join(report::kFormat, f.FormatTag, f.FormatTag == 1 ? report::kPcm : report::kNotPcm));
    list.AppendItem(Join(report::kChannels, f.Channels, ChannelsSuffix(f.Channels)));
    list.AppendItem(Join(report::kRate, f.SamplesPerSec, report::kHertz));
    list.AppendItem(Join(report::kBytesPerSecond, f.AvgBytesPerSec, report::kBytes));
    list.AppendItem(Join(report::kBlock, f.BlockAlign, report::kBytes));
    list.AppendItem(Join(report::kBits, f.BitsPerSample, report::kBitUnit));
}

void AppendWarnings(const WaveFormatRecord& f, ListControl& list, InspectionFacts& facts)
{
    // Bytes per second must equal channels x rate x bits / 8 as a real number.
    // Comparing product with 8 x the stored value is that comparison made
    // exactly: no truncation, and no rounding for products beyond 2^53.
    const std::int64_t bitsPerSecond = std::int64_t{f.Channels} * f.SamplesPerSec * f.BitsPerSample;
    facts.rateWarning = bitsPerSecond != std::int64_t{8} * f.AvgBytesPerSec;
    if (facts.rateWarning)
        list.AppendItem(report::kWarningRate);

    const std::int32_t bitsPerBlock = std::int32_t{f.BitsPerSample} * f.Channels;
    facts.blockWarning = bitsPerBlock != std::int32_t{8} * f.BlockAlign;
    if (facts.blockWarning)
        list.AppendItem(report::kWarningBlock);
}

// Bits a sample takes in the data: widths above 8 bits sit in whole bytes
// (12-bit samples in 2 bytes, 20-bit in 3), while compressed widths below 8
// bits (4-bit ADPCM) are packed.
double StoredBitsPerSample(std::int16_t bits) { return bits > 8 ? (bits + 7) / 8 * 8.0 : bits; }

// 8-bit and 16-bit data count their samples in the store; any other width
// is timed from the declared bytes and the sample width, since its store
// holds 16-bit values that are not its samples. Nothing when unknown.
std::optional<double> PlayingSeconds(std::int32_t declaredBytes, std::int32_t dataLength, const WaveFormatRecord& f)
{
    const bool countedInStore = f.BitsPerSample == 8 || f.BitsPerSample == 16;
    // A width of 0 or below gives no time at all, not a time of 0 or below.
    if (f.Channels == 0 || f.SamplesPerSec == 0 || (!countedInStore && f.BitsPerSample <= 0))
        return std::nullopt;
    return countedInStore ? static_cast<double>(dataLength) / f.Channels / f.SamplesPerSec
                          : static_cast<double>(declaredBytes) * 8 / f.Channels /
                                StoredBitsPerSample(f.BitsPerSample) / f.SamplesPerSec;
}

std::string FormatPlayingTime(const std::optional<double>& seconds)
{
    if (!seconds)
        return Join(report::kPlayingTime, report::kUnknown);
    return Join(report::kPlayingTime, report::FormatSeconds(*seconds)).append(report::kSeconds);
}

// Takes in a data chunk of `size` (>= 0) declared bytes whose body starts at
// the cursor. Both stores are made anew over the body where it lies in the
// file; nothing is read until the plot asks for a sample. The one the sample
// width does not use is left with no bytes. Returns the playing time.
std::optional<double> LoadDataChunk(FileCursor& in, const std::shared_ptr<InputFile>& file, std::int32_t size,
                                    FileSystem& files, WaveState& state, ListControl& list)
{
    state.DataLength = size;
    const bool eightBit = state.WaveFormat.BitsPerSample == 8;
    // Any other width is read as 16-bit values, half the bytes truncated.
    if (!eightBit)
        state.DataLength = size / 2;
    const std::int64_t loaded = eightBit ? size : std::int64_t{2} * state.DataLength;
    const std::int64_t present = std::clamp<std::int64_t>(in.Remaining(), 0, loaded);
    auto bytes = std::make_shared<SampleFile>(present > 0 ? file : nullptr, in.Position(), present, &files,
                                              state.WavePath);
    state.Wave8 = SampleStore<std::uint8_t>(size, eightBit ? bytes : nullptr);
    state.Wave16 = SampleStore<std::int16_t>(size / 2, eightBit ? nullptr : bytes);
    const std::optional<double> seconds = PlayingSeconds(size, state.DataLength, state.WaveFormat);
    list.AppendItem(FormatPlayingTime(seconds));
    return seconds;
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

bool IsDataId(const std::uint8_t (&id)[4]) { return std::memcmp(id, "data", 4) == 0; }

void RecordChunk(const std::uint8_t (&id)[4], std::string shownId, std::int64_t offset, std::int32_t size,
                 InspectionFacts& facts)
{
    if (!facts.listChunks)
        return;
    ChunkFacts& chunk = facts.chunks.emplace_back();
    std::memcpy(chunk.id.data(), id, sizeof id);
    chunk.shownId = std::move(shownId);
    chunk.offset = offset;
    chunk.size = size;
}

void WalkChunks(FileCursor& in, const std::shared_ptr<InputFile>& file, FileSystem& files, WaveState& state,
                ListControl& list, InspectionFacts& facts)
{
    do {
        list.AppendItem("");
        const std::int64_t offset = in.Position();
        std::uint8_t id[4];
        in.ReadBytes(id, sizeof id);
        std::string shownId = DecodeChunkId(id);
        list.AppendItem(Join(report::kChunkId, shownId));
        const std::int32_t size = in.ReadInt32();
        list.AppendItem(Join(report::kChunkSize, size));
        RecordChunk(id, std::move(shownId), offset, size, facts);

        // A negative size would walk backward or size a store below zero: the
        // walk ends here, with the chunk listed and nothing loaded.
        if (size < 0)
            return;
        const std::int64_t bodyStart = in.Position();
        if (IsDataId(id))
            facts.playingSeconds = LoadDataChunk(in, file, size, files, state, list);
        // The next chunk starts after the declared body, whatever was loaded.
        in.Seek(bodyStart + size);
        SkipPadByte(in, size);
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

}  // namespace

void CheckWaveHeader(std::string_view argumentString, WaveState& state, ListControl& list, FileSystem& files)
{
    InspectionFacts facts;
    facts.listChunks = false;
    CheckWaveHeader(argumentString, state, list, files, facts);
}

void CheckWaveHeader(std::string_view argumentString, WaveState& state, ListControl& list, FileSystem& files,
                     InspectionFacts& facts)
{
    state.WavePath = TakeWavePath(argumentString, files);
    if (state.WavePath.empty()) {
        facts.rejection = Rejection::EmptyPath;
        list.AppendItem(report::kRejection);
        return;
    }
    facts.file = files.QueryFile(state.WavePath, &facts.reason);
    if (!facts.file) {
        facts.rejection = Rejection::Unreadable;
        list.AppendItem(report::kRejection);
        list.AppendItem(Join(report::kCannotOpen, ShowPath(state.WavePath)));
        return;
    }
    if (facts.file->size <= kLargestRejectedSize) {
        facts.rejection = Rejection::TooSmall;
        list.AppendItem(report::kRejection);
        return;
    }
    AppendFileLines(state.WavePath, *facts.file, list);

    const std::shared_ptr<InputFile> file = files.OpenForReading(state.WavePath, &facts.reason);
    if (!file) {
        facts.rejection = Rejection::Unreadable;
        list.AppendItem(Join(report::kCannotOpen, ShowPath(state.WavePath)));
        return;
    }
    FileCursor in(*file);
    if (in.ReadInt32() != kRiffTag) {
        facts.rejection = Rejection::NoRiff;
        list.AppendItem(report::kNoRiffTag);
        return;
    }
    in.ReadInt32();  // RIFF size: not used
    const std::int32_t wave = in.ReadInt32();
    const std::int32_t fmt = in.ReadInt32();
    if (wave != kWaveTag || fmt != kFmtTag) {
        facts.rejection = Rejection::NoWaveFmt;
        list.AppendItem(report::kNoWaveFmtTag);
        return;
    }
    const std::int32_t fmtSize = in.ReadInt32();
    state.WaveFormat = ReadFormatRecord(in);
    facts.formatRead = true;
    AppendFormatLines(state.WaveFormat, list);
    AppendWarnings(state.WaveFormat, list, facts);

    SeekPastFormatChunk(in, fmtSize);
    // Right after a 16-byte record the 44-byte gate leaves a header to read;
    // after a longer format chunk there may be nothing left to walk.
    if (fmtSize <= kFormatRecordBytes || in.Remaining() >= kLeastRemainderToWalk)
        WalkChunks(in, file, files, state, list, facts);
    state.HeaderOK = true;
}

}  // namespace kelvorin
