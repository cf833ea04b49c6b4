#include "JsonWriter.h"

#include "Verdicts.h"
#include "platform/Text.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>

namespace kelvorin {

namespace {

// Keys in the order a reader expects them, not sorted.
using Json = nlohmann::ordered_json;

// Objects are filled in place: an initializer list would build each
// key-value pair as a small array first, a cost paid for every file.
Json FormatObject(const FormatChunk& format)
{
    const WaveFormatRecord& f = format.record;
    const std::optional<FormatExtension>& x = format.extension;
    Json object = Json::object();
    Json::object_t& fields = object.get_ref<Json::object_t&>();
    fields.reserve(9);
    fields.emplace("tag", f.FormatTag);
    fields.emplace("channels", f.Channels);
    fields.emplace("sample_rate", f.SamplesPerSec);
    fields.emplace("bytes_per_second", f.AvgBytesPerSec);
    fields.emplace("block_align", f.BlockAlign);
    fields.emplace("bits_per_sample", f.BitsPerSample);
    fields.emplace("sub_format", x && x->subFormat ? Json(*x->subFormat) : Json(nullptr));
    fields.emplace("valid_bits", x ? Json(x->validBits) : Json(nullptr));
    fields.emplace("channel_mask", x ? Json(x->channelMask) : Json(nullptr));
    return object;
}

const char* EncodingName(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Pcm: return "pcm";
    case Encoding::Float: return "float";
    case Encoding::ALaw: return "alaw";
    case Encoding::MuLaw: return "mulaw";
    case Encoding::ImaAdpcm: return "ima-adpcm";
    case Encoding::MsAdpcm: return "ms-adpcm";
    case Encoding::Gsm: return "gsm";
    case Encoding::Mp3: return "mp3";
    case Encoding::Other: return "other";
    }
    return "other";
}

Json WarningList(const Inspection& inspection)
{
    Json warnings = Json::array();
    if (inspection.bytesPerSecondWarning)
        warnings.push_back("bytes-per-second");
    if (inspection.blockAlignWarning)
        warnings.push_back("block-align");
    for (const Damage& damage : inspection.damage)
        warnings.push_back(std::string(DamageKindName(damage.kind)));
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

// Each damage found, by its name, with its figures.
Json DamageObject(const Inspection& inspection)
{
    Json damage = Json::object();
    for (const Damage& d : inspection.damage)
        damage[std::string(DamageKindName(d.kind))] = FiguresObject(DamageFigures(d));
    return damage;
}

// The number of sample frames: a compressed file's fact count, else the
// data's bytes over the block size; null when neither is known.
Json FrameCount(const Inspection& inspection)
{
    if (!inspection.format || !inspection.data)
        return nullptr;
    if (IsCompressed(inspection.format->encoding))
        return OrNull(inspection.factSamples);
    const std::int16_t block = inspection.format->record.BlockAlign;
    if (block <= 0)
        return nullptr;
    // Sizes that went round past 4 GiB count the frames the file holds.
    std::uint64_t bytes = inspection.data->declaredSize;
    for (const Damage& d : inspection.damage)
        if (d.kind == DamageKind::SizesWrapped && d.bytes > 0)
            bytes = static_cast<std::uint64_t>(d.bytes);
    return bytes / static_cast<std::uint64_t>(block);
}

// What a repair did, or why it made no copy.
Json RepairObject(const RepairResult& result)
{
    Json repair = Json::object();
    repair["status"] = RepairStatusName(result.status);
    repair["out"] = result.status == RepairStatus::Repaired ? Json(result.outPath) : Json(nullptr);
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
    if (result.status == RepairStatus::Repaired)
        for (const RepairStep& step : result.steps)
            steps.push_back(RepairStepObject(step));
    return steps;
}

std::string HexOfBytes(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        hex += kDigits[b >> 4];
        hex += kDigits[b & 0x0F];
    }
    return hex;
}

Json ChunkObject(const ChunkHeader& chunk)
{
    Json entry = Json::object();
    Json::object_t& fields = entry.get_ref<Json::object_t&>();
    fields.reserve(4);
    fields.emplace("id", DecodeChunkId(chunk.id));
    fields.emplace("id_hex",
                   HexOfBytes(std::string_view(reinterpret_cast<const char*>(chunk.id.data()), chunk.id.size())));
    fields.emplace("offset", chunk.offset);
    fields.emplace("size", chunk.size);
    return entry;
}

// A chunk's details: each field under its key, a list as an array of
// objects with the count of entries left out beside it, and what a short
// body lacks.
Json FieldsObject(const std::vector<DetailField>& fields)
{
    Json object = Json::object();
    for (const DetailField& field : fields) {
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

void AppendField(std::string& text, const char* key, const Json& value)
{
    if (!text.empty() && text.back() != '{')
        text += ',';
    AppendDump(text, key);
    text += ':';
    AppendDump(text, value);
}

// Opens a list field: its entries follow, then "]".
void OpenListField(std::string& text, const char* key)
{
    AppendField(text, key, Json::array());
    text.pop_back();  // the "]" of the empty array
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
    AppendDump(entry, Json(line));
    entries.Append(entry);
}

Walking JsonWriter::OnChunk(const WalkedChunk& chunk)
{
    Json object = ChunkObject(chunk.header);
    if (chunk.details != nullptr)
        object["details"] = DetailsObject(*chunk.details);
    std::string entry = firstChunk_ ? "" : ",";
    firstChunk_ = false;
    AppendDump(entry, object);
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
    const std::optional<FileFacts>& file = inspection.file;
    const std::optional<FormatChunk>& format = inspection.format;
    // The path as given, JSON's escapes and all, so that a script gets back
    // to the file; bytes that are not UTF-8 cannot stand in JSON text, so
    // such a path is shown and also given as hexadecimal bytes.
    const bool utf8 = IsUtf8(inspection.path);
    std::string text = "{";
    AppendField(text, "path", utf8 ? inspection.path : ShowPath(inspection.path));
    AppendField(text, "path_hex", utf8 ? Json(nullptr) : Json(HexOfBytes(inspection.path)));
    AppendField(text, "ok", inspection.ok());
    AppendField(text, "rejected", inspection.ok() ? Json(nullptr) : Json(RejectionName(inspection.rejection)));
    AppendField(text, "reason", inspection.ok() ? Json(nullptr) : Json(RejectionReason(inspection)));
    AppendField(text, "size", file ? Json(file->size) : Json(nullptr));
    AppendField(text, "modified", file ? Json(FormatIsoDateTime(file->modified)) : Json(nullptr));
    AppendField(text, "format", format ? FormatObject(*format) : Json(nullptr));
    AppendField(text, "encoding", format ? Json(EncodingName(format->encoding)) : Json(nullptr));
    AppendField(text, "warnings", WarningList(inspection));
    AppendField(text, "damage", DamageObject(inspection));
    OpenListField(text, "chunks");
    out_.Append(text);
    if (!chunks_.MoveTo(out_))
        Lose(chunks_.Error());

    std::string tail(1, ']');
    AppendField(tail, "data_length", inspection.data ? inspection.data->dataLength : 0);
    AppendField(tail, "data_bytes", inspection.data ? Json(inspection.data->declaredSize) : Json(nullptr));
    AppendField(tail, "frames", FrameCount(inspection));
    AppendField(tail, "playing_time", inspection.data ? OrNull(inspection.data->playingSeconds) : Json(nullptr));
    OpenListField(tail, "report");
    out_.Append(tail);
    if (!lines_.entries.MoveTo(out_))
        Lose(lines_.entries.Error());
    std::string end(1, ']');
    if (repair_ != nullptr) {
        AppendField(end, "repair", RepairObject(*repair_));
        AppendField(end, "repairs", RepairStepList(*repair_));
    }
    out_.Append(end + "}\n");
}

void JsonWriter::Lose(const std::string& why)
{
    whole_ = false;
    if (error_.empty())
        error_ = why;
}

std::string FormatIsoDateTime(const LocalDateTime& t)
{
    const int offset = std::abs(t.utcOffsetMinutes);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.utcOffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
    return text;
}

}  // namespace kelvorin
