#include "ReportFormatter.h"

#include "platform/Text.h"
#include "ReportText.h"

#include <concepts>
#include <string>

namespace kelvorin {

namespace {

std::string Join(std::string_view label, std::string_view value)
{
    std::string line;
    line.reserve(label.size() + value.size());
    line.append(label).append(value);
    return line;
}

template <std::integral Number>
std::string Join(std::string_view label, Number number, std::string_view unit = {})
{
    return Join(label, std::to_string(number)).append(unit);
}

std::string SecondsText(const std::optional<double>& seconds)
{
    return seconds ? report::FormatSeconds(*seconds).append(report::kSeconds) : std::string(report::kUnknown);
}

// The extensible layout is PCM when its sub-format is.
bool IsPcm(const FormatChunk& format)
{
    return format.record.FormatTag == 1 ||
           (format.extension && format.extension->subFormat && *format.extension->subFormat == 1);
}

std::string_view ChannelsSuffix(std::int16_t channels)
{
    switch (channels) {
    case 1: return report::kMono;
    case 2: return report::kStereo;
    default: return {};
    }
}

std::string PlayingTimeLine(const std::optional<double>& seconds)
{
    return Join(report::kPlayingTime, SecondsText(seconds));
}

std::string DamageLine(const Damage& d)
{
    switch (d.kind) {
    case DamageKind::Truncated:
        return Join(report::kTruncatedChunk, DecodeChunkId(d.chunk.id))
            .append(report::kTruncatedCut)
            .append(std::to_string(d.chunk.size))
            .append(report::kTruncatedOf)
            .append(std::to_string(d.presentBytes))
            .append(report::kTruncatedEnd);
    case DamageKind::TrailingBytes: return Join(report::kTrailingBytes, d.bytes, report::kBytesEnd);
    case DamageKind::RiffSize:
        return Join(report::kRiffSize, d.declaredRiffSize, report::kRiffSizeOf)
            .append(std::to_string(d.fileSize))
            .append(report::kBytesEnd);
    case DamageKind::NoData: return std::string(report::kNoData);
    case DamageKind::Unfinished:
        return Join(report::kUnfinished, d.bytes, report::kUnfinishedBytes)
            .append(SecondsText(d.playingSeconds))
            .append(report::kUnfinishedEnd);
    case DamageKind::SizesWrapped:
        if (d.bytes == 0)
            return Join(report::kWrapped, d.declaredRiffSize, report::kWrappedRiffOnly);
        return Join(report::kWrapped, d.declaredRiffSize, report::kWrappedData)
            .append(std::to_string(d.bytes))
            .append(report::kUnfinishedBytes)
            .append(SecondsText(d.playingSeconds))
            .append(report::kUnfinishedEnd);
    }
    return {};
}

}  // namespace

void ReportFormatter::OnFile(const FileFacts& facts)
{
    lines_.AppendLine(Join(report::kName, ShowPath(*path_)));
    lines_.AppendLine(Join(report::kSize, facts.size));
    lines_.AppendLine(Join(report::kDate, report::FormatDateTime(facts.modified)));
    lines_.AppendLine("");
}

void ReportFormatter::OnFormat(const FormatChunk& format)
{
    const WaveFormatRecord& f = format.record;
    // Chunks before the format chunk are parted from its lines as from the
    // file lines.
    if (chunksBeforeFormat_)
        lines_.AppendLine("");
    formatRead_ = true;
    lines_.AppendLine(Join(report::kFormat, f.FormatTag, IsPcm(format) ? report::kPcm : report::kNotPcm));
    lines_.AppendLine(Join(report::kChannels, f.Channels, ChannelsSuffix(f.Channels)));
    lines_.AppendLine(Join(report::kRate, f.SamplesPerSec, report::kHertz));
    lines_.AppendLine(Join(report::kBytesPerSecond, f.AvgBytesPerSec, report::kBytes));
    lines_.AppendLine(Join(report::kBlock, f.BlockAlign, report::kBytes));
    lines_.AppendLine(Join(report::kBits, f.BitsPerSample, report::kBitUnit));
}

void ReportFormatter::OnWarning(FormatWarning warning)
{
    lines_.AppendLine(warning == FormatWarning::BytesPerSecond ? report::kWarningRate : report::kWarningBlock);
}

void ReportFormatter::OnChunk(const ChunkHeader& chunk)
{
    chunksBeforeFormat_ = chunksBeforeFormat_ || !formatRead_;
    lines_.AppendLine("");
    lines_.AppendLine(Join(report::kChunkId, DecodeChunkId(chunk.id)));
    lines_.AppendLine(Join(report::kChunkSize, chunk.size));
}

void ReportFormatter::OnDataChunk(const DataChunk& data) { lines_.AppendLine(PlayingTimeLine(data.playingSeconds)); }

void ReportFormatter::OnChunkDetails(const ChunkHeader& /*chunk*/, const ChunkDetails& details)
{
    if (!details_)
        return;
    for (const std::string& line : DetailLines(details))
        lines_.AppendLine(line);
}

void ReportFormatter::OnDamage(const Damage& damage) { lines_.AppendLine(DamageLine(damage)); }

void ReportFormatter::OnEnd(const Inspection& inspection)
{
    switch (inspection.rejection) {
    case Rejection::None: break;
    case Rejection::EmptyPath:
    case Rejection::TooSmall: lines_.AppendLine(report::kRejection); break;
    case Rejection::Unreadable:
        // A file that could not even be queried gets no file lines, so the
        // rejection line heads its report.
        if (!inspection.file)
            lines_.AppendLine(report::kRejection);
        lines_.AppendLine(Join(report::kCannotOpen, ShowPath(inspection.path)));
        break;
    case Rejection::NoRiff: lines_.AppendLine(report::kNoRiffTag); break;
    case Rejection::NoWaveFmt: lines_.AppendLine(report::kNoWaveFmtTag); break;
    }
}

}  // namespace kelvorin
