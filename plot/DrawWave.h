#pragma once

#include "inspect/WaveState.h"
#include "toolkit/PictureControl.h"

namespace kelvorin {

// Draws the overview of the loaded samples into the picture: a white centre
// line and one trace per channel, one picked sample per pixel column.
void DrawWave(const WaveState& state, PictureControl& picture);

}  // namespace kelvorin
