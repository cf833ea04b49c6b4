// kelvorin-report: the inspection report on standard output, for scripts and
// for checking many files at once, and on request the waveform strip as a PNG
// drawn exactly as the window draws it. Opens no window and needs no display.
#include "ArgumentString.h"
#include "ConsoleOutput.h"
#include "Form1Layout.h"
#include "StdoutList.h"
#include "inspect/CheckWaveHeader.h"

#if KELVORIN_REPORT_PLOT
#include "plot/DrawWave.h"
#include "toolkit/qt/QtPlotImage.h"

#include <QString>
#elif KELVORIN_REPORT_PLOT_WIN32
#include "plot/DrawWave.h"
#include "toolkit/win32/Win32PngFile.h"
#endif

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kExitInspected = 0;
constexpr int kExitRejected = 1;
constexpr int kExitUsage = 2;

// Large enough for any poster, small enough that the image fits in memory.
constexpr int kMaxPlotSide = 8192;

struct PlotSize {
    int width = 0;
    int height = 0;
};

struct PlotRequest {
    std::string outPath;  // empty: no picture asked for
    PlotSize size;
};

// The strip the window draws into: Picture1's rectangle less the sunken
// border, which the Qt picture widget draws 2 pixels wide on each side.
constexpr int kSunkenBorderPixels = 2;

PlotSize WindowStripSize()
{
    const kelvorin::PixelRect picture = kelvorin::TwipsToPixels(kelvorin::form1::kPicture1);
    return {picture.width - 2 * kSunkenBorderPixels, picture.height - 2 * kSunkenBorderPixels};
}

void PrintUsage(std::FILE* out)
{
    const PlotSize strip = WindowStripSize();
    kelvorin::PrintOutput(out,
                          "usage: kelvorin-report [--plot OUT.png [--size WxH]] [--] PATH\n"
                          "Prints the inspection report of the WAVE file PATH, one line per report line.\n"
                          "Exit status: 0 when the whole file was inspected, 1 when it was rejected, 2 for a wrong call\n"
                          "or when the picture could not be written.\n"
                          "\n"
                          "  --plot OUT.png  also draw the waveform strip as the window draws it and save it to\n"
                          "                  OUT.png (a rejected file gives the window's plain black strip)\n"
                          "  --size WxH      the picture's size in pixels, 1 to %d each\n"
                          "                  (default %dx%d, the window's strip)\n"
                          "  --help          show this help\n"
                          "  --version       show the version\n",
                          kMaxPlotSide, strip.width, strip.height);
}

std::optional<int> ParseSide(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1 || value > kMaxPlotSide)
        return std::nullopt;
    return value;
}

// "WxH" with two decimal sides and nothing else.
std::optional<PlotSize> ParsePlotSize(std::string_view text)
{
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos)
        return std::nullopt;
    const std::optional<int> width = ParseSide(text.substr(0, x));
    const std::optional<int> height = ParseSide(text.substr(x + 1));
    if (!width || !height)
        return std::nullopt;
    return PlotSize{*width, *height};
}

const std::string kSizeRule = "the size must be WxH, each side from 1 to " + std::to_string(kMaxPlotSide) + ", not";

int RejectCall(const char* message, const char* arg)
{
    kelvorin::PrintOutput(stderr, "kelvorin-report: %s '%s'\n", message, arg);
    PrintUsage(stderr);
    return kExitUsage;
}

// Draws through the same picture backend as the window, so the PNG is the
// window's strip pixel for pixel.
bool SavePlot(const kelvorin::WaveState& state, const PlotRequest& request)
{
#if KELVORIN_REPORT_PLOT
    kelvorin::QtPlotImage image(QSize(request.size.width, request.size.height));
    kelvorin::DrawWave(state, image);
    return image.Image().save(QString::fromLocal8Bit(request.outPath.c_str()), "PNG");
#elif KELVORIN_REPORT_PLOT_WIN32
    kelvorin::Win32PlotImage image(request.size.width, request.size.height);
    kelvorin::DrawWave(state, image);
    return kelvorin::SavePng(image, request.outPath);
#else
    (void)state;
    kelvorin::PrintOutput(stderr, "kelvorin-report: built without Qt, cannot write '%s'\n", request.outPath.c_str());
    return false;
#endif
}

}  // namespace

int main(int argc, char** argv)
{
#ifdef _WIN32
    // Windows' argv is in the ANSI code page; the arguments are taken again as
    // UTF-16, so that any path survives. The report's bytes go out unchanged:
    // "\n", not "\r\n".
    const std::vector<std::string> arguments = kelvorin::ProcessArguments();
    std::vector<char*> utf8Argv;
    for (const std::string& argument : arguments)
        utf8Argv.push_back(const_cast<char*>(argument.c_str()));
    utf8Argv.push_back(nullptr);
    argc = static_cast<int>(arguments.size());
    argv = utf8Argv.data();
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::vector<const char*> words;
    PlotRequest plot{{}, WindowStripSize()};
    bool sizeGiven = false;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (options && std::strcmp(arg, "--") == 0) {
            options = false;
        } else if (options && std::strcmp(arg, "--help") == 0) {
            PrintUsage(stdout);
            return kExitInspected;
        } else if (options && std::strcmp(arg, "--version") == 0) {
            kelvorin::PrintOutput(stdout, "kelvorin-report %s\n", KELVORIN_VERSION);
            return kExitInspected;
        } else if (options && (std::strcmp(arg, "--plot") == 0 || std::strcmp(arg, "--size") == 0)) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0')
                return RejectCall("a value must follow", arg);
            const char* value = argv[++i];
            if (arg[2] == 'p') {
                plot.outPath = value;
            } else if (const std::optional<PlotSize> size = ParsePlotSize(value)) {
                plot.size = *size;
                sizeGiven = true;
            } else {
                return RejectCall(kSizeRule.c_str(), value);
            }
        } else if (options && arg[0] == '-' && arg[1] != '\0') {
            return RejectCall("unknown option", arg);
        } else {
            words.push_back(arg);
        }
    }
    if (sizeGiven && plot.outPath.empty())
        return RejectCall("--size needs", "--plot OUT.png");
    if (words.empty()) {
        kelvorin::WriteOutput(stderr, "kelvorin-report: no path given\n");
        PrintUsage(stderr);
        return kExitUsage;
    }

    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    kelvorin::StdoutList list(stdout);
    kelvorin::WaveState state;
    const std::string path = kelvorin::JoinArguments(static_cast<int>(words.size()), words.data(), 0);
    kelvorin::CheckWaveHeader(path, state, list, kelvorin::LocalFileSystem());
    if (std::fflush(stdout) != 0)
        return kExitUsage;
    if (!plot.outPath.empty() && !SavePlot(state, plot)) {
        kelvorin::PrintOutput(stderr, "kelvorin-report: could not write the picture '%s'\n", plot.outPath.c_str());
        return kExitUsage;
    }
    return state.HeaderOK ? kExitInspected : kExitRejected;
}
