#pragma once

#include <cstdint>

namespace kelvorin {

// A 24-bit colour written 0xBBGGRR: red in the low byte, blue in the high one.
using Colour = std::uint32_t;

inline constexpr Colour kBlack = 0x000000;
inline constexpr Colour kRed = 0x0000FF;
inline constexpr Colour kBlue = 0xFF0000;
inline constexpr Colour kWhite = 0xFFFFFF;
// Where a red and a blue trace cross: the strip combines pens with OR.
inline constexpr Colour kMagenta = kRed | kBlue;

constexpr int RedOf(Colour c) { return static_cast<int>(c & 0xFF); }
constexpr int GreenOf(Colour c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(Colour c) { return static_cast<int>((c >> 16) & 0xFF); }

}  // namespace kelvorin
