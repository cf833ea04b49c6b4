/*
 * Writes one inspection as a single JSON line on a ByteWriter: OnChunk is called for each chunk as
 * the file is read and OnEnd once at the end. OnChunk buffers each chunk's object, with its
 * leading comma, in chunks_. ReportLines::AppendLine buffers the report lines the same way. OnEnd
 * then writes the head fields, moves both buffers onto the output between hand-built list
 * brackets, and closes the object. whole_ stays true only while every buffer move succeeds.
 */
#include "JsonWriter.h"

#include "inspect/ChunkIdText.h"
#include "inspect/PathText.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>

namespace kelvorin {

namespace {

// Keys in the order a reader expects them, not sorted.
using Json = nlohmann::ordered_json;

// Maps a rejection to its JSON name, or null when the file was not rejected.
Json RejectionName(Rejection rejection)
{
    switch (rejection) {
    case Rejection::None: return nullptr;
    case Rejection::EmptyPath: return "empty-path";
    case Rejection::Unreadable: return "unreadable";
    case Rejection::TooSmall: return "too-small";
    case Rejection::NoRiff: return "no-riff";
    case Rejection::NoWaveFmt: return "no-wave-fmt";
    }
    // A value outside the listed enumerators also gives null.
    return nullptr;
}

// Objects are filled in place: an initializer list would build each
// key-value pair as a small array first, a cost paid for every file.
Json FormatObject(const WaveFormatRecord& f)
{
    Json object = Json::object();
    // ordered_json's object_t is a vector-backed map, so the reference lets the six fields be
    // reserved once and emplaced in this key order.
    Json::object_t& fields = object.get_ref<Json::object_t&>();
    fields.reserve(6);
    fields.emplace("tag", f.FormatTag);
    fields.emplace("channels", f.Channels);
    fields.emplace("sample_rate", f.SamplesPerSec);
    fields.emplace("bytes_per_second", f.AvgBytesPerSec);
    fields.emplace("block_align", f.BlockAlign);
    fields.emplace("bits_per_sample", f.BitsPerSample);
    return object;
}

Json WarningList(const Inspection& inspection)
{
    Json warnings = Json::array();
    if (inspection.bytesPerSecondWarning)
        warnings.push_back("bytes-per-second");
    if (inspection.blockAlignWarning)
        warnings.push_back("block-align");
    return warnings;
}

// Lower-case hex of the four id bytes in their stored order, e.g. 01 ab 00 ff gives "01ab00ff".
std::string HexOf(const std::array<std::uint8_t, 4>& id)
{
    // Eight hex digits plus the terminating NUL that snprintf writes.
    char text[9];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x", id[0], id[1], id[2], id[3]);
    return text;
}

// id_hex carries the raw bytes beside the decoded id, so the exact bytes are in the JSON whatever
// text DecodeChunkId makes of them.
Json ChunkObject(const ChunkHeader& chunk)
{
    Json entry = Json::object();
    Json::object_t& fields = entry.get_ref<Json::object_t&>();
    fields.reserve(4);
    fields.emplace("id", DecodeChunkId(chunk.id));
    fields.emplace("id_hex", HexOf(chunk.id));
    fields.emplace("offset", chunk.offset);
    fields.emplace("size", chunk.size);
    return entry;
}

// Every text here is UTF-8 already; a stray byte would become U+FFFD rather
// than end the program.
void AppendDump(std::string& text, const Json& value)
{
    text += value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A comma is put before the pair unless the text is empty or has just opened an object, so fields
// can be chained after "{" or after a closing "]".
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
    // After this the text ends in e.g. ,"chunks":[ so the buffered entries can follow directly.
    text.pop_back();  // the "]" of the empty array
}

// Gives the optional's value, or JSON null when it is empty.
template <typename T>
Json OrNull(const std::optional<T>& value)
{
    return value ? Json(*value) : Json(nullptr);
}

}  // namespace

JsonWriter::JsonWriter(ByteWriter& out) : out_(out) {}

// Every entry but the first starts with a comma, so the buffered entries join into a valid list
// body.
void JsonWriter::ReportLines::AppendLine(std::string_view line)
{
    std::string entry = first ? "" : ",";
    first = false;
    AppendDump(entry, Json(line));
    entries.Append(entry);
}

// The inner report sees the chunk first, and then the chunk's JSON object is buffered until OnEnd.
void JsonWriter::OnChunk(const ChunkHeader& chunk)
{
    report_.OnChunk(chunk);
    std::string entry = firstChunk_ ? "" : ",";
    firstChunk_ = false;
    AppendDump(entry, ChunkObject(chunk));
    chunks_.Append(entry);
}

// Fields must be written in this order: head, chunks list, data fields, report list, because the
// lists are opened and closed by hand around the buffered entries.
void JsonWriter::OnEnd(const Inspection& inspection)
{
    report_.OnEnd(inspection);
    const bool unreadable = inspection.rejection == Rejection::Unreadable;
    const std::optional<FileFacts>& file = inspection.file;
    std::string text = "{";
    AppendField(text, "path", ShowPath(inspection.path));
    AppendField(text, "ok", inspection.ok());
    AppendField(text, "rejected", RejectionName(inspection.rejection));
    // A reason is given only for an unreadable file; every other case has null.
    AppendField(text, "reason", unreadable ? Json(inspection.reason) : Json(nullptr));
    AppendField(text, "size", file ? Json(file->size) : Json(nullptr));
    AppendField(text, "modified", file ? Json(FormatIsoDateTime(file->modified)) : Json(nullptr));
    AppendField(text, "format", inspection.format ? FormatObject(*inspection.format) : Json(nullptr));
    AppendField(text, "warnings", WarningList(inspection));
    OpenListField(text, "chunks");
    out_.Append(text);
    // MoveTo's result is and-ed in, so one failed move keeps whole_ false for good.
    whole_ = chunks_.MoveTo(out_) && whole_;

    // The "]" closes the chunks list; AppendField then adds the comma before data_length because
    // the last character is not "{".
    std::string tail(1, ']');
    // With no data facts the length is 0, while playing_time below is null.
    AppendField(tail, "data_length", inspection.data ? inspection.data->dataLength : 0);
    AppendField(tail, "playing_time", inspection.data ? OrNull(inspection.data->playingSeconds) : Json(nullptr));
    OpenListField(tail, "report");
    out_.Append(tail);
    whole_ = lines_.entries.MoveTo(out_) && whole_;
    // Closes the report list and the object; the newline ends the JSON line.
    out_.Append("]}\n");
}

// ISO 8601 local time with its offset, e.g. utcOffsetMinutes -330 gives abs 330, so "-05:30", and
// 540 gives "+09:00".
std::string FormatIsoDateTime(const LocalDateTime& t)
{
    const int offset = std::abs(t.utcOffsetMinutes);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.utcOffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
    return text;
}

}  // namespace kelvorin
