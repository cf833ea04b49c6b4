// Files built to break a parser: each gives a definite report and a plot
// that stays inside the picture and inside the stores.
#include "Inspection.h"
#include "RecordingPicture.h"
#include "ReportLines.h"
#include "WaveBuilder.h"
#include "plot/DrawWave.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace kelvorin {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr float kWidth = 437;
constexpr float kHeight = 100;

// The number of trace segments a plot drew, after checking that every
// point lies inside the picture.
int CountTraceSegments(InspectedFile& run)
{
    RecordingPicture picture(kWidth, kHeight);
    DrawFromFile(run.state, run.files, picture);
    int segments = 0;
    for (const PictureCall& call : picture.calls) {
        EXPECT_TRUE(call.x2 >= 0 && call.x2 <= kWidth && call.y2 >= 0 && call.y2 <= kHeight) << call;
        segments += call.kind == PictureCall::Kind::DrawTo;
    }
    return segments;
}

struct HostileRow {
    const char* name;
    Bytes file;
    Lines report;  // every line after the four file lines
    std::int64_t dataLength;
    int traceSegments;
};

void PrintTo(const HostileRow& row, std::ostream* os) { *os << row.name; }

class HostileFileTest : public testing::TestWithParam<HostileRow> {};

TEST_P(HostileFileTest, GivesItsReportAndAPlotInsideThePicture)
{
    const HostileRow& row = GetParam();
    InspectedFile run(row.file);
    ASSERT_GE(run.lines().size(), 4u);
    EXPECT_EQ(Lines(run.lines().begin() + 4, run.lines().end()), row.report);
    EXPECT_TRUE(run.state.HeaderOK);
    EXPECT_EQ(run.state.DataLength, row.dataLength);
    EXPECT_LE(run.files.bytesRead, static_cast<std::int64_t>(row.file.size()) + 64 * 1024)
        << "no byte is read twice, and nothing past the file";
    EXPECT_EQ(CountTraceSegments(run), row.traceSegments);
}

Bytes Stereo16WithChunk(const char* id, std::int32_t size)
{
    return WaveBuilder()
        .Header(ConsistentFormat(2, 44100, 16))
        .Chunk(id, size, Int16Samples({100, -100, 200, -200}))
        .Chunk("LIST", {0, 0, 0, 0})
        .Build();
}

Bytes WithFormat(PcmFormat format)
{
    return WaveBuilder().Header(format).Data(Int16Samples({1, 2, 3, 4, 5, 6, 7, 8})).Build();
}

Lines SizeReport(const char* id, const char* size)
{
    return {"", std::string("データテキスト－ ") + id, std::string("データ長－ ") + size};
}

// A body past the end of the file: told, and the walk ends there.
std::string Cut(const char* id, const char* size)
{
    return std::string("チャンク ") + id + " が途中で切れています(" + size + "バイト中 20バイト)。";
}

// A placeholder size (the last 4 KiB below 2^31 or 2^32) past the end of the
// file: the rest of the file is the unfinished recording.
const std::string kUnfinished20 = "データ長が書き込まれていません。録音は 20バイト(0.00秒)あります。";

// Sizes are unsigned 32-bit values: what would be negative as a signed one
// is a body of over 2 GiB, past the end of these files.
INSTANTIATE_TEST_SUITE_P(
    Sizes, HostileFileTest,
    testing::Values(
        HostileRow{"junk_size_ffffffff", Stereo16WithChunk("junk", -1),
                   Concat(kStereo16FormatLines, Concat(SizeReport("junk", "4294967295"), {Cut("junk", "4294967295")})),
                   0, 0},
        HostileRow{"data_size_fffffff8", Stereo16WithChunk("data", -8),
                   Concat(kStereo16FormatLines, Concat(SizeReport("data", "4294967288"),
                                                       {"再生時間 － 24347.89秒", kUnfinished20})),
                   10, 2 * 437},
        HostileRow{"junk_size_80000000", Stereo16WithChunk("junk", INT32_MIN),
                   Concat(kStereo16FormatLines, Concat(SizeReport("junk", "2147483648"), {Cut("junk", "2147483648")})),
                   0, 0},
        // The data keeps its declared length; past the bytes present it
        // reads as silence, drawn on the centre line.
        HostileRow{"data_size_80000000", Stereo16WithChunk("data", INT32_MIN),
                   Concat(kStereo16FormatLines, Concat(SizeReport("data", "2147483648"),
                                                       {"再生時間 － 12173.94秒", Cut("data", "2147483648")})),
                   1073741824, 2 * 437},
        HostileRow{"junk_size_7ffffff8", Stereo16WithChunk("junk", 0x7FFFFFF8),
                   Concat(kStereo16FormatLines, Concat(SizeReport("junk", "2147483640"), {Cut("junk", "2147483640")})),
                   0, 0},
        HostileRow{"junk_size_int32_max", Stereo16WithChunk("junk", INT32_MAX),
                   Concat(kStereo16FormatLines, Concat(SizeReport("junk", "2147483647"), {Cut("junk", "2147483647")})),
                   0, 0},
        HostileRow{"data_size_7ffffff8", Stereo16WithChunk("data", 0x7FFFFFF8),
                   Concat(kStereo16FormatLines, Concat(SizeReport("data", "2147483640"),
                                                       {"再生時間 － 12173.94秒", kUnfinished20})),
                   10, 2 * 437},
        HostileRow{"data_size_int32_max", Stereo16WithChunk("data", INT32_MAX),
                   Concat(kStereo16FormatLines, Concat(SizeReport("data", "2147483647"),
                                                       {"再生時間 － 12173.94秒", kUnfinished20})),
                   10, 2 * 437}),
    [](const auto& info) { return std::string(info.param.name); });

const std::string kNoTime = "チャンネル数かサンプリングレートが負の値になっているので、再生時間は分かりません。";

Lines FormatLines(const char* channels, const char* bits, const char* block, const char* rate = "44100")
{
    return {"ファイル形式－ 1(PCM)",
            std::string("チャンネル数－ ") + channels,
            std::string("サンプリングレート－ ") + rate + "Hz",
            "１秒あたりのバイト数－ 176400バイト",
            std::string("最小データ長－ ") + block + "バイト",
            std::string("サンプリングビット数－ ") + bits + "ビット"};
}

const Lines kBothWarnings = {"サンプリングレート・ビット、１秒あたりのバイト数が矛盾してます。",
                             "チャンネル数、サンプリングビット、最小データ長が矛盾してます。"};

Lines DataReport(const char* playingTime)
{
    return {"", "データテキスト－ data", "データ長－ 16", std::string("再生時間 － ") + playingTime};
}

INSTANTIATE_TEST_SUITE_P(
    Fields, HostileFileTest,
    testing::Values(
        HostileRow{"no_channels", WithFormat({1, 0, 44100, 176400, 4, 16}),
                   Concat(Concat(FormatLines("0", "16", "4"), kBothWarnings), DataReport("不明")), 8, 0},
        // Fields that read as negative: shown as they are, with no time.
        HostileRow{"channels_ffff", WithFormat({1, -1, 44100, 176400, 4, 16}),
                   Concat(Concat(FormatLines("-1", "16", "4"), Concat(kBothWarnings, {kNoTime})), DataReport("不明")),
                   8, 0},
        HostileRow{"rate_80000000", WithFormat({1, 2, INT32_MIN, 176400, 4, 16}),
                   Concat(Concat(FormatLines("2(ステレオ)", "16", "4", "-2147483648"), {kBothWarnings[0], kNoTime}),
                          DataReport("不明")),
                   8, 2 * 437},
        HostileRow{"no_rate", WithFormat({1, 2, 0, 176400, 4, 16}),
                   Concat(Concat(FormatLines("2(ステレオ)", "16", "4", "0"), {kBothWarnings[0]}), DataReport("不明")),
                   8, 2 * 437},
        // A width that is no width gives no playing time.
        HostileRow{"no_bits", WithFormat({1, 2, 44100, 176400, 4, 0}),
                   Concat(Concat(FormatLines("2(ステレオ)", "0", "4"), kBothWarnings), DataReport("不明")), 8, 0},
        HostileRow{"bits_ffff", WithFormat({1, 2, 44100, 176400, 4, -1}),
                   Concat(Concat(FormatLines("2(ステレオ)", "-1", "4"), kBothWarnings), DataReport("不明")), 8, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Every prefix of a valid file: the gate, then a walk that stops where the
// bytes stop, with the data present so far and silence after it.
TEST(TruncatedFileTest, EveryPrefixGivesAReportThatMatchesItsLength)
{
    const Bytes whole = WaveBuilder()
                            .Header(ConsistentFormat(2, 44100, 16))
                            .Data(Int16Samples({1, 2, 3, 4, 5, 6, 7, 8}))
                            .Chunk("LIST", {0, 0})
                            .Build();
    ASSERT_EQ(whole.size(), 70u);
    for (std::size_t length = 0; length <= whole.size(); ++length) {
        SCOPED_TRACE("length " + std::to_string(length));
        InspectedFile run(Bytes(whole.begin(), whole.begin() + static_cast<long>(length)));
        if (length < 44) {
            EXPECT_EQ(run.lines(), Lines{"WAVEファイルが異常です"});
            EXPECT_EQ(run.files.opens, 0);
            continue;
        }
        EXPECT_TRUE(run.state.HeaderOK);
        EXPECT_EQ(run.state.DataLength, 8);
        EXPECT_EQ(run.state.Samples.presentBytes, static_cast<std::int64_t>(std::min<std::size_t>(length - 44, 16)));
        // A value cut in two keeps its low byte, which here is the whole value.
        const auto present = static_cast<int>(std::min<std::size_t>(length - 44, 16));
        SampleReader samples = run.Samples();
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(samples.ReadInt16(k), 2 * k < present ? k + 1 : 0) << "sample " << k;
        // Every cut is told as what it cuts: the data, the gap where the
        // LIST should start, the LIST's header, or its body.
        const std::string cut =
            "チャンク data が途中で切れています(16バイト中 " + std::to_string(length - 44) + "バイト)。";
        const std::string riffSize = "RIFFのサイズがファイルと矛盾してます(62バイト、ファイルは 60バイト)。";
        const std::string cutHeader =
            "最後のチャンクの見出しが途中で切れています(8バイト中 " + std::to_string(length - 60) + "バイト)。";
        const std::string cutList = "チャンク LIST が途中で切れています(2バイト中 " + std::to_string(length - 68) + "バイト)。";
        EXPECT_EQ(run.lines().size(), length >= 70 ? 17u : length >= 68 ? 18u : 15u);
        if (length < 70) {
            EXPECT_EQ(run.lines().back(), length < 60    ? cut
                                          : length == 60 ? riffSize
                                          : length < 68  ? cutHeader
                                                         : cutList);
        }
        EXPECT_EQ(CountTraceSegments(run), 2 * 437);
    }
}

}  // namespace
}  // namespace kelvorin
