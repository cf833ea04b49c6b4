// The path as winmm's ANSI entry point receives it. The tests run on a
// Japanese system (code page 932), as cmake/wine-run.sh sets up.
#include "playback/Win32SoundService.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <string>

namespace kelvorin {
namespace {

struct AnsiPathRow {
    const char* name;
    std::string utf8;
    std::string ansi;
};

void PrintTo(const AnsiPathRow& row, std::ostream* os) { *os << row.name; }

class AnsiPathTest : public testing::TestWithParam<AnsiPathRow> {};

TEST_P(AnsiPathTest, IsTheCodePagesBytesOrNamesNoFile)
{
    ASSERT_EQ(GetACP(), 932u) << "run under a Japanese locale";
    EXPECT_EQ(ToAnsiCodePage(GetParam().utf8), GetParam().ansi);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AnsiPathTest,
    testing::Values(AnsiPathRow{"ascii", "C:\\wav\\a b.wav", "C:\\wav\\a b.wav"},
                    AnsiPathRow{"empty", "", ""},
                    AnsiPathRow{"kanji", "\xE9\x9F\xB3.wav", "\x89\xB9.wav"},
                    AnsiPathRow{"halfwidth_katakana", "\xEF\xBD\xB1.wav", "\xB1.wav"},
                    // No best fit: U+00E9 would otherwise become "e" and name another file.
                    AnsiPathRow{"accented_letter", "caf\xC3\xA9.wav", "caf?.wav"},
                    AnsiPathRow{"hangul", "\xED\x95\x9C.wav", "?.wav"},
                    AnsiPathRow{"not_utf8", "\xFF.wav", "?"}));

}  // namespace
}  // namespace kelvorin
