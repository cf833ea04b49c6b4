/*
 * Table-driven checks of the report's text helpers: seconds and decimals written to a fixed number
 * of digits, a reason ended with one full stop, a date and time with padded fields, a four-byte
 * chunk id decoded to text, and a path shown with bad bytes and controls replaced. Each
 * parameterized suite holds rows of a name, an input and the expected text. PrintTo prints only
 * the row's name, so a failing row is reported by that name. The lambda in each instantiation uses
 * the same name as the test's suffix, so every name must be a valid gtest identifier of letters,
 * digits and underscores.
 */
#include "present/ReportText.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <ostream>

namespace kelvorin {
namespace {

// One FormatSeconds case: `seconds` goes in, and `text` is the exact string expected back.
struct SecondsRow {
    const char* name;
    double seconds;
    const char* text;
};

// gtest finds this overload by argument-dependent lookup, so failure output shows the row's name
// and not a byte dump of the struct.
void PrintTo(const SecondsRow& row, std::ostream* os) { *os << row.name; }

class FormatSecondsTest : public testing::TestWithParam<SecondsRow> {};

TEST_P(FormatSecondsTest, WritesTwoDecimalsLikePrintf)
{
    // The rows expect printf-style "%.2f" rounding. A value that rounds to zero loses its minus
    // sign, and no thousands separator is inserted even at 2147483647.
    EXPECT_EQ(report::FormatSeconds(GetParam().seconds), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Rows, FormatSecondsTest,
                         testing::Values(SecondsRow{"one", 1.0, "1.00"}, SecondsRow{"half", 0.5, "0.50"},
                                         SecondsRow{"many_digits", 12345.678, "12345.68"},
                                         SecondsRow{"no_grouping", 1234567.0, "1234567.00"},
                                         // 0.125 is exact in binary: the tie goes to the even digit.
                                         SecondsRow{"exact_tie", 0.125, "0.12"},
                                         // 0.615 is stored just below the half.
                                         SecondsRow{"inexact_tie", 0.615, "0.61"},
                                         SecondsRow{"negative", -1.5, "-1.50"},
                                         SecondsRow{"negative_zero", -0.0, "0.00"},
                                         SecondsRow{"tiny_negative", -0.004, "0.00"},
                                         SecondsRow{"largest_count", 2147483647.0, "2147483647.00"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A DC offset a hair below zero read "-0.000000"; one that shows a digit
// keeps its sign.
TEST(FormatDecimalTest, NoSignOnAValueThatRoundsToZero)
{
    // At six digits -4e-9 rounds to all zeros, so the sign is dropped. -4e-6 shows a nonzero
    // digit, so it keeps its sign.
    EXPECT_EQ(report::FormatDecimal(-4e-9, 6), "0.000000");
    EXPECT_EQ(report::FormatDecimal(-4e-6, 6), "-0.000004");
    EXPECT_EQ(report::FormatDecimal(-0.0, 6), "0.000000");
}

TEST(EndSentenceTest, EndsEveryReasonWithOneFullStop)
{
    // A full stop is added to Japanese text that lacks one and is not doubled when it is already
    // there. The ASCII reasons below come back unchanged whether or not they end in "."; an empty
    // reason stays empty.
    EXPECT_EQ(report::EndSentence("ファイルが見つかりません"), "ファイルが見つかりません。");
    EXPECT_EQ(report::EndSentence("ファイルが見つかりません。"), "ファイルが見つかりません。");
    EXPECT_EQ(report::EndSentence("File not found."), "File not found.");
    EXPECT_EQ(report::EndSentence("No such file or directory"), "No such file or directory");
    EXPECT_EQ(report::EndSentence(""), "");
}

TEST(FormatDateTimeTest, PadsEveryField)
{
    // The year is written in four digits and every other field in two, zero-padded, in the order
    // year/month/day hour:minute:second.
    EXPECT_EQ(report::FormatDateTime({2024, 1, 2, 3, 4, 5}), "2024/01/02 03:04:05");
    EXPECT_EQ(report::FormatDateTime({1999, 12, 31, 23, 59, 59}), "1999/12/31 23:59:59");
}

struct ChunkIdRow {
    const char* name;
    // The raw four bytes of a chunk header's id, exactly as they appear in the file.
    std::array<std::uint8_t, 4> id;
    const char* text;
};

void PrintTo(const ChunkIdRow& row, std::ostream* os) { *os << row.name; }

class DecodeChunkIdTest : public testing::TestWithParam<ChunkIdRow> {};

// In the rows, ASCII letters and tilde or backslash map to themselves and the two-byte sequences
// map to the characters shown. Each NUL, line break, DEL, dangling lead byte or unassigned byte
// becomes one U+FFFD, so a lead byte followed by a line feed gives two.
TEST_P(DecodeChunkIdTest, DecodesAsTheJapaneseCodePage) { EXPECT_EQ(DecodeChunkId(GetParam().id), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Rows, DecodeChunkIdTest,
    testing::Values(ChunkIdRow{"data", {'d', 'a', 't', 'a'}, "data"},
                    ChunkIdRow{"fmt_with_space", {'f', 'm', 't', ' '}, "fmt "},
                    ChunkIdRow{"backslash_and_tilde", {0x5C, 0x7E, 'a', 'b'}, "\\~ab"},
                    ChunkIdRow{"hiragana_pair", {0x82, 0xA0, 0x82, 0xA2}, "あい"},
                    ChunkIdRow{"kanji", {0x89, 0xB9, 'a', 'b'}, "音ab"},
                    ChunkIdRow{"halfwidth_katakana", {0xB1, 0xB2, 0xB3, 0xB4}, "ｱｲｳｴ"},
                    ChunkIdRow{"nec_special", {0x87, 0x40, 'x', 'y'}, "①xy"},
                    ChunkIdRow{"nul_bytes", {0, 0, 'd', 'a'}, "\uFFFD\uFFFDda"},
                    ChunkIdRow{"line_breaks", {'a', '\n', '\r', 'b'}, "a\uFFFD\uFFFDb"},
                    ChunkIdRow{"delete", {0x7F, 'a', 'b', 'c'}, "\uFFFDabc"},
                    ChunkIdRow{"lead_byte_last", {'a', 'b', 'c', 0x82}, "abc\uFFFD"},
                    ChunkIdRow{"lead_without_trail", {0x82, 0x0A, 'a', 'b'}, "\uFFFD\uFFFDab"},
                    ChunkIdRow{"unassigned_single", {0x80, 0xA0, 0xFD, 0xFF}, "\uFFFD\uFFFD\uFFFD\uFFFD"}),
    [](const auto& info) { return std::string(info.param.name); });

// The shown path: well-formed UTF-8 as it is; each run of bytes that is not,
// and each control character, one U+FFFD; so no name can split a line or
// reach a terminal as an escape sequence.
struct ShownPathRow {
    const char* name;
    std::string path;
    std::string shown;
    // The expected IsUtf8 result. It is true for the control-character rows, because those bytes
    // are valid UTF-8 even though ShowPath replaces them.
    bool utf8;
};

void PrintTo(const ShownPathRow& row, std::ostream* os) { *os << row.name; }

class ShowPathTest : public testing::TestWithParam<ShownPathRow> {};

TEST_P(ShowPathTest, ShowsUtf8AndReplacesTheRest)
{
    // Each maximal bad run becomes one U+FFFD: overlong forms, a surrogate, a value past U+10FFFF,
    // a five-byte form, and a sequence cut at the end or before ASCII.
    EXPECT_EQ(ShowPath(GetParam().path), GetParam().shown);
    EXPECT_EQ(IsUtf8(GetParam().path), GetParam().utf8);
}

// C0 controls, DEL and the C1 range U+0080 to U+009F are replaced. U+00A0, the first code point
// after that range, is shown as it is.
INSTANTIATE_TEST_SUITE_P(
    Rows, ShowPathTest,
    testing::Values(ShownPathRow{"ascii", "a/b.wav", "a/b.wav", true},
                    ShownPathRow{"japanese_and_emoji", "\u97F3/\U0001F600.wav", "\u97F3/\U0001F600.wav", true},
                    ShownPathRow{"largest_code_point", "\xF4\x8F\xBF\xBF", "\U0010FFFF", true},
                    ShownPathRow{"overlong_slash",
                                 "a\xC0\xAF"
                                 "b",
                                 "a\uFFFDb", false},
                    ShownPathRow{"overlong_three_bytes", "\xE0\x80\xAF", "\uFFFD", false},
                    ShownPathRow{"overlong_four_bytes", "\xF0\x8F\xBF\xBF", "\uFFFD", false},
                    ShownPathRow{"surrogate", "x\xED\xA0\x80y", "x\uFFFDy", false},
                    ShownPathRow{"past_u10ffff", "\xF4\x90\x80\x80", "\uFFFD", false},
                    ShownPathRow{"five_byte_form", "\xF8\x88\x80\x80\x80", "\uFFFD", false},
                    ShownPathRow{"cut_at_the_end", "a.wav\xE3\x81", "a.wav\uFFFD", false},
                    ShownPathRow{"cut_before_ascii",
                                 "\xE3\x81"
                                 "b",
                                 "\uFFFDb", false},
                    ShownPathRow{"lone_continuation", "\x80", "\uFFFD", false},
                    ShownPathRow{"c0_controls", "a\tb\nc\x1b[0m", "a\uFFFDb\uFFFDc\uFFFD[0m", true},
                    ShownPathRow{"delete_and_c1",
                                 "a\x7F"
                                 "b\xC2\x85"
                                 "c\xC2\x9F",
                                 "a\uFFFDb\uFFFDc\uFFFD", true},
                    ShownPathRow{"c1_edge_is_shown", "\xC2\xA0", "\u00A0", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvorin
