#pragma once

#include <string>

namespace kelvorin {

// The name of a repaired copy in a folder: the input's own file name.
std::string RepairTargetIn(const std::string& folder, const std::string& inputPath);

// The name a window suggests beside the original: NAME-repaired.wav.
std::string SuggestedRepairPath(const std::string& inputPath);

}  // namespace kelvorin
