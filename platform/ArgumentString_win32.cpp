#include "ArgumentString.h"

#include "platform/WideText.h"

#include <shellapi.h>

namespace kelvorin {

namespace {
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }
}  // namespace

std::wstring_view ArgumentStringOf(std::wstring_view commandLine)
{
    std::size_t i = 0;
    // The program's name ends at its closing quotation mark when it starts
    // with one (blanks inside belong to it), else at the first blank.
    if (!commandLine.empty() && commandLine[0] == L'"') {
        const std::size_t close = commandLine.find(L'"', 1);
        i = close == std::wstring_view::npos ? commandLine.size() : close + 1;
    } else {
        while (i < commandLine.size() && !IsBlank(commandLine[i]))
            ++i;
    }
    while (i < commandLine.size() && IsBlank(commandLine[i]))
        ++i;
    return commandLine.substr(i);
}

std::string ProcessArgumentString() { return win32::ToUtf8(ArgumentStringOf(GetCommandLineW())); }

std::vector<std::string> ProcessArguments()
{
    std::vector<std::string> words;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return words;
    for (int i = 0; i < count; ++i)
        words.push_back(win32::ToUtf8(wide[i]));
    LocalFree(wide);
    return words;
}

}  // namespace kelvorin
