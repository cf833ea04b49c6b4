#pragma once

#include <string>
#include <string_view>

namespace kelvorin {

// A path as the report shows it: control characters (C0, DEL, C1) become
// U+FFFD, and so does each run of bytes that is not valid UTF-8, so that no
// name can split a report line or reach a terminal as an escape sequence.
// The file itself is still opened by its real name.
std::string ShowPath(std::string_view path);

// Whether the text is well-formed UTF-8: no overlong forms, no surrogates,
// nothing past U+10FFFF, no cut sequence.
bool IsUtf8(std::string_view text);

}  // namespace kelvorin
