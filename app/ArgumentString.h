#pragma once

#include <string>

namespace kelvorin {

// The program's argument string: everything after the program's name. The
// shell has already split it into words, so they are joined again with single
// spaces and otherwise kept as they came (no unquoting).
std::string JoinArguments(int argc, const char* const* argv, int first = 1);

}  // namespace kelvorin
