#pragma once

#include "inspect/SampleReader.h"
#include "inspect/WaveState.h"
#include "scan/WaveEnvelope.h"
#include "PictureControl.h"
#include "StripSize.h"

namespace kelvorin {

// Draws the overview of the inspected samples into the picture: a white
// centre line and one trace per channel, one picked sample per pixel column.
// Without a reader (the file is no longer the one inspected) it draws the
// centre line only; a rejected file leaves the picture untouched.
void DrawWave(const WaveState& state, SampleReader* samples, PictureControl& picture);

// Draws the strip from what a scan saw of every sample: in each pixel
// column, a bar from the lowest to the highest sample of the frames it
// spans, joined to the column before it, in the colours of the traces
// above. A column of no sound is left out. A rejected file leaves the
// picture untouched.
void DrawEnvelope(const WaveState& state, const WaveEnvelope& envelope, PictureControl& picture);

}  // namespace kelvorin
