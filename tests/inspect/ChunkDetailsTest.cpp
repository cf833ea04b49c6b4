// What the chunks people read say: one row per chunk kind and per edge a
// reader must survive (a body too short for its fields, a count no body
// holds, text that is not UTF-8), each checked as the report's detail lines.
#include "MemoryFileSystem.h"
#include "WaveBuilder.h"
#include "inspect/ChunkDecoders.h"
#include "platform/Text.h"
#include "inspect/XmlElements.h"
#include "present/DetailLines.h"
#include "inspect/WaveWalk.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace kelvorin {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;
using namespace std::string_view_literals;
using namespace pieces;

// Every chunk's details, each headed by "[id]".
class DetailRecorder final : public WalkListener {
public:
    // Returns true so the walk decodes chunk bodies into the details this recorder prints.
    bool WantsDetails() const override { return true; }
    Walking OnChunk(const WalkedChunk& chunk) override
    {
        // Chunks with no details leave no heading, so each row's expected lines hold only the
        // chunks it is about, and the exif LIST row expects an empty list.
        if (chunk.details == nullptr)
            return Walking::GoOn;
        // The heading is the chunk id as text, so "cue " keeps its trailing blank in "[cue ]".
        lines.push_back("[" + DecodeChunkId(chunk.header.id) + "]");
        for (const std::string& line : DetailLines(*chunk.details))
            lines.push_back(line);
        // GoOn after every chunk lets the walk reach the data chunk and whatever follows it.
        return Walking::GoOn;
    }
    Lines lines;
};

// Puts the bytes in an in-memory file system under one fixed name and walks them, so no row
// touches the disk.
Lines DetailsOf(const Bytes& file)
{
    MemoryFileSystem files;
    files.AddFile("test.wav", file);
    DetailRecorder recorder;
    // The walk's own result is dropped: only the recorded lines are checked.
    WalkWaveFile("test.wav", files, recorder);
    return recorder.lines;
}

// The 48000 rate turns frame positions into the times the rows expect, e.g. 48000 frames as
// 00:00:01.000.
const PcmFormat kMono48k = ConsistentFormat(1, 48000, 16);

// A file of 48 kHz mono with the given chunks after the format, then data.
Bytes After(const Bytes& chunks) { return WaveBuilder().Header(kMono48k).Raw(chunks).Data(Bytes(8, 0)).Build(); }

// The 602 bytes of a version 2 bext, then its coding history.
Bytes Bext(std::uint16_t version, std::uint64_t timeReference, std::string_view codingHistory)
{
    // A 64-byte UMID, zero but for its first two bytes and its last, so kUmid can spell it out.
    Bytes umid(64, 0);
    umid[0] = 0x06, umid[1] = 0x0A, umid[63] = 0xFF;
    // The fixed fields come to 256+32+32+10+8 = 338 bytes. The time reference, split low half
    // first, adds 8, the version 2, the UMID 64, the five loudness values 10 and the reserved
    // bytes 180, making 602 before the coding history.
    return Join({Fixed("Take 3", 256), Fixed("Recorder X", 32), Fixed("REF123", 32), Fixed("2024-05-06", 10),
                 Fixed("07:08:09", 8), Le32(static_cast<std::uint32_t>(timeReference)),
                 Le32(static_cast<std::uint32_t>(timeReference >> 32)), Le16(static_cast<std::int16_t>(version)), umid,
                 Le16(-2300), Le16(450), Le16(-100), Le16(-1800), Le16(-2000), Bytes(180, 0), Text(codingHistory)});
}

// One 24-byte cue point: id, position, the "data" chunk id, two zero offsets, and the frame again
// as the sample offset.
Bytes CuePoint(std::uint32_t id, std::uint32_t frame)
{
    return Join({Le32(id), Le32(frame), Text("data"), Le32(0), Le32(0), Le32(frame)});
}

// A 36-byte header of nine 32-bit fields declaring `loops`, then `loopsPresent` loops of 24 bytes
// each. The two counts differ so that a body can claim more loops than it holds.
Bytes Smpl(std::uint32_t loops, std::uint32_t loopsPresent)
{
    // Unity note 60, pitch fraction 0x80000000 (printed unsigned as 2147483648), SMPTE format 25,
    // and an offset whose four bytes print as 01:02:03:04.
    Bytes body = Join(
        {Le32(0), Le32(0), Le32(20833), Le32(60), Le32(0x80000000u), Le32(25), Le32(0x01020304), Le32(loops), Le32(0)});
    // Loop i runs from frame 100*i to 100*i+99 with type 1 and play count 3, so loop 2 spans 100
    // to 199.
    for (std::uint32_t i = 0; i < loopsPresent; ++i)
        body = Join({body, Le32(i), Le32(1), Le32(100 * i), Le32(100 * i + 99), Le32(0), Le32(3)});
    return body;
}

// The UMID's 64 bytes as 128 lower-case hex digits: 06 0a, then 122 zeros for the 61 zero bytes,
// then ff.
const std::string kUmid = "060a" + std::string(122, '0') + "ff";

// A row's name becomes its test name; details must equal DetailsOf(file) line for line.
struct DetailRow {
    const char* name;
    Bytes file;
    Lines details;
};

// Makes a failing row print by its name instead of dumping its bytes.
void PrintTo(const DetailRow& row, std::ostream* os) { *os << row.name; }

class ChunkDetailsTest : public testing::TestWithParam<DetailRow> {};

// Compares the whole list, so an extra, missing or reordered line fails the row.
TEST_P(ChunkDetailsTest, TellsWhatTheBodySays) { EXPECT_EQ(DetailsOf(GetParam().file), GetParam().details); }

// The bext rows differ only in the time-of-day line passed in. 172800024 frames at 48000 are 3600
// s and 24 frames.
Lines BextLines(const std::string& time)
{
    // The CR LF in the coding history splits it into a first line after the label and continuation
    // lines indented four spaces. A trailing CR LF adds no empty line, so both bext rows share
    // these lines.
    return {"[bext]",
            "  説明－ Take 3",
            "  作成者－ Recorder X",
            "  作成者の参照番号－ REF123",
            "  作成日－ 2024-05-06",
            "  作成時刻－ 07:08:09",
            "  タイムリファレンス(サンプル)－ 172800024",
            time,
            "  バージョン－ 2",
            "  UMID－ " + kUmid,
            "  ラウドネス値(0.01 LUFS)－ -2300",
            "  ラウドネスレンジ(0.01 LU)－ 450",
            "  最大トゥルーピーク(0.01 dBTP)－ -100",
            "  最大モーメンタリーラウドネス(0.01 LUFS)－ -1800",
            "  最大ショートタームラウドネス(0.01 LUFS)－ -2000",
            "  符号化履歴－ A=PCM,F=48000,W=16,M=mono",
            "    T=take"};
}

// Takes the vector by value and cuts the copy to size bytes, building bodies shorter than their
// fields.
Bytes Prefix(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

// An INFO list of count INAM items, 10 bytes each: an 8-byte header and "ab".
Bytes ManyItems(std::size_t count)
{
    Bytes body = Text("INFO");
    for (std::size_t i = 0; i < count; ++i)
        body = Join({body, Chunk("INAM", Text("ab"))});
    return body;
}

// Keeps `shown` titles and ends with one line counting the rest, so 1003 items give 1000 titles
// and "ほか 3 件".
Lines ManyItemLines(std::size_t shown, std::size_t leftOut)
{
    Lines lines{"[LIST]", "  リストの種類－ INFO"};
    for (std::size_t i = 0; i < shown; ++i)
        lines.push_back("  題名－ ab");
    lines.push_back("  項目－ ほか " + std::to_string(leftOut) + " 件");
    return lines;
}

// A cue body declaring exactly as many points as it holds, point i with id i at frame 0.
Bytes ManyCuePoints(std::uint32_t count)
{
    Bytes body = Le32(count);
    for (std::uint32_t i = 0; i < count; ++i)
        body = Join({body, CuePoint(i, 0)});
    return body;
}

// Points are numbered from 1 though their ids start at 0, and every point at frame 0 reads
// 00:00:00.000.
Lines ManyCueLines(std::uint32_t declared, std::size_t shown, std::size_t leftOut)
{
    // The declared count is printed as written, even when fewer points are shown.
    Lines lines{"[cue ]", "  キューポイント数－ " + std::to_string(declared)};
    for (std::size_t i = 0; i < shown; ++i)
        for (const std::string& line :
             {"  キューポイント " + std::to_string(i + 1) + "－", "    ID－ " + std::to_string(i),
              std::string("    位置(フレーム)－ 0"), std::string("    時刻－ 00:00:00.000")})
            lines.push_back(line);
    // The points past the kept ones are counted on one line, not listed.
    lines.push_back("  キューポイント－ ほか " + std::to_string(leftOut) + " 件");
    return lines;
}

// 70000 bytes, longer than the detail text cap, so the comment comes out cut.
const std::string kLongNote = std::string(70000, 'n');

// Worked numbers for the rows. bext_too_short holds 256+10 = 266 of 602 bytes. The INAM claiming
// 100 bytes needs 4+8+100 = 112 where the list holds 15. 72024 frames at 48000 show 00:00:01.500.
// A million cue points need 4+24*1000000 = 24000004 bytes where 52 are held. The 22-byte smpl
// reaches the pitch fraction (bytes 16 to 19) but not the SMPTE format (bytes 20 to 23). The
// capped note is kMaxDetailTextBytes-3 letters plus the three-byte UTF-8 ellipsis.
INSTANTIATE_TEST_SUITE_P(
    Rows, ChunkDetailsTest,
    testing::Values(
        DetailRow{"bext_every_field",
                  After(Chunk("bext", Bext(2, 172800024, "A=PCM,F=48000,W=16,M=mono\r\nT=take\r\n"))),
                  BextLines("  タイムリファレンス(時刻)－ 01:00:00.000")},
        // Broadcast recorders write bext before the format chunk: its time
        // is still told at the format's rate, found ahead of the walk.
        DetailRow{"bext_before_the_format",
                  WaveBuilder()
                      .Start()
                      .Raw(Chunk("bext", Bext(2, 172800024, "A=PCM,F=48000,W=16,M=mono\r\nT=take")))
                      .Format(kMono48k)
                      .Data(Bytes(8, 0))
                      .Build(),
                  BextLines("  タイムリファレンス(時刻)－ 01:00:00.000")},
        DetailRow{
            "bext_too_short",
            After(Chunk("bext", Join({Fixed("Take 3", 256), Fixed("Rec", 10)}))),
            {"[bext]", "  説明－ Take 3", "  作成者－ Rec", "  破損－ 本体が足りません(602バイト中 266バイト)。"}},
        DetailRow{"bext_in_cp932",
                  After(Chunk("bext", Join({Text("\x89\xB9\x82\xCC\x98\x5E\x89\xB9"), Bytes(594, 0)}))),
                  {"[bext]", "  説明－ 音の録音", "  作成者－ ", "  作成者の参照番号－ ", "  作成日－ ",
                   "  作成時刻－ ", "  タイムリファレンス(サンプル)－ 0", "  タイムリファレンス(時刻)－ 00:00:00.000",
                   "  バージョン－ 0"}},
        DetailRow{"info_in_utf8_with_a_control",
                  After(Chunk("LIST", Join({Text("INFO"), Chunk("INAM", Text("朝の\x1b[31m歌\0\0"sv)),
                                            Chunk("IART", Text("Someone\0"sv)), Chunk("IXYZ", Text("odd"))}))),
                  {"[LIST]", "  リストの種類－ INFO", "  題名－ 朝の\uFFFD[31m歌", "  アーティスト－ Someone",
                   "  IXYZ－ odd"}},
        DetailRow{"info_in_cp932",
                  After(Chunk("LIST", Join({Text("INFO"), Chunk("ICMT", Text("\x83\x65\x83\x58\x83\x67\xB1"))}))),
                  {"[LIST]", "  リストの種類－ INFO", "  コメント－ テストｱ"}},
        DetailRow{
            "info_item_longer_than_the_list",
            After(Chunk("LIST", Join({Text("INFO"), Text("INAM"), Le32(100), Text("cut")}))),
            {"[LIST]", "  リストの種類－ INFO", "  題名－ cut", "  破損－ 本体が足りません(112バイト中 15バイト)。"}},
        DetailRow{"info_of_more_items_than_kept", After(Chunk("LIST", ManyItems(1003))), ManyItemLines(1000, 3)},
        DetailRow{
            "info_text_capped",
            After(Chunk("LIST", Join({Text("INFO"), Chunk("ICMT", Text(kLongNote))}))),
            {"[LIST]", "  リストの種類－ INFO", "  コメント－ " + std::string(kMaxDetailTextBytes - 3, 'n') + "…"}},
        DetailRow{"cue_and_its_labels",
                  After(Join({Chunk("cue ", Join({Le32(2), CuePoint(1, 48000), CuePoint(7, 72024)})),
                              Chunk("LIST", Join({Text("adtl"), Chunk("labl", Join({Le32(1), Text("Intro\0"sv)})),
                                                  Chunk("note", Join({Le32(7), Text("a note\0"sv)})),
                                                  Chunk("ltxt", Join({Le32(7), Le32(480), Text("rgn "), Le16(0),
                                                                      Le16(0), Le16(0), Le16(0), Text("region")})),
                                                  Chunk("labl", Join({Le32(9), Text("no point")}))}))})),
                  {"[cue ]",
                   "  キューポイント数－ 2",
                   "  キューポイント 1－",
                   "    ID－ 1",
                   "    位置(フレーム)－ 48000",
                   "    時刻－ 00:00:01.000",
                   "  キューポイント 2－",
                   "    ID－ 7",
                   "    位置(フレーム)－ 72024",
                   "    時刻－ 00:00:01.500",
                   "[LIST]",
                   "  リストの種類－ adtl",
                   "  項目 1－",
                   "    キューID－ 1",
                   "    位置(フレーム)－ 48000",
                   "    時刻－ 00:00:01.000",
                   "    ラベル－ Intro",
                   "  項目 2－",
                   "    キューID－ 7",
                   "    位置(フレーム)－ 72024",
                   "    時刻－ 00:00:01.500",
                   "    注記－ a note",
                   "  項目 3－",
                   "    キューID－ 7",
                   "    位置(フレーム)－ 72024",
                   "    時刻－ 00:00:01.500",
                   "    長さ(フレーム)－ 480",
                   "    目的－ rgn ",
                   "    テキスト－ region",
                   "  項目 4－",
                   "    キューID－ 9",
                   "    ラベル－ no point"}},
        // A million points claimed, two held: the two, and what the rest lack.
        DetailRow{"cue_count_past_the_body",
                  After(Chunk("cue ", Join({Le32(1000000), CuePoint(1, 0), CuePoint(2, 0)}))),
                  {"[cue ]", "  キューポイント数－ 1000000", "  キューポイント 1－", "    ID－ 1",
                   "    位置(フレーム)－ 0", "    時刻－ 00:00:00.000", "  キューポイント 2－", "    ID－ 2",
                   "    位置(フレーム)－ 0", "    時刻－ 00:00:00.000",
                   "  破損－ 本体が足りません(24000004バイト中 52バイト)。"}},
        DetailRow{"cue_of_more_points_than_kept", After(Chunk("cue ", ManyCuePoints(1002))),
                  ManyCueLines(1002, 1000, 2)},
        DetailRow{"smpl_and_its_loops",
                  After(Chunk("smpl", Smpl(2, 2))),
                  {"[smpl]", "  MIDIユニティノート－ 60", "  ピッチの端数－ 2147483648", "  SMPTE形式－ 25",
                   "  SMPTEオフセット－ 01:02:03:04", "  ループ数－ 2", "  ループ 1－", "    キューポイントID－ 0",
                   "    種類－ 1", "    開始(フレーム)－ 0", "    終了(フレーム)－ 99", "    再生回数－ 3",
                   "  ループ 2－", "    キューポイントID－ 1", "    種類－ 1", "    開始(フレーム)－ 100",
                   "    終了(フレーム)－ 199", "    再生回数－ 3"}},
        DetailRow{"smpl_too_short",
                  After(Chunk("smpl", Prefix(Smpl(0, 0), 22))),
                  {"[smpl]", "  MIDIユニティノート－ 60", "  ピッチの端数－ 2147483648",
                   "  破損－ 本体が足りません(36バイト中 22バイト)。"}},
        DetailRow{"fact", After(Chunk("fact", Le32(62400))), {"[fact]", "  サンプル数－ 62400"}},
        DetailRow{"fact_empty", After(Chunk("fact", {})), {"[fact]", "  破損－ 本体が足りません(4バイト中 0バイト)。"}},
        DetailRow{"fact_too_short",
                  After(Chunk("fact", Bytes{1, 2})),
                  {"[fact]", "  破損－ 本体が足りません(4バイト中 2バイト)。"}},
        DetailRow{"ixml_fields",
                  After(Chunk("iXML", Text("<?xml version=\"1.0\"?>\n<BWFXML><PROJECT>Film &amp; Co</PROJECT>"
                                           "<SCENE>12A</SCENE><TAKE> 3 </TAKE><TAPE/><NOTE>a\nb</NOTE>"
                                           "<USER><TAKE>9</TAKE></USER></BWFXML>\0\0"sv))),
                  {"[iXML]", "  プロジェクト－ Film & Co", "  シーン－ 12A", "  テイク－ 3", "  テープ－ ",
                   "  メモ－ a", "    b", "  文書－ <?xml version=\"1.0\"?>",
                   "    <BWFXML><PROJECT>Film &amp; Co</PROJECT><SCENE>12A</SCENE>"
                   "<TAKE> 3 </TAKE><TAPE/><NOTE>a", "    b</NOTE><USER><TAKE>9</TAKE></USER></BWFXML>"}},
        // Cut off mid-document: what came before the fault is still read.
        DetailRow{"ixml_cut_off",
                  After(Chunk("iXML", Text("<BWFXML><SCENE>4</SCENE><TAKE>2"))),
                  {"[iXML]", "  シーン－ 4", "  文書－ <BWFXML><SCENE>4</SCENE><TAKE>2"}},
        DetailRow{"list_of_another_kind", After(Chunk("LIST", Join({Text("exif"), Chunk("ever", Text("1"))}))), {}}),
    [](const auto& info) { return std::string(info.param.name); });

// An iXML body past the parse limit is read from its start only, and says so.
TEST(ChunkDetailsXml, ALongDocumentIsParsedFromItsStart)
{
    // The NOTE element opens here; the kMaxXmlBytes of filler after it push its end tag past the
    // parse limit.
    const std::string head = "<BWFXML><TAKE>5</TAKE><NOTE>";
    const Bytes body = Join({Text(head), Bytes(kMaxXmlBytes, 'x'), Text("</NOTE></BWFXML>")});
    const Lines lines = DetailsOf(After(Chunk("iXML", body)));
    // Four lines: the heading, the take, the bytes-read line and the capped document. The NOTE
    // never closes within the parsed part, so it gives no line.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "  テイク－ 5");
    // The bytes-read line shows that the parse stopped at the limit.
    EXPECT_EQ(lines[2], "  読んだバイト数－ " + std::to_string(kMaxXmlBytes));
    // The document is capped like any text: the head plus enough x's to fill kMaxDetailTextBytes,
    // less the three bytes of the ellipsis.
    EXPECT_EQ(lines[3], "  文書－ " + head + std::string(kMaxDetailTextBytes - head.size() - 3, 'x') + "…");
}

TEST(ChunkDetailsTime, CountsHoursPastADay)
{
    // 30 hours and 47999 frames: the hours do not wrap at 24, and the fraction is cut, not
    // rounded, to .999.
    EXPECT_EQ(FramesAsTime(48000ull * 3600 * 30 + 47999, 48000), "30:00:00.999");
    // The largest count at rate 1 is 18446744073709551615 s, which is 5124095576030431 hours and
    // 15 s, printed without overflow.
    EXPECT_EQ(FramesAsTime(~0ull, 1), "5124095576030431:00:15.000");
}

// Without a format chunk there is no rate: samples only.
TEST(ChunkDetailsTime, NoRateGivesSamplesOnly)
{
    // Start writes the RIFF header with no format chunk, so the cue point has no rate to turn into
    // a time.
    const Bytes file = WaveBuilder().Start().Raw(Chunk("cue ", Join({Le32(1), CuePoint(3, 10)}))).Build();
    // The point shows its id and frame but no time line.
    EXPECT_EQ(DetailsOf(file), (Lines{"[cue ]", "  キューポイント数－ 1", "  キューポイント 1－", "    ID－ 3",
                                      "    位置(フレーム)－ 10"}));
}

}  // namespace
}  // namespace kelvorin
