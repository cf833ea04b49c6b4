#pragma once

#include "inspect/FileSystem.h"
#include "inspect/WaveState.h"
#include "toolkit/ListControl.h"

#include <string_view>

namespace kelvorin {

// Inspects the WAVE file named by the argument string: appends the report to
// the list line by line as the walk finds each value, and fills the state.
// HeaderOK ends true only when the whole walk ran. No sample is read and
// the file is closed again before it returns.
void CheckWaveHeader(std::string_view argumentString, WaveState& state, ListControl& list, FileSystem& files);

}  // namespace kelvorin
