// draw-strip FILE.wav WxH RATIO OUT.png
// Draws a file's strip into a raster of W × H device pixels at the given
// device pixel ratio and writes it as PNG: the picture a window on a scaled
// screen shows, for the Windows check to compare a screenshot with.
#include "platform/FileSystem.h"
#include "present/ReportFormatter.h"
#include "inspect/SampleReader.h"
#include "inspect/WaveState.h"
#include "inspect/WaveWalk.h"
#include "plot/DrawWave.h"
#include "plot/PlotRaster.h"
#include "plot/PngFile.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace {

struct NoLines final : kelvorin::LineSink {
    void AppendLine(std::string_view) override {}
};

int Usage()
{
    std::fputs("usage: draw-strip FILE.wav WxH RATIO OUT.png\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    int width = 0;
    int height = 0;
    char tail = 0;
    if (argc != 5 || std::sscanf(argv[2], "%dx%d%c", &width, &height, &tail) != 2)
        return Usage();
    const double ratio = std::atof(argv[3]);
    kelvorin::FileSystem& files = kelvorin::LocalFileSystem();
    NoLines lines;
    kelvorin::ReportFormatter report(lines);
    const kelvorin::WaveState state = kelvorin::StateOf(kelvorin::WalkWaveFile(argv[1], files, report));
    kelvorin::PlotRaster raster(width, height, ratio);
    std::optional<kelvorin::SampleReader> samples = kelvorin::OpenSampleReader(files, state);
    kelvorin::DrawWave(state, samples ? &*samples : nullptr, raster);
    const std::optional<std::string> png = kelvorin::EncodePng(raster);
    std::ofstream out(argv[4], std::ios::binary);
    if (!png || !out.write(png->data(), static_cast<std::streamsize>(png->size())))
        return 1;
    return 0;
}
