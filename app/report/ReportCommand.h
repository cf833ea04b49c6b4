#pragma once

#include "Options.h"
#include "PathSource.h"
#include "platform/FileSystem.h"
#include "inspect/WaveState.h"
#include "platform/ByteSink.h"
#include "scan/WaveEnvelope.h"

#include <chrono>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvorin {

// Draws the waveform strip of an inspected file at the given size as PNG
// bytes, as the window draws it; nothing when it cannot.
// Draws the strip of the inspected file, from the envelope when one is
// given, else one sample per column from the file, and encodes it as PNG.
using PlotEncoder = std::function<std::optional<std::string>(const WaveState& state, FileSystem& files, int width,
                                                             int height, const WaveEnvelope* envelope)>;

// Everything kelvorin-report touches outside itself, so that tests can run
// it on a disk and streams held in memory.
struct ReportEnvironment {
    std::istream& input;  // standard input, for --files-from -
    ByteSink& output;
    ByteSink& errors;
    FileSystem& files;
    PlotEncoder encodePlot;  // empty: built without a picture backend
    // What a path on the command line stands for (wildcards on Windows);
    // nothing for a pattern that matches no file.
    PathSource::Expand expandPath = ExpandPathPattern;
    // The text's characters when --charset does not say (DefaultCharset of
    // the real streams).
    TextCharset outputCharset = TextCharset::Utf8;
    TextCharset errorsCharset = TextCharset::Utf8;
    // How long a scan runs before its progress shows, on standard error
    // when that is a terminal.
    std::chrono::milliseconds progressAfter = std::chrono::seconds(1);
};

// The same environment writing to other sinks: everything else as it is.
inline ReportEnvironment WithSinks(const ReportEnvironment& environment, ByteSink& output, ByteSink& errors)
{
    ReportEnvironment copy{environment.input, output, errors, environment.files, environment.encodePlot,
                           environment.expandPath};
    copy.outputCharset = environment.outputCharset;
    copy.errorsCharset = environment.errorsCharset;
    copy.progressAfter = environment.progressAfter;
    return copy;
}

// Runs kelvorin-report on its arguments (the program's name not included)
// and returns the exit status.
int RunReport(const std::vector<std::string>& arguments, ReportEnvironment& environment);

}  // namespace kelvorin
