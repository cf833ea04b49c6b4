#include "ReportJson.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>

namespace kelvorin {

namespace {

// Keys in the order a reader expects them, not sorted.
using Json = nlohmann::ordered_json;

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
    return nullptr;
}

// Objects are filled in place: an initializer list would build each
// key-value pair as a small array first, a cost paid for every file.
Json FormatObject(const WaveFormatRecord& f)
{
    Json object = Json::object();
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

Json WarningList(const InspectionFacts& facts)
{
    Json warnings = Json::array();
    if (facts.rateWarning)
        warnings.push_back("bytes-per-second");
    if (facts.blockWarning)
        warnings.push_back("block-align");
    return warnings;
}

std::string HexOf(const std::array<std::uint8_t, 4>& id)
{
    char text[9];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x", id[0], id[1], id[2], id[3]);
    return text;
}

Json ChunkObject(const ChunkFacts& chunk)
{
    Json entry = Json::object();
    Json::object_t& fields = entry.get_ref<Json::object_t&>();
    fields.reserve(4);
    fields.emplace("id", chunk.shownId);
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

void AppendField(std::string& text, const char* key, const Json& value)
{
    if (text.size() > 1)
        text += ',';
    AppendDump(text, key);
    text += ':';
    AppendDump(text, value);
}

// A list that can run to millions of entries (the chunks and report lines of
// a file of empty chunks) is written entry by entry, each through the
// library, so that no document of millions of nodes is ever built.
template <typename Items, typename ToJson>
void AppendListField(std::string& text, const char* key, const Items& items, ToJson toJson)
{
    AppendField(text, key, Json::array());
    text.pop_back();  // the "]" of the empty array
    bool first = true;
    for (const auto& item : items) {
        if (!first)
            text += ',';
        first = false;
        AppendDump(text, toJson(item));
    }
    text += ']';
}

template <typename T>
Json OrNull(const std::optional<T>& value)
{
    return value ? Json(*value) : Json(nullptr);
}

}  // namespace

std::string FormatIsoDateTime(const LocalDateTime& t)
{
    const int offset = std::abs(t.utcOffsetMinutes);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.utcOffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
    return text;
}

std::string FormatJsonLine(const std::string& shownPath, const WaveState& state, const InspectionFacts& facts,
                           std::vector<std::string>&& reportLines)
{
    const bool unreadable = facts.rejection == Rejection::Unreadable;
    std::string text = "{";
    AppendField(text, "path", shownPath);
    AppendField(text, "ok", state.HeaderOK);
    AppendField(text, "rejected", RejectionName(facts.rejection));
    AppendField(text, "reason", unreadable ? Json(facts.reason) : Json(nullptr));
    AppendField(text, "size", facts.file ? Json(facts.file->size) : Json(nullptr));
    AppendField(text, "modified", facts.file ? Json(FormatIsoDateTime(facts.file->modified)) : Json(nullptr));
    AppendField(text, "format", facts.formatRead ? FormatObject(state.WaveFormat) : Json(nullptr));
    AppendField(text, "warnings", WarningList(facts));
    AppendListField(text, "chunks", facts.chunks, ChunkObject);
    AppendField(text, "data_length", state.DataLength);
    AppendField(text, "playing_time", OrNull(facts.playingSeconds));
    AppendListField(text, "report", reportLines, [](const std::string& line) { return Json(line); });
    reportLines.clear();
    text += "}\n";
    return text;
}

}  // namespace kelvorin
