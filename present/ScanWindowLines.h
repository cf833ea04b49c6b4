#pragma once

#include "present/ScanLines.h"

#include <cstddef>
#include <string>
#include <vector>

namespace kelvorin {

// The scan's figures for the window's list, which is narrow and fixed: a
// heading per channel and for the loudness, and under each one measure or
// two a line, so that nothing sits behind a sideways scroll. The command
// line keeps ScanLines' long lines. `marked` names the lines that make the
// file fail (an MD5 mismatch, clipping, dropouts, stored loudness off), to
// be drawn as damage lines are.
struct WindowScanLines {
    std::vector<std::string> lines;
    std::vector<std::size_t> marked;
};
WindowScanLines ScanLinesForWindow(const ScanReport& report);

}  // namespace kelvorin
