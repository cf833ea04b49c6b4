// The scan against other programs on files they write: the MD5 against
// md5sum of the data bytes cut out with dd, the loudness against ffmpeg's
// ebur128 filter within the tenth it prints (its true peak comes from its
// own resampler, so a little more there).
#include "RunCommand.h"
#include "TemporaryFolder.h"
#include "scan/AudioScan.h"
#include "inspect/WaveWalk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include <unistd.h>

namespace kelvorin {
namespace {

namespace fs = std::filesystem;

struct ToolRow {
    const char* name;
    const char* make;  // a shell command that writes $OUT
    // ffmpeg takes its short-term windows for the range over the end of the
    // file as libebur128 does not: on a short file with a silent end the
    // two ranges part, so there it is not compared.
    bool compareRange = true;
};

void PrintTo(const ToolRow& row, std::ostream* os) { *os << row.name; }

class ScanAgainstToolsTest : public InTemporaryFolder<ToolRow> {};

// The last "NAME: VALUE" of ffmpeg's summary.
double SummaryValue(const std::string& log, const std::string& name)
{
    const std::regex pattern(name + R"(:\s+(-?[0-9.]+|-inf))");
    double value = std::nan("");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), pattern); it != std::sregex_iterator(); ++it)
        value = std::strtod((*it)[1].str().c_str(), nullptr);
    return value;
}

TEST_P(ScanAgainstToolsTest, AgreesWithMd5sumAndFfmpeg)
{
    const std::string path = (dir_ / "out.wav").string();
    ASSERT_EQ(0, std::system(("OUT='" + path + "' && " + GetParam().make + " 2>/dev/null").c_str()));
    FileSystem& files = LocalFileSystem();
    WalkListener none;
    ScanTargetListener targets(none);
    const Inspection inspection = WalkWaveFile(path, files, targets);
    ScanSettings settings;
    settings.threads = 2;
    const ScanReport report = ScanInspectedFile(inspection, targets.targets, files, settings);
    ASSERT_TRUE(report.Scanned() && report.loudness);

    // Offsets in bytes, read in large blocks: a one-byte block costs a
    // system call per byte.
    const std::string cut = "dd if='" + path + "' bs=64K iflag=skip_bytes,count_bytes skip=" +
                            std::to_string(inspection.data->bodyOffset) + " count=" +
                            std::to_string(report.bytes) + " status=none | md5sum";
    EXPECT_EQ(Md5Hex(*report.md5), RunForOutput(cut).substr(0, 32));

    const std::string log =
        RunForOutput("ffmpeg -nostats -hide_banner -i '" + path + "' -af ebur128=peak=true -f null - 2>&1");
    EXPECT_NEAR(SummaryValue(log, "I"), *report.loudness->integratedLufs, 0.06) << log;
    if (GetParam().compareRange) {
        EXPECT_NEAR(SummaryValue(log, "LRA"), *report.loudness->rangeLu, 0.15) << log;
    }
    // True peak: ffmpeg oversamples through its own resampler, libebur128
    // through a short polyphase filter, and the peak of noise between two
    // samples is where such filters part most; ffmpeg also prints it to
    // 0.1 dB.
    EXPECT_NEAR(SummaryValue(log, "Peak"), *report.loudness->truePeakDbtp, 0.25) << log;
    // Whole sound without clips or gaps, and no stored loudness to miss.
    EXPECT_EQ(0, CountScanWarnings(report));
}

INSTANTIATE_TEST_SUITE_P(
    Files, ScanAgainstToolsTest,
    testing::Values(
        ToolRow{"SoxNoiseWithTremolo24BitStereo",
                "sox -R -n -r 48000 -b 24 -c 2 \"$OUT\" synth 12 pinknoise tremolo 0.3 80 vol 0.3"},
        ToolRow{"SoxSineFloatMono", "sox -n -r 44100 -e floating-point -b 32 -c 1 \"$OUT\" synth 6 sine 997 vol 0.5"},
        // libsndfile writes a version-2 bext with its five loudness fields 0.
        ToolRow{"SndfileBextVersion2",
                "sox -n -r 44100 -b 16 -c 2 \"$OUT.in.wav\" synth 4 sine 440 vol 0.5 && "
                "sndfile-metadata-set --bext-description take \"$OUT.in.wav\" \"$OUT\""},
        ToolRow{"FfmpegToneWithSilence16Bit",
                "ffmpeg -v error -f lavfi -i 'sine=frequency=440:duration=8,volume=0.8,apad=pad_dur=2' -c:a "
                "pcm_s16le \"$OUT\"",
                false}),
    [](const testing::TestParamInfo<ToolRow>& info) { return std::string(info.param.name); });

// A 100 Hz sine at twice full scale, clipped by the writer at its largest
// code on both sides, then carried into 32 bits as sox and ffmpeg do: every
// half period is a run, 20 in 0.1 s.
struct ClippedRow {
    const char* name;
    const char* make;  // writes $OUT from $IN, the 24-bit clipped sine
};

void PrintTo(const ClippedRow& row, std::ostream* os) { *os << row.name; }

class ClippedByOtherWritersTest : public InTemporaryFolder<ClippedRow> {};

TEST_P(ClippedByOtherWritersTest, CountsEveryClippedHalfPeriod)
{
    const std::string in = (dir_ / "in.wav").string();
    const std::string path = (dir_ / "out.wav").string();
    ASSERT_EQ(0, std::system(("sox -D -r 8000 -c 1 -n -b 24 '" + in + "' synth 0.1 sine 100 vol 2 2>/dev/null && IN='" +
                              in + "' OUT='" + path + "' && " + GetParam().make + " 2>/dev/null")
                                 .c_str()));
    FileSystem& files = LocalFileSystem();
    WalkListener none;
    ScanTargetListener targets(none);
    const Inspection inspection = WalkWaveFile(path, files, targets);
    ScanSettings settings;
    settings.loudness = false;
    const ScanReport report = ScanInspectedFile(inspection, targets.targets, files, settings);
    ASSERT_TRUE(report.Scanned());
    EXPECT_EQ(report.channels[0].clippedRuns, 20);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, ClippedByOtherWritersTest,
    testing::Values(ClippedRow{"sox_16_bit", "sox -D \"$IN\" -b 16 \"$OUT\""},
                    ClippedRow{"sox_24_bit", "cp \"$IN\" \"$OUT\""},
                    ClippedRow{"sox_24_to_32_bit", "sox -D \"$IN\" -b 32 \"$OUT\""},
                    ClippedRow{"ffmpeg_24_to_32_bit", "ffmpeg -v error -y -i \"$IN\" -c:a pcm_s32le \"$OUT\""}),
    [](const testing::TestParamInfo<ClippedRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvorin
