#include "ReportFormatter.h"
#include "inspect/BlockDecoding.h"

#include "DetailLines.h"
#include "EncodingNames.h"
#include "platform/Text.h"
#include "ReportText.h"
#include "Verdicts.h"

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
    return Join(report::kPlayingTime, report::SecondsText(seconds));
}

}  // namespace

void ReportFormatter::OnFile(const FileFacts& facts)
{
    lines_.AppendLine(Join(report::kName, ShowPath(*path_)));
    lines_.AppendLine(Join(report::kSize, facts.size));
    lines_.AppendLine(Join(report::kDate, report::FormatDateTime(facts.modified)));
    lines_.AppendLine("");
}

// RF64 and BW64 are named in a block of their own, before their ds64
// chunk; the empty line after it parts it from what follows as the file
// lines' own does.
void ReportFormatter::OnContainer(Container container)
{
    if (container == Container::Riff)
        return;
    lines_.AppendLine(Join(report::kContainer, ContainerName(container)));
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
    noStrip_ = LacksSampleDecoding(format);
    lines_.AppendLine(Join(report::kFormat, f.FormatTag, IsPcm(format) ? report::kPcm : report::kNotPcm));
    lines_.AppendLine(Join(report::kChannels, f.Channels, ChannelsSuffix(f.Channels)));
    lines_.AppendLine(Join(report::kRate, f.SamplesPerSec, report::kHertz));
    lines_.AppendLine(Join(report::kBytesPerSecond, f.AvgBytesPerSec, report::kBytes));
    lines_.AppendLine(Join(report::kBlock, f.BlockAlign, report::kBytes));
    lines_.AppendLine(Join(report::kBits, f.BitsPerSample, report::kBitUnit));
    if (const std::optional<std::string> encoding = DescribeEncoding(format))
        lines_.AppendLine(Join(report::kEncoding, *encoding));
}

void ReportFormatter::OnWarning(FormatWarning warning)
{
    lines_.AppendLine(FormatWarningLine(warning));
}

Walking ReportFormatter::OnChunk(const WalkedChunk& chunk)
{
    const ChunkHeader& header = chunk.header;
    // One empty line parts blocks: the file lines already end in one.
    const bool rightAfterFileLines = !formatRead_ && !chunksBeforeFormat_;
    chunksBeforeFormat_ = chunksBeforeFormat_ || !formatRead_;
    if (!rightAfterFileLines)
        lines_.AppendLine("");
    lines_.AppendChunkLine(Join(report::kChunkId, DecodeChunkId(header.id)), header);
    lines_.AppendChunkLine(Join(report::kChunkSize, header.size), header);
    if (chunk.data != nullptr)
        lines_.AppendChunkLine(PlayingTimeLine(chunk.data->playingSeconds), header);
    // The strip shows the centre line alone: say why, beside the data.
    if (chunk.data != nullptr && noStrip_)
        lines_.AppendChunkLine(report::kNoStrip, header);
    if (chunk.details != nullptr && details_)
        for (const std::string& line : DetailLines(*chunk.details))
            lines_.AppendChunkLine(line, header);
    return Walking::GoOn;
}

void ReportFormatter::OnDamage(const Damage& damage)
{
    if (IsDamageOfAChunk(damage.kind))
        lines_.AppendChunkLine(DamageLine(damage), damage.chunk);
    else
        lines_.AppendLine(DamageLine(damage));
}

void ReportFormatter::OnEnd(const Inspection& inspection)
{
    for (const DamageCount& leftOut : inspection.damageLeftOut)
        lines_.AppendLine(DamageLeftOutLine(leftOut));
    for (const std::string& line : RejectionLines(inspection))
        lines_.AppendLine(line);
}

}  // namespace kelvorin
