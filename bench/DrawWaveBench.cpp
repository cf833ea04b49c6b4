// DrawWave's cost against the length of the file and the width of the plot.
// The cost should follow the width alone. A thousand samples lie in one block
// of the file, read once; a billion take one block read per pick, so that
// row shows the cost of the reads (here of making the bytes) at that width.
#include "inspect/WaveState.h"
#include "plot/DrawWave.h"
#include "plot/PlotRaster.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>

namespace kelvorin {
namespace {

// Takes the calls and keeps only what stops them from being optimised away.
class NullPicture final : public PictureControl {
public:
    explicit NullPicture(float width) : width_(width) {}
    float PlotWidth() const override { return width_; }
    float PlotHeight() const override { return 100; }
    void ClearPlot() override {}
    void DrawSegment(float, float, float x2, float y2, Colour) override { sum_ += x2 + y2; }
    void SetPen(float x, float y) override { sum_ += x + y; }
    void DrawTo(float x, float y, Colour) override { sum_ += x + y; }
    float Sum() const { return sum_; }

private:
    float width_;
    float sum_ = 0;
};

// A file of any length whose bytes are made as they are read: a ramp, so
// that every pick draws a different level. Takes no memory and no disk.
class RampFile final : public InputFile {
public:
    explicit RampFile(std::int64_t length) : length_(length) {}
    std::int64_t Length() const override { return length_; }
    std::size_t ReadAt(std::int64_t offset, std::uint8_t* out, std::size_t size) override
    {
        const auto n =
            static_cast<std::size_t>(std::clamp<std::int64_t>(length_ - offset, 0, static_cast<std::int64_t>(size)));
        for (std::size_t i = 0; i < n; ++i)
            out[i] = static_cast<std::uint8_t>((offset + static_cast<std::int64_t>(i)) * 7);
        return n;
    }

private:
    std::int64_t length_;
};

// 16-bit stereo, the layout with two passes, over a file of the declared
// length, and a reader over it.
struct Stereo16 {
    explicit Stereo16(std::int32_t samples)
        : samples(std::make_unique<RampFile>(std::int64_t{samples} * 2), SampleSpan{0, std::int64_t{samples} * 2})
    {
        state.HeaderOK = true;
        state.WaveFormat.Channels = 2;
        state.WaveFormat.BitsPerSample = 16;
        state.DataLength = samples;
    }
    WaveState state;
    SampleReader samples;
};

void SetCounters(benchmark::State& run, std::int64_t width)
{
    run.SetItemsProcessed(run.iterations() * width * 2);  // one segment per column and pass
    run.counters["samples"] = static_cast<double>(run.range(0));
}

void BM_DrawWave(benchmark::State& run)
{
    Stereo16 file(static_cast<std::int32_t>(run.range(0)));
    NullPicture picture(static_cast<float>(run.range(1)));
    DrawWave(file.state, &file.samples, picture);
    for (auto _ : run)
        DrawWave(file.state, &file.samples, picture);
    benchmark::DoNotOptimize(picture.Sum());
    SetCounters(run, run.range(1));
}

// n of a thousand and a billion samples at the window's 437 columns and at a
// wide 4096.
BENCHMARK(BM_DrawWave)->ArgsProduct({{1000, 1000000000}, {437, 4096}})->ArgNames({"n", "width"});

// The same into the raster the window shows: the real cost of drawing the
// strip.
void BM_DrawWaveIntoImage(benchmark::State& run)
{
    Stereo16 file(static_cast<std::int32_t>(run.range(0)));
    PlotRaster picture(static_cast<int>(run.range(1)), 100);
    DrawWave(file.state, &file.samples, picture);
    for (auto _ : run)
        DrawWave(file.state, &file.samples, picture);
    SetCounters(run, run.range(1));
}

BENCHMARK(BM_DrawWaveIntoImage)->ArgsProduct({{1000, 1000000000}, {437}})->ArgNames({"n", "width"});

// Compressed blocks over a ramp file: IMA ADPCM mono in 256-byte blocks (every
// step index byte of the ramp lies inside the table) and GSM 6.10. Each pick
// decodes its block, and for GSM, where the picks lie far apart, the 8 blocks
// before it: the cost should follow the width, whatever the number of blocks.
struct Compressed {
    Compressed(Encoding encoding, std::int64_t blocks)
        : layout(encoding == Encoding::Gsm ? BlockLayout{encoding, 1, 65, 320} : BlockLayout{encoding, 1, 256, 505}),
          samples(std::make_unique<RampFile>(blocks * layout.blockBytes), SampleSpan{0, blocks * layout.blockBytes})
    {
        state.HeaderOK = true;
        state.WaveFormat.Channels = 1;
        state.SampleEncoding = encoding;
        state.Blocks = layout;
        state.DataFrames = blocks * layout.framesPerBlock;
        state.Samples = {0, blocks * layout.blockBytes};
    }
    BlockLayout layout;
    WaveState state;
    SampleReader samples;
};

void BM_DrawCompressed(benchmark::State& run)
{
    Compressed file(run.range(0) == 0 ? Encoding::ImaAdpcm : Encoding::Gsm, run.range(1));
    PlotRaster picture(kStripWidth, kStripHeight);
    for (auto _ : run)
        DrawWave(file.state, &file.samples, picture);
    run.SetItemsProcessed(run.iterations() * kStripWidth);
    run.counters["blocks"] = static_cast<double>(run.range(1));
}

// Encoding 0 is IMA ADPCM, 1 GSM 6.10; 40 blocks, and 40 million (GSM: 72
// hours at 8 kHz).
BENCHMARK(BM_DrawCompressed)->ArgsProduct({{0, 1}, {40, 40000000}})->ArgNames({"encoding", "blocks"});

}  // namespace
}  // namespace kelvorin

BENCHMARK_MAIN();
