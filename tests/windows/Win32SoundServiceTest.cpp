// The path as winmm receives it: through the ANSI entry point when the ANSI
// code page holds it, else as UTF-16. The tests run on a Japanese system (code
// page 932), as cmake/wine-run.sh sets up.
#include "playback/Win32SoundService.h"
#include "platform/WideText.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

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

INSTANTIATE_TEST_SUITE_P(Rows, AnsiPathTest,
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

INSTANTIATE_TEST_SUITE_P(Rows, PlaybackCallTest,
                         testing::Values(PlaybackCallRow{"ascii", "C:\\wav\\a b.wav", kAnsi, "C:\\wav\\a b.wav", L""},
                                         PlaybackCallRow{"empty", "", kAnsi, "", L""},
                                         PlaybackCallRow{"kanji", "\xE9\x9F\xB3.wav", kAnsi, "\x89\xB9.wav", L""},
                                         PlaybackCallRow{"hangul", "\xED\x95\x9C.wav", kWide, "", L"\uD55C.wav"},
                                         PlaybackCallRow{"emoji", "\xF0\x9F\x8E\xB5.wav", kWide, "", L"\U0001F3B5.wav"},
                                         PlaybackCallRow{"accented_letter", "caf\xC3\xA9.wav", kWide, "",
                                                         L"caf\u00E9.wav"},
                                         // A '?' of its own is no lost character.
                                         PlaybackCallRow{"question_mark", "a?.wav", kAnsi, "a?.wav", L""},
                                         PlaybackCallRow{"not_utf8", "\xFF.wav", kAnsi, "?", L""}));

std::wstring LongPath(const std::wstring& path)
{
    wchar_t buffer[MAX_PATH * 4] = {};
    const DWORD n = GetLongPathNameW(path.c_str(), buffer, MAX_PATH * 4);
    return std::wstring(buffer, n);
}

// winmm may narrow a wide name to the ANSI code page itself; a file that
// exists is named by its short path, which the code page holds.
TEST(PlaybackCallFileTest, NamesAnExistingFileInCharactersTheCodePageHolds)
{
    wchar_t temp[MAX_PATH + 1];
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
    const std::wstring path =
        std::wstring(temp) + L"\uD55C\uAD6D\uC5B4-" + std::to_wstring(GetCurrentProcessId()) + L".wav";
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    wchar_t shortPath[MAX_PATH * 4] = {};
    const bool hasShortName =
        GetShortPathNameW(path.c_str(), shortPath, MAX_PATH * 4) > 0 && LongPath(shortPath) != shortPath;

    const PlaybackCall call = ChoosePlaybackCall(win32::ToUtf8(path));
    const std::wstring named = LongPath(call.wide);
    const std::wstring expected = LongPath(path);
    DeleteFileW(path.c_str());

    EXPECT_EQ(call.entry, PlaybackCall::Entry::Wide);
    if (!hasShortName)
        GTEST_SKIP() << "this volume keeps no short names: the long path goes as it is";
    EXPECT_EQ(ChoosePlaybackCall(win32::ToUtf8(call.wide)).entry, PlaybackCall::Entry::AnsiCodePage)
        << "the short path survives the ANSI code page";
    EXPECT_EQ(named, expected);
}

// winmm names files in MAX_PATH characters: a path of 300 goes by a short
// path that fits, or else by the file's bytes.
TEST(PlaybackCallFileTest, PathPastMaxPathGoesByAShortPathThatFitsOrByMemory)
{
    wchar_t temp[MAX_PATH + 1];
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
    std::wstring folder = L"\\\\?\\" + std::wstring(temp) + L"kelvorin-long-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    std::vector<std::wstring> made = {folder};
    while (folder.size() < 300) {
        folder += L"\\" + std::wstring(60, L'a');
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        made.push_back(folder);
    }
    const std::wstring path = folder + L"\\tone.wav";
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);

    const PlaybackCall call = ChoosePlaybackCall(win32::ToUtf8(path.substr(4)));

    DeleteFileW(path.c_str());
    for (auto dir = made.rbegin(); dir != made.rend(); ++dir)
        RemoveDirectoryW(dir->c_str());
    switch (call.entry) {
    case PlaybackCall::Entry::AnsiCodePage: EXPECT_LT(call.ansi.size(), std::size_t{MAX_PATH}); break;
    case PlaybackCall::Entry::Wide: EXPECT_LT(call.wide.size(), std::size_t{MAX_PATH}); break;
    case PlaybackCall::Entry::Memory: EXPECT_EQ(call.wide, path.substr(4)) << "the bytes of the file named"; break;
    }
}

}  // namespace
}  // namespace kelvorin
