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
    explicit Drawn(const std::vector<std::uint8_t>& bytes) : run(bytes) {}
    void Into(PictureControl& picture) { DrawFromFile(run.state, run.files, picture); }
    InspectedFile run;
    const WaveState& state = run.state;
};

// Sample k holds k + 1. At these heights a sample's level is its value (8-bit)
// or its value plus 32768 (16-bit), so the y of a call names the picked index,
// and a read outside the store (which yields 0) cannot pass for a pick.
constexpr float kHeight8 = 255;
constexpr float kHeight16 = 65536;

float HeightFor(int bits) { return bits == 8 ? kHeight8 : kHeight16; }
float LevelOfPick(int bits, std::int64_t index)
{
    return bits == 8 ? static_cast<float>(index + 1) : static_cast<float>(index + 1 + 32768);
}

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

void AppendPass(std::vector<PictureCall>& calls, int bits, const Picks& picks, Colour colour)
{
    for (std::size_t i = 0; i < picks.size(); ++i)
        calls.push_back(PictureCall::To(static_cast<float>(i + 1), LevelOfPick(bits, picks[i]), colour));
}

struct PickRow {
    std::string name;
    int bits;
    int channels;
    int samples;  // n: the data chunk holds this many
    float width;
    Picks first;
    Picks second;  // empty for mono
};

void PrintTo(const PickRow& row, std::ostream* out) { *out << row.name; }

class PickTest : public testing::TestWithParam<PickRow> {};

TEST_P(PickTest, DrawsCentreLineThenOneSegmentPerColumnAndPass)
{
    const PickRow& row = GetParam();
    Drawn file(WaveBuilder()
                   .Header(ConsistentFormat(row.channels, 8000, row.bits))
                   .Data(IndexedSamples(row.bits, row.samples))
                   .Build());
    ASSERT_TRUE(file.state.HeaderOK);
    ASSERT_EQ(file.state.DataLength, row.samples);
    const float height = HeightFor(row.bits);
    RecordingPicture picture(row.width, height);

    file.Into(picture);

    std::vector<PictureCall> expected = CentreLineCalls(row.width, height);
    AppendPass(expected, row.bits, row.first, kRed);
    if (!row.second.empty()) {
        expected.push_back(PictureCall::Pen(0, height / 2));
        AppendPass(expected, row.bits, row.second, row.bits == 16 ? kBlue : kRed);
    }
    EXPECT_EQ(picture.calls, expected);
}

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
    constexpr std::int32_t n = std::numeric_limits<std::int32_t>::max();
    const Picks picks = {536870911, 1073741822, 1610612734, 2147483646};
    auto file = std::make_shared<SparseFile>(n);
    for (std::size_t i = 0; i < picks.size(); ++i)
        file->Set(picks[i], static_cast<std::uint8_t>(picks[i] % 200 + 1));
    WaveState state;
    state.HeaderOK = true;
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
    Drawn file(WaveBuilder().Header(ConsistentFormat(2, 8000, 16)).Data(IndexedSamples(16, 8)).Build());
    for (float width : {0.0f, 0.5f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
        RecordingPicture picture(width, 100);
        file.Into(picture);
        ASSERT_EQ(picture.calls.size(), 4u) << "width " << width;  // clear, line, pen, pen between passes
        EXPECT_EQ(picture.calls.back(), PictureCall::Pen(0, 50)) << "width " << width;
    }
}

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
    const std::vector<std::uint8_t> data = row.bits == 8 ? WaveBuilder::Bytes{static_cast<std::uint8_t>(row.sample)}
                                                         : Int16Samples({static_cast<std::int16_t>(row.sample)});
    Drawn file(WaveBuilder().Header(ConsistentFormat(1, 8000, row.bits)).Data(data).Build());
    ASSERT_TRUE(file.state.HeaderOK);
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
    Drawn file(GetParam().file);
    ASSERT_TRUE(file.state.HeaderOK);
    RecordingPicture picture(437, 100);

    file.Into(picture);

    EXPECT_EQ(picture.calls, CentreLineCalls(437, 100));
}

WaveBuilder::Bytes Tone(int channels, int bits)
{
    return WaveBuilder()
        .Header(ConsistentFormat(channels, 8000, bits))
        .Data(ToneSamples(440, 0.01, 8000, channels, bits))
        .Build();
}

INSTANTIATE_TEST_SUITE_P(
    Files, CentreLineOnlyTest,
    testing::Values(
        CentreOnlyRow{"Mono24Bit", Tone(1, 24)}, CentreOnlyRow{"Stereo32Bit", Tone(2, 32)},
        CentreOnlyRow{"FourChannels16Bit", Tone(4, 16)}, CentreOnlyRow{"FourChannels8Bit", Tone(4, 8)},
        CentreOnlyRow{"NoDataChunk",
                      WaveBuilder().Header(ConsistentFormat(2, 8000, 16)).Chunk("fact", {0, 0, 0, 0}).Build()},
        CentreOnlyRow{
            "DataShorterThanOneSample",
            WaveBuilder().Header(ConsistentFormat(1, 8000, 16)).Data({7}).Chunk("fact", {0, 0, 0, 0}).Build()}),
    [](const testing::TestParamInfo<CentreOnlyRow>& info) { return info.param.name; });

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
    const LayoutRow& row = GetParam();
    const float height = HeightFor(row.bits);
    std::vector<float> widths;
    for (int w = 1; w <= 64; ++w)
        widths.push_back(static_cast<float>(w));
    for (float w : {99.5f, 100.0f, 437.0f, 1000.0f, 1001.0f, 2047.5f, 3000.0f, 4096.0f})
        widths.push_back(w);
    std::string failures;
    for (std::int32_t dataLength : {-5, 0, 1, 2, 3, 4, 5, 6, 7}) {
        WaveState state;
        state.HeaderOK = true;
        state.WaveFormat.Channels = static_cast<std::int16_t>(row.channels);
        state.WaveFormat.BitsPerSample = static_cast<std::int16_t>(row.bits);
        state.DataLength = dataLength;
        const std::vector<std::uint8_t> bytes = IndexedSamples(row.bits, std::max(dataLength, 0));
        std::set<float> levels;
        for (int k = 0; k < dataLength; ++k)
            levels.insert(LevelOfPick(row.bits, k));
        for (float w : widths) {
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
            const int columns = static_cast<int>(std::nearbyint(w));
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
