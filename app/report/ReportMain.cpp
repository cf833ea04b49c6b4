// kelvorin-report: the inspection report of one file or of thousands, as text
// or JSON Lines on standard output, for scripts; on request the waveform strip
// as a PNG of the very raster the window shows. Opens no window, needs no
// display and links no toolkit. The work is done by RunReport; this file ties
// it to the process.
#include "ReportCommand.h"
#include "inspect/SampleReader.h"
#include "platform/ByteSink.h"
#include "platform/TempFile.h"
#include "plot/DrawWave.h"
#include "plot/PlotRaster.h"
#include "plot/PngFile.h"

#ifdef _WIN32
#include "platform/ArgumentString.h"

#include <fcntl.h>
#include <io.h>
#endif

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Draws the strip from the file as it is now (or from the envelope of a
// scan), as the window would, into the raster the window shows, and encodes
// it (libpng, or WIC on Windows).
kelvorin::PlotEncoder PictureEncoder()
{
    return [](const kelvorin::WaveState& state, kelvorin::FileSystem& files, int width, int height,
              const kelvorin::WaveEnvelope* envelope) -> std::optional<std::string> {
        kelvorin::PlotRaster raster(width, height);
        if (envelope) {
            kelvorin::DrawEnvelope(state, *envelope, raster);
        } else {
            std::optional<kelvorin::SampleReader> samples = kelvorin::OpenSampleReader(files, state);
            kelvorin::DrawWave(state, samples ? &*samples : nullptr, raster);
        }
        return kelvorin::EncodePng(raster);
    };
}

std::vector<std::string> Arguments(int argc, char** argv)
{
#ifdef _WIN32
    // Windows' argv is in the ANSI code page; the arguments are taken again as
    // UTF-16, so that any path survives.
    std::vector<std::string> arguments = kelvorin::ProcessArguments();
    (void)argc;
    (void)argv;
#else
    std::vector<std::string> arguments(argv, argv + argc);
#endif
    if (!arguments.empty())
        arguments.erase(arguments.begin());
    return arguments;
}

}  // namespace

int main(int argc, char** argv)
{
#ifdef _WIN32
    // A list on standard input comes in unchanged (NUL bytes, and no end at
    // Ctrl-Z).
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    // Standard input is read only through std::cin, which then keeps its
    // own buffer instead of going through stdio a character at a time.
    std::ios::sync_with_stdio(false);
    // Killed or interrupted while a copy is written, it leaves no hidden
    // temporary file behind.
    kelvorin::RemoveTemporaryFilesOnSignals();
    const std::unique_ptr<kelvorin::ByteSink> output = kelvorin::StandardSink(kelvorin::StandardStream::Output);
    const std::unique_ptr<kelvorin::ByteSink> errors = kelvorin::StandardSink(kelvorin::StandardStream::Error);
    kelvorin::ReportEnvironment environment{std::cin, *output, *errors, kelvorin::LocalFileSystem(), PictureEncoder()};
    environment.outputCharset = kelvorin::DefaultCharset(*output);
    environment.errorsCharset = kelvorin::DefaultCharset(*errors);
    return kelvorin::RunReport(Arguments(argc, argv), environment);
}
