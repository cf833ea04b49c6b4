#pragma once

namespace kelvorin {

// The strip's drawable size in pixels at the standard density (96 pixels per
// inch): what the window shows and what a picture of it is drawn at unless
// asked otherwise. Apart from the drawing, for the options that name it.
inline constexpr int kStripWidth = 437;
inline constexpr int kStripHeight = 100;

}  // namespace kelvorin
