// DrawWave against a recording picture: the exact calls, the sample picked for
// each column, the levels, and that no pick ever leaves the store.
#include "plot/DrawWave.h"
#include "Inspection.h"
#include "RecordingPicture.h"
#include "StoreFiles.h"
#include "WaveBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace kelvorin {
namespace {

using Picks = std::vector<std::int64_t>;

// Walks a file through the real inspection and draws it, as the window does.
struct Drawn {
    // Runs the bytes once through the real inspection held in InspectedFile. Each call to Into
    // then draws from that same state and file set, so one Drawn can be drawn into several
    // pictures, as the loop over widths further down does.
    explicit Drawn(const std::vector<std::uint8_t>& bytes) : run(bytes) {}
    void Into(PictureControl& picture) { DrawFromFile(run.state, run.files, picture); }
    InspectedFile run;
    // A shorthand for run.state. Members are built in declaration order, so run exists before this
    // reference is bound to it.
    const WaveState& state = run.state;
};

// Sample k holds k + 1. At these heights a sample's level is its value (8-bit)
// or its value plus 32768 (16-bit), so the y of a call names the picked index,
// and a read outside the store (which yields 0) cannot pass for a pick.
constexpr float kHeight8 = 255;
constexpr float kHeight16 = 65536;

// Only 8 counts as 8-bit; every other width gets the 16-bit height.
float HeightFor(int bits) { return bits == 8 ? kHeight8 : kHeight16; }
// Index 3 gives 4 at 8 bits and 3 + 1 + 32768 = 32772 at 16 bits. A read outside the store yields
// 0, which gives level 0 at 8 bits or 32768 at 16 bits, and no pick has either level.
float LevelOfPick(int bits, std::int64_t index)
{
    return bits == 8 ? static_cast<float>(index + 1) : static_cast<float>(index + 1 + 32768);
}

// Writes count samples, sample k holding k + 1: one byte each at 8 bits, two little-endian bytes
// at 16 bits (k = 0 gives 01 00). A count of zero or less writes nothing. At 8 bits the byte would
// wrap past 255, which every count used here stays far below.
std::vector<std::uint8_t> IndexedSamples(int bits, int count)
{
    std::vector<std::uint8_t> bytes;
    for (int k = 0; k < count; ++k) {
        if (bits == 8) {
            bytes.push_back(static_cast<std::uint8_t>(k + 1));
        } else {
            const auto value = static_cast<std::uint16_t>(k + 1);
            bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(value >> 8));
        }
    }
    return bytes;
}

// Column i, counted from 0, ends its segment at x = i + 1, so four picks give segments ending at x
// = 1, 2, 3 and 4.
void AppendPass(std::vector<PictureCall>& calls, int bits, const Picks& picks, Colour colour)
{
    for (std::size_t i = 0; i < picks.size(); ++i)
        calls.push_back(PictureCall::To(static_cast<float>(i + 1), LevelOfPick(bits, picks[i]), colour));
}

// For a picture row.width wide, first lists the sample index each column draws in the first pass
// and second those of the second pass.
struct PickRow {
    std::string name;
    int bits;
    int channels;
    int samples;  // n: the data chunk holds this many
    // May be fractional. The column count is the width rounded, but the picks fit the width
    // itself: w = 3.5 gives 4 columns, and the last column's 4 · 8 / 3.5 − 1 ≈ 8.14 asks for index
    // 8 of 8 samples, so the last one, 7, is drawn.
    float width;
    Picks first;
    Picks second;  // empty for mono
};

// Lets gtest print a failing row by its name instead of its bytes.
void PrintTo(const PickRow& row, std::ostream* out) { *out << row.name; }

class PickTest : public testing::TestWithParam<PickRow> {};

// The expected calls are the centre line, the first pass in red, then for two channels a pen move
// back to (0, height / 2) and the second pass, blue at 16 bits and red at 8. The whole list is
// compared, so any extra or missing call fails.
TEST_P(PickTest, DrawsCentreLineThenOneSegmentPerColumnAndPass)
{
    const PickRow& row = GetParam();
    Drawn file(WaveBuilder()
                   .Header(ConsistentFormat(row.channels, 8000, row.bits))
                   .Data(IndexedSamples(row.bits, row.samples))
                   .Build());
    ASSERT_TRUE(file.state.HeaderOK);
    // DataLength equals the sample count, not the byte count: a 16-bit row of 8 samples holds 16
    // bytes.
    ASSERT_EQ(file.state.DataLength, row.samples);
    const float height = HeightFor(row.bits);
    RecordingPicture picture(row.width, height);

    file.Into(picture);

    std::vector<PictureCall> expected = CentreLineCalls(row.width, height);
    AppendPass(expected, row.bits, row.first, kRed);
    if (!row.second.empty()) {
        expected.push_back(PictureCall::Pen(0, height / 2));
        // In the stereo rows the first pass takes sample 2f and the second 2f + 1 of frame f,
        // where the rows fit f = nearbyint(i · ⌈n / 2⌉ / w − 1). With n = 3 the last column gets
        // frame 1, so the second pass asks for index 3 of 3 samples and draws the last, index 2.
        AppendPass(expected, row.bits, row.second, row.bits == 16 ? kBlue : kRed);
    }
    EXPECT_EQ(picture.calls, expected);
}

// The mono rows fit pick = nearbyint(i · n / w − 1) for columns i = 1 to w, ties to even, with a
// negative result taken as 0. For n = 10, w = 4 this gives 1.5, 4, 6.5 and 9, so picks 2, 4, 6 and
// 9; n = 1 gives −0.75, which rounds to −1 and becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Columns, PickTest,
    testing::Values(PickRow{"Mono8_N8", 8, 1, 8, 4, {1, 3, 5, 7}, {}},
                    PickRow{"Mono8_N10_HalfRoundsToEven", 8, 1, 10, 4, {2, 4, 6, 9}, {}},
                    PickRow{"Mono8_N3", 8, 1, 3, 4, {0, 0, 1, 2}, {}},
                    PickRow{"Mono8_N1_NegativeTakenAsZero", 8, 1, 1, 4, {0, 0, 0, 0}, {}},
                    PickRow{"Mono16_N8", 16, 1, 8, 4, {1, 3, 5, 7}, {}},
                    PickRow{"Mono16_N10", 16, 1, 10, 4, {2, 4, 6, 9}, {}},
                    PickRow{"Mono16_N3", 16, 1, 3, 4, {0, 0, 1, 2}, {}},
                    PickRow{"Mono16_N1", 16, 1, 1, 4, {0, 0, 0, 0}, {}},
                    PickRow{"Stereo8_N8", 8, 2, 8, 4, {0, 2, 4, 6}, {1, 3, 5, 7}},
                    PickRow{"Stereo8_N10", 8, 2, 10, 4, {0, 4, 6, 8}, {1, 5, 7, 9}},
                    // The second pass reaches index 3 of 3 samples: the last one is taken.
                    PickRow{"Stereo8_N3_PastEndTakesLast", 8, 2, 3, 4, {0, 0, 0, 2}, {1, 1, 1, 2}},
                    PickRow{"Stereo8_N1_SecondPassIndexOneTakesLast", 8, 2, 1, 4, {0, 0, 0, 0}, {0, 0, 0, 0}},
                    PickRow{"Stereo16_N8", 16, 2, 8, 4, {0, 2, 4, 6}, {1, 3, 5, 7}},
                    PickRow{"Stereo16_N10", 16, 2, 10, 4, {0, 4, 6, 8}, {1, 5, 7, 9}},
                    PickRow{"Stereo16_N3", 16, 2, 3, 4, {0, 0, 0, 2}, {1, 1, 1, 2}},
                    PickRow{"Stereo16_N1", 16, 2, 1, 4, {0, 0, 0, 0}, {0, 0, 0, 0}},
                    // 4.5 columns round to 4, 2.5 to 2; 3.5 rounds up to 4 columns, which
                    // carries the last pick past the end of the store.
                    PickRow{"Mono8_Width4Point5_FourColumns", 8, 1, 8, 4.5f, {1, 3, 4, 6}, {}},
                    PickRow{"Mono8_Width2Point5_TwoColumns", 8, 1, 8, 2.5f, {2, 5}, {}},
                    PickRow{"Mono8_Width3Point5_LastColumnPastEnd", 8, 1, 8, 3.5f, {1, 4, 6, 7}, {}}),
    [](const testing::TestParamInfo<PickRow>& info) { return info.param.name; });

// A count near 2^31 times a column number overflows 32 bits; the picks must
// still land at i * n / w. The store lies over a 2 GiB file that takes no
// memory.
TEST(DrawWaveTest, CountNearInt32MaxPicksWithoutOverflow)
{
    // n · 2 = 4294967294 already passes the 32-bit limit. The expected picks are nearbyint(i · n /
    // 4 − 1): 536870910.75, 1073741822.5 (ties to even), 1610612734.25 and 2147483646.
    constexpr std::int32_t n = std::numeric_limits<std::int32_t>::max();
    const Picks picks = {536870911, 1073741822, 1610612734, 2147483646};
    // Only the four picked offsets are set. Each holds pick % 200 + 1, a value from 1 to 200,
    // while a read outside the store yields 0.
    auto file = std::make_shared<SparseFile>(n);
    for (std::size_t i = 0; i < picks.size(); ++i)
        file->Set(picks[i], static_cast<std::uint8_t>(picks[i] % 200 + 1));
    // The state is filled in by hand and DrawWave gets a reader directly, so no header is walked
    // over the 2 GiB file.
    WaveState state;
    state.HeaderOK = true;
    state.SampleEncoding = Encoding::Pcm;
    state.WaveFormat.Channels = 1;
    state.WaveFormat.BitsPerSample = 8;
    state.DataLength = n;
    SampleReader samples = ReaderOver(file, n);
    RecordingPicture picture(4, kHeight8);

    DrawWave(state, &samples, picture);

    std::vector<PictureCall> expected = CentreLineCalls(4, kHeight8);
    for (std::size_t i = 0; i < picks.size(); ++i)
        expected.push_back(PictureCall::To(static_cast<float>(i + 1), static_cast<float>(picks[i] % 200 + 1), kRed));
    EXPECT_EQ(picture.calls, expected);
}

// Half a pixel or less rounds to no column; a surface reporting nonsense gets
// the centre line and nothing else.
TEST(DrawWaveTest, WidthWithoutColumnsDrawsNoTrace)
{
    // Stereo 16-bit, so the pen move between passes is still made when there are no columns.
    Drawn file(WaveBuilder().Header(ConsistentFormat(2, 8000, 16)).Data(IndexedSamples(16, 8)).Build());
    // 0.5 rounds to even, giving 0 columns; −3 and NaN give none either.
    for (float width : {0.0f, 0.5f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
        RecordingPicture picture(width, 100);
        file.Into(picture);
        ASSERT_EQ(picture.calls.size(), 4u) << "width " << width;  // clear, line, pen, pen between passes
        // Pen(0, 50) is at half the height of 100.
        EXPECT_EQ(picture.calls.back(), PictureCall::Pen(0, 50)) << "width " << width;
    }
}

// The rows fit y = level · 100 / full scale, with level the byte itself out of 255 at 8 bits and s
// + 32768 out of 65536 at 16 bits. 128 gives 12800 / 255 ≈ 50.2, just below the centre because y
// grows downward; 32767 gives 6553500 / 65536 ≈ 99.998.
struct LevelRow {
    std::string name;
    int bits;
    int sample;
    float y;  // at a plot height of 100
};

void PrintTo(const LevelRow& row, std::ostream* out) { *out << row.name; }

class LevelTest : public testing::TestWithParam<LevelRow> {};

TEST_P(LevelTest, PlacesSampleAtItsHeight)
{
    const LevelRow& row = GetParam();
    // The 8-bit sample goes in as one raw byte, the 16-bit one through Int16Samples, so each row's
    // data is a single sample.
    const std::vector<std::uint8_t> data = row.bits == 8 ? WaveBuilder::Bytes{static_cast<std::uint8_t>(row.sample)}
                                                         : Int16Samples({static_cast<std::int16_t>(row.sample)});
    Drawn file(WaveBuilder().Header(ConsistentFormat(1, 8000, row.bits)).Data(data).Build());
    ASSERT_TRUE(file.state.HeaderOK);
    // Width 1 is one column, so the trace is the single last call, ending at x = 1.
    RecordingPicture picture(1, 100);

    file.Into(picture);

    ASSERT_FALSE(picture.calls.empty());
    EXPECT_EQ(picture.calls.back(), PictureCall::To(1, row.y, kRed));
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelTest,
                         testing::Values(LevelRow{"Byte0AtTop", 8, 0, 0}, LevelRow{"Byte255AtBottom", 8, 255, 100},
                                         LevelRow{"Byte128JustBelowCentre", 8, 128, static_cast<float>(12800.0 / 255)},
                                         LevelRow{"Int16MinAtTop", 16, -32768, 0},
                                         LevelRow{"Int16ZeroOnCentre", 16, 0, 50},
                                         LevelRow{"Int16MaxJustAboveBottom", 16, 32767, 99.99847412109375f}),
                         [](const testing::TestParamInfo<LevelRow>& info) { return info.param.name; });

TEST(DrawWaveTest, RejectedFileLeavesPictureUntouched)
{
    // A RIFX header fails the header check, and the test requires not a single call to reach the
    // picture, not even the clear.
    Drawn file(WaveBuilder().Tag("RIFX").Int32(100).Tag("WAVE").Raw(WaveBuilder::Bytes(60)).Build());
    ASSERT_FALSE(file.state.HeaderOK);
    RecordingPicture picture(437, 100);

    file.Into(picture);

    EXPECT_TRUE(picture.calls.empty());
}

struct CentreOnlyRow {
    std::string name;
    std::vector<std::uint8_t> file;
};

void PrintTo(const CentreOnlyRow& row, std::ostream* out) { *out << row.name; }

class CentreLineOnlyTest : public testing::TestWithParam<CentreOnlyRow> {};

TEST_P(CentreLineOnlyTest, DrawsNoTrace)
{
    // Each row passes the header check but has nothing drawable, so the calls must equal
    // CentreLineCalls exactly.
    Drawn file(GetParam().file);
    ASSERT_TRUE(file.state.HeaderOK);
    RecordingPicture picture(437, 100);

    file.Into(picture);

    EXPECT_EQ(picture.calls, CentreLineCalls(437, 100));
}

// count bytes of value. The 0x77 fill keeps the rows' data from being all zero.
WaveBuilder::Bytes Repeat(std::size_t count, std::uint8_t value) { return WaveBuilder::Bytes(count, value); }

INSTANTIATE_TEST_SUITE_P(
    Files, CentreLineOnlyTest,
    testing::Values(
        // Compressed data without its block fields, and unknown tags, cannot
        // be drawn.
        CentreOnlyRow{"ImaAdpcm", WaveBuilder().Header({0x11, 1, 8000, 4055, 256, 4}).Data(Repeat(256, 0x77)).Build()},
        CentreOnlyRow{"UnknownTag16Bit",
                      WaveBuilder().Header({0x99, 2, 8000, 32000, 4, 16}).Data(Repeat(64, 0x77)).Build()},
        CentreOnlyRow{"Float16Bit", WaveBuilder().Header({3, 1, 8000, 16000, 2, 16}).Data(Repeat(64, 0x77)).Build()},
        CentreOnlyRow{"NoDataChunk",
                      WaveBuilder().Header(ConsistentFormat(2, 8000, 16)).Chunk("fact", {0, 0, 0, 0}).Build()},
        CentreOnlyRow{
            "DataShorterThanOneSample",
            WaveBuilder().Header(ConsistentFormat(1, 8000, 16)).Data({7}).Chunk("fact", {0, 0, 0, 0}).Build()}),
    [](const testing::TestParamInfo<CentreOnlyRow>& info) { return info.param.name; });

// Every layout but 8-bit and 16-bit PCM mono and stereo, frame by frame:
// 8 frames over 4 columns, so the mono rule picks frames 1, 3, 5 and 7; the
// first channel in red, the second (if any) after it. At a height of 65536
// a 16-bit level s lies at s + 32768.
struct FrameRow {
    // data holds 8 frames. height defaults to 65536 and secondColour to blue; the 8-bit row
    // overrides both, with 255 and red.
    const char* name;
    PcmFormat format;
    std::vector<std::uint8_t> data;  // 8 frames
    std::vector<float> first;        // the levels of frames 1, 3, 5, 7
    std::vector<float> second;       // empty: one channel drawn
    Colour secondColour = kBlue;
    float height = 65536;
};

void PrintTo(const FrameRow& row, std::ostream* out) { *out << row.name; }

class FramePickTest : public testing::TestWithParam<FrameRow> {};

TEST_P(FramePickTest, PicksTheMonoRuleFrameAndDecodesItsChannels)
{
    // Same call order as the PCM picks; only the levels come from each layout's decoding.
    const FrameRow& row = GetParam();
    Drawn file(WaveBuilder().Header(row.format).Data(row.data).Build());
    ASSERT_TRUE(file.state.HeaderOK);
    RecordingPicture picture(4, row.height);

    file.Into(picture);

    std::vector<PictureCall> expected = CentreLineCalls(4, row.height);
    for (std::size_t i = 0; i < row.first.size(); ++i)
        expected.push_back(PictureCall::To(static_cast<float>(i + 1), row.first[i], kRed));
    if (!row.second.empty()) {
        expected.push_back(PictureCall::Pen(0, row.height / 2));
        for (std::size_t i = 0; i < row.second.size(); ++i)
            expected.push_back(PictureCall::To(static_cast<float>(i + 1), row.second[i], row.secondColour));
    }
    EXPECT_EQ(picture.calls, expected);
}

// Little-endian bytes of `value`, `bytes` wide.
void Put(std::vector<std::uint8_t>& out, std::int64_t value, int bytes)
{
    // Casting through uint64 gives a negative value its two's-complement bytes: −100 with 2 bytes
    // writes 9C FF.
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
}

// 8 frames whose channel c holds, in its top 16 bits, `top(frame, c)`, and
// 0xAA below them.
template <typename Top>
std::vector<std::uint8_t> IntegerFrames(int bytes, int channels, Top top)
{
    // Channels interleave within each frame. A 24-bit sample gets one 0xAA byte before its two top
    // bytes, a 32-bit one two. The expected levels follow the top 16 bits only, so the filler must
    // not change what is drawn.
    std::vector<std::uint8_t> data;
    for (int frame = 0; frame < 8; ++frame)
        for (int c = 0; c < channels; ++c) {
            for (int i = 0; i < bytes - 2; ++i)
                data.push_back(0xAA);
            Put(data, top(frame, c), 2);
        }
    return data;
}

std::vector<std::uint8_t> FloatFrames(const std::vector<double>& values, int bytes)
{
    // memcpy copies the bit pattern of a float or double, and Put writes it little-endian. At 4
    // bytes the value is narrowed to float first.
    std::vector<std::uint8_t> data;
    for (const double v : values) {
        std::uint64_t bits = 0;
        if (bytes == 4) {
            const float f = static_cast<float>(v);
            std::uint32_t narrow = 0;
            std::memcpy(&narrow, &f, sizeof narrow);
            bits = narrow;
        } else {
            std::memcpy(&bits, &v, sizeof bits);
        }
        Put(data, static_cast<std::int64_t>(bits), bytes);
    }
    return data;
}

// Level(0) = 32768, the centre at height 65536.
float Level(int sample) { return static_cast<float>(sample + 32768); }

PcmFormat WithTag(PcmFormat f, std::int16_t tag)
{
    // Changes only the tag, so the other fields stay as ConsistentFormat set them for that width.
    f.formatTag = tag;
    return f;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Layouts, FramePickTest,
    testing::Values(FrameRow{"Mono24Bit",
                             ConsistentFormat(1, 8000, 24),
                             IntegerFrames(3, 1, [](int k, int) { return k * 100; }),
                             {Level(100), Level(300), Level(500), Level(700)},
                             {}},
                    FrameRow{"Stereo24Bit",
                             ConsistentFormat(2, 8000, 24),
                             IntegerFrames(3, 2, [](int k, int c) { return c == 0 ? k * 100 : -k * 100; }),
                             {Level(100), Level(300), Level(500), Level(700)},
                             {Level(-100), Level(-300), Level(-500), Level(-700)}},
                    FrameRow{"Mono32BitInteger",
                             ConsistentFormat(1, 8000, 32),
                             IntegerFrames(4, 1, [](int k, int) { return -32768 + k * 1000; }),
                             {Level(-31768), Level(-29768), Level(-27768), Level(-25768)},
                             {}},
                    FrameRow{
                        "SixChannels16BitDrawsTheFirstTwo",
                        ConsistentFormat(6, 8000, 16),
                        IntegerFrames(2, 6, [](int k, int c) { return c == 0   ? k * 100
                                                                      : c == 1 ? -k * 100
                                                                               : 9999; }),
                        {Level(100), Level(300), Level(500), Level(700)},
                        {Level(-100), Level(-300), Level(-500), Level(-700)}},
                    // Scaled by 32768 and held to the 16-bit range; NaN on the centre.
                    FrameRow{"Float32WithNaNAndOutOfRange",
                             WithTag(ConsistentFormat(1, 8000, 32), 3),
                             FloatFrames({0, 0.5, 0, kNaN, 0, 2.0, 0, -1.0}, 4),
                             {Level(16384), Level(0), Level(32767), Level(-32768)},
                             {}},
                    FrameRow{"Float64",
                             WithTag(ConsistentFormat(1, 8000, 64), 3),
                             FloatFrames({0, 0.25, 0, -0.25, 0, -4, 0, 1e-9}, 8),
                             {Level(8192), Level(-8192), Level(-32768), Level(0)},
                             {}},
                    FrameRow{"MuLaw",
                             WithTag(ConsistentFormat(1, 8000, 8), 7),
                             {0, 0x00, 0, 0x80, 0, 0xFF, 0, 0x0F},
                             {Level(-32124), Level(32124), Level(0), Level(-16764)},
                             {}},
                    // An 8-bit width: the second channel in red.
                    FrameRow{"ALawStereo",
                             WithTag(ConsistentFormat(2, 8000, 8), 6),
                             {0, 0, 0xD5, 0x55, 0, 0, 0x2A, 0xAA, 0, 0, 0xD5, 0xD5, 0, 0, 0x80, 0x80},
                             {Level(8), Level(-32256), Level(8), Level(5504)},
                             {Level(-8), Level(32256), Level(8), Level(5504)},
                             kRed},
                    // 8-bit keeps its own levels and draws its second channel in red.
                    FrameRow{"FourChannels8Bit",
                             ConsistentFormat(4, 8000, 8),
                             {0, 0, 9, 9, 11, 201, 9, 9, 0, 0, 9, 9, 13, 199, 9, 9,
                              0, 0, 9, 9, 15, 197, 9, 9, 0, 0, 9, 9, 17, 195, 9, 9},
                             {11, 13, 15, 17},
                             {201, 199, 197, 195},
                             kRed,
                             255}),
    [](const testing::TestParamInfo<FrameRow>& info) { return info.param.name; });

struct LayoutRow {
    std::string name;
    int bits;
    int channels;
};

void PrintTo(const LayoutRow& row, std::ostream* out) { *out << row.name; }

class StoreBoundsTest : public testing::TestWithParam<LayoutRow> {};

// Every drawn level must be the level of one of the chunk's samples: a pick
// outside the chunk would read as 0, which no sample holds.
TEST_P(StoreBoundsTest, NoPickLeavesTheChunk)
{
    // Tries every dataLength from −5 to 7 against widths 1 to 64 and some wider or half-pixel
    // widths.
    const LayoutRow& row = GetParam();
    const float height = HeightFor(row.bits);
    std::vector<float> widths;
    for (int w = 1; w <= 64; ++w)
        widths.push_back(static_cast<float>(w));
    for (float w : {99.5f, 100.0f, 437.0f, 1000.0f, 1001.0f, 2047.5f, 3000.0f, 4096.0f})
        widths.push_back(w);
    // Collects every failing case so that one EXPECT_EQ reports them all, stopping once it passes
    // 2000 characters.
    std::string failures;
    for (std::int32_t dataLength : {-5, 0, 1, 2, 3, 4, 5, 6, 7}) {
        WaveState state;
        state.HeaderOK = true;
        state.SampleEncoding = Encoding::Pcm;
        state.WaveFormat.Channels = static_cast<std::int16_t>(row.channels);
        state.WaveFormat.BitsPerSample = static_cast<std::int16_t>(row.bits);
        // Set directly, so a negative or zero count reaches DrawWave.
        state.DataLength = dataLength;
        const std::vector<std::uint8_t> bytes = IndexedSamples(row.bits, std::max(dataLength, 0));
        // One allowed level per sample. Exact float compares hold here because every level is a
        // whole number below 2^24.
        std::set<float> levels;
        for (int k = 0; k < dataLength; ++k)
            levels.insert(LevelOfPick(row.bits, k));
        for (float w : widths) {
            // Each width draws with a reader of its own over the same bytes.
            SampleReader samples = ReaderOver(FileOf(bytes), static_cast<std::int64_t>(bytes.size()));
            RecordingPicture picture(w, height);
            DrawWave(state, &samples, picture);
            int segments = 0;
            for (const PictureCall& call : picture.calls) {
                if (call.kind != PictureCall::Kind::DrawTo)
                    continue;
                ++segments;
                if (!levels.contains(call.y2) && failures.size() < 2000)
                    failures += "n=" + std::to_string(dataLength) + " w=" + std::to_string(w) +
                                " y=" + std::to_string(call.y2) + "\n";
            }
            // nearbyint rounds halves to even in the default rounding mode: 99.5 gives 100 and
            // 2047.5 gives 2048.
            const int columns = static_cast<int>(std::nearbyint(w));
            // A dataLength of zero or less draws no trace. Otherwise each column gets one segment
            // per channel, so stereo at width 437 expects 874.
            const int expected = dataLength <= 0 ? 0 : columns * row.channels;
            if (segments != expected && failures.size() < 2000)
                failures += "n=" + std::to_string(dataLength) + " w=" + std::to_string(w) +
                            " segments=" + std::to_string(segments) + "\n";
        }
    }
    EXPECT_EQ(failures, "");
}

INSTANTIATE_TEST_SUITE_P(Layouts, StoreBoundsTest,
                         testing::Values(LayoutRow{"Mono8", 8, 1}, LayoutRow{"Stereo8", 8, 2},
                                         LayoutRow{"Mono16", 16, 1}, LayoutRow{"Stereo16", 16, 2}),
                         [](const testing::TestParamInfo<LayoutRow>& info) { return info.param.name; });

}  // namespace
}  // namespace kelvorin
