/*
 * Builds a FileRecord in two ways: RecordOfFile fills it from a finished inspection, its optional
 * scan and its judgement, and ParseRecordLine rebuilds it from one JSON line a run wrote. The line
 * reader avoids a full parse. ForEachTopLevelField walks the object with the Skip helpers and
 * hands each key its raw value text, and only the nested values the record needs (scan, problems,
 * damage, warnings, escaped strings) go through nlohmann::json. Both paths fold damage kinds
 * through AddName and keep the loudest channel's peak, so a record read back matches one built
 * from an inspection.
 */
#include "FileRecord.h"

#include "ScanLines.h"
#include "EncodingNames.h"
#include "Verdicts.h"
#include "platform/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace kelvorin {

namespace {

// Keeps the order in which names were first seen and drops repeats, so a kind found many times, or
// in both damage and damage_left_out, is listed once.
void AddName(std::vector<std::string>& list, std::string_view name)
{
    if (std::find(list.begin(), list.end(), name) == list.end())
        list.emplace_back(name);
}

// Turns a linear sample level into decibels of full scale: 1.0 gives 0 and 0.5 about -6.02. A
// level of 0 or below has no logarithm, so a silent channel adds no peak rather than minus
// infinity.
std::optional<double> LevelInDecibels(double level)
{
    if (level <= 0)
        return std::nullopt;
    return 20 * std::log10(level);
}

// --- Reading a line back -------------------------------------------------

std::size_t SkipSpace(std::string_view text, std::size_t at)
{
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
        ++at;
    return at;
}

// Past the string that starts at `at` (its opening quote); npos when it has no end.
std::size_t SkipString(std::string_view text, std::size_t at)
{
    // Steps past the opening quote; every later search starts after it.
    ++at;
    for (;;) {
        const void* found = std::memchr(text.data() + at, '"', text.size() - at);
        if (found == nullptr)
            return std::string_view::npos;
        const std::size_t quote = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        // A quote after an odd run of backslashes is escaped.
        std::size_t slashes = 0;
        // Counting back stops at the string's first character, so the opening quote is never taken
        // for a backslash. For "a\\" the quote follows two backslashes and ends the string; for
        // "a\"b" it follows one, and the search resumes after it.
        while (quote - slashes > at && text[quote - slashes - 1] == '\\')
            ++slashes;
        if (slashes % 2 == 0)
            return quote + 1;
        at = quote + 1;
    }
}

// Past the value that starts at `at`; npos when it has no end.
std::size_t SkipValue(std::string_view text, std::size_t at)
{
    if (at >= text.size())
        return std::string_view::npos;
    if (text[at] == '"')
        return SkipString(text, at);
    if (text[at] == '{' || text[at] == '[') {
        int depth = 0;
        while (at < text.size()) {
            const char c = text[at];
            // Quoted text is skipped whole, so brackets inside strings do not change the depth.
            if (c == '"') {
                at = SkipString(text, at);
                if (at == std::string_view::npos)
                    return at;
                continue;
            }
            // Depth starts at 0 and the opening bracket itself raises it to 1, so the matching
            // close returns the offset just past it.
            if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return at + 1;
            ++at;
        }
        return std::string_view::npos;
    }
    // A number, true, false or null runs to the next comma or closing bracket, trailing whitespace
    // included. At the end of the text this returns the size, not npos, and the caller then finds
    // no closing brace.
    while (at < text.size() && text[at] != ',' && text[at] != '}' && text[at] != ']')
        ++at;
    return at;
}

// A string value: without escapes as it stands, else through the library.
std::optional<std::string> StringOf(std::string_view value)
{
    // Expects a whole string value with its quotes, as SkipString bounds it; anything shorter or
    // unquoted is no string.
    if (value.size() < 2 || value.front() != '"')
        return std::nullopt;
    const std::string_view inner = value.substr(1, value.size() - 2);
    if (inner.find('\\') == std::string_view::npos)
        return std::string(inner);
    // With a backslash present, the library parses the value with exceptions off, so a malformed
    // escape gives a discarded value and nothing is returned.
    const nlohmann::json parsed = nlohmann::json::parse(value, nullptr, false);
    if (!parsed.is_string())
        return std::nullopt;
    return parsed.get<std::string>();
}

std::optional<std::int64_t> IntegerOf(std::string_view value)
{
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // The whole text must be the number: "null", "12.5" or " 7" give nothing, because from_chars
    // fails or stops short.
    if (error != std::errc() || end != value.data() + value.size())
        return std::nullopt;
    return number;
}

std::optional<double> NumberOf(std::string_view value)
{
    if (value.empty() || value == "null")
        return std::nullopt;
    // from_chars for double is not in every C++ library this builds with.
    const std::string text(value);
    // strtod needs a terminated string, hence the copy; characters it leaves unread give nothing.
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size())
        return std::nullopt;
    return number;
}

std::vector<std::string> StringsOf(std::string_view value)
{
    std::vector<std::string> strings;
    // An empty list skips the parse. A malformed value gives an empty list, and items that are not
    // strings are dropped.
    if (value == "[]")
        return strings;
    const nlohmann::json parsed = nlohmann::json::parse(value, nullptr, false);
    if (parsed.is_array())
        for (const nlohmann::json& item : parsed)
            if (item.is_string())
                strings.push_back(item.get<std::string>());
    return strings;
}

std::optional<Verdict> VerdictOf(std::string_view name)
{
    // An unknown name gives nothing, and ParseRecordLine then drops the line because it has no
    // verdict.
    for (const Verdict verdict : {Verdict::Whole, Verdict::Damaged, Verdict::Rejected})
        if (VerdictName(verdict) == name)
            return verdict;
    return std::nullopt;
}

std::optional<double> JsonNumber(const nlohmann::json& value)
{
    return value.is_number() ? std::optional(value.get<double>()) : std::nullopt;
}

void ReadScan(std::string_view value, FileRecord& record)
{
    if (value == "null")
        return;
    const nlohmann::json scan = nlohmann::json::parse(value, nullptr, false);
    if (!scan.is_object())
        return;
    // scanned is true unless not_scanned is present and not null; value yields null for a missing
    // key.
    record.scanned = scan.value("not_scanned", nlohmann::json()).is_null();
    if (scan.contains("md5") && scan["md5"].is_string())
        record.md5 = scan["md5"].get<std::string>();
    if (scan.contains("channels") && scan["channels"].is_array())
        for (const nlohmann::json& ch : scan["channels"]) {
            if (!ch.is_object())
                continue;
            // Across channels the peak keeps the greatest, as RecordOfFile does, while clipped
            // runs and dropouts add up: for peaks of -3.1 and -0.5 the record holds -0.5.
            if (const std::optional<double> peak = JsonNumber(ch.value("peak_dbfs", nlohmann::json())))
                record.peakDbfs = record.peakDbfs ? std::max(*record.peakDbfs, *peak) : *peak;
            record.clippedRuns += ch.value("clipped_runs", std::int64_t(0));
            record.dropouts += ch.value("dropouts", std::int64_t(0));
        }
    if (scan.contains("loudness") && scan["loudness"].is_object()) {
        const nlohmann::json& loudness = scan["loudness"];
        // A null or missing figure leaves its field empty.
        record.loudnessLufs = JsonNumber(loudness.value("integrated_lufs", nlohmann::json()));
        record.loudnessRangeLu = JsonNumber(loudness.value("range_lu", nlohmann::json()));
        record.truePeakDbtp = JsonNumber(loudness.value("true_peak_dbtp", nlohmann::json()));
    }
}

void ReadProblems(std::string_view value, FileRecord& record)
{
    if (value == "[]")
        return;
    const nlohmann::json problems = nlohmann::json::parse(value, nullptr, false);
    if (!problems.is_array())
        return;
    for (const nlohmann::json& p : problems) {
        if (!p.is_object())
            continue;
        const std::string kind = p.value("kind", "");
        if (kind == "policy") {
            const std::string rule = p.value("rule", "");
            // Rebuilds the layout ProblemText gives a policy problem, "kind:rule: found, wanted
            // wanted", so a record read back shows the same text.
            record.problems.push_back(kind + ":" + rule + ": " + p.value("found", "") + ", wanted " +
                                      p.value("wanted", ""));
            // The same rule name that RecordOfFile tests for.
            record.missesLoudness |= rule == "scan.loudness_target";
        } else {
            record.problems.push_back(kind + ":" + p.value("name", ""));
        }
    }
}

void ReadDamage(std::string_view value, FileRecord& record)
{
    if (value == "[]" || value == "{}")
        return;
    const nlohmann::json damage = nlohmann::json::parse(value, nullptr, false);
    // The damage key holds an array of objects named by kind, and damage_left_out holds an object
    // mapping kind names to counts. Both only add names, so reading both keys merges their kinds,
    // each once.
    if (damage.is_array()) {
        for (const nlohmann::json& d : damage)
            if (d.is_object() && d.contains("kind") && d["kind"].is_string())
                AddName(record.damage, d["kind"].get<std::string>());
    } else if (damage.is_object()) {
        for (const auto& [kind, count] : damage.items())
            AddName(record.damage, kind);
    }
}

void ReadFormat(std::string_view value, FileRecord& record)
{
    if (value == "null")
        return;
    // Only these three members are taken. One that is not an integer, null for instance, leaves
    // its field empty.
    ForEachTopLevelField(value, [&](std::string_view key, std::string_view field) {
        if (key == "sample_rate")
            record.sampleRate = IntegerOf(field);
        else if (key == "channels")
            record.channels = IntegerOf(field);
        else if (key == "bits_per_sample")
            record.bits = IntegerOf(field);
    });
}

}  // namespace

FileRecord RecordOfFile(const Inspection& inspection, const ScanReport* scan, const Judgement& judgement)
{
    FileRecord record;
    // A path that is not UTF-8 is replaced by its shown form, which JSON text can hold.
    record.path = IsUtf8(inspection.path) ? inspection.path : ShowPath(inspection.path);
    record.verdict = judgement.verdict;
    record.pass = judgement.Pass();
    for (const Problem& problem : judgement.problems) {
        record.problems.push_back(ProblemText(problem));
        record.missesLoudness |= problem.kind == Problem::Kind::Policy && problem.name == "scan.loudness_target";
    }
    if (inspection.container)
        record.container = ContainerName(*inspection.container);
    if (const std::optional<FormatChunk>& format = inspection.format) {
        record.encoding = EncodingJsonName(format->encoding);
        record.sampleRate = format->record.SamplesPerSec;
        record.channels = format->record.Channels;
        record.bits = format->record.BitsPerSample;
    }
    if (const std::optional<DataChunk>& data = inspection.data) {
        record.frames = data->frames;
        // The time needs a positive rate to divide by. 441000 playable frames at 44100 Hz give 10
        // seconds, while a rate of 0 leaves the time empty.
        if (data->playableFrames && inspection.format && inspection.format->record.SamplesPerSec > 0)
            record.playableTime =
                static_cast<double>(*data->playableFrames) / inspection.format->record.SamplesPerSec;
    }
    // Damage that is listed and damage that is only counted both name kinds; AddName keeps each
    // kind once.
    for (const Damage& damage : inspection.damage)
        AddName(record.damage, DamageKindName(damage.kind));
    for (const DamageCount& leftOut : inspection.damageLeftOut)
        AddName(record.damage, DamageKindName(leftOut.kind));
    // Warnings take the order the JSON "warnings" list has: format warnings, then damage kinds,
    // then the scan's warnings.
    for (const FormatWarning warning : inspection.warnings)
        record.warnings.emplace_back(FormatWarningName(warning));
    for (const std::string& kind : record.damage)
        record.warnings.push_back(kind);
    if (scan != nullptr)
        for (std::string& name : ScanWarningNames(*scan))
            record.warnings.push_back(std::move(name));
    if (scan != nullptr) {
        record.scanned = scan->Scanned();
        if (scan->md5)
            record.md5 = Md5Hex(*scan->md5);
        for (const ChannelLevels& ch : scan->channels) {
            // Levels here are linear and are turned into dBFS, the form the JSON holds, so both
            // paths fill peakDbfs alike.
            if (const std::optional<double> peak = LevelInDecibels(ch.peak))
                record.peakDbfs = record.peakDbfs ? std::max(*record.peakDbfs, *peak) : *peak;
            record.clippedRuns += ch.clippedRuns;
            record.dropouts += ch.dropouts;
        }
        if (scan->loudness) {
            record.loudnessLufs = scan->loudness->integratedLufs;
            record.loudnessRangeLu = scan->loudness->rangeLu;
            record.truePeakDbtp = scan->loudness->truePeakDbtp;
        }
    }
    return record;
}

std::string ProblemText(const Problem& problem)
{
    // For example "policy:format.sample_rates: 44100, wanted 96000"; other kinds stop after the
    // name.
    std::string text = std::string(ProblemKindName(problem.kind)) + ":" + problem.name;
    if (problem.kind == Problem::Kind::Policy)
        text += ": " + problem.found + ", wanted " + problem.wanted;
    return text;
}

bool ForEachTopLevelField(std::string_view object,
                          const std::function<void(std::string_view key, std::string_view value)>& take)
{
    // Leading whitespace is allowed, and the object must open at the first other character.
    std::size_t at = SkipSpace(object, 0);
    if (at >= object.size() || object[at] != '{')
        return false;
    at = SkipSpace(object, at + 1);
    // An empty object is whole and calls take for nothing.
    if (at < object.size() && object[at] == '}')
        return true;
    while (at < object.size()) {
        // Each member must begin with a quoted key, so a trailing comma before the closing brace
        // fails here.
        if (object[at] != '"')
            return false;
        const std::size_t keyEnd = SkipString(object, at);
        if (keyEnd == std::string_view::npos)
            return false;
        // The key is the raw text between its quotes, with escapes unresolved, so only plain names
        // match.
        const std::string_view key = object.substr(at + 1, keyEnd - at - 2);
        at = SkipSpace(object, keyEnd);
        if (at >= object.size() || object[at] != ':')
            return false;
        at = SkipSpace(object, at + 1);
        const std::size_t valueEnd = SkipValue(object, at);
        if (valueEnd == std::string_view::npos || valueEnd > object.size())
            return false;
        std::string_view value = object.substr(at, valueEnd - at);
        // Only the spaces and tabs that a scalar's scan carries are trimmed.
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.remove_suffix(1);
        // Fields are handed over as they are met. If the text fails later, take has already seen
        // the earlier ones, and a repeated key is handed over again.
        take(key, value);
        at = SkipSpace(object, valueEnd);
        // Text after the closing brace is not examined.
        if (at < object.size() && object[at] == '}')
            return true;
        if (at >= object.size() || object[at] != ',')
            return false;
        at = SkipSpace(object, at + 1);
    }
    // Text that ends before a closing brace is not a whole object.
    return false;
}

std::optional<FileRecord> ParseRecordLine(std::string_view line)
{
    FileRecord record;
    bool hasPath = false, hasVerdict = false;
    // Every field is read as it comes, but the record counts only when the object is whole and has
    // a path and a known verdict. A summary line lacks them and gives nothing.
    const bool whole = ForEachTopLevelField(line, [&](std::string_view key, std::string_view value) {
        // By first letter, so that most keys cost one comparison.
        switch (key.empty() ? '\0' : key[0]) {
        case 'p':
            if (key == "path") {
                if (std::optional<std::string> path = StringOf(value)) {
                    record.path = std::move(*path);
                    hasPath = true;
                }
            } else if (key == "pass") {
                // Only the literal true passes; false, null or anything else leaves pass false.
                record.pass = value == "true";
            } else if (key == "problems") {
                ReadProblems(value, record);
            } else if (key == "playable_time") {
                record.playableTime = NumberOf(value);
            }
            break;
        case 'v':
            if (key == "verdict")
                if (const std::optional<std::string> name = StringOf(value))
                    if (const std::optional<Verdict> verdict = VerdictOf(*name)) {
                        record.verdict = *verdict;
                        hasVerdict = true;
                    }
            break;
        case 'c':
            if (key == "container")
                record.container = StringOf(value).value_or("");
            break;
        case 'e':
            if (key == "encoding")
                record.encoding = StringOf(value).value_or("");
            break;
        case 'f':
            if (key == "format")
                ReadFormat(value, record);
            else if (key == "frames")
                record.frames = IntegerOf(value);
            break;
        case 'd':
            // Both keys feed the same list of kinds.
            if (key == "damage" || key == "damage_left_out")
                ReadDamage(value, record);
            break;
        case 'w':
            if (key == "warnings")
                record.warnings = StringsOf(value);
            break;
        case 's':
            if (key == "scan")
                ReadScan(value, record);
            break;
        default: break;
        }
    });
    if (!whole || !hasPath || !hasVerdict)
        return std::nullopt;
    return record;
}

}  // namespace kelvorin
