#pragma once

#include "inspect/SampleReader.h"
#include "inspect/WaveState.h"
#include "PictureControl.h"

namespace kelvorin {

// The strip's drawable size in pixels at the standard density (96 pixels per
// inch): what the window shows and what a picture of it is drawn at unless
// asked otherwise.
inline constexpr int kStripWidth = 437;
inline constexpr int kStripHeight = 100;

// Draws the overview of the inspected samples into the picture: a white
// centre line and one trace per channel, one picked sample per pixel column.
// Without a reader (the file is no longer the one inspected) it draws the
// centre line only; a rejected file leaves the picture untouched.
void DrawWave(const WaveState& state, SampleReader* samples, PictureControl& picture);

}  // namespace kelvorin
