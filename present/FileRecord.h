#pragma once

#include "Judgement.h"
#include "scan/ScanReport.h"
#include "inspect/InspectionTypes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin {

// One file as the run's table and its summary see it: made from an
// inspection as it ends, or read back from a JSON line an earlier run wrote.
struct FileRecord {
    std::string path;  // as the JSON gives it (shown, where not UTF-8)
    Verdict verdict = Verdict::Rejected;
    bool pass = false;
    // Each finding that fails the file: "damage:truncated",
    // "policy:format.sample_rates: 44100, wanted 96000".
    std::vector<std::string> problems;
    std::string encoding;   // JSON's name; empty: none read
    std::string container;  // "RIFF", ...; empty: none read
    std::optional<std::int64_t> sampleRate;
    std::optional<std::int64_t> channels;
    std::optional<std::int64_t> bits;
    std::optional<std::int64_t> frames;
    std::optional<double> playableTime;  // seconds
    std::vector<std::string> damage;     // the kinds found, each once, in order
    std::vector<std::string> warnings;
    // With --scan; nothing where not measured.
    bool scanned = false;
    std::string md5;  // hexadecimal
    std::optional<double> loudnessLufs;
    std::optional<double> truePeakDbtp;
    std::optional<double> loudnessRangeLu;
    std::optional<double> peakDbfs;  // the loudest channel's
    std::int64_t clippedRuns = 0;
    std::int64_t dropouts = 0;
    bool missesLoudness = false;  // the policy's loudness target broken
};

// The record of a file whose walk, scan and verdict are done.
FileRecord RecordOfFile(const Inspection& inspection, const ScanReport* scan, const Judgement& judgement);

// A problem as the table and the summary show it.
std::string ProblemText(const Problem& problem);

// The record in one JSON line an earlier run wrote; nothing for a line that
// is no file's object (a summary, a line cut short, another program's). It
// reads the fields it needs and skips the rest without parsing them, so a
// million lines take seconds.
std::optional<FileRecord> ParseRecordLine(std::string_view line);

// The top-level fields of a JSON object as their raw text, unparsed: for a
// reader that needs only a few of many. False for text that is no whole
// object.
bool ForEachTopLevelField(std::string_view object,
                          const std::function<void(std::string_view key, std::string_view value)>& take);

}  // namespace kelvorin
