// The path as winmm receives it: through the ANSI entry point when the ANSI
// code page holds it, else as UTF-16. The tests run on a Japanese system (code
// page 932), as cmake/wine-run.sh sets up.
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

struct PlaybackCallRow {
    const char* name;
    std::string utf8;
    PlaybackCall::Entry entry;
    std::string ansi;
    std::wstring wide;
};

void PrintTo(const PlaybackCallRow& row, std::ostream* os) { *os << row.name; }

class PlaybackCallTest : public testing::TestWithParam<PlaybackCallRow> {};

TEST_P(PlaybackCallTest, TakesTheAnsiCallOnlyWhenThePathComesBackUnchanged)
{
    ASSERT_EQ(GetACP(), 932u) << "run under a Japanese locale";
    const PlaybackCall call = ChoosePlaybackCall(GetParam().utf8);
    EXPECT_EQ(call.entry, GetParam().entry);
    EXPECT_EQ(call.ansi, GetParam().ansi);
    EXPECT_EQ(call.wide, GetParam().wide);
}

constexpr auto kAnsi = PlaybackCall::Entry::AnsiCodePage;
constexpr auto kWide = PlaybackCall::Entry::Wide;

INSTANTIATE_TEST_SUITE_P(
    Rows, PlaybackCallTest,
    testing::Values(PlaybackCallRow{"ascii", "C:\\wav\\a b.wav", kAnsi, "C:\\wav\\a b.wav", L""},
                    PlaybackCallRow{"empty", "", kAnsi, "", L""},
                    PlaybackCallRow{"kanji", "\xE9\x9F\xB3.wav", kAnsi, "\x89\xB9.wav", L""},
                    PlaybackCallRow{"hangul", "\xED\x95\x9C.wav", kWide, "", L"\uD55C.wav"},
                    PlaybackCallRow{"emoji", "\xF0\x9F\x8E\xB5.wav", kWide, "", L"\U0001F3B5.wav"},
                    PlaybackCallRow{"accented_letter", "caf\xC3\xA9.wav", kWide, "", L"caf\u00E9.wav"},
                    // A '?' of its own is no lost character.
                    PlaybackCallRow{"question_mark", "a?.wav", kAnsi, "a?.wav", L""},
                    PlaybackCallRow{"not_utf8", "\xFF.wav", kAnsi, "?", L""}));

}  // namespace
}  // namespace kelvorin
