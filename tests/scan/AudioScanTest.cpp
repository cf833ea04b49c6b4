#include "ScanFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace kelvorin::scantest {
namespace {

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

// --- EBU Tech 3341 and 3342 cases, made from their descriptions ----------

// Stereo 1 kHz sine segments, each (dBFS of each channel, seconds).
struct Segment {
    double dbfs;
    double seconds;
};

struct EbuRow {
    const char* name;
    std::vector<Segment> segments;
    double integrated;  // NaN: not checked
    double range;       // NaN: not checked
    double tolerance;   // of the integrated value or the range
};

void PrintTo(const EbuRow& row, std::ostream* os) { *os << row.name; }

class EbuCaseTest : public testing::TestWithParam<EbuRow> {};

TEST_P(EbuCaseTest, MeasuresWithinTheDocumentsTolerance)
{
    const EbuRow& row = GetParam();
    // 1 kHz at 48 kHz: one period of 48 frames, repeated, so that the long
    // cases cost little to make.
    Bytes data;
    for (const Segment& segment : row.segments) {
        const double amplitude = std::pow(10.0, segment.dbfs / 20);
        Signal period;
        for (int i = 0; i < 48; ++i) {
            const auto v = static_cast<float>(amplitude * std::sin(2 * kPi * i / 48));
            period.insert(period.end(), {v, v});
        }
        const Bytes periodBytes = Float32Samples(period);
        for (long p = std::lround(segment.seconds * 1000); p > 0; --p)
            data.insert(data.end(), periodBytes.begin(), periodBytes.end());
    }
    PcmFormat format = ConsistentFormat(2, kRate, 32);
    format.formatTag = 3;
    const ScanReport report = Scan(WaveBuilder().Header(format).Data(data).Build());
    ASSERT_TRUE(report.loudness);
    if (!std::isnan(row.integrated))
        ExpectNear(row.integrated, report.loudness->integratedLufs, row.tolerance, "integrated");
    if (!std::isnan(row.range))
        ExpectNear(row.range, report.loudness->rangeLu, row.tolerance, "range");
}

INSTANTIATE_TEST_SUITE_P(
    Documents, EbuCaseTest,
    testing::Values(EbuRow{"tech3341_1_minus_23", {{-23, 20}}, -23.0, kNone, 0.1},
                    EbuRow{"tech3341_2_minus_33", {{-33, 20}}, -33.0, kNone, 0.1},
                    EbuRow{"tech3341_3_relative_gate", {{-36, 10}, {-23, 60}, {-36, 10}}, -23.0, kNone, 0.1},
                    EbuRow{"tech3341_4_both_gates", {{-72, 10}, {-36, 10}, {-23, 60}, {-36, 10}, {-72, 10}}, -23.0,
                           kNone, 0.1},
                    EbuRow{"tech3341_5_stepped", {{-26, 20}, {-20, 20.1}, {-26, 20}}, -23.0, kNone, 0.1},
                    EbuRow{"tech3342_1", {{-20, 20}, {-30, 20}}, kNone, 10, 1},
                    EbuRow{"tech3342_2", {{-20, 20}, {-15, 20}}, kNone, 5, 1},
                    EbuRow{"tech3342_3", {{-40, 20}, {-20, 20}}, kNone, 20, 1},
                    EbuRow{"tech3342_4", {{-50, 20}, {-35, 20}, {-20, 20}, {-35, 20}, {-50, 20}}, kNone, 15, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A sine whose peaks fall between the samples: at a quarter of the rate and
// 45 degrees off, every sample stands 3 dB below the peak. The true peak
// reads the peak within +0.2/-0.4 dB (Tech 3341), at every oversampling.
struct TruePeakRow {
    const char* name;
    int rate;
    double hz;
    double phaseDegrees;
    double peakDb;
};

void PrintTo(const TruePeakRow& row, std::ostream* os) { *os << row.name; }

class TruePeakTest : public testing::TestWithParam<TruePeakRow> {};

TEST_P(TruePeakTest, FindsThePeakBetweenTheSamples)
{
    const TruePeakRow& row = GetParam();
    const double amplitude = std::pow(10.0, row.peakDb / 20);
    Signal s(static_cast<std::size_t>(row.rate));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<float>(amplitude * std::sin(2 * kPi * row.hz * static_cast<double>(i) / row.rate +
                                                       row.phaseDegrees * kPi / 180));
    const ScanReport report = Scan(MonoFile(s, true, row.rate));
    ASSERT_TRUE(report.loudness && report.loudness->truePeakDbtp);
    EXPECT_LT(Db(report.channels[0].peak), row.peakDb - 1);
    EXPECT_GE(*report.loudness->truePeakDbtp, row.peakDb - 0.4);
    EXPECT_LE(*report.loudness->truePeakDbtp, row.peakDb + 0.2);
}

INSTANTIATE_TEST_SUITE_P(Sines, TruePeakTest,
                         testing::Values(TruePeakRow{"quarter_rate_48k", 48000, 12000, 45, -6},
                                         TruePeakRow{"quarter_rate_44k", 44100, 11025, 45, 0},
                                         TruePeakRow{"quarter_rate_96k_twice_oversampled", 96000, 24000, 45, -6}),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs of silence and clipping across the edge of two stretches are joined,
// and the windows across it are not lost: one thread and four (the levels
// in three stretches of 65,536 frames' multiples) give the same figures.
TEST(AudioScanTest, StretchesJoinWhatCrossesTheirEdges)
{
    const int rate = 8000;
    Signal s = Programme(70, rate);
    const std::size_t middle = 3 * 65536;  // the first stretch's end
    for (std::size_t i = middle - 40; i < middle + 40; ++i)
        s[i] = 0;  // a 10 ms dropout across the split
    for (std::size_t i = middle - 200; i < middle - 197; ++i)
        s[i] = 1.0f;  // a clip just before
    for (std::size_t i = middle + 1000; i < middle + 12000; ++i)
        s[i] = 0.99f;  // the loudest momentary window just after the split
    ScanSettings one, two;
    two.threads = 4;
    const ScanReport a = Scan(MonoFile(s, true, rate), one);
    const ScanReport b = Scan(MonoFile(s, true, rate), two);
    ASSERT_TRUE(a.loudness && b.loudness);
    EXPECT_EQ(a.channels[0].dropouts, 1);
    EXPECT_EQ(b.channels[0].dropouts, 1);
    EXPECT_EQ(a.channels[0].firstDropoutSeconds, b.channels[0].firstDropoutSeconds);
    EXPECT_EQ(b.channels[0].clippedRuns, 1);
    EXPECT_EQ(a.channels[0].truePeak, b.channels[0].truePeak);
    EXPECT_NEAR(*a.loudness->maxMomentaryLufs, *b.loudness->maxMomentaryLufs, 1e-3);
    EXPECT_NEAR(*a.loudness->maxShortTermLufs, *b.loudness->maxShortTermLufs, 1e-3);
    EXPECT_EQ(a.channels[0].peak, b.channels[0].peak);
    EXPECT_NEAR(a.channels[0].rms, b.channels[0].rms, 1e-9);
    EXPECT_EQ(a.md5, b.md5);
}

// A click of two samples on the edge of two stretches peaks between them:
// the second stretch's filter must have seen the sample before its first.
TEST(AudioScanTest, TruePeakAcrossTheEdgeOfStretches)
{
    Signal s = Constant(70, 0, 8000);
    const std::size_t edge = 3 * 65536;
    s[edge - 1] = s[edge] = 0.5f;
    ScanSettings four;
    four.threads = 4;
    const ScanReport one = Scan(MonoFile(s, true, 8000));
    const ScanReport split = Scan(MonoFile(s, true, 8000), four);
    ASSERT_TRUE(one.channels[0].truePeak && split.channels[0].truePeak);
    EXPECT_GT(Db(*one.channels[0].truePeak), Db(0.5) + 1);
    EXPECT_EQ(*one.channels[0].truePeak, *split.channels[0].truePeak);
}

// --- The strip's envelope ---------------------------------------------

// A 50 ms burst at full scale in 70 s of a quiet hum: every column holds
// the lowest and highest sample of its frames, the burst's whole, on one
// thread and in stretches alike; a sample that is no number changes none.
TEST(AudioScanTest, EnvelopeHoldsEachColumnsExtremes)
{
    const int rate = 8000;
    const int columns = 437;
    Signal s = Constant(70, 0.01f, rate);
    const std::size_t burst = 35 * rate + 123;
    for (std::size_t i = burst; i < burst + 400; ++i)
        s[i] = i % 2 == 0 ? 1.0f : -1.0f;
    s[10] = std::nanf("");
    ScanSettings one, four;
    one.envelopeColumns = four.envelopeColumns = columns;
    four.threads = 4;
    const ScanReport a = Scan(MonoFile(s, true, rate), one);
    const ScanReport b = Scan(MonoFile(s, true, rate), four);
    ASSERT_TRUE(a.envelope && b.envelope);
    ASSERT_EQ(a.envelope->channels.size(), 1u);
    EXPECT_EQ(a.envelope->frames, static_cast<std::int64_t>(s.size()));
    const auto frames = static_cast<std::int64_t>(s.size());
    for (int c = 0; c < columns; ++c) {
        const std::int64_t first = FirstFrameOfColumn(c, frames, columns);
        const std::int64_t end = FirstFrameOfColumn(c + 1, frames, columns);
        const bool loud = first < static_cast<std::int64_t>(burst) + 400 && end > static_cast<std::int64_t>(burst);
        const ColumnRange& range = a.envelope->channels[0][static_cast<std::size_t>(c)];
        EXPECT_EQ(range.low, loud ? -1.0f : 0.01f) << "column " << c;
        EXPECT_EQ(range.high, loud ? 1.0f : 0.01f) << "column " << c;
        EXPECT_EQ(range.low, b.envelope->channels[0][static_cast<std::size_t>(c)].low) << "column " << c;
        EXPECT_EQ(range.high, b.envelope->channels[0][static_cast<std::size_t>(c)].high) << "column " << c;
    }
    EXPECT_FALSE(Scan(MonoFile(s, true, rate)).envelope) << "not asked for";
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

// Compressed data, and data of an unknown tag, is hashed (the MD5 needs no
// decoding) but not measured, and says why.
struct HashOnlyRow {
    const char* name;
    std::int16_t tag;
    int bits;
    ScanSkip skip;
};

void PrintTo(const HashOnlyRow& row, std::ostream* os) { *os << row.name; }

class HashOnlyTest : public testing::TestWithParam<HashOnlyRow> {};

TEST_P(HashOnlyTest, HashesButDoesNotMeasure)
{
    PcmFormat format = ConsistentFormat(1, 8000, GetParam().bits);
    format.formatTag = GetParam().tag;
    if (GetParam().bits == 0)
        format.blockAlign = 3;
    const ScanReport report = Scan(WaveBuilder().Header(format).Data({'a', 'b', 'c'}).Pad().Build());
    EXPECT_EQ(GetParam().skip, report.skip);
    ASSERT_TRUE(report.md5);
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", Md5Hex(*report.md5));
    EXPECT_TRUE(report.channels.empty());
    EXPECT_FALSE(report.loudness);
}

INSTANTIATE_TEST_SUITE_P(Formats, HashOnlyTest,
                         testing::Values(HashOnlyRow{"gsm", 0x31, 0, ScanSkip::Compressed},
                                         HashOnlyRow{"float_of_16_bits", 3, 16, ScanSkip::NoLayout}),
                         [](const auto& info) { return std::string(info.param.name); });

// Float samples that are no sound are counted apart: never a level, and
// never silence, so a file of them has no leading silence either.
struct InvalidRow {
    const char* name;
    float value;
    std::int64_t invalid;  // of the three samples written
};

void PrintTo(const InvalidRow& row, std::ostream* os) { *os << row.name; }

class InvalidSampleTest : public testing::TestWithParam<InvalidRow> {};

TEST_P(InvalidSampleTest, CountsSamplesThatAreNoSound)
{
    const InvalidRow& row = GetParam();
    // Three of them, first at 1 ms, in 0.5 s of a -6 dB level.
    Signal s = Constant(0.5, 0.5f);
    for (const std::size_t at : {48, 1000, 1001})
        s[at] = row.value;
    for (const int threads : {1, 2}) {
        ScanSettings settings;
        settings.threads = threads;
        const ScanReport report = Scan(MonoFile(s, true), settings);
        ASSERT_TRUE(report.Scanned());
        const ChannelLevels& ch = report.channels[0];
        EXPECT_EQ(row.invalid, ch.invalidSamples);
        if (row.invalid > 0) {
            EXPECT_NEAR(-6.02, Db(ch.peak), 0.01);
            EXPECT_NEAR(0.5, ch.dcOffset, 1e-9);
            ExpectNear(0.001, ch.firstInvalidSeconds, 1e-9, "first invalid");
            ASSERT_TRUE(report.loudness && report.loudness->integratedLufs);
            EXPECT_TRUE(std::isfinite(*report.loudness->integratedLufs));
        }
        EXPECT_EQ(row.invalid > 0 ? 1 : 0, CountScanWarnings(report));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, InvalidSampleTest,
    testing::Values(InvalidRow{"nan", std::nanf(""), 3}, InvalidRow{"plus_infinity", HUGE_VALF, 3},
                    InvalidRow{"minus_infinity", -HUGE_VALF, 3}, InvalidRow{"past_two_to_the_64", 1e38f, 3},
                    // Loud, but a level.
                    InvalidRow{"below_two_to_the_64", 1e18f, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioScanTest, NoSoundIsNoSilence)
{
    const ScanReport report = Scan(MonoFile(Constant(0.1, std::nanf("")), true));
    ASSERT_TRUE(report.Scanned());
    EXPECT_EQ(0, report.channels[0].leadingSilenceSeconds);
    EXPECT_EQ(0, report.channels[0].peak);
    EXPECT_EQ(4800, report.channels[0].invalidSamples);
}

// Silence below a level: dither of one 16-bit step is silence below -90
// dBFS, not below -91, and never by default.
struct SilenceRow {
    const char* name;
    std::optional<double> below;
    double leading;
    std::int64_t dropouts;
};

void PrintTo(const SilenceRow& row, std::ostream* os) { *os << row.name; }

class SilenceBelowTest : public testing::TestWithParam<SilenceRow> {};

TEST_P(SilenceBelowTest, TakesQuietSoundAsSilence)
{
    // 0.5 s of dither, a tone, 20 ms of dither, the tone again.
    Signal dither(static_cast<std::size_t>(0.5 * kRate));
    for (std::size_t i = 0; i < dither.size(); ++i)
        dither[i] = (i % 2 == 0 ? 1 : -1) / 32768.0f;
    const Signal gap(dither.begin(), dither.begin() + static_cast<std::ptrdiff_t>(0.02 * kRate));
    ScanSettings settings;
    settings.silenceBelowDbfs = GetParam().below;
    const ScanReport report = Scan(MonoFile(Then(Then(Then(dither, Sine(1, 0.5)), gap), Sine(1, 0.5)), false), settings);
    ASSERT_TRUE(report.Scanned());
    EXPECT_NEAR(GetParam().leading, report.channels[0].leadingSilenceSeconds, 1e-3);
    EXPECT_EQ(GetParam().dropouts, report.channels[0].dropouts);
    EXPECT_EQ(GetParam().below, report.silenceBelowDbfs);
}

INSTANTIATE_TEST_SUITE_P(Levels, SilenceBelowTest,
                         testing::Values(SilenceRow{"exact_zero", std::nullopt, 0, 0},
                                         SilenceRow{"below_minus_90", -90.0, 0.5, 1},
                                         SilenceRow{"below_minus_91", -91.0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file changed while it is read gives no figures of mixed bytes: written
// in place, swapped under its name, or cut, on one thread or beside others.
struct ChangeRow {
    const char* name;
    std::function<void(MemoryFileSystem&, const Bytes&)> change;
    int threads;
};

void PrintTo(const ChangeRow& row, std::ostream* os) { *os << row.name; }

class ChangedFileTest : public testing::TestWithParam<ChangeRow> {};

TEST_P(ChangedFileTest, NoticesTheChange)
{
    const Bytes file = MonoFile(Programme(30, 8000), true, 8000);
    MemoryFileSystem files;
    files.AddFile("a.wav", file);
    files.WhenRead("a.wav", [&] { GetParam().change(files, file); });
    ScanSettings settings;
    settings.threads = GetParam().threads;
    const ScanReport report = ScanIn(files, settings);
    EXPECT_EQ(ScanSkip::Changed, report.skip);
    EXPECT_FALSE(report.md5);
    EXPECT_TRUE(report.channels.empty());
    EXPECT_EQ(1, CountScanWarnings(report));
}

Bytes Flipped(Bytes bytes)
{
    bytes.back() ^= 0x55;
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedFileTest,
    testing::Values(
        ChangeRow{"written_in_place", [](MemoryFileSystem& f, const Bytes& b) { f.Overwrite("a.wav", Flipped(b)); }, 1},
        ChangeRow{"written_in_place_two_threads",
                  [](MemoryFileSystem& f, const Bytes& b) { f.Overwrite("a.wav", Flipped(b)); }, 2},
        ChangeRow{"swapped", [](MemoryFileSystem& f, const Bytes& b) { f.AddFile("a.wav", b); }, 1},
        ChangeRow{"swapped_two_threads", [](MemoryFileSystem& f, const Bytes& b) { f.AddFile("a.wav", b); }, 2},
        ChangeRow{"cut", [](MemoryFileSystem& f, const Bytes& b) { f.Truncate("a.wav", b.size() / 2); }, 1}),
    [](const auto& info) { return std::string(info.param.name); });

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
}  // namespace kelvorin::scantest
