#pragma once

#include "FileRecord.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kelvorin {

// What a run over many files comes to: counts by verdict, damage kind,
// encoding, and rate and depth; the playable time; the files that did not
// pass (the first kMostFailingListed by name); with the scan, how many clip,
// drop out or miss the policy's loudness. Takes each file's record as it
// comes and keeps only counts, so a million files cost what ten do.
class RunSummary {
public:
    static constexpr std::size_t kMostFailingListed = 100;

    // `options`: the call's options as given, for the JSON.
    explicit RunSummary(std::vector<std::string> options = {}) : options_(std::move(options)) {}

    void Add(const FileRecord& record);

    // {"summary": {...}} and a newline.
    std::string JsonLine() const;
    // The summary as Japanese lines, each ended by "\n".
    std::string Text() const;

private:
    struct Failing {
        std::string path;
        std::vector<std::string> problems;
    };

    std::vector<std::string> options_;
    std::int64_t files_ = 0;
    std::int64_t passed_ = 0;
    std::map<std::string, std::int64_t> verdicts_;
    std::map<std::string, std::int64_t> damage_;     // files with each kind
    std::map<std::string, std::int64_t> encodings_;
    std::map<std::pair<std::int64_t, std::int64_t>, std::int64_t> ratesAndDepths_;
    double playableSeconds_ = 0;
    std::vector<Failing> failing_;
    std::int64_t failingLeftOut_ = 0;
    std::int64_t scanned_ = 0;
    std::int64_t clipping_ = 0;
    std::int64_t dropouts_ = 0;
    std::int64_t missLoudness_ = 0;
};

}  // namespace kelvorin
