// Compressed blocks in the strip: each pick decoded from its own block,
// blocks the file lacks or cannot decode drawn as silence, and formats whose
// fields describe no block a decoder can read drawn as the centre line with
// a report line that says so.
#include "Inspection.h"
#include "RecordingPicture.h"
#include "WaveBuilder.h"
#include "plot/DrawWave.h"
#include "present/ReportText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kelvorin {
namespace {

using Bytes = WaveBuilder::Bytes;
using pieces::Join;
using pieces::Le16;

// IMA ADPCM of 36-byte blocks per channel: 65 frames each.
constexpr int kImaBlock = 36;
constexpr int kImaFrames = 65;
// MS ADPCM of 32-byte mono blocks: 52 frames each.
constexpr int kMsBlock = 32;
constexpr int kMsFrames = 52;

Bytes Zeros(std::size_t count) { return Bytes(count, 0); }

// The fields after the record: the extra-byte count, then what it counts.
Bytes ImaFormat(int channels, int samplesPerBlock = kImaFrames, int bits = 4, int block = kImaBlock)
{
    const auto align = static_cast<std::int16_t>(block * channels);
    return WaveBuilder()
        .Header(
            {0x11, static_cast<std::int16_t>(channels), 8000, 4055 * channels, align, static_cast<std::int16_t>(bits)},
            20)
        .Raw(Join({Le16(2), Le16(static_cast<std::int16_t>(samplesPerBlock))}))
        .Written();
}

// An IMA block whose every nibble is 0: each channel holds its header
// sample throughout (a zero step changes nothing at the least step).
Bytes ImaBlock(const std::vector<std::int16_t>& levels, std::uint8_t stepIndex = 0)
{
    Bytes block;
    for (std::int16_t level : levels)
        block = Join({block, Le16(level), {stepIndex, 0}});
    return Join({block, Zeros(static_cast<std::size_t>(kImaBlock - 4) * levels.size())});
}

const std::vector<std::int16_t> kStandardPairs = {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232};

Bytes MsFormat(const std::vector<std::int16_t>& pairs, int extraBytes = -1)
{
    Bytes extra = Join({Le16(kMsFrames), Le16(static_cast<std::int16_t>(pairs.size() / 2))});
    for (std::int16_t value : pairs)
        extra = Join({extra, Le16(value)});
    const auto counted = static_cast<std::int16_t>(extraBytes >= 0 ? extraBytes : static_cast<int>(extra.size()));
    return WaveBuilder()
        .Header({0x02, 1, 8000, 4096, kMsBlock, 4}, static_cast<std::int32_t>(18 + extra.size()))
        .Raw(Join({Le16(counted), extra}))
        .Written();
}

// An MS ADPCM block that holds its level: both header samples at it, the
// first predictor (the previous sample alone) and every nibble 0.
Bytes MsBlock(std::int16_t level, std::uint8_t predictor = 0)
{
    return Join({{predictor}, Le16(16), Le16(level), Le16(level), Zeros(kMsBlock - 7)});
}

Bytes WithData(const Bytes& head, const Bytes& data, std::int32_t declared = -1)
{
    WaveBuilder file;
    file.Raw(head).Chunk("data", declared >= 0 ? declared : static_cast<std::int32_t>(data.size()), data);
    return file.Build();
}

bool SaysNoStrip(const std::vector<std::string>& lines)
{
    return std::count(lines.begin(), lines.end(), std::string(report::kNoStrip)) == 1;
}

// Four columns over four blocks: the picks fall in blocks 0 to 3, one each
// (mono rule: frames 64, 129, 194, 259 of 260; stereo: the same frames by
// the interleaved index rules). At a height of 65536 a level s lies at
// s + 32768.
struct BlockRow {
    const char* name;
    Bytes file;
    std::vector<float> first;
    std::vector<float> second;  // empty: mono
};

void PrintTo(const BlockRow& row, std::ostream* out) { *out << row.name; }

class BlockPickTest : public testing::TestWithParam<BlockRow> {};

TEST_P(BlockPickTest, DrawsEachPickFromItsBlock)
{
    const BlockRow& row = GetParam();
    InspectedFile file(row.file);
    ASSERT_TRUE(file.state.Blocks.has_value());
    RecordingPicture picture(4, 65536);

    DrawFromFile(file.state, file.files, picture);

    std::vector<PictureCall> expected = {PictureCall::Clear(), PictureCall::Segment(0, 32768, 4, 32768, kWhite),
                                         PictureCall::Pen(0, 32768)};
    for (std::size_t i = 0; i < row.first.size(); ++i)
        expected.push_back(PictureCall::To(static_cast<float>(i + 1), row.first[i], kRed));
    if (!row.second.empty())
        expected.push_back(PictureCall::Pen(0, 32768));
    for (std::size_t i = 0; i < row.second.size(); ++i)
        expected.push_back(PictureCall::To(static_cast<float>(i + 1), row.second[i], kBlue));
    EXPECT_EQ(picture.calls, expected);
    EXPECT_FALSE(SaysNoStrip(file.lines()));
}

const Bytes kFourImaBlocks = Join({ImaBlock({-16384}), ImaBlock({0}), ImaBlock({16384}), ImaBlock({8192})});

INSTANTIATE_TEST_SUITE_P(
    Blocks, BlockPickTest,
    testing::Values(
        BlockRow{"ImaMono", WithData(ImaFormat(1), kFourImaBlocks), {16384, 32768, 49152, 40960}, {}},
        BlockRow{"ImaStereo",
                 WithData(ImaFormat(2), Join({ImaBlock({-16384, 1000}), ImaBlock({0, 2000}), ImaBlock({16384, 3000}),
                                              ImaBlock({8192, 4000})})),
                 {16384, 32768, 49152, 40960},
                 {33768, 34768, 35768, 36768}},
        BlockRow{"MsAdpcmMono",
                 WithData(MsFormat(kStandardPairs), Join({MsBlock(-16384), MsBlock(0), MsBlock(16384), MsBlock(8192)})),
                 {16384, 32768, 49152, 40960},
                 {}},
        // The file ends inside block 2, after its header: block 2 decodes
        // what is there, block 3 is silence.
        BlockRow{"CutLastBlockIsSilence",
                 WithData(ImaFormat(1), Bytes(kFourImaBlocks.begin(), kFourImaBlocks.begin() + 2 * kImaBlock + 10),
                          4 * kImaBlock),
                 {16384, 32768, 49152, 32768},
                 {}},
        // A block whose header a decoder would misread is silence; the
        // others still draw.
        BlockRow{"ImaStepIndexPastTableIsSilence",
                 WithData(ImaFormat(1),
                          Join({ImaBlock({-16384}), ImaBlock({1000}, 89), ImaBlock({16384}), ImaBlock({8192})})),
                 {16384, 32768, 49152, 40960},
                 {}},
        BlockRow{
            "MsPredictorPastTableIsSilence",
            WithData(MsFormat(kStandardPairs), Join({MsBlock(-16384), MsBlock(0), MsBlock(16384, 7), MsBlock(8192)})),
            {16384, 32768, 32768, 40960},
            {}}),
    [](const testing::TestParamInfo<BlockRow>& info) { return info.param.name; });

// Formats the strip cannot draw: the centre line alone, and one report line
// beside the data chunk that says so.
struct UndrawableRow {
    const char* name;
    Bytes file;
};

void PrintTo(const UndrawableRow& row, std::ostream* out) { *out << row.name; }

class UndrawableFormatTest : public testing::TestWithParam<UndrawableRow> {};

TEST_P(UndrawableFormatTest, DrawsTheCentreLineAndSaysWhy)
{
    InspectedFile file(GetParam().file);
    ASSERT_TRUE(file.state.HeaderOK);
    RecordingPicture picture(437, 100);

    DrawFromFile(file.state, file.files, picture);

    const std::vector<PictureCall> centreLine = {PictureCall::Clear(), PictureCall::Segment(0, 50, 437, 50, kWhite),
                                                 PictureCall::Pen(0, 50)};
    EXPECT_EQ(picture.calls, centreLine);
    EXPECT_TRUE(SaysNoStrip(file.lines()));
    const auto playingTime = std::find_if(file.lines().begin(), file.lines().end(), [](const std::string& line) {
        return line.rfind(report::kPlayingTime, 0) == 0;
    });
    ASSERT_NE(playingTime, file.lines().end());
    EXPECT_EQ(*(playingTime + 1), report::kNoStrip) << "right after the data chunk's lines";
}

std::vector<std::int16_t> OtherPairs()
{
    std::vector<std::int16_t> pairs = kStandardPairs;
    pairs[0] = 300;
    return pairs;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, UndrawableFormatTest,
    testing::Values(
        UndrawableRow{"Mp3", WithData(WaveBuilder().Header({0x55, 1, 8000, 1000, 1, 0}).Written(), Zeros(256))},
        UndrawableRow{"Flac", WithData(WaveBuilder().Header({-3668, 2, 44100, 0, 4, 16}).Written(), Zeros(256))},
        UndrawableRow{"UnknownTag", WithData(WaveBuilder().Header({0x1234, 1, 8000, 1000, 1, 8}).Written(), Zeros(64))},
        UndrawableRow{
            "ImaBlockAlignZero",
            WithData(WaveBuilder().Header({0x11, 1, 8000, 4055, 0, 4}, 20).Raw(Join({Le16(2), Le16(65)})).Written(),
                     kFourImaBlocks)},
        UndrawableRow{"ImaSamplesPerBlockPastTheBlock", WithData(ImaFormat(1, kImaFrames + 1), kFourImaBlocks)},
        UndrawableRow{"ImaThreeBitSamples", WithData(ImaFormat(1, kImaFrames, 3), kFourImaBlocks)},
        UndrawableRow{"ImaThreeChannels", WithData(ImaFormat(3), Zeros(3 * kImaBlock))},
        UndrawableRow{"MsAdpcmOtherCoefficients", WithData(MsFormat(OtherPairs()), Zeros(kMsBlock))},
        UndrawableRow{"MsAdpcmCoefficientsPastExtraBytes", WithData(MsFormat(kStandardPairs, 20), Zeros(kMsBlock))},
        UndrawableRow{
            "GsmBlockOf64Bytes",
            WithData(WaveBuilder().Header({0x31, 1, 8000, 1625, 64, 0}, 20).Raw(Join({Le16(2), Le16(320)})).Written(),
                     Zeros(128))}),
    [](const testing::TestParamInfo<UndrawableRow>& info) { return info.param.name; });

}  // namespace
}  // namespace kelvorin
