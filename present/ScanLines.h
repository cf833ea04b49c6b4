#pragma once

#include "scan/ScanReport.h"

#include <string>
#include <string_view>
#include <vector>

namespace kelvorin {

// The scan's Japanese lines, for after the report (and the repair's lines):
// the data's MD5 and the MD5 chunk's verdict, each channel's levels,
// clipping and silence, the loudness, and the bext chunk's stored loudness
// beside it; or one line saying why the sound was not scanned.
std::vector<std::string> ScanLines(const ScanReport& report);

// JSON "not_scanned": "compressed", "no-data", ...; empty when scanned.
std::string_view ScanSkipName(ScanSkip skip);

// The scan's warnings by name, as JSON lists them: "md5-mismatch",
// "clipping", "dropouts", "bext-loudness".
std::vector<std::string> ScanWarningNames(const ScanReport& report);

}  // namespace kelvorin
