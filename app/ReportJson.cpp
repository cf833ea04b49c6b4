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

Json ChunkList(const InspectionFacts& facts)
{
    Json chunks = Json::array();
    Json::array_t& list = chunks.get_ref<Json::array_t&>();
    list.reserve(facts.chunks.size());
    for (const ChunkFacts& chunk : facts.chunks) {
        Json& entry = list.emplace_back(Json::object());
        Json::object_t& fields = entry.get_ref<Json::object_t&>();
        fields.reserve(4);
        fields.emplace("id", chunk.shownId);
        fields.emplace("id_hex", HexOf(chunk.id));
        fields.emplace("offset", chunk.offset);
        fields.emplace("size", chunk.size);
    }
    return chunks;
}

// The lines move into the array rather than being copied: a report can run
// to millions of lines.
Json ReportArray(std::vector<std::string>&& lines)
{
    Json array = Json::array();
    array.get_ref<Json::array_t&>().reserve(lines.size());
    for (std::string& line : lines)
        array.push_back(std::move(line));
    return array;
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
    Json line = Json::object();
    Json::object_t& fields = line.get_ref<Json::object_t&>();
    fields.reserve(12);
    fields.emplace("path", shownPath);
    fields.emplace("ok", state.HeaderOK);
    fields.emplace("rejected", RejectionName(facts.rejection));
    fields.emplace("reason", unreadable ? Json(facts.reason) : Json(nullptr));
    fields.emplace("size", facts.file ? Json(facts.file->size) : Json(nullptr));
    fields.emplace("modified", facts.file ? Json(FormatIsoDateTime(facts.file->modified)) : Json(nullptr));
    fields.emplace("format", facts.formatRead ? FormatObject(state.WaveFormat) : Json(nullptr));
    fields.emplace("warnings", WarningList(facts));
    fields.emplace("chunks", ChunkList(facts));
    fields.emplace("data_length", state.DataLength);
    fields.emplace("playing_time", OrNull(facts.playingSeconds));
    fields.emplace("report", ReportArray(std::move(reportLines)));
    // Every text here is UTF-8 already; a stray byte would become U+FFFD
    // rather than end the program.
    std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
    text.push_back('\n');
    return text;
}

}  // namespace kelvorin
