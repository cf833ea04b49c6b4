// The path as winmm receives it: through the ANSI entry point when the ANSI
// code page holds it, else as UTF-16. The tests run on a Japanese system (code
// page 932), as cmake/wine-run.sh sets up.
#include "playback/Win32SoundService.h"
#include "platform/WideText.h"
#include "WaveBuilder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace kelvorin {
namespace {

// One code page 932 expectation: name labels the case, utf8 is the input and ansi the bytes
// ToAnsiCodePage must return.
struct AnsiPathRow {
    const char* name;
    std::string utf8;
    std::string ansi;
};

// gtest finds this PrintTo by argument lookup and uses it to show a row in failure messages, so
// only the row's name is printed.
void PrintTo(const AnsiPathRow& row, std::ostream* os) { *os << row.name; }

class AnsiPathTest : public testing::TestWithParam<AnsiPathRow> {};

TEST_P(AnsiPathTest, IsTheCodePagesBytesOrNamesNoFile)
{
    // The expected bytes are code page 932's, so under any other ANSI code page the rows would not
    // hold.
    ASSERT_EQ(GetACP(), 932u) << "run under a Japanese locale";
    EXPECT_EQ(ToAnsiCodePage(GetParam().utf8), GetParam().ansi);
}

// Characters the code page lacks become '?' one by one, while input that is not UTF-8 yields a
// lone "?" for the whole string.
INSTANTIATE_TEST_SUITE_P(Rows, AnsiPathTest,
                         testing::Values(AnsiPathRow{"ascii", "C:\\wav\\a b.wav", "C:\\wav\\a b.wav"},
                                         AnsiPathRow{"empty", "", ""},
                                         AnsiPathRow{"kanji", "\xE9\x9F\xB3.wav", "\x89\xB9.wav"},
                                         AnsiPathRow{"halfwidth_katakana", "\xEF\xBD\xB1.wav", "\xB1.wav"},
                                         // No best fit: U+00E9 would otherwise become "e" and name another file.
                                         AnsiPathRow{"accented_letter", "caf\xC3\xA9.wav", "caf?.wav"},
                                         AnsiPathRow{"hangul", "\xED\x95\x9C.wav", "?.wav"},
                                         AnsiPathRow{"not_utf8", "\xFF.wav", "?"}));

// In every row at most one of ansi and wide is nonempty: ansi for AnsiCodePage rows, wide for Wide
// rows.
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

// A path goes ANSI when narrowing loses nothing. Even not_utf8 stays ANSI with "?", while the
// hangul, emoji and accented_letter rows go wide.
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

// Expands any short components so two spellings of one file compare equal; when GetLongPathNameW
// fails it returns 0 and the result is empty.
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
    // On a volume that keeps short names, the short path differs from the long one; without short
    // names the two spellings match.
    const bool hasShortName =
        GetShortPathNameW(path.c_str(), shortPath, MAX_PATH * 4) > 0 && LongPath(shortPath) != shortPath;

    const PlaybackCall call = ChoosePlaybackCall(win32::ToUtf8(path));
    // Both sides go through LongPath, so the chosen short path and the created long path compare
    // as the same file.
    const std::wstring named = LongPath(call.wide);
    const std::wstring expected = LongPath(path);
    // The file is deleted before the checks because GTEST_SKIP returns from the test and would
    // otherwise leave it behind.
    DeleteFileW(path.c_str());

    EXPECT_EQ(call.entry, PlaybackCall::Entry::Wide);
    if (!hasShortName)
        GTEST_SKIP() << "this volume keeps no short names: the long path goes as it is";
    // Feeding the chosen wide path back in must take the ANSI entry, which shows it holds only
    // characters of code page 932.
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
    // Each pass adds 61 characters, a separator and 60 letters, until the folder path reaches 300,
    // and records the folder for removal.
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
    // Folders are removed deepest first, since RemoveDirectoryW removes only an empty folder.
    for (auto dir = made.rbegin(); dir != made.rend(); ++dir)
        RemoveDirectoryW(dir->c_str());
    // Each entry kind has its own pass condition; for Memory, wide must name the file whose bytes
    // are played, as the path without its prefix.
    switch (call.entry) {
    case PlaybackCall::Entry::AnsiCodePage: EXPECT_LT(call.ansi.size(), std::size_t{MAX_PATH}); break;
    case PlaybackCall::Entry::Wide: EXPECT_LT(call.wide.size(), std::size_t{MAX_PATH}); break;
    case PlaybackCall::Entry::Memory: EXPECT_EQ(call.wide, path.substr(4)) << "the bytes of the file named"; break;
    }
}

using Bytes = std::vector<std::uint8_t>;

// A reader over bytes that may claim more than it holds.
class BytesReader final : public InputFile {
public:
    // Length reports claimed while reads return only the held bytes, so a claim above the size
    // makes the bytes end early: Bytes(10, 0) claiming 100 yields 10 bytes, then 0.
    BytesReader(Bytes bytes, std::int64_t claimed) : bytes_(std::move(bytes)), claimed_(claimed) {}
    std::int64_t Length() const override { return claimed_; }
    std::size_t ReadAt(std::int64_t offset, std::uint8_t* out, std::size_t size) override
    {
        // Offsets before the start, or at or past the held bytes, read nothing; otherwise the copy
        // is clamped to what remains after offset.
        if (offset < 0 || offset >= static_cast<std::int64_t>(bytes_.size()))
            return 0;
        const std::size_t n = std::min(size, bytes_.size() - static_cast<std::size_t>(offset));
        std::copy_n(bytes_.begin() + offset, n, out);
        return n;
    }

private:
    Bytes bytes_;
    std::int64_t claimed_;
};

Bytes Rf64Bytes()
{
    // An RF64 layout: RIFF size -1, a ds64 chunk carrying 64-bit sizes, a format chunk, and a data
    // chunk of 8 bytes whose 32-bit size is also -1. The service refuses it as Unplayable both as
    // a file and as bytes.
    return WaveBuilder()
        .Start("RF64")
        .RiffSize(-1)
        .Tag("ds64")
        .Int32(28)
        .Int64(80)
        .Int64(8)
        .Int64(2)
        .Int32(0)
        .Format(ConsistentFormat(2, 8000, 16))
        .Chunk("data", -1, Bytes(8, 1))
        .Build();
}

std::unique_ptr<InputFile> Reader(Bytes bytes)
{
    const auto size = static_cast<std::int64_t>(bytes.size());
    return std::make_unique<BytesReader>(std::move(bytes), size);
}

// A file of these bytes in the temporary folder, removed with the object.
class TempWave {
public:
    // The name depends only on the process id, so only one TempWave may live at a time; each row
    // makes just one.
    explicit TempWave(const Bytes& bytes)
    {
        wchar_t temp[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, temp);
        path_ = std::wstring(temp) + L"kelvorin-play-" + std::to_wstring(GetCurrentProcessId()) + L".wav";
        const HANDLE file = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
    }
    // The destructor deletes the file, so a TempWave inside a press lambda lasts until PlayFile
    // has returned.
    ~TempWave() { DeleteFileW(path_.c_str()); }
    std::string Path() const { return win32::ToUtf8(path_); }

private:
    std::wstring path_;
};

struct RefusalRow {
    const char* name;
    std::function<PlayProblem(Win32SoundService&)> press;
    PlayProblem expected;
};

void PrintTo(const RefusalRow& row, std::ostream* os) { *os << row.name; }

class Win32RefusalTest : public testing::TestWithParam<RefusalRow> {};

// What winmm cannot play is never handed to it: each press says why instead,
// whether or not the machine has a sound device.
TEST_P(Win32RefusalTest, SaysWhyAndHandsNothingOver)
{
    Win32SoundService sound;
    EXPECT_EQ(GetParam().press(sound), GetParam().expected);
}

// The last argument names each test after its row; gtest accepts only letters, digits and
// underscores there, and every name here meets that.
INSTANTIATE_TEST_SUITE_P(
    Rows, Win32RefusalTest,
    testing::Values(
        RefusalRow{"missing_file", [](Win32SoundService& s) { return s.PlayFile("C:\\kelvorin-none\\a.wav"); },
                   PlayProblem::FileGone},
        RefusalRow{"empty_path", [](Win32SoundService& s) { return s.PlayFile(""); }, PlayProblem::FileGone},
        RefusalRow{"rf64_file",
                   [](Win32SoundService& s) {
                       const TempWave file(Rf64Bytes());
                       return s.PlayFile(file.Path());
                   },
                   PlayProblem::Unplayable},
        RefusalRow{"not_a_wave_file",
                   [](Win32SoundService& s) {
                       const TempWave file(Bytes(100, 'x'));
                       return s.PlayFile(file.Path());
                   },
                   PlayProblem::Unplayable},
        RefusalRow{"rf64_bytes", [](Win32SoundService& s) { return s.PlayBytes(Reader(Rf64Bytes())); },
                   PlayProblem::Unplayable},
        // Refused by its length alone: nothing is read.
        RefusalRow{"bytes_past_the_limit",
                   [](Win32SoundService& s) {
                       // An empty reader that claims one byte past kMemoryPlaybackLimit: TooLarge
                       // must come from the length alone, since any read would return nothing.
                       return s.PlayBytes(std::make_unique<BytesReader>(
                           Bytes{}, static_cast<std::int64_t>(Win32SoundService::kMemoryPlaybackLimit) + 1));
                   },
                   PlayProblem::TooLarge},
        RefusalRow{"bytes_that_end_early",
                   [](Win32SoundService& s) { return s.PlayBytes(std::make_unique<BytesReader>(Bytes(10, 0), 100)); },
                   PlayProblem::FileChanged}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvorin
