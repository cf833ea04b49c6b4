/*
 * Joins the words from argv[first] on, one space between each; none gives an empty string.
 */
#include "ArgumentString.h"

namespace kelvorin {

std::string JoinArguments(int argc, const char* const* argv, int first)
{
    std::string joined;
    for (int i = first; i < argc; ++i) {
        if (i > first)
            joined += ' ';
        joined += argv[i];
    }
    return joined;
}

}  // namespace kelvorin
