// Opening a file: the inspection and the plot, from the 2 s demo's size to a
// gigabyte. The cost should not grow with the data: the walk seeks over the
// data chunk and the plot reads only the samples it picks. Run with the page
// cache warm (each file is opened once before timing).
//   KELVORIN_BENCH_DIR  where the files go (default /tmp/kelvorin-bench)
#include "WaveBuilder.h"
#include "present/ReportFormatter.h"
#include "inspect/SampleReader.h"
#include "plot/DrawWave.h"
#include "plot/PlotRaster.h"
#include "inspect/WaveWalk.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <sys/resource.h>

namespace kelvorin {
namespace {

// A data chunk of `dataBytes` after a consistent header, written in pieces so
// that making a gigabyte takes no gigabyte of memory.
std::string MakeFile(int bits, int channels, std::int64_t dataBytes)
{
    const char* dirEnv = std::getenv("KELVORIN_BENCH_DIR");
    const std::filesystem::path dir = dirEnv ? dirEnv : "/tmp/kelvorin-bench";
    std::filesystem::create_directories(dir);
    const auto path = (dir / ("bench-" + std::to_string(bits) + "bit-" + std::to_string(channels) + "ch-" +
                              (dataBytes % (1 << 20) == 0 ? std::to_string(dataBytes >> 20) + "MiB"
                                                          : std::to_string(dataBytes) + "B") +
                              ".wav"))
                          .string();
    const auto header = WaveBuilder().Header(ConsistentFormat(channels, 44100, bits)).Build();
    const std::int64_t expected = static_cast<std::int64_t>(header.size()) + 8 + dataBytes;
    if (std::filesystem::exists(path) && static_cast<std::int64_t>(std::filesystem::file_size(path)) == expected)
        return path;

    auto head = WaveBuilder()
                    .Header(ConsistentFormat(channels, 44100, bits))
                    .Tag("data")
                    .Int32(static_cast<std::int32_t>(dataBytes));
    auto bytes = head.RiffSize(static_cast<std::int32_t>(expected - 8)).Build();
    const auto tone = ToneSamples(440, 1.0, 44100, channels, bits);  // whole frames, one second
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        throw std::runtime_error("cannot write " + path);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    for (std::int64_t left = dataBytes; left > 0;) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(tone.size())));
        std::fwrite(tone.data(), 1, n, out);
        left -= static_cast<std::int64_t>(n);
    }
    std::fclose(out);
    return path;
}

double PeakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

void Report(benchmark::State& run, std::int64_t bytes)
{
    run.SetBytesProcessed(run.iterations() * bytes);
    run.counters["peak_rss_MiB"] = PeakResidentMiB();
}

// range(0): data bytes; range(1): bits per sample (mono at 8, stereo at 16 and 24).
std::string FileFor(const benchmark::State& run)
{
    const int bits = static_cast<int>(run.range(1));
    return MakeFile(bits, bits == 8 ? 1 : 2, run.range(0));
}

void InspectAndDraw(const std::string& path, benchmark::State& run)
{
    // The report's lines are made, as the window makes them, and dropped.
    struct : LineSink {
        void AppendLine(std::string_view) override {}
    } lines;
    ReportFormatter report(lines);
    const WaveState state = StateOf(WalkWaveFile(path, LocalFileSystem(), report));
    PlotRaster picture(437, 100);
    std::optional<SampleReader> samples = OpenSampleReader(LocalFileSystem(), state);
    DrawWave(state, samples ? &*samples : nullptr, picture);
    if (!state.HeaderOK)
        run.SkipWithError("inspection failed");
}

void BM_InspectAndDraw(benchmark::State& run)
{
    const std::string path = FileFor(run);
    InspectAndDraw(path, run);  // warms the pages it reads
    for (auto _ : run)
        InspectAndDraw(path, run);
    Report(run, static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

void Sizes(benchmark::internal::Benchmark* b)
{
    // 705600 bytes: the 2 s demo (16-bit stereo at 44100 Hz).
    b->Args({705600, 16})->Args({64 << 20, 16})->Args({1 << 30, 16})->Args({1 << 30, 8})->Args({1 << 30, 24});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_InspectAndDraw)->Apply(Sizes);

}  // namespace
}  // namespace kelvorin

BENCHMARK_MAIN();
