#include "JsonWriter.h"

#include "ScanLines.h"
#include "Verdicts.h"
#include "inspect/Encodings.h"
#include "EncodingNames.h"
#include "platform/Text.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <concepts>
#include <cstdio>
#include <cstdlib>

#ifndef KELVORIN_VERSION
#define KELVORIN_VERSION "unknown"
#endif

namespace kelvorin {

namespace {

// Keys in the order a reader expects them, not sorted.
using Json = nlohmann::ordered_json;

// The format warnings, the damage and the scan's warnings, by name.
Json WarningList(const Inspection& inspection, const ScanReport* scan)
{
    Json warnings = Json::array();
    for (const FormatWarning warning : inspection.warnings)
        warnings.push_back(std::string(FormatWarningName(warning)));
    for (const Damage& damage : inspection.damage)
        warnings.push_back(std::string(DamageKindName(damage.kind)));
    if (scan != nullptr)
        for (const std::string& name : ScanWarningNames(*scan))
            warnings.push_back(name);
    return warnings;
}

template <typename T>
Json OrNull(const std::optional<T>& value)
{
    return value ? Json(*value) : Json(nullptr);
}

Json FigureValue(const Figure& figure)
{
    return std::visit(
        [](const auto& value) {
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::optional<double>>)
                return value ? Json(*value) : Json(nullptr);
            else
                return Json(value);
        },
        figure.value);
}

Json FiguresObject(const std::vector<Figure>& figures, Json object = Json::object())
{
    for (const Figure& figure : figures)
        object[std::string(figure.key)] = FigureValue(figure);
    return object;
}

// Each finding in file order: its kind by name, and its figures.
Json DamageList(const Inspection& inspection)
{
    Json damage = Json::array();
    for (const Damage& d : inspection.damage)
        damage.push_back(FiguresObject(DamageFigures(d), Json{{"kind", DamageKindName(d.kind)}}));
    return damage;
}

// The findings of a kind past those listed: how many, by kind.
Json DamageLeftOut(const Inspection& inspection)
{
    Json counts = Json::object();
    for (const DamageCount& leftOut : inspection.damageLeftOut)
        counts[std::string(DamageKindName(leftOut.kind))] = leftOut.count;
    return counts;
}

// The time of the frames a reader can decode, from their count.
Json PlayableSeconds(const Inspection& inspection)
{
    const std::optional<DataChunk>& data = inspection.data;
    if (!data || !data->playableFrames || inspection.format->record.SamplesPerSec <= 0)
        return nullptr;
    return static_cast<double>(*data->playableFrames) / inspection.format->record.SamplesPerSec;
}

// Whether the repaired copy stands at `out`: made now, or found there
// already, holding the same changes.
bool HasCopy(const RepairResult& result)
{
    return result.status == RepairStatus::Repaired || result.status == RepairStatus::AlreadyRepaired;
}

// What a repair did, or why it made no copy.
Json RepairObject(const RepairResult& result)
{
    Json repair = Json::object();
    repair["status"] = RepairStatusName(result.status);
    repair["out"] = HasCopy(result) ? Json(result.outPath) : Json(nullptr);
    const bool failed = result.problem != RepairProblem::None;
    repair["reason"] = failed ? Json(RepairProblemName(result.problem)) : Json(nullptr);
    const std::string detail = RepairDetail(result);
    repair["detail"] = detail.empty() ? Json(nullptr) : Json(detail);
    return repair;
}

Json RepairStepObject(const RepairStep& step)
{
    Json entry = Json::object();
    entry["kind"] = RepairKindName(step.kind);
    return FiguresObject(RepairStepFigures(step), std::move(entry));
}

Json RepairStepList(const RepairResult& result)
{
    Json steps = Json::array();
    if (HasCopy(result))
        for (const RepairStep& step : result.steps)
            steps.push_back(RepairStepObject(step));
    return steps;
}

std::string HexOfBytes(std::string_view bytes)
{
    return kelvorin::HexOfBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// A chunk's details: each field under its key, a list as an array of
// objects with the count of entries left out beside it, the bytes of a text
// whose decoding replaced some under "raw_hex", and what a short body lacks.
Json FieldsObject(const std::vector<DetailField>& fields)
{
    Json object = Json::object();
    // The bytes of each text whose decoding replaced some, by its key.
    Json raw = Json::object();
    for (const DetailField& field : fields) {
        if (!field.raw.empty())
            raw[field.key] = HexOfBytes(field.raw);
        switch (field.kind) {
        case DetailField::Kind::Text: object[field.key] = field.text; break;
        case DetailField::Kind::Integer: object[field.key] = field.integer; break;
        case DetailField::Kind::Entries: {
            Json entries = Json::array();
            for (const std::vector<DetailField>& entry : field.entries)
                entries.push_back(FieldsObject(entry));
            object[field.key] = std::move(entries);
            if (field.entriesLeftOut > 0)
                object[field.key + "LeftOut"] = field.entriesLeftOut;
            break;
        }
        }
    }
    if (!raw.empty())
        object["raw_hex"] = std::move(raw);
    return object;
}

Json DetailsObject(const ChunkDetails& details)
{
    Json object = FieldsObject(details.fields);
    if (!details.damage.empty())
        object["damage"] = details.damage;
    return object;
}

// Every text here is UTF-8 already; a stray byte would become U+FFFD rather
// than end the program.
void AppendDump(std::string& text, const Json& value)
{
    text += value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A string as JSON writes it, escapes and all, without a serializer for
// each: most of a file's JSON is its report lines, and building a
// serializer per line cost six times the text report. The UTF-8 is checked
// in the same pass; text that is not UTF-8 takes the library's way, which
// shows bad bytes as U+FFFD.
void AppendString(std::string& text, std::string_view value)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    const std::size_t begin = text.size();
    text += '"';
    std::size_t plain = 0;  // where the run of bytes that need no escape began
    for (std::size_t at = 0; at < value.size(); ++at) {
        const auto c = static_cast<unsigned char>(value[at]);
        if (c >= 0x80) {
            const std::size_t length = Utf8SequenceLength(value.substr(at));
            if (length == 0) {
                text.resize(begin);
                AppendDump(text, Json(value));
                return;
            }
            at += length - 1;
            continue;
        }
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        text.append(value, plain, at - plain);
        plain = at + 1;
        switch (c) {
        case '"': text += "\\\""; break;
        case '\\': text += "\\\\"; break;
        case '\b': text += "\\b"; break;
        case '\f': text += "\\f"; break;
        case '\n': text += "\\n"; break;
        case '\r': text += "\\r"; break;
        case '\t': text += "\\t"; break;
        default:
            text += "\\u00";
            text += kDigits[c >> 4];
            text += kDigits[c & 0x0F];
        }
    }
    text.append(value, plain, value.size() - plain);
    text += '"';
}

// A value as JSON writes it: strings, whole numbers and null directly,
// anything else through the library.
void AppendValue(std::string& text, const Json& value)
{
    if (value.is_string())
        AppendString(text, value.get_ref<const std::string&>());
    else if (value.is_number_unsigned())
        text += std::to_string(value.get<std::uint64_t>());
    else if (value.is_number_integer())
        text += std::to_string(value.get<std::int64_t>());
    else if (value.is_null())
        text += "null";
    else if (value.is_boolean())
        text += value.get<bool>() ? "true" : "false";
    else
        AppendDump(text, value);
}

void AppendKey(std::string& text, const char* key)
{
    if (!text.empty() && text.back() != '{')
        text += ',';
    AppendString(text, key);
    text += ':';
}

void AppendField(std::string& text, const char* key, std::string_view value)
{
    AppendKey(text, key);
    AppendString(text, value);
}

void AppendField(std::string& text, const char* key, const std::string& value)
{
    AppendField(text, key, std::string_view(value));
}

void AppendField(std::string& text, const char* key, bool value)
{
    AppendKey(text, key);
    text += value ? "true" : "false";
}

template <std::integral Number>
    requires(!std::same_as<Number, bool>)
void AppendField(std::string& text, const char* key, Number value)
{
    AppendKey(text, key);
    text += std::to_string(value);
}

template <std::integral Number>
void AppendField(std::string& text, const char* key, const std::optional<Number>& value)
{
    AppendKey(text, key);
    text += value ? std::to_string(*value) : "null";
}

// The format record and the extensible layout's fields, null where absent.
void AppendFormat(std::string& text, const std::optional<FormatChunk>& format)
{
    if (!format) {
        AppendKey(text, "format");
        text += "null";
        return;
    }
    const WaveFormatRecord& f = format->record;
    const std::optional<FormatExtension>& x = format->extension;
    AppendKey(text, "format");
    text += '{';
    AppendField(text, "tag", f.FormatTag);
    AppendField(text, "tag_hex", TagHex(static_cast<std::uint16_t>(f.FormatTag)));
    const std::optional<std::string_view> name = EncodingJsonName(*format);
    if (name) {
        AppendField(text, "name", *name);
    } else {
        AppendKey(text, "name");
        text += "null";
    }
    AppendField(text, "channels", f.Channels);
    AppendField(text, "sample_rate", f.SamplesPerSec);
    AppendField(text, "bytes_per_second", f.AvgBytesPerSec);
    AppendField(text, "block_align", f.BlockAlign);
    AppendField(text, "bits_per_sample", f.BitsPerSample);
    AppendField(text, "sub_format", x ? x->subFormat : std::nullopt);
    AppendField(text, "valid_bits", x ? std::optional<std::uint16_t>(x->validBits) : std::nullopt);
    AppendField(text, "channel_mask", x ? std::optional<std::uint32_t>(x->channelMask) : std::nullopt);
    text += '}';
}

void AppendField(std::string& text, const char* key, const Json& value)
{
    AppendKey(text, key);
    AppendValue(text, value);
}

// Each finding that fails the file, with its kind; a broken rule with what
// was found and what the policy wants. Written as text: most files have
// none, and a serializer per line would cost more than the line.
void AppendProblems(std::string& text, const Judgement& judgement)
{
    AppendKey(text, "problems");
    text += '[';
    for (const Problem& problem : judgement.problems) {
        text += text.back() == '[' ? "{" : ",{";
        AppendField(text, "kind", ProblemKindName(problem.kind));
        if (problem.kind == Problem::Kind::Policy) {
            AppendField(text, "rule", problem.name);
            AppendField(text, "found", problem.found);
            AppendField(text, "wanted", problem.wanted);
        } else {
            AppendField(text, "name", problem.name);
        }
        text += '}';
    }
    text += ']';
}

// Opens a list field: its entries follow, then "]".
void OpenListField(std::string& text, const char* key)
{
    AppendField(text, key, Json::array());
    text.pop_back();  // the "]" of the empty array
}

// Decibels and times to fixed decimals, so that every platform's last bits
// of a logarithm print alike.
// Adding zero turns a negative zero positive: no "-0.0" for a tiny negative.
Json Rounded(double value, double scale) { return std::round(value * scale) / scale + 0.0; }

Json Rounded(const std::optional<double>& value, double scale)
{
    return value ? Rounded(*value, scale) : Json(nullptr);
}

Json DecibelsOf(double level) { return level > 0 ? Rounded(20 * std::log10(level), 100) : Json(nullptr); }

Json ChannelObject(const ChannelLevels& ch)
{
    Json channel = Json::object();
    channel["peak_dbfs"] = DecibelsOf(ch.peak);
    channel["true_peak_dbtp"] = ch.truePeak ? DecibelsOf(*ch.truePeak) : Json(nullptr);
    channel["rms_dbfs"] = DecibelsOf(ch.rms);
    channel["dc_offset"] = Rounded(ch.dcOffset, 1e6);
    channel["clipped_runs"] = ch.clippedRuns;
    channel["first_clip_time"] = Rounded(ch.firstClipSeconds, 1e6);
    channel["leading_silence"] = Rounded(ch.leadingSilenceSeconds, 1e6);
    channel["trailing_silence"] = Rounded(ch.trailingSilenceSeconds, 1e6);
    channel["dropouts"] = ch.dropouts;
    channel["first_dropout_time"] = Rounded(ch.firstDropoutSeconds, 1e6);
    channel["invalid_samples"] = ch.invalidSamples;
    channel["first_invalid_time"] = Rounded(ch.firstInvalidSeconds, 1e6);
    return channel;
}

Json LoudnessObject(const LoudnessFigures& m)
{
    Json loudness = Json::object();
    loudness["integrated_lufs"] = Rounded(m.integratedLufs, 100);
    loudness["range_lu"] = Rounded(m.rangeLu, 100);
    loudness["max_momentary_lufs"] = Rounded(m.maxMomentaryLufs, 100);
    loudness["max_short_term_lufs"] = Rounded(m.maxShortTermLufs, 100);
    loudness["true_peak_dbtp"] = Rounded(m.truePeakDbtp, 100);
    return loudness;
}

Json ScanObject(const ScanReport& report)
{
    Json scan = Json::object();
    const bool done = report.Scanned();
    scan["not_scanned"] = done ? Json(nullptr) : Json(ScanSkipName(report.skip));
    scan["not_scanned_reason"] = report.reason.empty() ? Json(nullptr) : Json(report.reason);
    scan["bytes"] = done || report.md5 ? Json(report.bytes) : Json(nullptr);
    scan["frames"] = done ? Json(report.frames) : Json(nullptr);
    scan["md5"] = report.md5 ? Json(Md5Hex(*report.md5)) : Json(nullptr);
    Json chunk(nullptr);
    if (report.md5 && report.storedMd5)
        chunk = report.Md5Mismatch() ? "mismatch" : "match";
    scan["md5_chunk"] = chunk;
    scan["md5_chunk_value"] = report.storedMd5 ? Json(Md5Hex(*report.storedMd5)) : Json(nullptr);
    Json channels = Json::array();
    for (const ChannelLevels& ch : report.channels)
        channels.push_back(ChannelObject(ch));
    scan["channels"] = done ? channels : Json(nullptr);
    scan["loudness"] = report.loudness ? LoudnessObject(*report.loudness) : Json(nullptr);
    scan["bext_loudness"] = report.stored && done ? LoudnessObject(*report.stored) : Json(nullptr);
    scan["bext_tolerance"] = kLoudnessTolerance;
    scan["silence_below_dbfs"] = Rounded(report.silenceBelowDbfs, 100);
    Json warnings = Json::array();
    for (const std::string& name : ScanWarningNames(report))
        warnings.push_back(name);
    scan["warnings"] = warnings;
    return scan;
}

}  // namespace

// The report's lines are made by the formatter these events go on to.
JsonWriter::JsonWriter(ByteWriter& out, bool detailLines)
    : ForwardingListener(report_), out_(out), report_(lines_, detailLines)
{}

void JsonWriter::ReportLines::AppendLine(std::string_view line)
{
    std::string entry = first ? "" : ",";
    first = false;
    AppendString(entry, line);
    entries.Append(entry);
}

Walking JsonWriter::OnChunk(const WalkedChunk& chunk)
{
    // Written field by field: a chunk's object is most of a file's JSON.
    const ChunkHeader& header = chunk.header;
    std::string entry = firstChunk_ ? "{" : ",{";
    firstChunk_ = false;
    AppendField(entry, "id", DecodeChunkId(header.id));
    AppendField(entry, "id_hex",
                HexOfBytes(std::string_view(reinterpret_cast<const char*>(header.id.data()), header.id.size())));
    AppendField(entry, "offset", header.offset);
    AppendField(entry, "size", header.size);
    if (chunk.details != nullptr)
        AppendField(entry, "details", DetailsObject(*chunk.details));
    entry += '}';
    chunks_.Append(entry);
    return ForwardingListener::OnChunk(chunk);
}

void JsonWriter::OnEnd(const Inspection& inspection)
{
    ForwardingListener::OnEnd(inspection);
    // A list that could not be held would leave the line without its chunks
    // or its report lines: better no line, and the run telling why.
    for (const SpillBuffer* held : {&chunks_, &lines_.entries})
        if (held->Failed()) {
            Lose(held->Error());
            return;
        }
    // stat tells the size and date of a file we may not read.
    const std::optional<FileFacts>& file = inspection.file ? inspection.file : inspection.unreadableFile;
    const std::optional<FormatChunk>& format = inspection.format;
    // The path as given, JSON's escapes and all, so that a script gets back
    // to the file; bytes that are not UTF-8 cannot stand in JSON text, so
    // such a path is shown and also given as hexadecimal bytes.
    const bool utf8 = IsUtf8(inspection.path);
    std::string text = "{";
    AppendField(text, "path", utf8 ? inspection.path : ShowPath(inspection.path));
    AppendField(text, "path_hex", utf8 ? Json(nullptr) : Json(HexOfBytes(inspection.path)));
    // Under --strict or --policy a file that fails counts as the exit
    // status counts it.
    const bool failed = judgement_ != nullptr && failsRun_ && !judgement_->Pass();
    AppendField(text, "ok", inspection.ok() && !failed);
    AppendField(text, "rejected", inspection.ok() ? Json(nullptr) : Json(RejectionName(inspection.rejection)));
    AppendField(text, "reason", inspection.ok() ? Json(nullptr) : Json(RejectionReason(inspection)));
    if (judgement_ != nullptr) {
        AppendField(text, "verdict", VerdictName(judgement_->verdict));
        AppendField(text, "pass", judgement_->Pass());
        AppendProblems(text, *judgement_);
    }
    AppendField(text, "size", file ? Json(file->size) : Json(nullptr));
    AppendField(text, "modified", file ? Json(FormatIsoDateTime(file->modified)) : Json(nullptr));
    // As finely as the system keeps it, for a later run's --resume.
    AppendField(text, "modified_ticks", file ? Json(file->identity.modifiedTicks) : Json(nullptr));
    AppendField(text, "container",
                inspection.container ? Json(std::string(ContainerName(*inspection.container))) : Json(nullptr));
    AppendFormat(text, format);
    AppendField(text, "encoding", format ? Json(EncodingJsonName(format->encoding)) : Json(nullptr));
    AppendField(text, "warnings", WarningList(inspection, scan_));
    AppendField(text, "damage", DamageList(inspection));
    AppendField(text, "damage_left_out", DamageLeftOut(inspection));
    OpenListField(text, "chunks");
    out_.Append(text);
    if (!chunks_.MoveTo(out_))
        Lose(chunks_.Error());

    std::string tail(1, ']');
    AppendField(tail, "data_length", inspection.data ? inspection.data->dataLength : 0);
    AppendField(tail, "data_bytes", inspection.data ? Json(inspection.data->declaredSize) : Json(nullptr));
    const std::optional<DataChunk>& data = inspection.data;
    AppendField(tail, "frames", data ? OrNull(data->frames) : Json(nullptr));
    AppendField(tail, "playing_time", data ? OrNull(data->playingSeconds) : Json(nullptr));
    AppendField(tail, "playable_frames", data ? OrNull(data->playableFrames) : Json(nullptr));
    AppendField(tail, "playable_time", PlayableSeconds(inspection));
    OpenListField(tail, "report");
    out_.Append(tail);
    if (!lines_.entries.MoveTo(out_))
        Lose(lines_.entries.Error());
    std::string end(1, ']');
    if (repair_ != nullptr) {
        AppendField(end, "repair", RepairObject(*repair_));
        AppendField(end, "repairs", RepairStepList(*repair_));
    }
    if (scan_ != nullptr)
        AppendField(end, "scan", ScanObject(*scan_));
    AppendField(end, "version", ProgramVersion());
    out_.Append(end + "}\n");
}

void JsonWriter::Lose(const std::string& why)
{
    whole_ = false;
    if (error_.empty())
        error_ = why;
}

std::string_view ProgramVersion() { return KELVORIN_VERSION; }

std::string FormatIsoDateTime(const LocalDateTime& t)
{
    const int offset = std::abs(t.utcOffsetMinutes);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.utcOffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
    return text;
}

}  // namespace kelvorin
