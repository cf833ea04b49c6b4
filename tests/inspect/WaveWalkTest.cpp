/*
 * Tests of the WAVE chunk walk, seen through its report lines, its WaveState, and the events it
 * sends to a listener. Most tests build a file in memory with WaveBuilder and read run.lines(),
 * run.state and run.files from an InspectedFile. Table suites compare the lines that follow the
 * four file lines or the format lines against each row. Rejection tests walk through
 * WalkWithReport on a MemoryFileSystem. Sample-reader tests check that samples are read from the
 * file only when asked for, and event tests record each listener call and check that a
 * ForwardingListener passes every event and answer through. Several tests also check that
 * openFiles is back to zero afterwards.
 */
#include "Inspection.h"
#include "RecordingPicture.h"
#include "ReportLines.h"
#include "StoreFiles.h"
#include "WaveBuilder.h"
#include "platform/Text.h"
#include "plot/DrawWave.h"
#include "inspect/WaveWalk.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace kelvorin {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The four lines every accepted report of "test.wav" starts with: name, the given size, a fixed
// date, and a blank line. Suites that compare whole reports put these first.
Lines FileLines(std::size_t size)
{
    return {"ファイル名－ test.wav", "ファイルサイズ－ " + std::to_string(size), "ファイルの日付－ 2024/01/02 03:04:05",
            ""};
}

// Two channels of 16 bits at 44100 Hz: a 4-byte block and 176400 bytes a second, as the canonical
// report's lines show.
const PcmFormat kStereo16 = ConsistentFormat(2, 44100, 16);

// The report lines and the state from one walk, returned together so callers can unpack them with
// a structured binding.
struct Walked {
    Lines lines;
    WaveState state;
};

// The walk with the report formatter, on any disk.
Walked WalkWithReport(const std::string& argument, FileSystem& files)
{
    // RecordingLines collects what ReportFormatter writes while the walk sends it events. StateOf
    // then turns the finished Inspection into the WaveState the rest of the program reads.
    RecordingLines lines;
    ReportFormatter report(lines);
    const WaveState state = StateOf(WalkWaveFile(argument, files, report));
    return {lines.lines, state};
}

// Zero bytes by default. Some rows depend on that, such as zeros after the RIFF body being read as
// fill and not as chunk headers.
Bytes Repeat(std::size_t count, std::uint8_t value = 0) { return Bytes(count, value); }

// WAVE_FORMAT_EXTENSIBLE: tag 0xFFFE, and after the record cbSize 22, the
// valid bits, the channel mask and the PCM sub-format GUID.
PcmFormat Extensible24Stereo()
{
    PcmFormat f = ConsistentFormat(2, 44100, 24);
    // The extensible tag 0xFFFE, stored in a signed 16-bit field, reads as -2. The report prints
    // it that way.
    f.formatTag = -2;
    return f;
}

Bytes ExtensibleTail(std::int16_t validBits)
{
    // The 22 bytes after the 18-byte record: cbSize 22, then the valid bits, channel mask 3 (shown
    // as FL FR), and a 16-byte sub-format GUID. With the 18 bytes they fill the 40-byte format
    // chunk that Header is given.
    return WaveBuilder()
        .Int16(22)
        .Int16(validBits)
        .Int32(3)
        .Raw({0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
        .Build();
}

Lines Extensible24StereoLines()
{
    // 24 bits by two channels make a 6-byte block, and 6 × 44100 = 264600 bytes a second. The last
    // line describes the extensible record.
    return {"ファイル形式－ -2(PCM)",       "チャンネル数－ 2(ステレオ)",
            "サンプリングレート－ 44100Hz", "１秒あたりのバイト数－ 264600バイト",
            "最小データ長－ 6バイト",       "サンプリングビット数－ 24ビット",
            "符号化－ 拡張形式 PCM、有効ビット数 24、チャンネル配置 FL FR"};
}

PcmFormat Float32Mono()
{
    // One channel of 32 bits at 16000 Hz gives 64000 bytes a second and a 4-byte block. Tag 3
    // marks the samples as IEEE float.
    PcmFormat f = ConsistentFormat(1, 16000, 32);
    f.formatTag = 3;
    return f;
}

Lines Float32MonoLines()
{
    return {"ファイル形式－ 3(PCMでない)",        "チャンネル数－ 1(モノラル)", "サンプリングレート－ 16000Hz",
            "１秒あたりのバイト数－ 64000バイト", "最小データ長－ 4バイト",     "サンプリングビット数－ 32ビット",
            "符号化－ IEEE 浮動小数点"};
}

TEST(WaveWalkTest, CanonicalFileGivesTheFourteenLines)
{
    // 176400 bytes is one second of kStereo16, so the file is 44 + 176400 = 176444 bytes and the
    // time is 1.00 s.
    InspectedFile run(WaveBuilder().Header(kStereo16).Data(Repeat(176400)).Build());

    EXPECT_EQ(run.lines(), (Lines{
                               "ファイル名－ test.wav",
                               "ファイルサイズ－ 176444",
                               "ファイルの日付－ 2024/01/02 03:04:05",
                               "",
                               "ファイル形式－ 1(PCM)",
                               "チャンネル数－ 2(ステレオ)",
                               "サンプリングレート－ 44100Hz",
                               "１秒あたりのバイト数－ 176400バイト",
                               "最小データ長－ 4バイト",
                               "サンプリングビット数－ 16ビット",
                               "",
                               "データテキスト－ data",
                               "データ長－ 176400",
                               "再生時間 － 1.00秒",
                           }));
    EXPECT_TRUE(run.state.HeaderOK);
    // DataLength counts 16-bit values, not bytes: 176400 / 2 = 88200. The other rows follow the
    // same rule for 16-bit and wider data, while 8-bit data count each byte.
    EXPECT_EQ(run.state.DataLength, 88200);
    // The walk must close what it opens. A report that kept the file open would leave this count
    // above zero.
    EXPECT_EQ(run.files.openFiles, 0) << "the walk lets go of the file";
}

// The chunk walk: the lines that follow the format lines (a 16-bit stereo
// file's unless a row says otherwise).
struct WalkRow {
    // One chunk-walk case: the file bytes, the lines expected after the format lines, and the
    // expected WaveState::DataLength.
    const char* name;
    Bytes file;
    Lines walk;
    std::int32_t dataLength;
    // Rows of other formats override this default with their own format lines.
    Lines formatLines = kStereo16FormatLines;
};

void PrintTo(const WalkRow& row, std::ostream* os) { *os << row.name; }

class ChunkWalkTest : public testing::TestWithParam<WalkRow> {};

TEST_P(ChunkWalkTest, ListsEveryChunkWalked)
{
    const WalkRow& row = GetParam();
    InspectedFile run(row.file);
    // The whole report is compared: file lines, then format lines, then the walk. Any extra,
    // missing or reordered line fails.
    EXPECT_EQ(run.lines(), Concat(Concat(FileLines(row.file.size()), row.formatLines), row.walk));
    EXPECT_TRUE(run.state.HeaderOK);
    EXPECT_EQ(run.state.DataLength, row.dataLength);
}

// Worked numbers from the rows. GSM without fact: 130 / 65 = 2 blocks of 320 samples, and 640 /
// 8000 = 0.08 s. IMA: fact says 505 samples (0x1F9), but 1024 bytes are 4 blocks of 505, and the
// time shown, 0.25 s, follows the data. The placeholder -8 is 0xFFFFFFF8 = 4294967288 bytes; its
// time is 4294967288 / 176400 = 24347.89 s, while the 16-byte body plus the 12-byte LIST chunk
// make the 28 bytes present. A second data chunk at 36 + 8 + 16 = 60 is the one reported.
INSTANTIATE_TEST_SUITE_P(
    Rows, ChunkWalkTest,
    testing::Values(
        // Compressed data without fact: GSM 6.10's blocks of 65 bytes hold
        // 320 samples each, IMA ADPCM's as many as its format says.
        WalkRow{"gsm_without_fact_timed_by_its_blocks",
                WaveBuilder().Header({0x31, 1, 8000, 1625, 65, 0}).Data(Repeat(130)).Build(),
                {"", "データテキスト－ data", "データ長－ 130", "再生時間 － 0.08秒"},
                65,
                {"ファイル形式－ 49(PCMでない)", "チャンネル数－ 1(モノラル)", "サンプリングレート－ 8000Hz",
                 "１秒あたりのバイト数－ 1625バイト", "最小データ長－ 65バイト", "サンプリングビット数－ 0ビット",
                 "符号化－ GSM 6.10"}},
        WalkRow{"ima_adpcm_fact_far_short_of_the_data",
                WaveBuilder()
                    .Header({0x11, 1, 8000, 4055, 256, 4}, 20)
                    .Int16(2)
                    .Int16(505)
                    .Chunk("fact", {0xF9, 0x01, 0, 0})
                    .Data(Repeat(1024))
                    .Build(),
                {"", "データテキスト－ fact", "データ長－ 4", "", "データテキスト－ data", "データ長－ 1024",
                 "再生時間 － 0.25秒", "factチャンクのサンプル数とデータ長が矛盾してます。"},
                512,
                {"ファイル形式－ 17(PCMでない)", "チャンネル数－ 1(モノラル)", "サンプリングレート－ 8000Hz",
                 "１秒あたりのバイト数－ 4055バイト", "最小データ長－ 256バイト", "サンプリングビット数－ 4ビット",
                 "符号化－ IMA ADPCM"}},
        WalkRow{"fact_before_data",
                WaveBuilder().Header(kStereo16).Chunk("fact", {1, 0, 0, 0}).Data(Repeat(8)).Build(),
                {"", "データテキスト－ fact", "データ長－ 4", "", "データテキスト－ data", "データ長－ 8",
                 "再生時間 － 0.00秒"},
                4},
        WalkRow{"list_after_data_with_10_bytes_left",
                WaveBuilder().Header(kStereo16).Data(Repeat(8)).Chunk("LIST", {'a', 'b'}).Build(),
                {"", "データテキスト－ data", "データ長－ 8", "再生時間 － 0.00秒", "", "データテキスト－ LIST",
                 "データ長－ 2"},
                4},
        // A header whose eight bytes are in the file is read, even in the
        // last nine.
        WalkRow{"nine_bytes_after_data_are_a_chunk",
                WaveBuilder().Header(kStereo16).Data(Repeat(8)).Chunk("LIST", {'a'}).Build(),
                {"", "データテキスト－ data", "データ長－ 8", "再生時間 － 0.00秒", "", "データテキスト－ LIST",
                 "データ長－ 1"},
                4},
        // A format chunk longer than its 16-byte record is skipped whole.
        WalkRow{"fmt_of_18_bytes",
                WaveBuilder().Header(kStereo16, 18).Int16(0).Data(Repeat(8)).Build(),
                {"", "データテキスト－ data", "データ長－ 8", "再生時間 － 0.00秒"},
                4},
        WalkRow{"fmt_of_17_bytes_and_its_pad",
                WaveBuilder().Header(kStereo16, 17).Raw({9}).Pad().Data(Repeat(8)).Build(),
                {"", "データテキスト－ data", "データ長－ 8", "再生時間 － 0.00秒"},
                4},
        WalkRow{"fmt_larger_than_the_file_walks_nothing",
                WaveBuilder().Header(kStereo16, 0x7FFFFFF0).Data(Repeat(8)).Build(),
                {"チャンク fmt  が途中で切れています(2147483632バイト中 32バイト)。"},
                0},
        WalkRow{"fmt_of_18_bytes_with_no_room_after_it",
                WaveBuilder().Header(kStereo16, 18).Int16(0).Raw(Repeat(9)).Build(),
                {"データチャンクがありません。"},
                0},
        WalkRow{"extensible_24_bit_with_fact",
                WaveBuilder()
                    .Header(Extensible24Stereo(), 40)
                    .Raw(ExtensibleTail(24))
                    .Chunk("fact", {0x44, 0xAC, 0, 0})
                    .Data(Repeat(264600))
                    .Build(),
                {"", "データテキスト－ fact", "データ長－ 4", "", "データテキスト－ data", "データ長－ 264600",
                 "再生時間 － 1.00秒"},
                132300,
                Extensible24StereoLines()},
        WalkRow{"float_with_fmt_of_18_bytes_and_fact",
                WaveBuilder()
                    .Header(Float32Mono(), 18)
                    .Int16(0)
                    .Chunk("fact", {0x40, 0x1F, 0, 0})
                    .Data(Repeat(32000))
                    .Build(),
                {"", "データテキスト－ fact", "データ長－ 4", "", "データテキスト－ data", "データ長－ 32000",
                 "再生時間 － 0.50秒"},
                16000,
                Float32MonoLines()},
        // Two 16-bit values are loaded from the 5-byte body, one byte past
        // the last whole frame; the next chunk starts after the body and its
        // pad byte.
        WalkRow{"odd_16_bit_data_chunk_then_pad",
                WaveBuilder().Header(kStereo16).Chunk("data", {1, 0, 2, 0, 9}).Pad().Chunk("LIST", Repeat(4)).Build(),
                {"", "データテキスト－ data", "データ長－ 5", "再生時間 － 0.00秒",
                 "データ長がブロックの倍数ではありません(端数 1バイト)。", "", "データテキスト－ LIST", "データ長－ 4"},
                2},
        // Without the pad byte the next chunk stands one byte early: found,
        // and told.
        WalkRow{"odd_16_bit_data_chunk_without_pad",
                WaveBuilder().Header(kStereo16).Chunk("data", {1, 0, 2, 0, 9}).Chunk("LIST", Repeat(4)).Build(),
                {"", "データテキスト－ data", "データ長－ 5", "再生時間 － 0.00秒",
                 "チャンク data の後に埋め草の1バイトがありません。",
                 "データ長がブロックの倍数ではありません(端数 1バイト)。", "", "データテキスト－ LIST", "データ長－ 4"},
                2},
        WalkRow{"odd_list_then_pad_then_data",
                WaveBuilder().Header(kStereo16).Chunk("LIST", Repeat(3, 'x')).Pad().Data(Repeat(8)).Build(),
                {"", "データテキスト－ LIST", "データ長－ 3", "", "データテキスト－ data", "データ長－ 8",
                 "再生時間 － 0.00秒"},
                4},
        WalkRow{"odd_list_without_pad_then_data",
                WaveBuilder().Header(kStereo16).Chunk("LIST", Repeat(3, 'x')).Data(Repeat(8)).Build(),
                {"", "データテキスト－ LIST", "データ長－ 3", "チャンク LIST の後に埋め草の1バイトがありません。", "",
                 "データテキスト－ data", "データ長－ 8", "再生時間 － 0.00秒"},
                4},
        WalkRow{"odd_8_bit_data_then_pad_then_list",
                WaveBuilder()
                    .Header(ConsistentFormat(1, 8000, 8))
                    .Data(Repeat(4001, 128))
                    .Pad()
                    .Chunk("LIST", Repeat(4))
                    .Build(),
                {"", "データテキスト－ data", "データ長－ 4001", "再生時間 － 0.50秒", "", "データテキスト－ LIST",
                 "データ長－ 4"},
                4001,
                {"ファイル形式－ 1(PCM)", "チャンネル数－ 1(モノラル)", "サンプリングレート－ 8000Hz",
                 "１秒あたりのバイト数－ 8000バイト", "最小データ長－ 1バイト", "サンプリングビット数－ 8ビット"}},
        WalkRow{"second_data_chunk_replaces_the_first",
                WaveBuilder().Header(kStereo16).Data(Repeat(16)).Chunk("data", Repeat(4)).Build(),
                {"", "データテキスト－ data", "データ長－ 16", "再生時間 － 0.00秒", "", "データテキスト－ data",
                 "データ長－ 4", "再生時間 － 0.00秒",
                 "データチャンクが2つ以上あります。報告と波形は最後のデータチャンク(オフセット 60)のものです。"},
                2},
        WalkRow{"no_data_chunk",
                WaveBuilder().Header(kStereo16).Chunk("LIST", Repeat(4)).Chunk("junk", Repeat(4)).Build(),
                {"", "データテキスト－ LIST", "データ長－ 4", "", "データテキスト－ junk", "データ長－ 4",
                 "データチャンクがありません。"},
                0},
        // 45 bytes is the least a file may have: the walk runs once on its
        // one chunk header, whose body lies past the end.
        WalkRow{"least_accepted_size",
                WaveBuilder().Header(kStereo16).Chunk("junk", 100, {7}).Build(),
                {"", "データテキスト－ junk", "データ長－ 100",
                 "チャンク junk が途中で切れています(100バイト中 1バイト)。"},
                0},
        // Sizes are unsigned: what was -8 is a body of 4 GiB less 8, past the
        // end of the file, which ends the walk.
        // Sizes in the last 4 KiB below 2^32 or 2^31 that run past the end
        // are a writer's placeholders: the rest of the file is the recording.
        WalkRow{"placeholder_size_past_the_end_is_unfinished",
                WaveBuilder().Header(kStereo16).Chunk("data", -8, Repeat(16)).Chunk("LIST", Repeat(4)).Build(),
                {"", "データテキスト－ data", "データ長－ 4294967288", "再生時間 － 24347.89秒",
                 "データ長が書き込まれていません。録音は 28バイト(0.00秒)あります。"},
                14},
        // 0xFFFFFFFF is a data size left to be filled in: the rest of the
        // file is the recording.
        WalkRow{"unfilled_size_after_an_earlier_data_chunk",
                WaveBuilder().Header(kStereo16).Data(Repeat(8)).Chunk("data", -1, Repeat(16)).Build(),
                {"", "データテキスト－ data", "データ長－ 8", "再生時間 － 0.00秒", "", "データテキスト－ data",
                 "データ長－ 4294967295", "再生時間 － 24347.89秒",
                 "データ長が書き込まれていません。録音は 16バイト(0.00秒)あります。",
                 "データチャンクが2つ以上あります。報告と波形は最後のデータチャンク(オフセット 52)のものです。"},
                8},
        WalkRow{"placeholder_below_2_31_is_unfinished",
                WaveBuilder().Header(kStereo16).Chunk("data", 0x7FFFFFFF, Repeat(8)).Build(),
                {"", "データテキスト－ data", "データ長－ 2147483647", "再生時間 － 12173.94秒",
                 "データ長が書き込まれていません。録音は 8バイト(0.00秒)あります。"},
                4},
        // A size short of the placeholders is real: the file is cut.
        WalkRow{"data_larger_than_the_file",
                WaveBuilder().Header(kStereo16).Chunk("data", 0x7FFFE000, Repeat(8)).Build(),
                {"", "データテキスト－ data", "データ長－ 2147475456", "再生時間 － 12173.90秒",
                 "チャンク data が途中で切れています(2147475456バイト中 8バイト)。"},
                0x3FFFF000},
        WalkRow{"huge_skip_ends_without_wrapping",
                WaveBuilder().Header(kStereo16).Chunk("junk", 0x7FFFFFF8, Repeat(8)).Data(Repeat(8)).Build(),
                {"", "データテキスト－ junk", "データ長－ 2147483640",
                 "チャンク junk が途中で切れています(2147483640バイト中 24バイト)。"},
                0},
        WalkRow{"non_ascii_chunk_id",
                WaveBuilder().Header(kStereo16).Raw({0x89, 0xB9, 0x0A, '~'}).Int32(2).Raw(Repeat(2)).Build(),
                {"", "データテキスト－ 音\uFFFD~", "データ長－ 2", "データチャンクがありません。"},
                0}),
    [](const auto& info) { return std::string(info.param.name); });

// Files whose format chunk does not come first: recorders' JUNK, bext and
// iXML, RF64's ds64. Every line after the file lines.
struct LayoutRow {
    // One layout case: the lines after the four file lines, the expected DataLength, and whether
    // HeaderOK should hold.
    const char* name;
    Bytes file;
    Lines report;
    std::int64_t dataLength;
    bool ok = true;
};

void PrintTo(const LayoutRow& row, std::ostream* os) { *os << row.name; }

class FileLayoutTest : public testing::TestWithParam<LayoutRow> {};

TEST_P(FileLayoutTest, ListsTheChunksBeforeTheFormatInFileOrder)
{
    const LayoutRow& row = GetParam();
    InspectedFile run(row.file);
    ASSERT_GE(run.lines().size(), 4u);
    // Everything after the file lines is compared, so the order of the chunks before the format
    // chunk is checked too.
    EXPECT_EQ(Lines(run.lines().begin() + 4, run.lines().end()), row.report);
    EXPECT_EQ(run.state.HeaderOK, row.ok);
    EXPECT_EQ(run.state.DataLength, row.dataLength);
}

// A ds64 chunk: the RIFF body's 64-bit size, the data's, a sample count
// and an empty table.
Bytes Ds64(std::int64_t riffSize, std::int64_t dataSize)
{
    // 8 + 8 + 8 + 4 = 28 bytes, as the ds64 lines show. The sample count dataSize / 4 is the
    // number of 16-bit stereo frames.
    return WaveBuilder().Int64(riffSize).Int64(dataSize).Int64(dataSize / 4).Int32(0).Build();
}

Lines DataLines(const std::string& size, const std::string& time)
{
    // The four lines each reported data chunk gives: a blank line, the id, the size in bytes, and
    // the playing time.
    return {"", "データテキスト－ data", "データ長－ " + size, "再生時間 － " + time};
}

// With RF64 or BW64, the 0xFFFFFFFF sizes in the RIFF and data headers defer to ds64. Trace:
// 0x140000000 = 5368709120 bytes, 5368709120 / 176400 = 30434.86 s, and DataLength = 5368709120 /
// 2 = 0xA0000000. Only 8 bytes of the body exist, so the chunk is reported as cut. The 2^63 row
// shows that the data length is printed unsigned and that the time is still computed from it.
INSTANTIATE_TEST_SUITE_P(
    Rows, FileLayoutTest,
    testing::Values(LayoutRow{"junk_before_the_format",
                              WaveBuilder().Start().Chunk("JUNK", Repeat(28)).Format(kStereo16).Data(Repeat(8)).Build(),
                              Concat(Concat({"データテキスト－ JUNK", "データ長－ 28", ""}, kStereo16FormatLines),
                                     DataLines("8", "0.00秒")),
                              4},
                    LayoutRow{"bext_and_odd_ixml_before_the_format",
                              WaveBuilder()
                                  .Start()
                                  .Chunk("bext", Repeat(602))
                                  .Chunk("iXML", Repeat(57, 'x'))
                                  .Pad()
                                  .Format(kStereo16)
                                  .Data(Repeat(8))
                                  .Build(),
                              Concat(Concat({"データテキスト－ bext", "データ長－ 602", "", "データテキスト－ iXML",
                                             "データ長－ 57", ""},
                                            kStereo16FormatLines),
                                     DataLines("8", "0.00秒")),
                              4},
                    // A data chunk before any format has nothing to be read by: it is
                    // listed and passed over, and the file has no data chunk.
                    LayoutRow{"data_before_the_format",
                              WaveBuilder().Start().Data(Repeat(8)).Format(kStereo16).Chunk("LIST", Repeat(4)).Build(),
                              Concat(Concat({"データテキスト－ data", "データ長－ 8", ""}, kStereo16FormatLines),
                                     {"", "データテキスト－ LIST", "データ長－ 4", "データチャンクがありません。"}),
                              0},
                    LayoutRow{"no_format_chunk_at_all",
                              WaveBuilder().Start().Chunk("JUNK", Repeat(28)).Chunk("LIST", Repeat(4)).Build(),
                              {"データテキスト－ JUNK", "データ長－ 28", "", "データテキスト－ LIST",
                               "データ長－ 4", "データヘッダーが \"WAVEfmt \" になっていません。"},
                              0,
                              false},
                    LayoutRow{"rf64_sizes_from_ds64",
                              WaveBuilder()
                                  .Start("RF64")
                                  .Chunk("ds64", Ds64(80, 8))
                                  .Format(kStereo16)
                                  .Chunk("data", -1, Repeat(8))
                                  .RiffSize(-1)
                                  .Build(),
                              Concat(Concat({"コンテナ－ RF64", "", "データテキスト－ ds64", "データ長－ 28", ""},
                                            kStereo16FormatLines),
                                     DataLines("8", "0.00秒")),
                              4},
                    // 5 GiB of data, past what 32 bits hold: the report and the time
                    // follow the ds64 size, and the file is told to be cut.
                    LayoutRow{"bw64_data_of_5_gib",
                              WaveBuilder()
                                  .Start("BW64")
                                  .Chunk("ds64", Ds64(0x140000024, 0x140000000))
                                  .Format(kStereo16)
                                  .Chunk("data", -1, Repeat(8))
                                  .RiffSize(-1)
                                  .Build(),
                              Concat(Concat({"コンテナ－ BW64", "", "データテキスト－ ds64", "データ長－ 28", ""},
                                            kStereo16FormatLines),
                                     Concat(DataLines("5368709120", "30434.86秒"),
                                            {"チャンク data が途中で切れています(5368709120バイト中 8バイト)。"})),
                              0xA0000000},
                    // The largest ds64 sizes keep their own time.
                    LayoutRow{"bw64_data_of_2_63_bytes",
                              WaveBuilder()
                                  .Start("BW64")
                                  .Chunk("ds64", WaveBuilder()
                                                     .Int64(0x140000024)
                                                     .Int64(std::numeric_limits<std::int64_t>::min())
                                                     .Int64(0)
                                                     .Int32(0)
                                                     .Build())
                                  .Format(kStereo16)
                                  .Chunk("data", -1, Repeat(8))
                                  .RiffSize(-1)
                                  .Build(),
                              Concat(Concat({"コンテナ－ BW64", "", "データテキスト－ ds64", "データ長－ 28", ""},
                                            kStereo16FormatLines),
                                     Concat(DataLines("9223372036854775808", "52286689551330.93秒"),
                                            {"チャンク data が途中で切れています(9223372036854775808バイト中 8バイト)。"})),
                              0x0FFFFFFFFFFFFFFF}),
    [](const auto& info) { return std::string(info.param.name); });

// What a whole walk tells of a damaged file, and what it does not tell of a
// whole one: every line after the format lines.
struct DamageRow {
    // One damage case: the lines after the format lines, the expected DataLength, and how many
    // data bytes the file holds.
    const char* name;
    Bytes file;
    Lines walk;
    std::int64_t dataLength;
    std::int64_t presentBytes;
};

void PrintTo(const DamageRow& row, std::ostream* os) { *os << row.name; }

class DamageTest : public testing::TestWithParam<DamageRow> {};

TEST_P(DamageTest, TellsEachFindingOnce)
{
    const DamageRow& row = GetParam();
    InspectedFile run(row.file);
    // Ten = four file lines plus the six kStereo16 format lines, so the comparison starts at the
    // first data or chunk line.
    ASSERT_GE(run.lines().size(), 10u);
    EXPECT_EQ(Lines(run.lines().begin() + 10, run.lines().end()), row.walk);
    EXPECT_TRUE(run.state.HeaderOK);
    EXPECT_EQ(run.state.DataLength, row.dataLength);
    // presentBytes counts only what the file holds. This differs from DataLength whenever a chunk
    // is cut or sound follows a stale size.
    EXPECT_EQ(run.state.Samples.presentBytes, row.presentBytes);
}

Bytes CutAt(Bytes bytes, std::size_t length)
{
    // Shrinks the file to `length` bytes, cutting wherever that falls, even inside a frame.
    bytes.resize(length);
    return bytes;
}

Bytes Append(Bytes bytes, const Bytes& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
}

// Traces. Cut: 144 - 44 = 100 bytes present of 400, and DataLength 200 still follows the declared
// size. Stale size: 8 + 12 = 20 bytes taken in, DataLength 10. Far more: 4 × 64 + 64 = 320 bytes
// follow a 4-byte data chunk, so they are reported but not taken in. RIFF 44 covers "WAVE", fmt
// and data (4 + 24 + 16), so the 12-byte LIST chunk and 3 stray bytes lie past it. The
// never-finished file holds 6 samples in 12 bytes.
INSTANTIATE_TEST_SUITE_P(
    Rows, DamageTest,
    testing::Values(
        DamageRow{"cut_in_the_data", CutAt(WaveBuilder().Header(kStereo16).Data(Repeat(400)).Build(), 144),
                  Concat(DataLines("400", "0.00秒"), {"チャンク data が途中で切れています(400バイト中 100バイト)。"}),
                  200, 100},
        // The walk lands on the end of the RIFF body: what follows is not
        // read as chunks (four zero bytes would make one of billions).
        DamageRow{"bytes_after_the_riff_body",
                  Append(WaveBuilder().Header(kStereo16).Data(Repeat(8)).Build(), Repeat(3, 0xFF)),
                  Concat(DataLines("8", "0.00秒"), {"RIFFの終わりの後に余分なデータがあります(3バイト)。"}), 4, 8},
        // Whole frames after a data size a writer stopped updating are the
        // rest of the recording, whatever the RIFF size says: the strip
        // takes them in.
        DamageRow{"sound_after_a_stale_data_size",
                  Append(WaveBuilder().Header(kStereo16).Data(Repeat(8, 1)).Build(), Repeat(12, 0xFF)),
                  Concat(DataLines("8", "0.00秒"),
                         {"データ長が更新されていません。データの後に録音がさらに 12バイト(0.00秒)あります。"}),
                  10, 20},
        DamageRow{"sound_after_a_stale_data_size_in_the_riff_size",
                  Append(WaveBuilder().Header(kStereo16).Data(Repeat(8, 1)).RiffSize(36 + 8 + 8 + 14).Build(),
                         Repeat(14, 0x11)),
                  Concat(DataLines("8", "0.00秒"),
                         {"データ長が更新されていません。データの後に録音がさらに 14バイト(0.00秒)あります。"}),
                  11, 22},
        // Far more bytes than the data declares may be anything: told, not
        // taken in.
        DamageRow{"far_more_bytes_than_the_data_declares",
                  Append(WaveBuilder().Header(kStereo16).Data(Repeat(4, 1)).Build(), Repeat(4 * 64 + 64, 0x11)),
                  Concat(DataLines("4", "0.00秒"),
                         {"データの後に 320バイトがあります。更新されていないデータ長の後の録音かもしれませんが、"
                          "データの何倍もあるので音とはみなしません。"}),
                  2, 4},
        // Whole chunks after the RIFF end are walked up to the first bytes
        // that are not one; only those are trailing.
        DamageRow{"chunks_after_the_riff_end_then_stray_bytes",
                  Append(WaveBuilder().Header(kStereo16).Data(Repeat(8)).Chunk("LIST", Repeat(4, 'a')).RiffSize(44).Build(),
                         Repeat(3, 0xFF)),
                  Concat(DataLines("8", "0.00秒"),
                         {"", "データテキスト－ LIST", "データ長－ 4",
                          "RIFFのサイズが後ろのチャンクを含みません(RIFFのサイズは 44バイト、その後に 12バイト)。",
                          "RIFFの終わりの後に余分なデータがあります(3バイト)。"}),
                  4, 8},
        // The last data chunk is the one described, and the report says so.
        DamageRow{"two_data_chunks",
                  WaveBuilder().Header(kStereo16).Data(Repeat(8, 1)).Chunk("LIST", Repeat(4, 'a')).Data(Repeat(4, 2)).Build(),
                  Concat(Concat(DataLines("8", "0.00秒"), {"", "データテキスト－ LIST", "データ長－ 4"}),
                         Concat(DataLines("4", "0.00秒"),
                                {"データチャンクが2つ以上あります。報告と波形は最後のデータチャンク(オフセット 64)のものです。"})),
                  2, 4},
        // Zeros and a tag after the RIFF body are not sound.
        DamageRow{"zeros_after_the_riff_body",
                  Append(WaveBuilder().Header(kStereo16).Data(Repeat(8, 1)).Build(), Repeat(40)),
                  Concat(DataLines("8", "0.00秒"), {"RIFFの終わりの後に余分なデータがあります(40バイト)。"}), 4, 8},
        DamageRow{"id3_tag_after_the_riff_body",
                  Append(Append(WaveBuilder().Header(kStereo16).Data(Repeat(8, 1)).Build(), {'T', 'A', 'G'}),
                         Repeat(125, 0x80)),
                  Concat(DataLines("8", "0.00秒"), {"RIFFの終わりの後に余分なデータがあります(128バイト)。"}), 4, 8},
        DamageRow{"riff_size_fits_nothing", WaveBuilder().Header(kStereo16).Data(Repeat(8)).RiffSize(1000).Build(),
                  Concat(DataLines("8", "0.00秒"),
                         {"RIFFのサイズがファイルと矛盾してます(1000バイト、ファイルは 52バイト)。"}),
                  4, 8},
        DamageRow{
            "recording_never_finished",
            WaveBuilder().Header(kStereo16).Chunk("data", 0, Int16Samples({1, -1, 2, -2, 3, -3})).RiffSize(36).Build(),
            Concat(DataLines("0", "0.00秒"), {"データ長が書き込まれていません。録音は 12バイト(0.00秒)あります。"}), 6,
            12},
        // An empty data chunk and a LIST chunk after it: a whole file.
        DamageRow{"empty_data_then_list",
                  WaveBuilder().Header(kStereo16).Data({}).Chunk("LIST", Repeat(4, 'a')).Build(),
                  Concat(DataLines("0", "0.00秒"), {"", "データテキスト－ LIST", "データ長－ 4"}), 0, 0},
        // The last body is odd and its pad byte missing, whether the RIFF
        // size counts it or not: whole.
        DamageRow{"missing_last_pad_counted",
                  WaveBuilder().Header(kStereo16).Data(Repeat(8)).Chunk("LIST", Repeat(3, 'a')).RiffSize(56).Build(),
                  Concat(DataLines("8", "0.00秒"), {"", "データテキスト－ LIST", "データ長－ 3"}), 4, 8},
        // Zeros where a header would be are fill, not millions of empty
        // chunks: the walk ends there, and the RIFF size says the rest.
        DamageRow{"zero_fill_after_the_data",
                  Append(WaveBuilder().Header(kStereo16).Data(Repeat(8)).RiffSize(44 + 4096).Build(), Repeat(4096)),
                  DataLines("8", "0.00秒"), 4, 8},
        DamageRow{"missing_last_pad_not_counted",
                  WaveBuilder().Header(kStereo16).Data(Repeat(8)).Chunk("LIST", Repeat(3, 'a')).Build(),
                  Concat(DataLines("8", "0.00秒"), {"", "データテキスト－ LIST", "データ長－ 3"}), 4, 8}),
    [](const auto& info) { return std::string(info.param.name); });

// Compressed data: no contradiction warning, and the fact chunk's count
// times it. The extensible layout is read by its sub-format.
struct EncodingRow {
    const char* name;
    Bytes file;
    // From the format line to the playing time, past the four file lines. The MP3 row adds the
    // no-waveform line after that.
    Lines lines;  // from the format line to the playing time
    Encoding encoding;
};

void PrintTo(const EncodingRow& row, std::ostream* os) { *os << row.name; }

class EncodingTest : public testing::TestWithParam<EncodingRow> {};

TEST_P(EncodingTest, ReadsTheFormatByItsEncoding)
{
    const EncodingRow& row = GetParam();
    InspectedFile run(row.file);
    ASSERT_GE(run.lines().size(), 4u);
    EXPECT_EQ(Lines(run.lines().begin() + 4, run.lines().end()), row.lines);
    ASSERT_TRUE(run.inspection.format);
    // The decoded encoding is checked directly, not only the text of its line.
    EXPECT_EQ(run.inspection.format->encoding, row.encoding);
    // Whole files: a reader plays every frame the file counts.
    ASSERT_TRUE(run.inspection.data);
    EXPECT_TRUE(run.inspection.data->frames);
    // A whole file's playable frames equal its counted frames. A nonzero count shows the frames
    // were derived from fact or from blocks.
    EXPECT_EQ(run.inspection.data->playableFrames, run.inspection.data->frames);
}

// 0xFFFE with cbSize 22, 16 valid bits, front left and right, and the
// sub-format GUID whose first two bytes are `tag`.
Bytes ExtensibleFile(std::int16_t tag, int bits, const Bytes& data)
{
    // Two channels at 48000 Hz, with the width given. The valid bits are set equal to that width.
    PcmFormat f = ConsistentFormat(2, 48000, bits);
    f.formatTag = -2;
    return WaveBuilder()
        .Header(f, 40)
        .Int16(22)
        .Int16(static_cast<std::int16_t>(bits))
        .Int32(3)
        .Int16(tag)
        .Raw({0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
        .Data(data)
        .Build();
}

// Traces. Extensible float: 48000 × 8 = 384000 bytes, one second. IMA: fact 0x5622 = 22050 samples
// over 22050 Hz gives 1.00 s; 11264 bytes are 44 blocks of 256. GSM: fact 0x1F40 = 8000 samples,
// 1625 = 25 blocks of 65, and the odd body needs its pad byte. MP3 has no blocks of known samples,
// so its time comes from the fact count and no waveform is drawn.
INSTANTIATE_TEST_SUITE_P(
    Rows, EncodingTest,
    testing::Values(
        EncodingRow{"extensible_float",
                    ExtensibleFile(3, 32, Repeat(384000)),
                    {"ファイル形式－ -2(PCMでない)", "チャンネル数－ 2(ステレオ)", "サンプリングレート－ 48000Hz",
                     "１秒あたりのバイト数－ 384000バイト", "最小データ長－ 8バイト", "サンプリングビット数－ 32ビット",
                     "符号化－ 拡張形式 IEEE 浮動小数点、有効ビット数 32、チャンネル配置 FL FR",
                     "", "データテキスト－ data", "データ長－ 384000", "再生時間 － 1.00秒"},
                    Encoding::Float},
        // IMA ADPCM as writers give it: 4 bits, 256-byte blocks of 505
        // samples, and the fields that do not follow the PCM arithmetic.
        EncodingRow{"ima_adpcm_with_fact",
                    WaveBuilder()
                        .Header({0x11, 1, 22050, 11100, 256, 4}, 20)
                        .Int16(2)
                        .Int16(505)
                        .Chunk("fact", {0x22, 0x56, 0, 0})  // 22050 samples
                        .Data(Repeat(11264))
                        .Build(),
                    {"ファイル形式－ 17(PCMでない)", "チャンネル数－ 1(モノラル)", "サンプリングレート－ 22050Hz",
                     "１秒あたりのバイト数－ 11100バイト", "最小データ長－ 256バイト", "サンプリングビット数－ 4ビット",
                     "符号化－ IMA ADPCM", "", "データテキスト－ fact", "データ長－ 4", "", "データテキスト－ data", "データ長－ 11264",
                     "再生時間 － 1.00秒"},
                    Encoding::ImaAdpcm},
        EncodingRow{"gsm_with_fact",
                    WaveBuilder()
                        .Header({0x31, 1, 8000, 1625, 65, 0}, 20)
                        .Int16(2)
                        .Int16(320)
                        .Chunk("fact", {0x40, 0x1F, 0, 0})  // 8000 samples
                        .Data(Repeat(1625))
                        .Pad()
                        .Build(),
                    {"ファイル形式－ 49(PCMでない)", "チャンネル数－ 1(モノラル)", "サンプリングレート－ 8000Hz",
                     "１秒あたりのバイト数－ 1625バイト", "最小データ長－ 65バイト", "サンプリングビット数－ 0ビット",
                     "符号化－ GSM 6.10", "", "データテキスト－ fact", "データ長－ 4", "", "データテキスト－ data", "データ長－ 1625",
                     "再生時間 － 1.00秒"},
                    Encoding::Gsm},
        // MP3 in WAVE: no blocks of known samples; the fact chunk counts them.
        EncodingRow{"mp3_with_fact",
                    WaveBuilder()
                        .Header({0x55, 1, 8000, 1000, 1, 0}, 16)
                        .Chunk("fact", {0x40, 0x1F, 0, 0})  // 8000 samples
                        .Data(Repeat(1000))
                        .Build(),
                    {"ファイル形式－ 85(PCMでない)", "チャンネル数－ 1(モノラル)", "サンプリングレート－ 8000Hz",
                     "１秒あたりのバイト数－ 1000バイト", "最小データ長－ 1バイト", "サンプリングビット数－ 0ビット",
                     "符号化－ MPEG レイヤー3", "", "データテキスト－ fact", "データ長－ 4", "", "データテキスト－ data",
                     "データ長－ 1000", "再生時間 － 1.00秒", "この符号化形式の波形は表示できません。"},
                    Encoding::Mp3}),
    [](const auto& info) { return std::string(info.param.name); });

// The format lines, the warnings and the playing time, over a one-second
// data chunk where the fields allow it.
struct FormatRow {
    // One format-record case: the record, the data bytes written after it, the lines from the
    // format line to the last warning, and the playing-time line.
    const char* name;
    PcmFormat format;
    std::int32_t dataBytes;
    Lines formatLines;  // from the format line to the last warning
    std::string playingTime;
    // True when the report ends with the no-waveform line, which then follows the playing time.
    bool noStrip = false;  // the line that says the strip cannot be drawn follows
};

void PrintTo(const FormatRow& row, std::ostream* os) { *os << row.name; }

class FormatLinesTest : public testing::TestWithParam<FormatRow> {};

TEST_P(FormatLinesTest, DescribesTheFormatRecord)
{
    const FormatRow& row = GetParam();
    // Header writes the record as given, so inconsistent fields reach the walk unchanged.
    InspectedFile run(WaveBuilder().Header(row.format).Data(Repeat(row.dataBytes)).Build());
    const Lines& lines = run.lines();
    // At least the file lines, the row's format lines, and the four lines of the data chunk.
    ASSERT_GE(lines.size(), 4 + row.formatLines.size() + 4);
    EXPECT_EQ(Lines(lines.begin() + 4, lines.begin() + 4 + static_cast<long>(row.formatLines.size())), row.formatLines);
    // The playing time is the last line, or the second to last when the no-waveform line follows
    // it.
    EXPECT_EQ(lines[lines.size() - (row.noStrip ? 2 : 1)], row.playingTime);
    if (row.noStrip) {
        EXPECT_EQ(lines.back(), "この符号化形式の波形は表示できません。");
    }
    EXPECT_TRUE(run.state.HeaderOK);
}

// kStereo16 with only the tag changed. The rest of its lines are expected to stay as they are.
PcmFormat WithTag(std::int16_t tag)
{
    PcmFormat f = kStereo16;
    f.formatTag = tag;
    return f;
}

// Traces. Twelve bits: 11025 × 12 / 8 = 16537.5 bytes a second and 12 / 8 = 1.5 bytes a block, so
// no stored whole number matches and both warnings appear. The huge row multiplies 32767 ×
// 2147483647 × 32767, which is past 2^53, so a double could round it. The comparison must stay
// exact, and the negative fields must still contradict. Zero channels, rate or bits leave the time
// unknown.
INSTANTIATE_TEST_SUITE_P(
    Rows, FormatLinesTest,
    testing::Values(
        FormatRow{"eight_bit_mono",
                  ConsistentFormat(1, 11025, 8),
                  11025,
                  {"ファイル形式－ 1(PCM)", "チャンネル数－ 1(モノラル)", "サンプリングレート－ 11025Hz",
                   "１秒あたりのバイト数－ 11025バイト", "最小データ長－ 1バイト", "サンプリングビット数－ 8ビット"},
                  "再生時間 － 1.00秒"},
        FormatRow{"format_tag_3", WithTag(3), 176400,
                  Concat(Concat({"ファイル形式－ 3(PCMでない)"},
                                Lines(kStereo16FormatLines.begin() + 1, kStereo16FormatLines.end())),
                         {"符号化－ IEEE 浮動小数点"}),
                  "再生時間 － 1.00秒"},
        // Without its extension the sub-format is unknown: nothing to draw.
        FormatRow{"format_tag_fffe_is_negative", WithTag(-2), 176400,
                  Concat(Concat({"ファイル形式－ -2(PCMでない)"},
                                Lines(kStereo16FormatLines.begin() + 1, kStereo16FormatLines.end())),
                         {"符号化－ 拡張形式(拡張フィールドがありません)"}),
                  "再生時間 － 1.00秒", true},
        // Compressed data with no bytes per second (ffmpeg's MP3 in WAVE):
        // players that stream by it divide by 0.
        FormatRow{"compressed_without_bytes_per_second",
                  PcmFormat{0x55, 1, 8000, 0, 1, 0},
                  1000,
                  {"ファイル形式－ 85(PCMでない)", "チャンネル数－ 1(モノラル)", "サンプリングレート－ 8000Hz",
                   "１秒あたりのバイト数－ 0バイト", "最小データ長－ 1バイト", "サンプリングビット数－ 0ビット",
                   "符号化－ MPEG レイヤー3",
                   "圧縮形式なのに１秒あたりのバイト数か最小データ長が0以下です(再生できないプレーヤーがあります)。"},
                  "再生時間 － 不明", true},
        // 24-bit data are timed from their bytes and width, not from the
        // 16-bit values the store holds.
        FormatRow{"twenty_four_bit",
                  ConsistentFormat(1, 44100, 24),
                  132300,
                  {"ファイル形式－ 1(PCM)", "チャンネル数－ 1(モノラル)", "サンプリングレート－ 44100Hz",
                   "１秒あたりのバイト数－ 132300バイト", "最小データ長－ 3バイト", "サンプリングビット数－ 24ビット"},
                  "再生時間 － 1.00秒"},
        FormatRow{"twenty_four_bit_stereo",
                  ConsistentFormat(2, 48000, 24),
                  288000,
                  {"ファイル形式－ 1(PCM)", "チャンネル数－ 2(ステレオ)", "サンプリングレート－ 48000Hz",
                   "１秒あたりのバイト数－ 288000バイト", "最小データ長－ 6バイト", "サンプリングビット数－ 24ビット"},
                  "再生時間 － 1.00秒"},
        FormatRow{"no_bits_has_no_playing_time",
                  PcmFormat{1, 2, 44100, 0, 0, 0},
                  8,
                  {"ファイル形式－ 1(PCM)", "チャンネル数－ 2(ステレオ)", "サンプリングレート－ 44100Hz",
                   "１秒あたりのバイト数－ 0バイト", "最小データ長－ 0バイト", "サンプリングビット数－ 0ビット"},
                  "再生時間 － 不明"},
        FormatRow{"twenty_four_bit_without_channels_has_no_playing_time",
                  PcmFormat{1, 0, 44100, 0, 0, 24},
                  8,
                  {"ファイル形式－ 1(PCM)", "チャンネル数－ 0", "サンプリングレート－ 44100Hz",
                   "１秒あたりのバイト数－ 0バイト", "最小データ長－ 0バイト", "サンプリングビット数－ 24ビット"},
                  "再生時間 － 不明"},
        FormatRow{"bytes_per_second_contradicts", PcmFormat{1, 2, 44100, 176401, 4, 16}, 176400,
                  Concat(Lines{"ファイル形式－ 1(PCM)", "チャンネル数－ 2(ステレオ)", "サンプリングレート－ 44100Hz",
                               "１秒あたりのバイト数－ 176401バイト", "最小データ長－ 4バイト",
                               "サンプリングビット数－ 16ビット"},
                         {"サンプリングレート・ビット、１秒あたりのバイト数が矛盾してます。"}),
                  "再生時間 － 1.00秒"},
        FormatRow{"block_contradicts", PcmFormat{1, 2, 44100, 176400, 2, 16}, 176400,
                  Concat(Lines{"ファイル形式－ 1(PCM)", "チャンネル数－ 2(ステレオ)", "サンプリングレート－ 44100Hz",
                               "１秒あたりのバイト数－ 176400バイト", "最小データ長－ 2バイト",
                               "サンプリングビット数－ 16ビット"},
                         {"チャンネル数、サンプリングビット、最小データ長が矛盾してます。"}),
                  "再生時間 － 1.00秒"},
        // 12-bit mono at 11025 Hz needs 16537.5 bytes a second and 1.5 bytes a
        // block: no whole number agrees, so both warnings stand.
        FormatRow{"twelve_bit_warns_whatever_it_stores",
                  PcmFormat{1, 1, 11025, 16538, 2, 12},
                  22050,
                  {"ファイル形式－ 1(PCM)", "チャンネル数－ 1(モノラル)", "サンプリングレート－ 11025Hz",
                   "１秒あたりのバイト数－ 16538バイト", "最小データ長－ 2バイト", "サンプリングビット数－ 12ビット",
                   "サンプリングレート・ビット、１秒あたりのバイト数が矛盾してます。",
                   "チャンネル数、サンプリングビット、最小データ長が矛盾してます。"},
                  "再生時間 － 1.00秒"},
        // A product beyond 2^53 must still compare exactly.
        FormatRow{"huge_product_compares_exactly",
                  PcmFormat{1, 32767, 2147483647, -8388608, -8192, 32767},
                  8,
                  {"ファイル形式－ 1(PCM)", "チャンネル数－ 32767", "サンプリングレート－ 2147483647Hz",
                   "１秒あたりのバイト数－ -8388608バイト", "最小データ長－ -8192バイト",
                   "サンプリングビット数－ 32767ビット",
                   "サンプリングレート・ビット、１秒あたりのバイト数が矛盾してます。",
                   "チャンネル数、サンプリングビット、最小データ長が矛盾してます。"},
                  "再生時間 － 0.00秒"},
        FormatRow{"four_channels_have_no_suffix",
                  ConsistentFormat(4, 8000, 16),
                  64000,
                  {"ファイル形式－ 1(PCM)", "チャンネル数－ 4", "サンプリングレート－ 8000Hz",
                   "１秒あたりのバイト数－ 64000バイト", "最小データ長－ 8バイト", "サンプリングビット数－ 16ビット"},
                  "再生時間 － 1.00秒"},
        FormatRow{"no_channels_has_no_playing_time",
                  PcmFormat{1, 0, 44100, 0, 0, 16},
                  8,
                  {"ファイル形式－ 1(PCM)", "チャンネル数－ 0", "サンプリングレート－ 44100Hz",
                   "１秒あたりのバイト数－ 0バイト", "最小データ長－ 0バイト", "サンプリングビット数－ 16ビット"},
                  "再生時間 － 不明"},
        FormatRow{"no_rate_has_no_playing_time",
                  PcmFormat{1, 2, 0, 0, 4, 16},
                  8,
                  {"ファイル形式－ 1(PCM)", "チャンネル数－ 2(ステレオ)", "サンプリングレート－ 0Hz",
                   "１秒あたりのバイト数－ 0バイト", "最小データ長－ 4バイト", "サンプリングビット数－ 16ビット"},
                  "再生時間 － 不明"}),
    [](const auto& info) { return std::string(info.param.name); });

// Files the inspection turns away, with the whole report each gives.
struct RejectionRow {
    // One rejection case: the command-line argument, the file stored under "test.wav" (or none),
    // the whole report, and how many opens the walk should make.
    const char* name;
    std::string argument;
    Bytes file;  // stored as "test.wav"; empty for no file at all
    Lines lines;
    // Zero where the walk stops before opening, for example on a missing file or one too short to
    // read.
    int opens;
};

void PrintTo(const RejectionRow& row, std::ostream* os) { *os << row.name; }

class RejectionTest : public testing::TestWithParam<RejectionRow> {};

TEST_P(RejectionTest, ReportsAndLeavesTheStateUnusable)
{
    const RejectionRow& row = GetParam();
    MemoryFileSystem files;
    if (!row.file.empty())
        files.AddFile("test.wav", row.file);
    // Added in every row, so the "locked.wav" row finds a file that exists but cannot be read.
    files.AddUnreadable("locked.wav");
    const auto [lines, state] = WalkWithReport(row.argument, files);
    EXPECT_EQ(lines, row.lines);
    EXPECT_FALSE(state.HeaderOK);
    // The state keeps the path exactly as given, even when it was rejected.
    EXPECT_EQ(state.WavePath, row.argument);
    EXPECT_EQ(files.opens, row.opens);
    EXPECT_EQ(files.openFiles, 0);
}

// 44 header bytes + 8 data bytes = 52, the size shown in the rejection rows.
Bytes Canonical() { return WaveBuilder().Header(kStereo16).Data(Repeat(8)).Build(); }

Bytes WithByte(Bytes bytes, std::size_t at, std::uint8_t value)
{
    // Replaces one byte. The rows use it on the tags at offsets 0, 8 and 15.
    bytes[at] = value;
    return bytes;
}

// A file of 43 bytes is rejected from its size alone, with no file lines and no open. The tag rows
// open once and report after the file lines. Byte 15 is the last of "fmt ", so the id reads as
// "fmt" plus U+FFFD, and the chunk is walked as an unknown one.
INSTANTIATE_TEST_SUITE_P(
    Rows, RejectionTest,
    testing::Values(
        RejectionRow{"no_argument", "", {}, {"WAVEファイルが異常です"}, 0},
        RejectionRow{
            "missing_file", "nothing.wav", {}, {"WAVEファイルが異常です", "ファイルを開けません－ nothing.wav"}, 0},
        RejectionRow{"a_quote_inside_is_not_unquoted",
                     "\"te\"st.wav\"",
                     Canonical(),
                     {"WAVEファイルが異常です", "ファイルを開けません－ \"te\"st.wav\""},
                     0},
        RejectionRow{"controls_in_a_missing_path_are_not_shown",
                     "a\x1b[2J\nb\xff\xfe\xc2\x85.wav",
                     {},
                     {"WAVEファイルが異常です", "ファイルを開けません－ a\uFFFD[2J\uFFFDb\uFFFD\uFFFD.wav"},
                     0},
        RejectionRow{
            "unreadable_file", "locked.wav", {}, {"WAVEファイルが異常です", "ファイルを開けません－ locked.wav"}, 0},
        RejectionRow{"forty_three_bytes", "test.wav", Repeat(43, 'R'), {"WAVEファイルが異常です"}, 0},
        RejectionRow{"no_riff_tag", "test.wav", WithByte(Canonical(), 0, 'r'),
                     Concat(FileLines(52), {"ヘッダーが \"RIFF\" になっていません"}), 1},
        RejectionRow{"no_wave_tag", "test.wav", WithByte(Canonical(), 8, 'w'),
                     Concat(FileLines(52), {"データヘッダーが \"WAVEfmt \" になっていません。"}), 1},
        // What stands where "fmt " should is walked as a chunk; no format
        // chunk follows.
        RejectionRow{
            "no_fmt_tag", "test.wav", WithByte(Canonical(), 15, 0),
            Concat(FileLines(52), {"データテキスト－ fmt\uFFFD", "データ長－ 16", "", "データテキスト－ data",
                                   "データ長－ 8", "データヘッダーが \"WAVEfmt \" になっていません。"}),
            1}),
    [](const auto& info) { return std::string(info.param.name); });

// The path is taken as given: a name in quotation marks is that name. The
// report shows it without the controls that would split its line.
TEST(WaveWalkTest, TakesThePathAsGivenAndShowsItSafely)
{
    // One path is in quotation marks and one has an escape and a line feed. Neither is changed for
    // opening, and only the shown copy is cleaned.
    for (const std::string path : {"\"q.wav\"", "a\x1b[31m\nb.wav"}) {
        MemoryFileSystem files;
        files.AddFile(path, Canonical());
        const auto [lines, state] = WalkWithReport(path, files);
        EXPECT_EQ(state.WavePath, path);
        ASSERT_FALSE(lines.empty());
        // The name line uses ShowPath, so the escape and the line feed cannot split the report or
        // reach the terminal.
        EXPECT_EQ(lines[0], "ファイル名－ " + ShowPath(path));
        EXPECT_TRUE(state.HeaderOK);
    }
}

TEST(WaveWalkTest, OpenFailingAfterTheQueryIsReportedAfterTheFileLines)
{
    // The file can vanish between the size query and the open.
    class VanishingFiles final : public FileSystem {
    public:
        std::optional<FileFacts> QueryFile(const std::string&, std::string*) override
        {
            // The size query succeeds with 100 bytes, so the file lines are written before the
            // open fails.
            return FileFacts{100, MemoryFileSystem::kDefaultTime, {}};
        }
        bool Exists(const std::string&) override { return true; }
        // Always null: the open fails after the query succeeded.
        std::unique_ptr<InputFile> OpenForReading(const std::string&, std::string*) override { return nullptr; }
    } files;
    const auto [lines, state] = WalkWithReport("test.wav", files);
    // The failure line follows the file lines directly. No format or walk line appears.
    EXPECT_EQ(lines, Concat(FileLines(100), {"ファイルを開けません－ test.wav"}));
    EXPECT_FALSE(state.HeaderOK);
}

TEST(SampleReaderTest, ReadsEightBitSamplesAsUnsignedBytes)
{
    // In 8-bit data, each byte is one sample, so DataLength equals the 5 bytes.
    InspectedFile run(WaveBuilder().Header(ConsistentFormat(1, 8000, 8)).Data({0, 128, 255, 7, 9}).Build());
    ASSERT_EQ(run.state.DataLength, 5);
    SampleReader samples = run.Samples();
    std::vector<int> read;
    for (int k = 0; k < 5; ++k)
        read.push_back(samples.ReadUnsigned8(k));
    EXPECT_EQ(read, (std::vector<int>{0, 128, 255, 7, 9}));
}

TEST(SampleReaderTest, DecodesSixteenBitSamplesAsSignedLittleEndian)
{
    // Int16Samples stores each value little-endian: 6 samples, 12 bytes, DataLength 6.
    InspectedFile run(WaveBuilder()
                          .Header(ConsistentFormat(1, 8000, 16))
                          .Data(Int16Samples({-32768, -1, 0, 1, 32767, 0x1234}))
                          .Build());
    ASSERT_EQ(run.state.DataLength, 6);
    SampleReader samples = run.Samples();
    std::vector<int> read;
    for (int k = 0; k < 6; ++k)
        read.push_back(samples.ReadInt16(k));
    // Both ends of the 16-bit range and 0x1234 check the byte order and the sign.
    EXPECT_EQ(read, (std::vector<int>{-32768, -1, 0, 1, 32767, 0x1234}));
}

TEST(SampleReaderTest, DataChunkBeyondTheFileReadsAsZeroWithoutTakingItsDeclaredMemory)
{
    // 0x7FFFE001 is below the placeholders, so the size counts as real and the chunk as cut. Three
    // samples (6 bytes) plus one raw byte are present.
    InspectedFile run(
        WaveBuilder().Header(kStereo16).Chunk("data", 0x7FFFE001, Int16Samples({5, -6, 7})).Raw({0x08}).Build());
    // floor(0x7FFFE001 / 2) = 0x3FFFF000, from the declared size and not the 7 present bytes.
    EXPECT_EQ(run.state.DataLength, 0x3FFFF000);
    EXPECT_EQ(run.state.Samples.presentBytes, 7) << "only the bytes the file holds";
    SampleReader samples = run.Samples();
    EXPECT_EQ(samples.ReadInt16(2), 7);
    // Sample 3 has only its low byte, 0x08, in the file. The missing high byte reads as zero,
    // giving 8.
    EXPECT_EQ(samples.ReadInt16(3), 8) << "a value cut by the end of the file keeps its low byte";
    EXPECT_EQ(samples.ReadInt16(4), 0);
    // The last index the declared size allows still reads as zero, with no buffer that large held
    // in memory.
    EXPECT_EQ(samples.ReadInt16(0x3FFFEFFF), 0);
}

TEST(SampleReaderTest, SecondDataChunkReplacesTheSamplesOfTheFirst)
{
    InspectedFile run(
        WaveBuilder().Header(kStereo16).Data(Int16Samples({1, 2, 3, 4})).Data(Int16Samples({9, 8})).Build());
    ASSERT_EQ(run.state.DataLength, 2);
    SampleReader samples = run.Samples();
    // Only the last data chunk's samples are read. The first chunk's 1 to 4 are no longer
    // reachable.
    EXPECT_EQ(samples.ReadInt16(0), 9);
    EXPECT_EQ(samples.ReadInt16(1), 8);
}

// The samples stay in the file until the plot asks for them.
TEST(SampleReaderTest, InspectionReadsNoSampleAndThePlotOnlyItsPicks)
{
    // 4 MiB of data followed by a LIST chunk. The last line shows the walk reached the chunk past
    // the data.
    InspectedFile run(WaveBuilder().Header(kStereo16).Data(Repeat(4 << 20, 0x11)).Chunk("LIST", Repeat(4)).Build());
    ASSERT_EQ(run.lines().back(), "データ長－ 4");
    // The walk reads a window at the start and one where it jumps to the LIST chunk, not the 4 MiB
    // in between.
    EXPECT_LE(run.files.bytesRead, 2 * 64 * 1024) << "a window at the start and one at the LIST chunk";

    const std::int64_t walked = run.files.bytesRead;
    RecordingPicture picture(437, 100);
    DrawFromFile(run.state, run.files, picture);
    // 437 columns at 4096 bytes at most each. The next check shows that drawing reads at least
    // something.
    EXPECT_LE(run.files.bytesRead - walked, 2 * 437 * 4096) << "a block at most for each pick";
    EXPECT_GT(run.files.bytesRead, walked);
    EXPECT_EQ(run.files.openFiles, 0) << "the drawing lets go of the file";
}

// A file changed since it was walked is not what the report describes: no
// sample of it is drawn, only the centre line.
TEST(SampleReaderTest, FileChangedSinceTheWalkGivesNoReader)
{
    InspectedFile cut(WaveBuilder().Header(ConsistentFormat(1, 8000, 16)).Data(Repeat(64, 1)).Build());
    // The walked file was 44 + 64 = 108 bytes. Truncating it to 60 makes the size disagree with
    // what the walk saw.
    cut.files.Truncate("test.wav", 60);
    EXPECT_FALSE(OpenSampleReader(cut.files, cut.state));

    InspectedFile touched(WaveBuilder().Header(ConsistentFormat(1, 8000, 16)).Data(Repeat(64, 1)).Build());
    // Same size but other samples and another date. The date is what shows that the file changed.
    touched.files.AddFile("test.wav", WaveBuilder().Header(ConsistentFormat(1, 8000, 16)).Data(Repeat(64, 2)).Build(),
                          {2025, 1, 2, 3, 4, 5});
    EXPECT_FALSE(OpenSampleReader(touched.files, touched.state));
    RecordingPicture picture(8, 100);
    DrawFromFile(touched.state, touched.files, picture);
    // With no reader, the picture gets only the centre line for an 8 × 100 area.
    EXPECT_EQ(picture.calls, CentreLineCalls(8, 100));

    InspectedFile same(WaveBuilder().Header(ConsistentFormat(1, 8000, 16)).Data(Repeat(64, 1)).Build());
    // An untouched file still opens, so the refusals above come from the changes.
    EXPECT_TRUE(OpenSampleReader(same.files, same.state));
}

// Every event of the walk, as one line each; it asks for details, and stops
// the walk at the chunk at `stopAt`.
class RecordingListener final : public WalkListener {
public:
    // Each event is recorded as text, so a whole walk compares as one vector of strings.
    void OnPath(const std::string& path) override { events.push_back("path " + path); }
    void OnFile(const FileFacts& facts) override { events.push_back("file " + std::to_string(facts.size)); }
    void OnFormat(const FormatChunk& f) override { events.push_back("format " + std::to_string(f.record.Channels)); }
    void OnWarning(FormatWarning w) override
    {
        // Only two warnings exist here; anything but BytesPerSecond is recorded as block-align.
        events.push_back(w == FormatWarning::BytesPerSecond ? "warning bytes-per-second" : "warning block-align");
    }
    Walking OnChunk(const WalkedChunk& chunk) override
    {
        const ChunkHeader& c = chunk.header;
        events.push_back("chunk " + std::string(c.id.begin(), c.id.end()) + " at " + std::to_string(c.offset) +
                         " size " + std::to_string(c.size));
        // chunk.data is set only for a data chunk the walk took as the data. It gives the body
        // offset, the length in 16-bit values, and the bytes present.
        if (const DataChunk* d = chunk.data)
            events.push_back("data at " + std::to_string(d->bodyOffset) + " length " + std::to_string(d->dataLength) +
                             " present " + std::to_string(d->presentBytes) + " of the chunk at " +
                             std::to_string(d->header.offset));
        if (chunk.details != nullptr)
            events.push_back("details " + std::to_string(chunk.details->fields.size()));
        // Stop is returned on the chunk at stopAt. The default of -1 matches no offset, so the
        // walk goes on.
        return c.offset == stopAt ? Walking::Stop : Walking::GoOn;
    }
    // Asking for details makes the walk fill chunk.details, which shows as "details 1" for the
    // fact chunk.
    bool WantsDetails() const override { return true; }
    // The damage kind is recorded as a number; 0 is what the cut data chunk gives.
    void OnDamage(const Damage& d) override { events.push_back("damage " + std::to_string(int(d.kind))); }
    void OnEnd(const Inspection& i) override
    {
        // A stopped walk still reports ok(). `stopped` tells it apart from a walk that reached the
        // end.
        events.push_back(i.ok() ? (i.stopped ? "end stopped" : "end ok") : "end rejected");
    }
    std::vector<std::string> events;
    // The offset of the chunk to stop at. The rows set it from EventRow::stopAt.
    std::int64_t stopAt = -1;
};

struct EventRow {
    const char* name;
    Bytes file;  // as "test.wav"
    std::vector<std::string> events;
    // The chunk offset at which the listener stops. -1 never stops.
    std::int64_t stopAt = -1;
};

void PrintTo(const EventRow& row, std::ostream* os) { *os << row.name; }

class WalkEventTest : public testing::TestWithParam<EventRow> {};

TEST_P(WalkEventTest, TellsWhatItMeetsInFileOrder)
{
    MemoryFileSystem files;
    files.AddFile("test.wav", GetParam().file);
    RecordingListener listener;
    listener.stopAt = GetParam().stopAt;
    WalkWaveFile("test.wav", files, listener);
    EXPECT_EQ(listener.events, GetParam().events);
    // Each walk must close the file, even one that was stopped.
    EXPECT_EQ(files.openFiles, 0);

    // Every event, and the answer to it, passes through a forwarding
    // listener unchanged.
    RecordingListener behind;
    behind.stopAt = GetParam().stopAt;
    ForwardingListener forwarding(behind);
    // The same file is walked again through the forwarder. Matching events also show that the Stop
    // answer reached the walk.
    WalkWaveFile("test.wav", files, forwarding);
    EXPECT_EQ(behind.events, GetParam().events);
}

// Traces. Fact is at 36, its 4 bytes bring data to 48 with its body at 56, and 8 bytes later LIST
// is at 64; 64 + 8 + 2 = 74 is the file size. Bytes per second of 1000 against 176400 gives the
// warning. Cut data declares 100 bytes (length 50) but 10 are present. The stop comes at fact, so
// data is never reported and the cut is never found. 43 bytes end before the file event.
INSTANTIATE_TEST_SUITE_P(
    Rows, WalkEventTest,
    testing::Values(EventRow{"chunks_around_the_data",
                             WaveBuilder()
                                 .Header({1, 2, 44100, 1000, 4, 16})
                                 .Chunk("fact", {1, 0, 0, 0})
                                 .Data(Repeat(8))
                                 .Chunk("LIST", {'a', 'b'})
                                 .Build(),
                             {"path test.wav", "file 74", "format 2", "warning bytes-per-second",
                              "chunk fact at 36 size 4", "details 1", "chunk data at 48 size 8",
                              "data at 56 length 4 present 8 of the chunk at 48", "chunk LIST at 64 size 2", "end ok"}},
                    EventRow{"data_cut_short",
                             WaveBuilder().Header(kStereo16).Chunk("data", 100, Repeat(10)).Build(),
                             {"path test.wav", "file 54", "format 2", "chunk data at 36 size 100",
                              "data at 44 length 50 present 10 of the chunk at 36", "damage 0", "end ok"}},
                    // A listener that has what it wants ends the walk: nothing
                    // after that chunk is read, and no finding of the whole.
                    EventRow{"stopped_by_the_listener",
                             WaveBuilder().Header(kStereo16).Chunk("fact", {1, 0, 0, 0}).Chunk("data", 100, {}).Build(),
                             {"path test.wav", "file 56", "format 2", "chunk fact at 36 size 4", "details 1",
                              "end stopped"},
                             36},
                    EventRow{"rejected_after_the_file_lines",
                             WithByte(Canonical(), 0, 'r'),
                             {"path test.wav", "file 52", "end rejected"}},
                    EventRow{"rejected_before_them", Repeat(43, 'R'), {"path test.wav", "end rejected"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Ten thousand chunks show what a million would (bench/million-chunks.sh
// times those): one pass, each byte read once.
TEST(WaveWalkTest, WalksTenThousandEmptyChunksInOnePassOverTheFile)
{
    WaveBuilder builder;
    builder.Header(kStereo16);
    // Each empty chunk is just an 8-byte header.
    for (int i = 0; i < 10'000; ++i)
        builder.Chunk("junk", {});
    InspectedFile run(builder.Build());
    // Ten lines before the chunks, three per chunk (blank, id, size), and one final line saying
    // there is no data chunk.
    EXPECT_EQ(run.lines().size(), 10 + 3 * 10'000u + 1) << "and no data chunk";
    EXPECT_TRUE(run.state.HeaderOK);
    // 36 + 10000 × 8 = 80036 bytes in the file. Allowing one 64 KiB window over that means no byte
    // is read twice.
    EXPECT_LE(run.files.bytesRead, 80'036 + 64 * 1024) << "each byte is read once";
}

}  // namespace
}  // namespace kelvorin
