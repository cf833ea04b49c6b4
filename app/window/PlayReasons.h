#pragma once

#include "inspect/RepairCopy.h"
#include "playback/SoundService.h"

#include <string>

namespace kelvorin {

// The report line for a press of Play that makes no sound:
// "再生できません－ " and why, in Japanese.
std::string PlayProblemLine(PlayProblem problem);

// Why a damaged file's corrected view could not be made, as a reason to
// play nothing.
PlayProblem PlayProblemOf(RepairProblem problem);

}  // namespace kelvorin
