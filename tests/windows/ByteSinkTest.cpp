// Report text on a console and into a file through the byte sinks. The
// console is one of the test's own: its screen is read back as the
// characters a person would see.
#include "platform/ByteSink.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <memory>
#include <optional>
#include <ostream>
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
    const std::unique_ptr<ByteSink> console = HandleSink(console_);
    EXPECT_EQ(DefaultCharset(*console), TextCharset::Utf8);
    // A console takes the text itself, whatever charset is asked for.
    const std::unique_ptr<ByteSink> out = CharsetSink(*console, TextCharset::Ansi);
    ASSERT_TRUE(out->Write(kFirstLine));
    ASSERT_TRUE(out->Write("\n"));
    ASSERT_TRUE(out->Write(kSecondLine + "\n"));
    EXPECT_EQ(Row(0), kFirstLineWide);
    EXPECT_EQ(Row(1), kSecondLineWide);
}

// Into a file or a pipe: the UTF-8 bytes unchanged, newline included, or
// in the ANSI code page with CR LF, which cmd's type, more and findstr read
// and which a file or a pipe gets by default.
struct FileCharsetRow {
    const char* name;
    std::optional<TextCharset> charset;  // nothing: the default
    std::string bytes;
};

void PrintTo(const FileCharsetRow& row, std::ostream* os) { *os << row.name; }

class FileHandleSinkTest : public testing::TestWithParam<FileCharsetRow> {};

TEST_P(FileHandleSinkTest, WritesTheTextInItsCharset)
{
    if (GetACP() != 932)
        GTEST_SKIP() << "the rows are written for code page 932";
    wchar_t folder[MAX_PATH + 1] = {};
    wchar_t name[MAX_PATH + 1] = {};
    ASSERT_NE(GetTempPathW(MAX_PATH + 1, folder), 0u);
    ASSERT_NE(GetTempFileNameW(folder, L"kvt", 0, name), 0u);
    const HANDLE file =
        CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    {
        const std::unique_ptr<ByteSink> handle = HandleSink(file);
        const std::unique_ptr<ByteSink> out = CharsetSink(*handle, GetParam().charset.value_or(DefaultCharset(*handle)));
        EXPECT_TRUE(out->Write(kSecondLine));
        EXPECT_TRUE(out->Write("\n"));
    }
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    char bytes[64] = {};
    DWORD n = 0;
    ReadFile(file, bytes, sizeof bytes, &n, nullptr);
    CloseHandle(file);
    EXPECT_EQ(std::string(bytes, n), GetParam().bytes);
}

// 長さ: 1.5 秒 in code page 932.
const std::string kSecondLineAnsi = "\x92\xB7\x82\xB3: 1.5 \x95\x62\r\n";

INSTANTIATE_TEST_SUITE_P(Rows, FileHandleSinkTest,
                         testing::Values(FileCharsetRow{"utf8_as_it_is", TextCharset::Utf8, kSecondLine + "\n"},
                                         FileCharsetRow{"ansi_asked_for", TextCharset::Ansi, kSecondLineAnsi},
                                         FileCharsetRow{"ansi_by_default", std::nullopt, kSecondLineAnsi}),
                         [](const auto& info) { return std::string(info.param.name); });

// A write that goes nowhere is a failure with the system's reason, never a
// silent success.
TEST(FileHandleSinkFailureTest, FailedWriteSaysSo)
{
    const std::unique_ptr<ByteSink> out = HandleSink(INVALID_HANDLE_VALUE);
    EXPECT_FALSE(out->Write("text"));
    EXPECT_FALSE(out->Error().empty());
}

}  // namespace
}  // namespace kelvorin
