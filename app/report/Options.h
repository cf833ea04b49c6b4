#pragma once

#include "scan/ScanDefaults.h"
#include "platform/ByteSink.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin {

// kelvorin-report's exit statuses.
inline constexpr int kExitInspected = 0;   // every file inspected to its end
inline constexpr int kExitRejected = 1;    // at least one file rejected, or not repaired
inline constexpr int kExitUsage = 2;       // a wrong call, or a list that cannot be read
inline constexpr int kExitWriteError = 3;  // the output, the picture or a copy could not be written

inline constexpr std::string_view kProgram = "kelvorin-report";

struct PlotSize {
    int width = 0;
    int height = 0;
};

// What one call asks for.
struct Call {
    enum class Kind { Inspect, Help, Version, Wrong } kind = Kind::Inspect;
    std::vector<std::string> paths;
    std::optional<std::string> listPath;
    bool nulSeparated = false;
    bool json = false;
    bool details = false;  // what the chunks' bodies say, after their length lines
    bool strict = false;   // a warning fails the file
    int jobs = 1;
    std::string plotPath;  // empty: no picture asked for
    PlotSize plotSize;
    std::optional<std::string> repairPath;  // --repair OUT
    std::optional<std::string> repairDir;   // --repair-dir DIR
    std::optional<TextCharset> charset;     // nothing: the output's default
    bool envelope = false;  // --envelope: the picture from every sample, not picks
    bool scan = false;     // read the sound: MD5, levels, clipping, silence, loudness
    int clipRun = kDefaultClipRun;  // samples at full scale that make a clip
    int dropoutMs = kDefaultDropoutMs;  // milliseconds of exact zero that make a dropout
    std::optional<double> silenceBelowDbfs;  // nothing: silence is exact zero
    bool loudness = true;  // --no-loudness: the scan measures no loudness
    std::optional<std::string> policyPath;  // --policy FILE: the archive's requirements
    bool summary = false;    // the run's summary after the last file
    bool summaryOf = false;  // the paths are JSON Lines of earlier runs, to be summed up
    bool csv = false;        // one CSV row per file instead of the report
    std::optional<std::string> resumePath;  // --resume FILE: JSON Lines of a run to carry on
    bool unordered = false;  // each report as its file is done, not in input order
    // The options as given ("--scan", "--policy=p.toml"), for the summary.
    std::vector<std::string> options;
};


// Reads the arguments (the program's name not included). A wrong call says
// what is wrong in one line on `errors`, and how to get the usage.
Call ParseCall(const std::vector<std::string>& arguments, ByteSink& errors);

// The help text, made from the same table as the parser.
std::string Usage();

// What the documents tell of each option, in the help's order: its names,
// the help's words (lines parted by "\n") and the manual's paragraph
// (troff). The manual page's OPTIONS and the README's list are made from
// these (kelvorin-docs).
struct OptionDoc {
    char shortName;  // '\0': none
    std::string_view longName;
    std::string_view value;  // empty: takes none
    std::string help;
    std::string_view manual;
};
std::vector<OptionDoc> OptionDocs();

}  // namespace kelvorin
