#pragma once

#include <cstddef>
#include <string_view>

namespace kelvorin {

// The width of a UTF-8 line in characters, one beyond ASCII counted as two:
// close enough to what a proportional Japanese font gives it for a list to
// size its sideways scrolling by the widest line it holds.
inline std::size_t EstimatedWidth(std::string_view text)
{
    std::size_t width = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            width += 1;
        else if (byte >= 0xC0)  // the first byte of a longer sequence
            width += 2;
    }
    return width;
}

}  // namespace kelvorin
