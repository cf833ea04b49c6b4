/*
 * Turns the events of one inspection into report lines, appending each to lines_ as it arrives:
 * the file, its format record, any warning, each chunk, the data chunk and finally the outcome.
 * The report keeps the order of the calls: the file facts and a blank line, the format lines, then
 * for each chunk a blank line with its id and size, and last whatever rejection lines OnEnd adds.
 */
#include "ReportFormatter.h"

#include "ChunkIdText.h"
#include "PathText.h"
#include "ReportText.h"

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

// The number goes through std::to_string and the unit is appended with no separator. For example,
// Join(kRate, 44100, kHertz) yields the label, then 44100, then the hertz text. An empty unit
// leaves the bare number.
std::string Join(std::string_view label, std::int64_t number, std::string_view unit = {})
{
    return Join(label, std::to_string(number)).append(unit);
}

std::string_view ChannelsSuffix(std::int16_t channels)
{
    // Only one and two channels get a suffix; any other count, such as six, shows as the bare
    // number.
    switch (channels) {
    case 1: return report::kMono;
    case 2: return report::kStereo;
    default: return {};
    }
}

std::string PlayingTimeLine(const std::optional<double>& seconds)
{
    if (!seconds)
        return Join(report::kPlayingTime, report::kUnknown);
    return Join(report::kPlayingTime, report::FormatSeconds(*seconds)).append(report::kSeconds);
}

}  // namespace

void ReportFormatter::OnFile(const FileFacts& facts)
{
    lines_.AppendLine(Join(report::kName, ShowPath(*path_)));
    lines_.AppendLine(Join(report::kSize, facts.size));
    lines_.AppendLine(Join(report::kDate, report::FormatDateTime(facts.modified)));
    lines_.AppendLine("");
}

void ReportFormatter::OnFormat(const WaveFormatRecord& f)
{
    // Tag 1 is the WAVE PCM tag; every other tag gets the non-PCM suffix.
    lines_.AppendLine(Join(report::kFormat, f.FormatTag, f.FormatTag == 1 ? report::kPcm : report::kNotPcm));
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
    lines_.AppendLine("");
    lines_.AppendLine(Join(report::kChunkId, DecodeChunkId(chunk.id)));
    lines_.AppendLine(Join(report::kChunkSize, chunk.size));
}

void ReportFormatter::OnDataChunk(const DataChunk& data) { lines_.AppendLine(PlayingTimeLine(data.playingSeconds)); }

void ReportFormatter::OnEnd(const Inspection& inspection)
{
    // Rejection::None adds nothing. NoRiff and NoWaveFmt each give only their own tag line,
    // without the rejection line that the path and size rejections get.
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
