// The help is printed from the option table; the man page and the README are
// written by hand. Every long option must have a paragraph in the man page's
// OPTIONS and be named in the README.
#include "app/report/Options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin {
namespace {

std::string ReadSourceFile(const std::string& relative)
{
    std::ifstream in(std::string(KELVORIN_SOURCE_DIR) + "/" + relative, std::ios::binary);
    EXPECT_TRUE(in) << relative;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool IsNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// Whether `name` stands in `text` whole: "--repair" is not named by
// "--repair-dir".
bool NamesOption(std::string_view text, std::string_view name)
{
    for (std::size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
        const std::size_t end = at + name.size();
        if ((at == 0 || !IsNameCharacter(text[at - 1])) && (end == text.size() || !IsNameCharacter(text[end])))
            return true;
    }
    return false;
}

// The tag lines of the paragraphs under .SH OPTIONS (the line after each
// .TP), with roff's "\-" read as a hyphen.
std::vector<std::string> ReadManOptionTags(const std::string& page)
{
    std::vector<std::string> tags;
    std::istringstream lines(page);
    bool inOptions = false;
    bool tagNext = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(".SH", 0) == 0)
            inOptions = line == ".SH OPTIONS";
        else if (inOptions && tagNext)
            tags.push_back(line);
        tagNext = inOptions && line == ".TP";
    }
    for (std::string& tag : tags)
        for (std::size_t at = tag.find("\\-"); at != std::string::npos; at = tag.find("\\-", at))
            tag.erase(at, 1);
    return tags;
}

class OptionDocsTest : public testing::TestWithParam<std::string_view> {};

TEST_P(OptionDocsTest, HasAParagraphInTheManPage)
{
    static const std::vector<std::string> tags = ReadManOptionTags(ReadSourceFile("docs/man/kelvorin-report.1.in"));
    ASSERT_FALSE(tags.empty());
    bool found = false;
    for (const std::string& tag : tags)
        found = found || NamesOption(tag, GetParam());
    EXPECT_TRUE(found) << GetParam() << " has no .TP paragraph under OPTIONS in docs/man/kelvorin-report.1.in";
}

TEST_P(OptionDocsTest, IsNamedInTheReadme)
{
    static const std::string readme = ReadSourceFile("README.md");
    EXPECT_TRUE(NamesOption(readme, GetParam())) << GetParam() << " is not named in README.md";
}

INSTANTIATE_TEST_SUITE_P(Options, OptionDocsTest, testing::ValuesIn(ListLongOptions()), [](const auto& info) {
    std::string name(info.param.substr(2));
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
});

// A longer option must not stand in for a shorter one it begins with, nor a
// paragraph of another section for one under OPTIONS.
TEST(OptionDocsCheckTest, TakesWholeNamesInOptionParagraphsOnly)
{
    EXPECT_FALSE(NamesOption("`--repair-dir DIR`", "--repair"));
    EXPECT_TRUE(NamesOption("`--repair-dir DIR` and `--repair OUT`", "--repair"));
    const std::string page = ".SH OPTIONS\n.TP\n.BI \\-\\-repair\\-dir \" DIR\"\nWrite.\n.SH FILES\n.TP\n.B \\-\\-x\n";
    EXPECT_EQ(ReadManOptionTags(page), std::vector<std::string>{".BI --repair-dir \" DIR\""});
}

}  // namespace
}  // namespace kelvorin
