#pragma once

#include "inspect/RepairCopy.h"

#include <string>
#include <vector>

namespace kelvorin {

// The outcome as Japanese lines in the report's style, for after the
// report: each change made and where the copy went, or why there is none.
std::vector<std::string> RepairLines(const RepairResult& result);

}  // namespace kelvorin
