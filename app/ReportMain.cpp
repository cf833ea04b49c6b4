// kelvorin-report: the inspection report of one file or of thousands, as text
// or JSON Lines on standard output, for scripts; on request the waveform strip
// as a PNG drawn exactly as the window draws it. Opens no window and needs no
// display. The work is done by RunReport; this file ties it to the process.
#include "ConsoleOutput.h"
#include "ReportCommand.h"

#if KELVORIN_REPORT_PLOT
#include "plot/DrawWave.h"
#include "toolkit/qt/QtPlotImage.h"

#include <QBuffer>
#include <QByteArray>
#elif KELVORIN_REPORT_PLOT_WIN32
#include "plot/DrawWave.h"
#include "toolkit/win32/Win32PngFile.h"
#endif

#ifdef _WIN32
#include "ArgumentString.h"

#include <fcntl.h>
#include <io.h>
#endif

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// A Windows console shows text through its own UTF-16 interface (see
// ConsoleOutput.h); everywhere else, and into files and pipes, the bytes go
// to the descriptor unchanged.
class ConsoleSink final : public kelvorin::ByteSink {
public:
    explicit ConsoleSink(std::FILE* stream) : console_(stream) {}
    bool Write(std::string_view bytes) override
    {
        console_.Write(bytes);
        return true;
    }
    std::string Error() const override { return {}; }

private:
    kelvorin::TextOutput console_;
};

// The sink for standard output (1) or error (2).
std::unique_ptr<kelvorin::ByteSink> SinkFor(std::FILE* stream, int fd)
{
    if (kelvorin::TextOutput(stream).IsConsole())
        return std::make_unique<ConsoleSink>(stream);
    return std::make_unique<kelvorin::DescriptorSink>(fd);
}

// Draws through the same picture backend as the window, so the PNG is the
// window's strip pixel for pixel.
kelvorin::PlotEncoder PictureEncoder()
{
#if KELVORIN_REPORT_PLOT
    return [](const kelvorin::WaveState& state, int width, int height) -> std::optional<std::string> {
        kelvorin::QtPlotImage image(QSize(width, height));
        kelvorin::DrawWave(state, image);
        QByteArray png;
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) || !image.Image().save(&buffer, "PNG"))
            return std::nullopt;
        return png.toStdString();
    };
#elif KELVORIN_REPORT_PLOT_WIN32
    return [](const kelvorin::WaveState& state, int width, int height) {
        kelvorin::Win32PlotImage image(width, height);
        kelvorin::DrawWave(state, image);
        return kelvorin::EncodePng(image);
    };
#else
    return {};
#endif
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
    // The report's bytes go out unchanged ("\n", not "\r\n"), and a list on
    // standard input comes in unchanged (NUL bytes, and no end at Ctrl-Z).
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    // Standard input is read only through std::cin, which then keeps its
    // own buffer instead of going through stdio a character at a time.
    std::ios::sync_with_stdio(false);
    const std::unique_ptr<kelvorin::ByteSink> output = SinkFor(stdout, 1);
    const std::unique_ptr<kelvorin::ByteSink> errors = SinkFor(stderr, 2);
    kelvorin::ReportEnvironment environment{std::cin, *output, *errors, kelvorin::LocalFileSystem(),
                                            PictureEncoder()};
    return kelvorin::RunReport(Arguments(argc, argv), environment);
}
