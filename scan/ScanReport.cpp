/*
 * Counts the warnings a finished scan report holds and spells an MD5 digest as hexadecimal; both
 * read only the report's plain values and never touch a meter.
 */
#include "ScanReport.h"

#include "platform/Text.h"

#include <cmath>
#include <utility>

namespace kelvorin {

int CountScanWarnings(const ScanReport& report)
{
    // A changed file counts once. An MD5 mismatch counts once, and Md5Mismatch is false unless
    // both the measured and the stored digest are present.
    int warnings = (report.Md5Mismatch() ? 1 : 0) + (report.skip == ScanSkip::Changed ? 1 : 0);
    for (const ChannelLevels& channel : report.channels)
        warnings += (channel.clippedRuns > 0 ? 1 : 0) + (channel.dropouts > 0 ? 1 : 0) +
                    (channel.invalidSamples > 0 ? 1 : 0);
    // Loudness is compared only when both the stored and the measured figures exist. Within them,
    // a field counts only where both sides hold a value. For example, a stored integrated -23.0
    // against a measured -23.6 differs by 0.6, which is over 0.5, so it adds one warning.
    if (report.stored && report.loudness) {
        const LoudnessFigures& s = *report.stored;
        const LoudnessFigures& m = *report.loudness;
        const std::pair<const std::optional<double>*, const std::optional<double>*> pairs[] = {
            {&s.integratedLufs, &m.integratedLufs},
            {&s.rangeLu, &m.rangeLu},
            {&s.truePeakDbtp, &m.truePeakDbtp},
            {&s.maxMomentaryLufs, &m.maxMomentaryLufs},
            {&s.maxShortTermLufs, &m.maxShortTermLufs}};
        for (const auto& [stored, measured] : pairs)
            if (*stored && *measured && std::fabs(**stored - **measured) > kLoudnessTolerance)
                ++warnings;
    }
    return warnings;
}

std::string Md5Hex(const Md5Digest& digest) { return HexOfBytes(digest.data(), digest.size()); }

}  // namespace kelvorin
