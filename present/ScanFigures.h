#pragma once

#include "ReportText.h"
#include "scan/ScanReport.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

// How the scan's figures read, for the report's lines and the window's
// alike.
namespace kelvorin::scanfigures {

// A level in decibels of full scale, or "なし" for no sound at all.
inline std::string LevelText(double level, std::string_view unit)
{
    if (!(level > 0))
        return "なし";
    return report::FormatSeconds(20 * std::log10(level)).append(unit);
}

// A figure with its unit, or "なし" where there is none.
inline std::string OptionalText(const std::optional<double>& value, std::string_view unit)
{
    return value ? report::FormatSeconds(*value).append(unit) : std::string("なし");
}

// A bext chunk's stored loudness value beside the measured one.
struct StoredPair {
    const char* label;
    const std::optional<double>& stored;
    const std::optional<double>& measured;
    const char* unit;

    // Off by more than the tolerance; a value missing on either side is not.
    bool Differs() const { return stored && measured && std::fabs(*stored - *measured) > kLoudnessTolerance; }
};

// The five values, in the order the lines give them.
inline std::array<StoredPair, 5> StoredPairs(const LoudnessFigures& s, const LoudnessFigures& m)
{
    return {{{"統合", s.integratedLufs, m.integratedLufs, "LUFS"},
             {"レンジ", s.rangeLu, m.rangeLu, "LU"},
             {"トゥルーピーク", s.truePeakDbtp, m.truePeakDbtp, "dBTP"},
             {"最大モーメンタリー", s.maxMomentaryLufs, m.maxMomentaryLufs, "LUFS"},
             {"最大ショートターム", s.maxShortTermLufs, m.maxShortTermLufs, "LUFS"}}};
}

}  // namespace kelvorin::scanfigures
