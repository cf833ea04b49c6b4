// What the report and the JSON call a file's encoding and container, and
// chunk text as written: line ends kept, each byte read in the one code page
// it fits, the same on every machine.
#include "MemoryFileSystem.h"
#include "StringSink.h"
#include "WaveBuilder.h"
#include "present/JsonWriter.h"
#include "inspect/WaveWalk.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kelvorin {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;
using Json = nlohmann::json;
using namespace pieces;

// The file's JSON object, its report lines with the details among them.
Json JsonOf(const Bytes& file)
{
    MemoryFileSystem files;
    files.AddFile("test.wav", file);
    StringSink sink;
    OutputBuffer out(sink);
    JsonWriter json(out, true);
    WalkWaveFile("test.wav", files, json);
    out.Flush();
    return Json::parse(sink.text);
}

Lines ReportOf(const Json& object) { return object["report"].get<Lines>(); }

// --- Encodings --------------------------------------------------------------

// A plain format record of `tag`, or with a sub-format the extensible layout
// (cbSize 22, the valid bits, the mask, a GUID of the tag-based kind).
struct FormatNameRow {
    const char* name;
    std::uint16_t tag;
    std::optional<std::uint16_t> subFormat;
    std::int16_t channels;
    std::int16_t bits;
    std::uint16_t validBits;
    std::uint32_t mask;
    const char* line;  // after the six format lines; null: none there
    const char* json;  // "format.name"; null: JSON null
    const char* tagHex;
};

void PrintTo(const FormatNameRow& row, std::ostream* os) { *os << row.name; }

Bytes FileOf(const FormatNameRow& row)
{
    PcmFormat f = ConsistentFormat(row.channels, 8000, row.bits);
    f.formatTag = static_cast<std::int16_t>(row.tag);
    if (!row.subFormat)
        return WaveBuilder().Header(f).Data(Bytes(64, 0)).Build();
    return WaveBuilder()
        .Header(f, 40)
        .Int16(22)
        .Int16(static_cast<std::int16_t>(row.validBits))
        .Int32(static_cast<std::int32_t>(row.mask))
        .Int16(static_cast<std::int16_t>(*row.subFormat))
        .Raw({0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
        .Data(Bytes(64, 0))
        .Build();
}

class FormatNameTest : public testing::TestWithParam<FormatNameRow> {};

TEST_P(FormatNameTest, NamesTheEncodingAfterTheFormatLines)
{
    const FormatNameRow& row = GetParam();
    const Json object = JsonOf(FileOf(row));
    const Lines report = ReportOf(object);
    ASSERT_GT(report.size(), 11u);
    EXPECT_EQ(report[9].rfind("サンプリングビット数－ ", 0), 0u) << report[9];
    if (row.line != nullptr)
        EXPECT_EQ(report[10], row.line);
    else
        EXPECT_EQ(report[10].find("符号化"), std::string::npos) << report[10];
    const Json& format = object["format"];
    EXPECT_EQ(format["tag"], static_cast<std::int16_t>(row.tag)) << "the record's signed field, as before";
    EXPECT_EQ(format["tag_hex"], row.tagHex);
    EXPECT_EQ(format["name"], row.json != nullptr ? Json(row.json) : Json(nullptr));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FormatNameTest,
    testing::Values(
        FormatNameRow{"plain_pcm_is_named_by_its_format_line", 1, {}, 2, 16, 0, 0, nullptr, "pcm", "0x0001"},
        FormatNameRow{"float", 3, {}, 1, 32, 0, 0, "符号化－ IEEE 浮動小数点", "float", "0x0003"},
        FormatNameRow{"a_law", 6, {}, 1, 8, 0, 0, "符号化－ A-law", "alaw", "0x0006"},
        FormatNameRow{"mu_law", 7, {}, 1, 8, 0, 0, "符号化－ µ-law", "mulaw", "0x0007"},
        FormatNameRow{"ima_adpcm", 0x11, {}, 1, 4, 0, 0, "符号化－ IMA ADPCM", "ima-adpcm", "0x0011"},
        FormatNameRow{"ms_adpcm", 2, {}, 2, 4, 0, 0, "符号化－ MS ADPCM", "ms-adpcm", "0x0002"},
        FormatNameRow{"gsm", 0x31, {}, 1, 0, 0, 0, "符号化－ GSM 6.10", "gsm", "0x0031"},
        FormatNameRow{"mp3", 0x55, {}, 2, 0, 0, 0, "符号化－ MPEG レイヤー3", "mp3", "0x0055"},
        FormatNameRow{"flac", 0xF1AC, {}, 2, 16, 0, 0, "符号化－ FLAC", "flac", "0xF1AC"},
        FormatNameRow{"unknown_tag", 0x1234, {}, 2, 16, 0, 0, "符号化－ 不明な形式 0x1234", nullptr, "0x1234"},
        FormatNameRow{"extensible_20_in_24_bits_of_six_channels", 0xFFFE, 1, 6, 24, 20, 0x3F,
                  "符号化－ 拡張形式 PCM、有効ビット数 20、チャンネル配置 FL FR FC LFE BL BR", "pcm", "0xFFFE"},
        FormatNameRow{"extensible_float", 0xFFFE, 3, 2, 32, 32, 0x3, "符号化－ 拡張形式 IEEE 浮動小数点、有効ビット数 32、チャンネル配置 FL FR",
                  "float", "0xFFFE"},
        FormatNameRow{"extensible_valid_bits_past_the_container", 0xFFFE, 1, 2, 16, 24, 0x3,
                  "符号化－ 拡張形式 PCM、有効ビット数 24(サンプリングビット数と矛盾)、チャンネル配置 FL FR", "pcm",
                  "0xFFFE"},
        FormatNameRow{"extensible_mask_past_the_channels", 0xFFFE, 1, 2, 16, 16, 0x80000103,
                  "符号化－ 拡張形式 PCM、有効ビット数 16、チャンネル配置 FL FR BC bit31(チャンネル数と矛盾)", "pcm",
                  "0xFFFE"},
        FormatNameRow{"extensible_without_positions", 0xFFFE, 1, 2, 16, 16, 0,
                  "符号化－ 拡張形式 PCM、有効ビット数 16、チャンネル配置 指定なし", "pcm", "0xFFFE"},
        FormatNameRow{"extensible_of_an_unknown_tag", 0xFFFE, 0x1234, 2, 16, 16, 0x3,
                  "符号化－ 拡張形式 不明な形式 0x1234、有効ビット数 16、チャンネル配置 FL FR", nullptr, "0xFFFE"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormatNameTest, ExtensibleTagWithoutItsFieldsSaysSo)
{
    PcmFormat f = ConsistentFormat(2, 8000, 16);
    f.formatTag = -2;
    const Json object = JsonOf(WaveBuilder().Header(f).Data(Bytes(8, 0)).Build());
    EXPECT_EQ(ReportOf(object)[10], "符号化－ 拡張形式(拡張フィールドがありません)");
    EXPECT_EQ(object["format"]["name"], nullptr);
}

// RF64 and BW64 are named before their chunks, RIFF is not; JSON names all.
struct ContainerRow {
    const char* name;
    const char* tag;
    Lines lines;  // after the file lines, up to the first chunk's id
};

void PrintTo(const ContainerRow& row, std::ostream* os) { *os << row.name; }

class ContainerTest : public testing::TestWithParam<ContainerRow> {};

TEST_P(ContainerTest, NamesTheContainerBeforeTheChunks)
{
    const ContainerRow& row = GetParam();
    const Json object = JsonOf(WaveBuilder()
                                   .Start(row.tag)
                                   .Chunk("ds64", Join({Le32(80), Le32(0), Le32(8), Le32(0), Le32(2), Le32(0), Le32(0)}))
                                   .Format(ConsistentFormat(2, 44100, 16))
                                   .Data(Bytes(8, 0))
                                   .Build());
    const Lines report = ReportOf(object);
    ASSERT_GT(report.size(), 4 + row.lines.size());
    EXPECT_EQ(Lines(report.begin() + 4, report.begin() + 4 + static_cast<long>(row.lines.size())), row.lines);
    EXPECT_EQ(object["container"], row.tag);
}

INSTANTIATE_TEST_SUITE_P(Rows, ContainerTest,
                         testing::Values(ContainerRow{"riff", "RIFF", {"データテキスト－ ds64"}},
                                         ContainerRow{"rf64", "RF64", {"コンテナ－ RF64", "", "データテキスト－ ds64"}},
                                         ContainerRow{"bw64", "BW64", {"コンテナ－ BW64", "", "データテキスト－ ds64"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Text as written --------------------------------------------------------

// One INFO comment of the given bytes: its detail lines, and its JSON text
// with the bytes beside it when some became U+FFFD.
struct TextRow {
    const char* name;
    std::string bytes;
    Lines lines;
    std::string json;
    const char* rawHex;  // null: no "raw_hex"
};

void PrintTo(const TextRow& row, std::ostream* os) { *os << row.name; }

class ChunkTextTest : public testing::TestWithParam<TextRow> {};

TEST_P(ChunkTextTest, KeepsTheTextAsWritten)
{
    const TextRow& row = GetParam();
    const Json object = JsonOf(WaveBuilder()
                                   .Header(ConsistentFormat(1, 8000, 16))
                                   .Raw(Chunk("LIST", Join({Text("INFO"), Chunk("ICMT", Text(row.bytes))})))
                                   .Data(Bytes(8, 0))
                                   .Build());
    const Lines report = ReportOf(object);
    const auto first = std::find(report.begin(), report.end(), "  リストの種類－ INFO");
    ASSERT_NE(first, report.end());
    EXPECT_EQ(Lines(first + 1, std::find(first, report.end(), "")), row.lines);
    const Json& item = object["chunks"][0]["details"]["items"][0];
    EXPECT_EQ(item["ICMT"], row.json);
    EXPECT_EQ(item.contains("raw_hex") ? item["raw_hex"]["ICMT"] : Json(nullptr),
              row.rawHex != nullptr ? Json(row.rawHex) : Json(nullptr));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ChunkTextTest,
    testing::Values(
        TextRow{"utf8", "朝の歌", {"  コメント－ 朝の歌"}, "朝の歌", nullptr},
        TextRow{"cp932", "\x83\x65\x83\x58\x83\x67\xB1", {"  コメント－ テストｱ"}, "テストｱ", nullptr},
        // Lead bytes of CP932 before a blank and in its user-defined area:
        // not CP932, so Windows-1252.
        TextRow{"cp1252",
                "Caf\xE9 M\xFCller \x96 Se\xF1or",
                {"  コメント－ Café Müller – Señor"},
                "Café Müller – Señor",
                nullptr},
        // A coding history: each line its own report line; JSON keeps the
        // CR LF, the one at the end trimmed as padding.
        TextRow{"cr_lf_lines",
                "A=PCM,F=48000,W=24\r\nA=PCM,F=44100,W=16\r\n",
                {"  コメント－ A=PCM,F=48000,W=24", "    A=PCM,F=44100,W=16"},
                "A=PCM,F=48000,W=24\r\nA=PCM,F=44100,W=16",
                nullptr},
        TextRow{"lone_lf_and_cr", "one\ntwo\rthree", {"  コメント－ one", "    two", "    three"}, "one\ntwo\rthree",
                nullptr},
        // A tab is kept as written; an escape could drive a terminal.
        TextRow{"control", "a\tb\x1B[0m", {"  コメント－ a\tb\uFFFD[0m"}, "a\tb\uFFFD[0m", "6109621b5b306d"},
        // 0x9D: a lead byte with no trail in CP932, no character in
        // Windows-1252.
        TextRow{"bytes_that_decode_to_nothing", "x\x9D", {"  コメント－ x\uFFFD"}, "x\uFFFD", "789d"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvorin
