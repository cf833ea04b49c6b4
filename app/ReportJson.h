#pragma once

#include "inspect/InspectionFacts.h"
#include "inspect/WaveState.h"

#include <string>
#include <vector>

namespace kelvorin {

// One inspection as one line of JSON (JSON Lines), newline included: the
// shown path, the facts the walk recorded, the state's format record and
// data length, and the report lines as printed.
std::string FormatJsonLine(const std::string& shownPath, const WaveState& state, const InspectionFacts& facts,
                           std::vector<std::string>&& reportLines);

// "2024-01-02T03:04:05+09:00": the local time with its offset from UTC.
std::string FormatIsoDateTime(const LocalDateTime& t);

}  // namespace kelvorin
