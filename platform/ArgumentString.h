#pragma once

#include <string>

#ifdef _WIN32
#include <string_view>
#include <vector>
#endif

namespace kelvorin {

// The program's argument string: everything after the program's name. The
// shell has already split it into words, so they are joined again with single
// spaces and otherwise kept as they came (no unquoting).
std::string JoinArguments(int argc, const char* const* argv, int first = 1);

#ifdef _WIN32
// Windows hands a program its command line unsplit, so the argument string is
// that line itself after the program's name and the blanks that follow it,
// quotation marks and all.
std::wstring_view ArgumentStringOf(std::wstring_view commandLine);
// This process's argument string, in UTF-8.
std::string ProcessArgumentString();
// This process's arguments split and unquoted by Windows' rules, in UTF-8, so
// that names outside the ANSI code page survive; the first is the program.
std::vector<std::string> ProcessArguments();
#endif

}  // namespace kelvorin
