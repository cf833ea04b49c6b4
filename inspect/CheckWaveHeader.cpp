#include "CheckWaveHeader.h"

#include "ChunkIdText.h"
#include "FileCursor.h"
#include "ReportText.h"

#include <cstring>
#include <string>

namespace kelvorin {

namespace {

constexpr std::int32_t kRiffTag = 0x46464952;  // "RIFF"
constexpr std::int32_t kWaveTag = 0x45564157;  // "WAVE"
constexpr std::int32_t kFmtTag = 0x20746D66;   // "fmt "
constexpr std::int64_t kLargestRejectedSize = 44;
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
    list.AppendItem(Join(report::kName, path));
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

void AppendWarnings(const WaveFormatRecord& f, ListControl& list)
{
    // Bytes per second must equal channels x rate x bits / 8 as a real number.
    // Comparing product with 8 x the stored value is that comparison made
    // exactly: no truncation, and no rounding for products beyond 2^53.
    const std::int64_t bitsPerSecond = std::int64_t{f.Channels} * f.SamplesPerSec * f.BitsPerSample;
    if (bitsPerSecond != std::int64_t{8} * f.AvgBytesPerSec)
        list.AppendItem(report::kWarningRate);

    const std::int32_t bitsPerBlock = std::int32_t{f.BitsPerSample} * f.Channels;
    if (bitsPerBlock != std::int32_t{8} * f.BlockAlign)
        list.AppendItem(report::kWarningBlock);
}

std::string FormatPlayingTime(std::int32_t dataLength, const WaveFormatRecord& f)
{
    if (f.Channels == 0 || f.SamplesPerSec == 0)
        return Join(report::kPlayingTime, report::kUnknown);
    const double seconds = static_cast<double>(dataLength) / f.Channels / f.SamplesPerSec;
    return Join(report::kPlayingTime, report::FormatSeconds(seconds)).append(report::kSeconds);
}

// Loads a data chunk of `size` (>= 0) declared bytes. Both stores are made
// anew; the one the sample width does not use stays without memory. The
// position ends right after the bytes asked for, with no pad byte skipped.
void LoadDataChunk(FileCursor& in, std::int32_t size, WaveState& state, ListControl& list)
{
    state.Wave8 = {};
    state.Wave16 = {};
    state.DataLength = size;
    if (state.WaveFormat.BitsPerSample == 8) {
        auto block = in.ReadBlock(size);
        state.Wave8 = SampleStore<std::uint8_t>(size, std::move(block.bytes), block.present);
        state.Wave16 = SampleStore<std::int16_t>(size / 2, {}, 0);
    } else {
        // Any other width is read as 16-bit values, half the bytes truncated.
        state.DataLength = size / 2;
        auto block = in.ReadBlock(std::int64_t{2} * state.DataLength);
        state.Wave8 = SampleStore<std::uint8_t>(size, {}, 0);
        state.Wave16 = SampleStore<std::int16_t>(state.DataLength, std::move(block.bytes), block.present);
    }
    list.AppendItem(FormatPlayingTime(state.DataLength, state.WaveFormat));
}

bool IsDataId(const std::uint8_t (&id)[4]) { return std::memcmp(id, "data", 4) == 0; }

void WalkChunks(FileCursor& in, WaveState& state, ListControl& list)
{
    do {
        list.AppendItem("");
        std::uint8_t id[4];
        in.ReadBytes(id, sizeof id);
        list.AppendItem(Join(report::kChunkId, DecodeChunkId(id)));
        const std::int32_t size = in.ReadInt32();
        list.AppendItem(Join(report::kChunkSize, size));

        // A negative size would walk backward or size a store below zero: the
        // walk ends here, with the chunk listed and nothing loaded.
        if (size < 0)
            return;
        if (IsDataId(id))
            LoadDataChunk(in, size, state, list);
        else
            in.Seek(in.Position() + size);
    } while (in.Remaining() >= kLeastRemainderToWalk);
}

}  // namespace

void CheckWaveHeader(std::string_view argumentString, WaveState& state, ListControl& list, FileSystem& files)
{
    state.WavePath = std::string(argumentString);
    if (state.WavePath.empty()) {
        list.AppendItem(report::kRejection);
        return;
    }
    const auto facts = files.QueryFile(state.WavePath);
    if (!facts) {
        list.AppendItem(report::kRejection);
        list.AppendItem(Join(report::kCannotOpen, state.WavePath));
        return;
    }
    if (facts->size <= kLargestRejectedSize) {
        list.AppendItem(report::kRejection);
        return;
    }
    AppendFileLines(state.WavePath, *facts, list);

    const auto file = files.OpenForReading(state.WavePath);
    if (!file) {
        list.AppendItem(Join(report::kCannotOpen, state.WavePath));
        return;
    }
    FileCursor in(*file);
    if (in.ReadInt32() != kRiffTag) {
        list.AppendItem(report::kNoRiffTag);
        return;
    }
    in.ReadInt32();  // RIFF size: not used
    const std::int32_t wave = in.ReadInt32();
    const std::int32_t fmt = in.ReadInt32();
    if (wave != kWaveTag || fmt != kFmtTag) {
        list.AppendItem(report::kNoWaveFmtTag);
        return;
    }
    in.ReadInt32();  // fmt size: not used; the walk starts right after the 16-byte record
    state.WaveFormat = ReadFormatRecord(in);
    AppendFormatLines(state.WaveFormat, list);
    AppendWarnings(state.WaveFormat, list);

    WalkChunks(in, state, list);
    state.HeaderOK = true;
}

}  // namespace kelvorin
