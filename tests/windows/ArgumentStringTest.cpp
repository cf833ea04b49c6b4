// Where the program's name ends on a Windows command line, and that nothing
// after it is unquoted.
#include "platform/ArgumentString.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace kelvorin {
namespace {

// One table row: the label a failing case is reported under, the full command line, and the text
// expected after the program's name.
struct CommandLineRow {
    const char* name;
    std::wstring commandLine;
    std::wstring argumentString;
};

// Without this, gtest would print the row's bytes; it names the row instead.
void PrintTo(const CommandLineRow& row, std::ostream* os) { *os << row.name; }

class ArgumentStringTest : public testing::TestWithParam<CommandLineRow> {};

TEST_P(ArgumentStringTest, IsTheLineAfterTheProgramsName)
{
    EXPECT_EQ(ArgumentStringOf(GetParam().commandLine), GetParam().argumentString);
}

// In these rows, a quoted name ends at its closing quote even with no blank after it, and an
// unclosed quote leaves nothing. Blanks and tabs before the argument are dropped, while inner and
// trailing blanks, quotes and backslashes come through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Rows, ArgumentStringTest,
    testing::Values(CommandLineRow{"plain", L"kelvorin.exe a.wav", L"a.wav"},
                    CommandLineRow{"no_argument", L"kelvorin.exe", L""},
                    CommandLineRow{"only_blanks", L"kelvorin.exe  \t ", L""},
                    CommandLineRow{"quoted_name_with_blanks", L"\"C:\\Program Files\\k.exe\" a.wav", L"a.wav"},
                    CommandLineRow{"quoted_name_then_text_at_once", L"\"k.exe\"a.wav", L"a.wav"},
                    CommandLineRow{"unclosed_quoted_name", L"\"k.exe a.wav", L""},
                    CommandLineRow{"leading_blanks_dropped_inner_kept", L"k.exe \t  my  file.wav ", L"my  file.wav "},
                    CommandLineRow{"quotes_kept", L"k.exe \"my file.wav\"", L"\"my file.wav\""},
                    CommandLineRow{"backslashes_kept", L"k.exe C:\\a\\\"b\\\\", L"C:\\a\\\"b\\\\"},
                    CommandLineRow{"tab_ends_name", L"k.exe\tx.wav", L"x.wav"},
                    CommandLineRow{"japanese", L"k.exe 音声.wav", L"音声.wav"}));

}  // namespace
}  // namespace kelvorin
