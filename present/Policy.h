#pragma once

#include "scan/ScanReport.h"
#include "inspect/InspectionTypes.h"
#include "platform/FileSystem.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin {

// An archive's requirements of each file, read from a TOML file. A rule
// left out asks nothing; the [scan] rules need the sound scanned.
struct Policy {
    // [format]
    std::vector<std::string> encodings;  // JSON's names: "pcm", "float", ...
    std::vector<std::int64_t> sampleRates;
    std::vector<std::int64_t> bitDepths;
    std::vector<std::int64_t> channels;
    std::vector<std::string> containers;  // "RIFF", "RF64", "BW64"
    // [chunks]
    std::vector<std::string> requiredChunks;  // "bext", "iXML", "LIST/INFO", "MD5 ", ...
    std::vector<std::string> bextFields;      // bext fields that must not be empty
    // [damage]: nothing, every damage fails the file
    std::optional<std::vector<std::string>> damageAllowed;
    // [scan]
    std::optional<double> loudnessTarget;  // LUFS
    double loudnessTolerance = 1.0;        // LU either side
    std::optional<double> maxTruePeak;     // dBTP
    std::optional<double> maxLoudnessRange;  // LU
    std::optional<std::int64_t> maxClippedRuns;
    std::optional<std::int64_t> maxDropouts;
    std::optional<double> maxLeadingSilence;   // seconds
    std::optional<double> maxTrailingSilence;  // seconds
    bool md5MustMatch = false;

    bool HasScanRules() const;
    bool HasLoudnessRules() const;
    // Whether judging needs what the chunks' bodies say (bext fields, a LIST's type).
    bool NeedsDetails() const;
};

// A policy file that cannot be used: the line (0 when none applies) and why.
struct PolicyError {
    int line = 0;
    std::string reason;
};

// Reads a policy from TOML text. An unknown section or rule, a value of the
// wrong type or a name that means nothing is an error, so that a typing
// mistake never leaves a rule unchecked.
std::optional<Policy> ParsePolicy(std::string_view text, PolicyError& error);

// Reads a policy file through the file layer and parses it; a file that
// cannot be read gives line 0 and the system's reason, one larger than a
// policy can be (1 MiB) is refused.
std::optional<Policy> ReadPolicyFile(const std::string& path, FileSystem& files, PolicyError& error);

// What a file holds that the policy asks of, beyond the inspection: noted on
// the walk.
struct ChunkFacts {
    std::vector<std::string> ids;  // "bext", "LIST/INFO", "MD5 ", in file order
    // The first bext chunk's text fields, by key.
    std::vector<std::pair<std::string, std::string>> bextFields;
    bool bextSeen = false;
};

// One broken rule: its name ("format.sample_rates"), what the file has and
// what the policy wants, in the JSON's English.
struct PolicyFinding {
    std::string rule;
    std::string found;
    std::string wanted;
};

// Every rule the file breaks, in the policy's order. The [scan] rules are
// checked only when `scan` is given; a figure the scan could not measure
// breaks its rule ("unmeasured").
std::vector<PolicyFinding> CheckPolicy(const Policy& policy, const Inspection& inspection, const ChunkFacts& chunks,
                                       const ScanReport* scan);

// The report's Japanese line for a broken rule.
std::string PolicyFindingLine(const PolicyFinding& finding);

// The scan warning a [scan] rule takes over, by its JSON name: with the
// rule given, the policy's limit decides, not the warning's.
bool PolicyRulesOnScanWarning(const Policy& policy, std::string_view warning);

}  // namespace kelvorin
