#pragma once

namespace kelvorin {

// The defaults of what a scan looks for, for the scan and for the options
// that tell them.
inline constexpr int kDefaultClipRun = 3;     // samples at full scale that make a clip
inline constexpr int kDefaultDropoutMs = 10;  // milliseconds of exact zero that make a dropout

}  // namespace kelvorin
