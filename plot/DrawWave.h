#pragma once

#include "inspect/SampleReader.h"
#include "inspect/WaveState.h"
#include "PictureControl.h"
#include "StripSize.h"

namespace kelvorin {

// Draws the overview of the inspected samples into the picture: a white
// centre line and one trace per channel, one picked sample per pixel column.
// Without a reader (the file is no longer the one inspected) it draws the
// centre line only; a rejected file leaves the picture untouched.
void DrawWave(const WaveState& state, SampleReader* samples, PictureControl& picture);

}  // namespace kelvorin
