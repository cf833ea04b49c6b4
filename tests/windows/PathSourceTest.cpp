// What kelvorin-report.exe makes of its paths on Windows: wildcards that the
// shell hands over as they are, in Explorer's order, and lists written in
// the ANSI code page.
#include "app/report/PathSource.h"
#include "platform/WideText.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

namespace kelvorin {
namespace {

class PathPatternTest : public testing::Test {
protected:
    // In the order a byte sort gives them, which is not Explorer's.
    static constexpr const wchar_t* kNames[] = {L"10.wav", L"9.wav", L"Beta.wav", L"Zed.wav", L"apple.wav",
                                                L"\u97F3.wav", L"c.txt"};

    void SetUp() override
    {
        wchar_t folder[MAX_PATH + 1] = {};
        ASSERT_NE(GetTempPathW(MAX_PATH + 1, folder), 0u);
        dir_ = std::wstring(folder) + L"kelvorin-pattern-" + std::to_wstring(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryW(dir_.c_str(), nullptr));
        for (const wchar_t* name : kNames)
            CloseHandle(CreateFileW((dir_ + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    }
    void TearDown() override
    {
        for (const wchar_t* name : kNames)
            DeleteFileW((dir_ + L"\\" + name).c_str());
        RemoveDirectoryW(dir_.c_str());
    }
    std::string Dir() const { return win32::ToUtf8(dir_); }

    std::wstring dir_;
};

// Explorer's and dir's order: case aside, and numbers by their value.
TEST_F(PathPatternTest, ExpandsAWildcardToTheMatchingNamesInExplorersOrder)
{
    const std::string dir = Dir() + "\\";
    EXPECT_EQ(ExpandPathPattern(dir + "*.wav"),
              (std::vector<std::string>{dir + "9.wav", dir + "10.wav", dir + "apple.wav", dir + "Beta.wav",
                                        dir + "Zed.wav", dir + "\u97F3.wav"}));
    EXPECT_EQ(ExpandPathPattern(dir + "?.txt"), (std::vector<std::string>{dir + "c.txt"}));
    // Nothing matches: no path at all, which the report tells; nothing to
    // expand: the path as it is.
    EXPECT_EQ(ExpandPathPattern(dir + "*.flac"), std::vector<std::string>{});
    EXPECT_EQ(ExpandPathPattern(dir + "a.wav"), (std::vector<std::string>{dir + "a.wav"}));
}

// `dir /b > list.txt` writes the names in the ANSI code page; UTF-8 lines
// stay as they are.
TEST(PathListTest, ReadsLinesThatAreNotUtf8InTheAnsiCodePage)
{
    std::string sound;  // 音 in the ANSI code page
    const std::wstring wide = L"\u97F3";
    char bytes[8] = {};
    BOOL lost = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), 1, bytes, sizeof bytes, nullptr, &lost);
    if (n <= 0 || lost || GetACP() == CP_UTF8)
        GTEST_SKIP() << "the ANSI code page has no 音";
    sound.assign(bytes, static_cast<std::size_t>(n));

    std::istringstream list(sound + ".wav\r\n\xE9\x9F\xB3.wav\r\n");
    const std::vector<std::string> none;
    PathSource source(none, &list, false);
    EXPECT_EQ(source.Next(), std::optional<std::string>("\xE9\x9F\xB3.wav"));
    EXPECT_EQ(source.Next(), std::optional<std::string>("\xE9\x9F\xB3.wav"));
    EXPECT_EQ(source.Next(), std::nullopt);
}

}  // namespace
}  // namespace kelvorin
