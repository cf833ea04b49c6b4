#pragma once

#include "FileSystem.h"
#include "InspectionFacts.h"
#include "WaveState.h"
#include "toolkit/ListControl.h"

#include <string_view>

namespace kelvorin {

// Inspects the WAVE file named by the argument string: appends the report to
// the list line by line as each value becomes known, places the stores over
// the data chunk and fills the state. HeaderOK ends true only when the whole
// walk ran. No sample is read here: the stores keep the file open for the
// plot (CloseSampleFile lets it go), and only when a data chunk has bytes.
void CheckWaveHeader(std::string_view argumentString, WaveState& state, ListControl& list, FileSystem& files);
// The same inspection, also recording what it finds as data: why it stopped,
// the file's facts, the warnings, the chunks and the playing time.
void CheckWaveHeader(std::string_view argumentString, WaveState& state, ListControl& list, FileSystem& files,
                     InspectionFacts& facts);

}  // namespace kelvorin
