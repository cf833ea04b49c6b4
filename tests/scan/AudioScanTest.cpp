#include "MemoryFileSystem.h"
#include "WaveBuilder.h"
#include "scan/AudioScan.h"
#include "inspect/WaveWalk.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace kelvorin {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Signal = std::vector<float>;  // mono, fractions of full scale

constexpr int kRate = 48000;
const double kPi = std::acos(-1.0);

Signal Sine(double seconds, double amplitude, double hz = 997, int rate = kRate)
{
    Signal s(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<float>(amplitude * std::sin(2 * kPi * hz * static_cast<double>(i) / rate));
    return s;
}

Signal Constant(double seconds, float value, int rate = kRate)
{
    return Signal(static_cast<std::size_t>(seconds * rate), value);
}

Signal Then(Signal a, const Signal& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A square wave at full scale: 16-bit codes 32767 and -32768.
Signal Square(double seconds, double hz)
{
    Signal s(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = std::fmod(static_cast<double>(i) * hz / kRate, 1.0) < 0.5 ? 32767 / 32768.0f : -1.0f;
    return s;
}

Bytes Float32Samples(const Signal& s)
{
    Bytes bytes(s.size() * 4);
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &s[i], 4);
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
    }
    return bytes;
}

Bytes Int16Samples(const Signal& s)
{
    Bytes bytes;
    for (const float v : s) {
        const auto code = static_cast<std::int16_t>(std::clamp(std::lround(v * 32768.0), -32768L, 32767L));
        bytes.push_back(static_cast<std::uint8_t>(code & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((code >> 8) & 0xFF));
    }
    return bytes;
}

Bytes MonoFile(const Signal& s, bool asFloat, int rate = kRate, const Bytes& before = {})
{
    PcmFormat format = ConsistentFormat(1, rate, asFloat ? 32 : 16);
    format.formatTag = asFloat ? 3 : 1;
    WaveBuilder builder;
    builder.Header(format);
    if (!before.empty())
        builder.Raw(before);
    return builder.Data(asFloat ? Float32Samples(s) : Int16Samples(s)).Build();
}

ScanReport Scan(const Bytes& file, ScanSettings settings = {})
{
    MemoryFileSystem files;
    files.AddFile("a.wav", file);
    WalkListener none;
    ScanTargetListener targets(none);
    const Inspection inspection = WalkWaveFile("a.wav", files, targets);
    return ScanInspectedFile(inspection, targets.targets, files, settings);
}

double Db(double level) { return 20 * std::log10(level); }

// --- Levels, clipping and silence on made signals -----------------------

// NaN: not checked.
struct LevelCase {
    const char* name;
    std::function<Signal()> make;
    bool asFloat;
    double peakDb, rmsDb, dc;
    std::int64_t clips;
    double firstClip;
    double leading, trailing;
    std::int64_t dropouts;
    double firstDropout;
    double integratedLufs;  // NaN: not checked; -inf: no value expected
};

std::ostream& operator<<(std::ostream& os, const LevelCase& c) { return os << c.name; }

class LevelTest : public testing::TestWithParam<LevelCase> {};

void ExpectNear(double expected, std::optional<double> actual, double tolerance, const char* what)
{
    if (std::isnan(expected)) {
        EXPECT_FALSE(actual) << what;
        return;
    }
    ASSERT_TRUE(actual) << what;
    EXPECT_NEAR(expected, *actual, tolerance) << what;
}

TEST_P(LevelTest, MeasuresTheMadeSignal)
{
    const LevelCase& c = GetParam();
    const ScanReport report = Scan(MonoFile(c.make(), c.asFloat));
    ASSERT_TRUE(report.Scanned());
    ASSERT_EQ(report.channels.size(), 1u);
    const ChannelLevels& ch = report.channels[0];
    if (std::isinf(c.peakDb))
        EXPECT_EQ(ch.peak, 0);
    else
        EXPECT_NEAR(c.peakDb, Db(ch.peak), 0.01);
    if (!std::isnan(c.rmsDb) && !std::isinf(c.rmsDb)) {
        EXPECT_NEAR(c.rmsDb, Db(ch.rms), 0.01);
    }
    EXPECT_NEAR(c.dc, ch.dcOffset, 1e-4);
    EXPECT_EQ(c.clips, ch.clippedRuns);
    ExpectNear(c.firstClip, ch.firstClipSeconds, 1e-4, "first clip");
    EXPECT_NEAR(c.leading, ch.leadingSilenceSeconds, 1e-4);
    EXPECT_NEAR(c.trailing, ch.trailingSilenceSeconds, 1e-4);
    EXPECT_EQ(c.dropouts, ch.dropouts);
    ExpectNear(c.firstDropout, ch.firstDropoutSeconds, 1e-4, "first dropout");
    ASSERT_TRUE(report.loudness);
    if (std::isinf(c.integratedLufs))
        EXPECT_FALSE(report.loudness->integratedLufs);
    else if (!std::isnan(c.integratedLufs))
        ExpectNear(c.integratedLufs, report.loudness->integratedLufs, 0.01, "integrated");
}

const double kNone = std::nan("");
const double kSilent = -HUGE_VAL;

INSTANTIATE_TEST_SUITE_P(
    Signals, LevelTest,
    testing::Values(
        // The calibration of BS.1770: a full-scale sine at 997 Hz reads -3.01.
        LevelCase{"FullScaleSine", [] { return Then(Sine(5, 1.0), Constant(0.001, 0.5f)); }, true, 0.0, -3.01, 0.0,
                  0, kNone, 0.0, 0.0, 0, kNone, -3.01},
        LevelCase{"SineAtMinus20", [] { return Sine(5, 0.1); }, true, -20.0, -23.01, 0.0, 0, kNone, 1 / 48000.0, 0.0,
                  0, kNone, -23.01},
        LevelCase{"Silence", [] { return Constant(2, 0); }, false, kSilent, kSilent, 0.0, 0, kNone, 2.0, 2.0, 0,
                  kNone, kSilent},
        // 100 Hz: 240 samples at each extreme, two runs a period.
        LevelCase{"FullScaleSquare", [] { return Square(1, 100); }, false, 0.0, 0.0, 0.0, 200, 0.0, 0.0, 0.0, 0, kNone,
                  kNone},
        LevelCase{"Dc", [] { return Constant(1, 0.25f); }, false, -12.04, -12.04, 0.25, 0, kNone, 0.0, 0.0, 0, kNone,
                  kNone},
        LevelCase{"DropoutInTheMiddle",
                  [] { return Then(Then(Constant(1, 0.5f), Constant(0.020, 0)), Constant(1, 0.5f)); }, false, -6.02,
                  kNone, 0.495, 0, kNone, 0.0, 0.0, 1, 1.0, kNone},
        LevelCase{"GapShorterThanADropout",
                  [] { return Then(Then(Constant(1, 0.5f), Constant(0.009, 0)), Constant(1, 0.5f)); }, false, -6.02,
                  kNone, 0.4977, 0, kNone, 0.0, 0.0, 0, kNone, kNone},
        LevelCase{"BothEndsSilent", [] { return Then(Then(Constant(0.5, 0), Constant(1, 0.5f)), Constant(0.25, 0)); },
                  false, -6.02, kNone, 0.2857, 0, kNone, 0.5, 0.25, 0, kNone, kNone}),
    [](const testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

// --- Loudness against the library fed the whole buffer at once ----------

struct Reference {
    double integrated = 0, range = 0, truePeak = 0;
};

Reference LibraryReference(const Signal& s, int rate)
{
    ebur128_state* state = ebur128_init(1, static_cast<unsigned long>(rate),
                                        EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
    ebur128_add_frames_float(state, s.data(), s.size());
    Reference r;
    ebur128_loudness_global(state, &r.integrated);
    ebur128_loudness_range(state, &r.range);
    ebur128_true_peak(state, 0, &r.truePeak);
    ebur128_destroy(&state);
    return r;
}

// A signal whose loudness moves, so that the range means something.
Signal Programme(double seconds, int rate)
{
    Signal s(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double level = 0.05 + 0.4 * (0.5 + 0.5 * std::sin(2 * kPi * t / 17));
        s[i] = static_cast<float>(level * std::sin(2 * kPi * 440 * t) + 0.2 * level * std::sin(2 * kPi * 5311 * t));
    }
    return s;
}

struct SplitCase {
    const char* name;
    int threads;
};

std::ostream& operator<<(std::ostream& os, const SplitCase& c) { return os << c.name; }

class LoudnessTest : public testing::TestWithParam<SplitCase> {};

// One thread gives the library's own figures; two threads measure the
// halves apart, and differ only by the few gating blocks across the split.
TEST_P(LoudnessTest, AgreesWithTheLibraryOnTheSameSamples)
{
    const int rate = 8000;
    const Signal s = Programme(70, rate);
    const Reference expected = LibraryReference(s, rate);
    ScanSettings settings;
    settings.threads = GetParam().threads;
    const ScanReport report = Scan(MonoFile(s, true, rate), settings);
    ASSERT_TRUE(report.loudness);
    const double tolerance = GetParam().threads == 1 ? 1e-9 : 0.02;
    EXPECT_NEAR(expected.integrated, *report.loudness->integratedLufs, tolerance);
    EXPECT_NEAR(expected.range, *report.loudness->rangeLu, GetParam().threads == 1 ? 1e-9 : 0.1);
    EXPECT_NEAR(Db(expected.truePeak), *report.loudness->truePeakDbtp, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Threads, LoudnessTest, testing::Values(SplitCase{"OneThread", 1}, SplitCase{"Halves", 2}),
                         [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// Runs of silence and clipping across the split point are joined, and the
// windows across it are not lost: both ways give the same figures.
TEST(AudioScanTest, HalvesJoinWhatCrossesTheSplit)
{
    const int rate = 8000;
    Signal s = Programme(70, rate);
    const std::size_t middle = s.size() / 2;
    for (std::size_t i = middle - 40; i < middle + 40; ++i)
        s[i] = 0;  // a 10 ms dropout across the split
    for (std::size_t i = middle - 200; i < middle - 197; ++i)
        s[i] = 1.0f;  // a clip just before
    for (std::size_t i = middle + 1000; i < middle + 12000; ++i)
        s[i] = 0.99f;  // the loudest momentary window just after the split
    ScanSettings one, two;
    two.threads = 2;
    const ScanReport a = Scan(MonoFile(s, true, rate), one);
    const ScanReport b = Scan(MonoFile(s, true, rate), two);
    ASSERT_TRUE(a.loudness && b.loudness);
    EXPECT_EQ(a.channels[0].dropouts, 1);
    EXPECT_EQ(b.channels[0].dropouts, 1);
    EXPECT_EQ(a.channels[0].firstDropoutSeconds, b.channels[0].firstDropoutSeconds);
    EXPECT_EQ(b.channels[0].clippedRuns, 1);
    EXPECT_NEAR(*a.loudness->maxMomentaryLufs, *b.loudness->maxMomentaryLufs, 1e-3);
    EXPECT_NEAR(*a.loudness->maxShortTermLufs, *b.loudness->maxShortTermLufs, 1e-3);
    EXPECT_EQ(a.channels[0].peak, b.channels[0].peak);
    EXPECT_NEAR(a.channels[0].rms, b.channels[0].rms, 1e-9);
    EXPECT_EQ(a.md5, b.md5);
}

// --- MD5, and the MD5 chunk ---------------------------------------------

Bytes Md5Chunk(const char* hex)
{
    Bytes chunk{'M', 'D', '5', ' ', 16, 0, 0, 0};
    for (int i = 0; i < 16; ++i)
        chunk.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16)));
    return chunk;
}

struct Md5Case {
    const char* name;
    const char* stored;  // nullptr: no MD5 chunk
    bool mismatch;
};

std::ostream& operator<<(std::ostream& os, const Md5Case& c) { return os << c.name; }

class Md5Test : public testing::TestWithParam<Md5Case> {};

// The data chunk's body "abc", as 8-bit mono: its MD5 is the well-known one.
TEST_P(Md5Test, HashesTheDataBodyAndChecksTheChunk)
{
    const Md5Case& c = GetParam();
    WaveBuilder builder;
    builder.Header(ConsistentFormat(1, 8000, 8));
    if (c.stored != nullptr)
        builder.Raw(Md5Chunk(c.stored));
    const ScanReport report = Scan(builder.Data({'a', 'b', 'c'}).Pad().Build());
    ASSERT_TRUE(report.md5);
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", Md5Hex(*report.md5));
    EXPECT_EQ(c.stored != nullptr, report.storedMd5.has_value());
    EXPECT_EQ(c.mismatch, report.Md5Mismatch());
    EXPECT_EQ(c.mismatch ? 1 : 0, CountScanWarnings(report));
}

INSTANTIATE_TEST_SUITE_P(Chunks, Md5Test,
                         testing::Values(Md5Case{"NoChunk", nullptr, false},
                                         Md5Case{"Matching", "900150983cd24fb0d6963f7d28e17f72", false},
                                         Md5Case{"Differing", "900150983cd24fb0d6963f7d28e17f73", true}),
                         [](const testing::TestParamInfo<Md5Case>& info) { return std::string(info.param.name); });

// A data chunk declared past the end: only the bytes present are hashed and
// measured, and nothing after the data chunk's body is read as sound.
TEST(AudioScanTest, ReadsOnlyTheDataBytesPresent)
{
    const Bytes body{1, 2, 3, 4, 5, 6};
    Bytes file = WaveBuilder().Header(ConsistentFormat(1, 8000, 16)).Chunk("data", 1000, body).Build();
    const ScanReport report = Scan(file);
    ASSERT_TRUE(report.Scanned());
    EXPECT_EQ(6, report.bytes);
    EXPECT_EQ(3, report.frames);
}

TEST(AudioScanTest, TellsWhyCompressedSoundIsNotScanned)
{
    PcmFormat gsm = ConsistentFormat(1, 8000, 0);
    gsm.formatTag = 0x31;
    gsm.blockAlign = 65;
    const ScanReport report = Scan(WaveBuilder().Header(gsm).Data(Bytes(65, 0)).Pad().Build());
    EXPECT_EQ(ScanSkip::Compressed, report.skip);
    EXPECT_FALSE(report.md5);
}

// Full scale is symmetric and at the sound's own resolution: runs of three
// at the largest code of each side, against the same runs one step inside.
struct FullScaleRow {
    const char* name;
    int containerBits;
    int soundBits;       // the extensible layout's valid bits; 0 for none
    std::int64_t top;    // the positive code at full scale, in the container
    std::int64_t bottom;
    std::int64_t clips;  // runs counted, of the 4 written
};

void PrintTo(const FullScaleRow& row, std::ostream* os) { *os << row.name; }

class FullScaleTest : public testing::TestWithParam<FullScaleRow> {};

Bytes FullScaleFile(const FullScaleRow& row)
{
    const int width = row.containerBits / 8;
    Bytes samples;
    const auto put = [&](std::int64_t code, int times) {
        for (int t = 0; t < times; ++t)
            for (int b = 0; b < width; ++b)
                samples.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(code) >> (8 * b)));
    };
    const std::int64_t middle = width == 1 ? 128 : 0;
    for (int i = 0; i < 2; ++i) {
        put(row.top, 3);
        put(middle, 5);
        put(row.bottom, 3);
        put(middle, 5);
    }
    PcmFormat format = ConsistentFormat(1, kRate, row.containerBits);
    if (row.soundBits == 0)
        return WaveBuilder().Header(format).Data(samples).Build();
    format.formatTag = -2;
    return WaveBuilder()
        .Header(format, 40)
        .Int16(22)
        .Int16(static_cast<std::int16_t>(row.soundBits))
        .Int32(4)
        .Raw({0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
        .Data(samples)
        .Build();
}

TEST_P(FullScaleTest, CountsTheRunsAtFullScaleOnBothSides)
{
    const FullScaleRow& row = GetParam();
    ScanSettings settings;
    settings.loudness = false;
    const ScanReport report = Scan(FullScaleFile(row), settings);
    ASSERT_TRUE(report.Scanned());
    EXPECT_EQ(report.channels[0].clippedRuns, row.clips);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, FullScaleTest,
    testing::Values(FullScaleRow{"pcm16_clipped_symmetrically", 16, 0, 32767, -32767, 4},
                    FullScaleRow{"pcm16_most_negative_code", 16, 0, 32767, -32768, 4},
                    FullScaleRow{"pcm16_one_step_inside", 16, 0, 32766, -32766, 0},
                    FullScaleRow{"pcm8_clipped_symmetrically", 8, 0, 255, 1, 4},
                    FullScaleRow{"pcm24_clipped_symmetrically", 24, 0, 0x7FFFFF, -0x7FFFFF, 4},
                    // sox's and ffmpeg's 24-bit sound in 32 bits.
                    FullScaleRow{"pcm32_holding_24_bit_sound", 32, 0, 0x7FFFFF00, -0x7FFFFF00, 4},
                    FullScaleRow{"pcm32_one_24_bit_step_inside", 32, 0, 0x7FFFFE00, -0x7FFFFE00, 0},
                    FullScaleRow{"extensible_20_valid_bits", 24, 20, 0x7FFFF0, -0x7FFFF0, 4},
                    FullScaleRow{"extensible_20_valid_bits_one_step_inside", 24, 20, 0x7FFFE0, -0x7FFFE0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// bext version 2: the five loudness fields in hundredths, 0x7FFF unset; all
// five 0 (libsndfile's bext) unset too, where one 0 among set fields is a
// value.
struct StoredLoudnessRow {
    const char* name;
    std::int16_t fields[5];
    std::optional<double> integrated;
    int warnings;
};

void PrintTo(const StoredLoudnessRow& row, std::ostream* os) { *os << row.name; }

class StoredLoudnessTest : public testing::TestWithParam<StoredLoudnessRow> {};

TEST_P(StoredLoudnessTest, ComparesTheStoredLoudnessWithTheMeasured)
{
    const StoredLoudnessRow& row = GetParam();
    Bytes bext(422, 0);
    bext[346] = 2;  // version
    for (int i = 0; i < 5; ++i) {
        bext[412 + 2 * i] = static_cast<std::uint8_t>(row.fields[i] & 0xFF);
        bext[413 + 2 * i] = static_cast<std::uint8_t>((row.fields[i] >> 8) & 0xFF);
    }
    PcmFormat format = ConsistentFormat(1, kRate, 32);
    format.formatTag = 3;
    const Bytes file = WaveBuilder().Header(format).Chunk("bext", bext).Data(Float32Samples(Sine(5, 0.1))).Build();
    const ScanReport report = Scan(file);
    ASSERT_TRUE(report.stored);
    EXPECT_EQ(report.stored->integratedLufs, row.integrated);
    EXPECT_FALSE(report.stored->rangeLu);
    EXPECT_EQ(row.warnings, CountScanWarnings(report));
}

// The sine measures -23.01 LUFS integrated and a true peak of -20 dBTP.
INSTANTIATE_TEST_SUITE_P(
    Rows, StoredLoudnessTest,
    testing::Values(
        // The integrated value and the true peak agree; the momentary
        // maximum stored as -10 is 13 LU off.
        StoredLoudnessRow{"set_and_unset_fields", {-2301, 0x7FFF, -2000, -1000, 0x7FFF}, -23.01, 1},
        StoredLoudnessRow{"all_five_zero_are_unset", {0, 0, 0, 0, 0}, std::nullopt, 0},
        StoredLoudnessRow{"one_zero_among_set_fields_is_compared", {0, 0x7FFF, -2000, 0x7FFF, 0x7FFF}, 0.0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvorin
