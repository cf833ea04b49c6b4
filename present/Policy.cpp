/*
 * Turns a TOML policy into a Policy, checks an inspected file and, when given, its scan against
 * it, and words each broken rule for the report. The kRules table is the single list of sections
 * and keys. PolicyReader walks the parsed TOML, rejects any section or key the table lacks, and
 * hands each value to Take, which checks its type and names and stores it, stopping at the first
 * error with its line. PolicyCheck runs the format and chunk rules in CheckFile and the scan rules
 * in CheckScan. PolicyFindingLine looks a finding's rule back up in the same table for its label
 * and unit.
 */
#include "Policy.h"

#include "EncodingNames.h"
#include "Verdicts.h"
#include <type_traits>

// Header-only, on every platform alike; errors as values, so that a bad
// policy is a line and a reason, not an exception.
#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 0
// Only parsing is used here; nothing is written back out as TOML.
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <istream>
#include <limits>
#include <memory>

namespace kelvorin {

namespace {

// The only encodings a policy may name: CheckNames accepts a text only if EncodingJsonName of one
// of these equals it exactly, so an encoding left out of this array can never be allowed.
constexpr std::array kEncodings = {Encoding::Pcm,     Encoding::Float, Encoding::ALaw, Encoding::MuLaw, Encoding::ImaAdpcm,
                                   Encoding::MsAdpcm, Encoding::Gsm,   Encoding::Mp3,  Encoding::Other};
// Container names are matched exactly against ContainerName of these three, so the case must match
// too.
constexpr std::array kContainers = {Container::Riff, Container::Rf64, Container::Bw64};
// The bext chunk's text fields, as the walk's details name them.
constexpr std::array<std::string_view, 6> kBextTextFields = {
    "description", "originator", "originatorReference", "originationDate", "originationTime", "codingHistory"};

// What a rule's value is.
enum class ValueKind { Strings, Integers, Number, Count, Flag };

// One row per rule: where it stands, what it takes, and the Japanese words
// for a file that breaks it.
struct RuleRow {
    // The TOML table a rule sits in; IsSection accepts a top-level table only if some row names
    // it.
    std::string_view section;
    // The key inside that section; section, a dot and key form the rule's name in findings and
    // errors, e.g. "format.sample_rates".
    std::string_view key;
    // Take looks at this only to route Count rules; every other rule is dispatched by its full
    // name, so the kind and the name's branch must agree.
    ValueKind kind;
    std::string_view label;  // the report's name for what is checked
    std::string_view unit;   // after a figure in the report; may be empty
};

// Each section and key pair must be unique, since FindRule returns the first match. A new row also
// needs a branch in Take and a check in PolicyCheck; a Number row with neither is read and then
// ignored.
constexpr RuleRow kRules[] = {
    {"format", "encodings", ValueKind::Strings, "符号化", ""},
    {"format", "sample_rates", ValueKind::Integers, "サンプリングレート", "Hz"},
    {"format", "bit_depths", ValueKind::Integers, "サンプリングビット数", "ビット"},
    {"format", "channels", ValueKind::Integers, "チャンネル数", ""},
    {"format", "containers", ValueKind::Strings, "コンテナ", ""},
    {"chunks", "required", ValueKind::Strings, "必要なチャンク", ""},
    {"chunks", "bext_fields", ValueKind::Strings, "bextの空でない欄", ""},
    {"damage", "allowed", ValueKind::Strings, "許される損傷", ""},
    {"scan", "loudness_target", ValueKind::Number, "ラウドネス", "LUFS"},
    {"scan", "loudness_tolerance", ValueKind::Number, "ラウドネスの許容差", "LU"},
    {"scan", "max_true_peak", ValueKind::Number, "トゥルーピーク", "dBTP"},
    {"scan", "max_loudness_range", ValueKind::Number, "ラウドネスレンジ", "LU"},
    {"scan", "max_clipped_runs", ValueKind::Count, "クリップ", "箇所"},
    {"scan", "max_dropouts", ValueKind::Count, "ドロップアウト", "箇所"},
    {"scan", "max_leading_silence", ValueKind::Number, "先頭の無音", "秒"},
    {"scan", "max_trailing_silence", ValueKind::Number, "末尾の無音", "秒"},
    {"scan", "md5_must_match", ValueKind::Flag, "MD5チャンク", ""},
};

// Linear search for an exact section and key; nullptr when no row matches, which PolicyReader
// reports as an unknown rule.
const RuleRow* FindRule(std::string_view section, std::string_view key)
{
    for (const RuleRow& row : kRules)
        if (row.section == section && row.key == key)
            return &row;
    return nullptr;
}

// Splits a finding's rule name at its first dot, so "scan.max_dropouts" looks up section "scan"
// and key "max_dropouts"; a name without a dot finds nothing.
const RuleRow* FindRule(std::string_view name)
{
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos)
        return nullptr;
    return FindRule(name.substr(0, dot), name.substr(dot + 1));
}

// A section is known exactly when some rule row sits in it, so the accepted sections are format,
// chunks, damage and scan.
bool IsSection(std::string_view name)
{
    return std::any_of(std::begin(kRules), std::end(kRules), [&](const RuleRow& row) { return row.section == name; });
}

// The line where the node began in the text, as toml++ records it, for PolicyError.
int LineOf(const toml::node& node) { return static_cast<int>(node.source().begin.line); }

// Reads one rule's value into the policy; an empty reason when it fits.
class PolicyReader {
public:
    // The caller's PolicyError must outlive the reader; the rules read build up in policy.
    explicit PolicyReader(PolicyError& error) : error_(error) {}

    // Stops at the first problem, so a policy reports one error at a time. A top-level key must
    // name a known section and hold a table, so format = 1 fails as not being a section. An empty
    // document gives a default Policy that asks nothing.
    bool Read(const toml::table& root)
    {
        for (const auto& [sectionKey, sectionNode] : root) {
            const std::string_view section = sectionKey.str();
            if (!IsSection(section))
                return Fail(LineOf(sectionNode), "no section [" + std::string(section) + "] in a policy");
            const toml::table* table = sectionNode.as_table();
            if (table == nullptr)
                return Fail(LineOf(sectionNode), "'" + std::string(section) + "' must be a section");
            for (const auto& [key, node] : *table) {
                const RuleRow* row = FindRule(section, key.str());
                if (row == nullptr)
                    return Fail(LineOf(node), "no rule '" + std::string(key.str()) + "' in [" + std::string(section) + "]");
                if (!Take(*row, node))
                    return false;
            }
        }
        return true;
    }

    Policy policy;

private:
    // Records the line and reason and returns false, so callers can simply return Fail(...).
    bool Fail(int line, std::string reason)
    {
        error_.line = line;
        error_.reason = std::move(reason);
        return false;
    }

    // Names the rule as section.key at the node's own line, which for a bad list item is that
    // item's line.
    bool Wrong(const RuleRow& row, const toml::node& node, std::string_view wants)
    {
        return Fail(LineOf(node), std::string(row.section) + "." + std::string(row.key) + " takes " + std::string(wants));
    }

    // Appends each text in order and keeps duplicates; an empty list is accepted and leaves out
    // empty.
    bool ReadStrings(const RuleRow& row, const toml::node& node, std::vector<std::string>& out)
    {
        const toml::array* array = node.as_array();
        if (array == nullptr)
            return Wrong(row, node, "a list of texts");
        for (const toml::node& item : *array) {
            const std::optional<std::string_view> text = item.value<std::string_view>();
            if (!text)
                return Wrong(row, item, "a list of texts");
            out.emplace_back(*text);
        }
        return true;
    }

    // Only integers above 0 pass: 0, negatives, floats such as 44100.0 and texts all fail the
    // whole rule.
    bool ReadIntegers(const RuleRow& row, const toml::node& node, std::vector<std::int64_t>& out)
    {
        const toml::array* array = node.as_array();
        if (array == nullptr)
            return Wrong(row, node, "a list of whole numbers");
        for (const toml::node& item : *array) {
            if (!item.is_integer() || item.value<std::int64_t>().value_or(0) <= 0)
                return Wrong(row, item, "a list of whole numbers above 0");
            out.push_back(*item.value<std::int64_t>());
        }
        return true;
    }

    // TOML integers and floats are both accepted, so -23 and -23.0 give the same value; nan and
    // inf, which TOML can spell, are refused.
    bool ReadNumber(const RuleRow& row, const toml::node& node, double& out)
    {
        const std::optional<double> value = node.is_number() ? node.value<double>() : std::nullopt;
        if (!value || !std::isfinite(*value))
            return Wrong(row, node, "a number");
        out = *value;
        return true;
    }

    // Each name in a list must mean something, or a typo would pass every file.
    template <typename Known>
    bool CheckNames(const RuleRow& row, const toml::node& node, const std::vector<std::string>& names, Known known)
    {
        // Runs after the whole list is read and blames the list's own line for the first name that
        // means nothing.
        for (const std::string& name : names)
            if (!known(name))
                return Fail(LineOf(node), std::string(row.section) + "." + std::string(row.key) + ": no such name '" +
                                              name + "'");
        return true;
    }

    // List rules go through ReadStrings or ReadIntegers, and name lists are then checked against
    // what the code knows; md5_must_match needs a boolean, Count rules an integer from 0, and
    // every remaining row a finite number. number is declared up front because only that last path
    // fills it.
    bool Take(const RuleRow& row, const toml::node& node)
    {
        Policy& p = policy;
        const std::string name = std::string(row.section) + "." + std::string(row.key);
        double number = 0;
        if (name == "format.encodings")
            return ReadStrings(row, node, p.encodings) && CheckNames(row, node, p.encodings, [](const std::string& n) {
                       return std::any_of(kEncodings.begin(), kEncodings.end(),
                                          [&](Encoding e) { return EncodingJsonName(e) == n; });
                   });
        if (name == "format.containers")
            return ReadStrings(row, node, p.containers) &&
                   CheckNames(row, node, p.containers, [](const std::string& n) {
                       return std::any_of(kContainers.begin(), kContainers.end(),
                                          [&](Container c) { return ContainerName(c) == n; });
                   });
        if (name == "format.sample_rates")
            return ReadIntegers(row, node, p.sampleRates);
        if (name == "format.bit_depths")
            return ReadIntegers(row, node, p.bitDepths);
        if (name == "format.channels")
            return ReadIntegers(row, node, p.channels);
        // Only the shape is checked: any four characters, or "LIST/" and four more, e.g.
        // "LIST/INFO" is nine long; "MD5 " needs its trailing space to be four.
        if (name == "chunks.required")
            return ReadStrings(row, node, p.requiredChunks) &&
                   CheckNames(row, node, p.requiredChunks, [](const std::string& n) {
                       // A chunk's four characters, or a LIST and its type.
                       return n.size() == 4 || (n.size() == 9 && n.rfind("LIST/", 0) == 0);
                   });
        if (name == "chunks.bext_fields")
            return ReadStrings(row, node, p.bextFields) &&
                   CheckNames(row, node, p.bextFields, [](const std::string& n) {
                       return std::find(kBextTextFields.begin(), kBextTextFields.end(), n) != kBextTextFields.end();
                   });
        // emplace makes damageAllowed engaged even for an empty list, which is how writing allowed
        // = [] differs from leaving the rule out.
        if (name == "damage.allowed")
            return ReadStrings(row, node, p.damageAllowed.emplace()) &&
                   CheckNames(row, node, *p.damageAllowed, [](const std::string& n) {
                       // Walks DamageKind by index from 0 up to kDamageKinds, so the enum's values
                       // must run contiguously from 0.
                       for (std::size_t kind = 0; kind < kDamageKinds; ++kind)
                           if (DamageKindName(static_cast<DamageKind>(kind)) == n)
                               return true;
                       return false;
                   });
        if (name == "scan.md5_must_match") {
            if (!node.is_boolean())
                return Wrong(row, node, "true or false");
            p.md5MustMatch = *node.value<bool>();
            return true;
        }
        // The ternary knows two Count rules: any Count row other than scan.max_clipped_runs is
        // stored in maxDropouts.
        if (row.kind == ValueKind::Count) {
            if (!node.is_integer() || *node.value<std::int64_t>() < 0)
                return Wrong(row, node, "a whole number from 0");
            (name == "scan.max_clipped_runs" ? p.maxClippedRuns : p.maxDropouts) = *node.value<std::int64_t>();
            return true;
        }
        // Every other row takes a number; on failure ReadNumber has already set the error.
        if (!ReadNumber(row, node, number))
            return false;
        // Tolerance is kept as its size, so -0.5 means 0.5 LU either side.
        if (name == "scan.loudness_target")
            p.loudnessTarget = number;
        else if (name == "scan.loudness_tolerance")
            p.loudnessTolerance = std::abs(number);
        else if (name == "scan.max_true_peak")
            p.maxTruePeak = number;
        else if (name == "scan.max_loudness_range")
            p.maxLoudnessRange = number;
        else if (name == "scan.max_leading_silence")
            p.maxLeadingSilence = number;
        else if (name == "scan.max_trailing_silence")
            p.maxTrailingSilence = number;
        return true;
    }

    PolicyError& error_;
};

// Formats through printf into a 64-byte buffer: the default shows two places, so -23.456 gives
// "-23.46", while "%g" drops trailing zeros, so 1.0 gives "1".
std::string Number(double value, const char* format = "%.2f")
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Comma-separated text for a finding's wanted value, e.g. {44100, 48000} gives "44100, 48000"; an
// empty list gives an empty text.
template <typename T>
std::string Joined(const std::vector<T>& values)
{
    std::string text;
    for (const T& value : values) {
        if (!text.empty())
            text += ", ";
        if constexpr (std::is_same_v<T, std::string>)
            text += value;
        else
            text += std::to_string(value);
    }
    return text;
}

template <typename T, typename U>
bool Contains(const std::vector<T>& values, const U& value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The figures over all channels that a rule limits.
struct ScanTotals {
    // Summed over all channels, like dropouts.
    std::int64_t clippedRuns = 0;
    std::int64_t dropouts = 0;
    double leadingSilence = 0;   // where every channel is still silent
    // Likewise the smallest of the channels' trailing silences.
    double trailingSilence = 0;
};

// Counts add up across channels, while silence takes the minimum, since the file is silent only
// while every channel is: leading silences of 0.5 and 1.2 seconds give 0.5. With no channels every
// figure stays 0.
ScanTotals TotalsOf(const ScanReport& scan)
{
    ScanTotals totals;
    bool first = true;
    for (const ChannelLevels& ch : scan.channels) {
        totals.clippedRuns += ch.clippedRuns;
        totals.dropouts += ch.dropouts;
        totals.leadingSilence = first ? ch.leadingSilenceSeconds : std::min(totals.leadingSilence, ch.leadingSilenceSeconds);
        totals.trailingSilence =
            first ? ch.trailingSilenceSeconds : std::min(totals.trailingSilence, ch.trailingSilenceSeconds);
        first = false;
    }
    return totals;
}

// Used both as a finding's found value and as the text PolicyFindingLine compares against to word
// a figure the scan could not give.
constexpr std::string_view kUnmeasured = "unmeasured";

// Each call to CheckFile or CheckScan moves findings_ out, so one instance serves one call.
class PolicyCheck {
public:
    PolicyCheck(const Policy& policy, const Inspection& inspection, const ChunkFacts& chunks)
        : p_(policy), inspection_(inspection), chunks_(chunks)
    {}

    // Each format rule runs only when its list is non-empty. Without a format chunk the found
    // value is "none" for texts or -1 for numbers, which never matches an allowed value above 0.
    // Each missing chunk or empty bext field gives its own finding, named in wanted.
    std::vector<PolicyFinding> CheckFile()
    {
        const std::optional<FormatChunk>& format = inspection_.format;
        if (!p_.encodings.empty())
            CheckOneOf("format.encodings", format ? std::string(EncodingJsonName(format->encoding)) : "none",
                       p_.encodings);
        if (!p_.sampleRates.empty())
            CheckOneOf("format.sample_rates", format ? std::int64_t(format->record.SamplesPerSec) : -1, p_.sampleRates);
        if (!p_.bitDepths.empty())
            CheckOneOf("format.bit_depths", format ? std::int64_t(BitDepthOf(*format)) : -1, p_.bitDepths);
        if (!p_.channels.empty())
            CheckOneOf("format.channels", format ? std::int64_t(format->record.Channels) : -1, p_.channels);
        if (!p_.containers.empty())
            CheckOneOf("format.containers",
                       inspection_.container ? std::string(ContainerName(*inspection_.container)) : "none",
                       p_.containers);
        // The match against the walk's ids is exact, so "LIST/INFO" must appear in that form.
        for (const std::string& id : p_.requiredChunks)
            if (!Contains(chunks_.ids, id))
                Add("chunks.required", "missing", id);
        for (const std::string& field : p_.bextFields)
            if (!HasBextText(field))
                Add("chunks.bext_fields", "empty", field);
        return std::move(findings_);
    }

    // Each scan rule is checked only when the policy sets it; a figure the scan lacks gives an
    // unmeasured finding rather than a pass.
    std::vector<PolicyFinding> CheckScan(const ScanReport& scan)
    {
        const std::optional<LoudnessFigures>& loudness = scan.loudness;
        if (p_.loudnessTarget) {
            // e.g. target -23 with tolerance 1 gives "-23±1".
            const std::string wanted = Number(*p_.loudnessTarget, "%g") + "±" + Number(p_.loudnessTolerance, "%g");
            if (!loudness || !loudness->integratedLufs) {
                Add("scan.loudness_target", std::string(kUnmeasured), wanted);
            } else {
                // Rounded as the JSON shows it, so that the two never disagree.
                const double lufs = std::round(loudness->integratedLufs.value() * 100) / 100;
                // The 1e-9 slack keeps a value lying exactly on the edge inside: with target -23
                // and tolerance 1, -24.00 passes and -24.01 fails.
                if (std::abs(lufs - *p_.loudnessTarget) > p_.loudnessTolerance + 1e-9)
                    Add("scan.loudness_target", Number(lufs), wanted);
            }
        }
        if (p_.maxTruePeak)
            CheckAtMost("scan.max_true_peak", loudness ? loudness->truePeakDbtp : std::nullopt, *p_.maxTruePeak);
        if (p_.maxLoudnessRange)
            CheckAtMost("scan.max_loudness_range", loudness ? loudness->rangeLu : std::nullopt, *p_.maxLoudnessRange);
        // Counts and silences come from the per-channel figures, so they are unmeasured whenever
        // Scanned() is false, whatever TotalsOf returned.
        const bool scanned = scan.Scanned();
        const ScanTotals totals = TotalsOf(scan);
        // A limit of 0 is still set, so it is checked and any clipped run fails.
        if (p_.maxClippedRuns)
            CheckCount("scan.max_clipped_runs", scanned, totals.clippedRuns, *p_.maxClippedRuns);
        if (p_.maxDropouts)
            CheckCount("scan.max_dropouts", scanned, totals.dropouts, *p_.maxDropouts);
        if (p_.maxLeadingSilence)
            CheckAtMost("scan.max_leading_silence", scanned ? std::optional(totals.leadingSilence) : std::nullopt,
                        *p_.maxLeadingSilence);
        if (p_.maxTrailingSilence)
            CheckAtMost("scan.max_trailing_silence", scanned ? std::optional(totals.trailingSilence) : std::nullopt,
                        *p_.maxTrailingSilence);
        // Checked in order: no stored MD5 in the file gives "missing", no computed MD5 gives
        // unmeasured, and the two disagreeing gives "mismatch".
        if (p_.md5MustMatch) {
            if (!scan.storedMd5)
                Add("scan.md5_must_match", "missing", "match");
            else if (!scan.md5)
                Add("scan.md5_must_match", std::string(kUnmeasured), "match");
            else if (scan.Md5Mismatch())
                Add("scan.md5_must_match", "mismatch", "match");
        }
        return std::move(findings_);
    }

private:
    static int BitDepthOf(const FormatChunk& format)
    {
        // The extensible layout's valid bits say what the samples hold.
        if (format.extension && format.extension->validBits > 0)
            return format.extension->validBits;
        return format.record.BitsPerSample;
    }

    // Only the first entry with the key counts; a text of only spaces, tabs and line breaks is
    // empty, as is a field the walk never recorded.
    bool HasBextText(const std::string& field) const
    {
        for (const auto& [key, text] : chunks_.bextFields)
            if (key == field)
                return text.find_first_not_of(" \t\r\n") != std::string::npos;
        return false;
    }

    void Add(std::string_view rule, std::string found, std::string wanted)
    {
        findings_.push_back({std::string(rule), std::move(found), std::move(wanted)});
    }

    // Passes when found is among allowed; otherwise a negative number, the sign of a missing
    // format, is shown as "none", and wanted lists every allowed value.
    template <typename T>
    void CheckOneOf(std::string_view rule, const T& found, const std::vector<T>& allowed)
    {
        if (Contains(allowed, found))
            return;
        std::string shown;
        if constexpr (std::is_same_v<T, std::string>)
            shown = found;
        else
            shown = found < 0 ? "none" : std::to_string(found);
        Add(rule, shown, Joined(allowed));
    }

    // Found is rounded to two places before comparing, as Number shows it, with the same 1e-9
    // slack: a limit of -1 passes -1.004, which rounds to -1.00, and fails -0.99.
    void CheckAtMost(std::string_view rule, const std::optional<double>& found, double most)
    {
        if (!found)
            Add(rule, std::string(kUnmeasured), "<=" + Number(most, "%g"));
        else if (std::round(*found * 100) / 100 > most + 1e-9)
            Add(rule, Number(*found), "<=" + Number(most, "%g"));
    }

    // Counts compare exactly: a limit of 2 passes 2 runs and fails 3.
    void CheckCount(std::string_view rule, bool measured, std::int64_t found, std::int64_t most)
    {
        if (!measured)
            Add(rule, std::string(kUnmeasured), "<=" + std::to_string(most));
        else if (found > most)
            Add(rule, std::to_string(found), "<=" + std::to_string(most));
    }

    const Policy& p_;
    const Inspection& inspection_;
    const ChunkFacts& chunks_;
    // Filled by Add and moved out at the end of CheckFile or CheckScan.
    std::vector<PolicyFinding> findings_;
};

}  // namespace

// True when any [scan] rule is set, so the caller can tell whether the sound must be scanned;
// loudnessTolerance does not count, having a default.
bool Policy::HasScanRules() const
{
    return loudnessTarget || maxTruePeak || maxLoudnessRange || maxClippedRuns || maxDropouts || maxLeadingSilence ||
           maxTrailingSilence || md5MustMatch;
}

// The subset needing loudness measured; the remaining scan rules rely on per-channel figures or
// the MD5.
bool Policy::HasLoudnessRules() const { return loudnessTarget || maxTruePeak || maxLoudnessRange; }

// Bext field rules need the bext text, and a "LIST/" requirement needs the LIST's type, both from
// the chunks' bodies; plain four-character IDs need neither.
bool Policy::NeedsDetails() const
{
    return !bextFields.empty() || std::any_of(requiredChunks.begin(), requiredChunks.end(),
                                              [](const std::string& id) { return id.rfind("LIST/", 0) == 0; });
}

// A parse error gives toml++'s line and description after "not TOML: "; after a successful parse
// the reader sets error itself on failure, and on success error is left as it was.
std::optional<Policy> ParsePolicy(std::string_view text, PolicyError& error)
{
    toml::parse_result parsed = toml::parse(text);
    if (!parsed) {
        error.line = static_cast<int>(parsed.error().source().begin.line);
        error.reason = "not TOML: " + std::string(parsed.error().description());
        return std::nullopt;
    }
    PolicyReader reader(error);
    if (!reader.Read(parsed.table()))
        return std::nullopt;
    return std::move(reader.policy);
}

std::optional<Policy> ReadPolicyFile(const std::string& path, FileSystem& files, PolicyError& error)
{
    error = {};
    const std::unique_ptr<std::istream> file = files.OpenStream(path, &error.reason);
    if (!file)
        return std::nullopt;
    // A policy is a page of rules; more is no policy.
    constexpr std::size_t kMostPolicyBytes = 1 << 20;
    // Reads one byte past the limit: a file that fills the whole buffer is over 1 MiB, and a
    // shorter one is resized to what was read.
    std::string text(kMostPolicyBytes + 1, '\0');
    file->read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file->gcount()));
    // Reaching the end sets fail, not bad, so a short file still counts as read to its end.
    if (file->bad()) {
        error.reason = "cannot be read to its end";
        return std::nullopt;
    }
    if (text.size() > kMostPolicyBytes) {
        error.reason = "larger than a policy can be (1 MiB)";
        return std::nullopt;
    }
    return ParsePolicy(text, error);
}

std::vector<PolicyFinding> CheckPolicy(const Policy& policy, const Inspection& inspection, const ChunkFacts& chunks,
                                       const ScanReport* scan)
{
    // Two checkers, because each call moves its findings out; file findings come first, then scan
    // findings.
    std::vector<PolicyFinding> findings = PolicyCheck(policy, inspection, chunks).CheckFile();
    if (scan != nullptr) {
        std::vector<PolicyFinding> more = PolicyCheck(policy, inspection, chunks).CheckScan(*scan);
        findings.insert(findings.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return findings;
}

// An unknown rule name falls back to the name itself as the label, with no unit. Chunk and bext
// rules, unmeasured figures and MD5 each get their own sentence; every other rule shows the label,
// found with its unit, and wanted with its unit.
std::string PolicyFindingLine(const PolicyFinding& finding)
{
    const RuleRow* row = FindRule(finding.rule);
    const std::string label = row != nullptr ? std::string(row->label) : finding.rule;
    const std::string unit = row != nullptr ? std::string(row->unit) : "";
    const std::string head = "規定に反します－ ";
    if (finding.rule == "chunks.required")
        return head + "チャンク " + finding.wanted + " がありません。";
    if (finding.rule == "chunks.bext_fields")
        return head + "bextチャンクの " + finding.wanted + " が空です。";
    // Checked before the MD5 case, so an unmeasured MD5 is worded as unmeasurable, not as missing
    // or mismatched.
    if (finding.found == kUnmeasured)
        return head + label + "を測れません(規定は " + finding.wanted + unit + ")。";
    if (finding.rule == "scan.md5_must_match")
        return head + (finding.found == "missing" ? "MD5チャンクがありません。" : "MD5チャンクの値が一致しません。");
    // e.g. format.sample_rates with found "22050" and wanted "44100, 48000" shows 22050Hz and
    // 44100, 48000Hz, the unit written once after the joined list.
    const std::string found = finding.found == "none" ? "不明" : finding.found + unit;
    return head + label + " " + found + "(規定は " + finding.wanted + unit + ")。";
}

// Only clipping, dropouts and md5-mismatch can be taken over, and only while their rule is set;
// every other warning stays as it is.
bool PolicyRulesOnScanWarning(const Policy& policy, std::string_view warning)
{
    if (warning == "clipping")
        return policy.maxClippedRuns.has_value();
    if (warning == "dropouts")
        return policy.maxDropouts.has_value();
    if (warning == "md5-mismatch")
        return policy.md5MustMatch;
    return false;
}

}  // namespace kelvorin
