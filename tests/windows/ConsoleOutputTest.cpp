// Report text on a console and into a file. The console is one of the test's
// own: its screen is read back as the characters a person would see.
#include "app/ConsoleOutput.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <string>

namespace kelvorin {
namespace {

// "ファイル名: 音.wav" and "長さ: 1.5 秒": 秒 is 0x95 0x62 in code page 932
// but ends in 0x92 in UTF-8, the byte that a console reading UTF-8 as 932
// takes as a lead byte, swallowing the newline after it.
const std::string kFirstLine = "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE5\x90\x8D: \xE9\x9F\xB3.wav";
const std::wstring kFirstLineWide = L"\u30D5\u30A1\u30A4\u30EB\u540D: \u97F3.wav";
const std::string kSecondLine = "\xE9\x95\xB7\xE3\x81\x95: 1.5 \xE7\xA7\x92";
const std::wstring kSecondLineWide = L"\u9577\u3055: 1.5 \u79D2";

class ConsoleOutputTest : public testing::Test {
protected:
    void SetUp() override
    {
        FreeConsole();
        ASSERT_TRUE(AllocConsole()) << "no console could be made";
        console_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(console_, INVALID_HANDLE_VALUE);
        // A Western console code page, so that bytes written as they are
        // could not come out right by chance.
        SetConsoleOutputCP(1252);
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!GetConsoleScreenBufferInfo(console_, &info) && GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) == 0)
            GTEST_SKIP() << "Wine gives a console a screen only on a display";
        ASSERT_TRUE(GetConsoleScreenBufferInfo(console_, &info));
        width_ = info.dwSize.X;
        const COORD origin{0, 0};
        DWORD written = 0;
        FillConsoleOutputCharacterW(console_, L' ', info.dwSize.X * info.dwSize.Y, origin, &written);
        SetConsoleCursorPosition(console_, origin);
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(console_), _O_WRONLY | _O_BINARY);
        ASSERT_GE(fd, 0);
        stream_ = _fdopen(fd, "wb");
        ASSERT_NE(stream_, nullptr);
    }

    void TearDown() override
    {
        if (stream_ != nullptr)
            std::fclose(stream_);  // closes the console handle too
        FreeConsole();
    }

    // The characters of one screen row, trailing blanks left out.
    std::wstring Row(short row) const
    {
        std::wstring line(static_cast<std::size_t>(width_), L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(console_, line.data(), width_, COORD{0, row}, &read);
        line.resize(read);
        line.erase(line.find_last_not_of(L' ') + 1);
        return line;
    }

    HANDLE console_ = INVALID_HANDLE_VALUE;
    short width_ = 0;
    std::FILE* stream_ = nullptr;
};

TEST_F(ConsoleOutputTest, ShowsTheTextOnTheConsoleLineByLine)
{
    TextOutput out(stream_);
    ASSERT_TRUE(out.IsConsole());
    out.Write(kFirstLine);
    out.Write("\n");
    out.Write(kSecondLine + "\n");
    std::fflush(stream_);
    EXPECT_EQ(Row(0), kFirstLineWide);
    EXPECT_EQ(Row(1), kSecondLineWide);
}

TEST_F(ConsoleOutputTest, KeepsTheOrderOfTextAlreadyInTheStream)
{
    std::fputs("abc ", stream_);
    PrintOutput(stream_, "%s %d\n", kSecondLine.c_str(), 7);
    std::fflush(stream_);
    EXPECT_EQ(Row(0), L"abc " + kSecondLineWide + L" 7");
}

TEST_F(ConsoleOutputTest, ShowsAConsoleHandlesTextToo)
{
    ASSERT_TRUE(WriteOutputToHandle(console_, kSecondLine + "\n"));
    EXPECT_EQ(Row(0), kSecondLineWide);
}

// Into a file or a pipe: the UTF-8 bytes, unchanged, newline included.
TEST(ConsoleOutputFileTest, WritesTheBytesAsTheyAre)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    TextOutput out(file);
    EXPECT_FALSE(out.IsConsole());
    out.Write(kSecondLine);
    out.Write("\n");
    std::rewind(file);
    char bytes[64] = {};
    const std::size_t n = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    EXPECT_EQ(std::string(bytes, n), kSecondLine + "\n");
}

}  // namespace
}  // namespace kelvorin
