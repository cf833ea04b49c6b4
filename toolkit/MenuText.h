#pragma once

#include <string>
#include <string_view>

namespace kelvorin {

// A menu caption with its access key as Japanese menus write it, "(&K)"
// after the words and before a closing "…": "開く…" with 'O' is
// "開く(&O)…". No key (0) leaves the caption as it is.
inline std::string WithAccessKey(std::string_view caption, char key)
{
    if (key == 0)
        return std::string(caption);
    constexpr std::string_view kEllipsis = "…";
    const bool ellipsis =
        caption.size() >= kEllipsis.size() && caption.substr(caption.size() - kEllipsis.size()) == kEllipsis;
    std::string text(caption.substr(0, caption.size() - (ellipsis ? kEllipsis.size() : 0)));
    text += "(&";
    text += key;
    text += ')';
    if (ellipsis)
        text += kEllipsis;
    return text;
}

}  // namespace kelvorin
