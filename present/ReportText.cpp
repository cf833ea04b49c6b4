#include "ReportText.h"

#include <charconv>
#include <cstdio>

namespace kelvorin::report {

std::string FormatDateTime(const LocalDateTime& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

std::string EndSentence(std::string reason)
{
    constexpr std::string_view kFullStop = "。";
    // Words in ASCII (a system's in English) are left as they are.
    const bool ended =
        reason.empty() || static_cast<unsigned char>(reason.back()) < 0x80 || reason.ends_with(kFullStop);
    return ended ? reason : reason.append(kFullStop);
}

std::string FormatDecimal(double value, int places)
{
    // to_chars never consults the locale, unlike printf once a GUI toolkit has
    // called setlocale.
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, places);
    std::string out(text, result.ptr);
    // A value that rounds to zero has no sign: "-0.00" reads as a fault.
    if (!out.empty() && out[0] == '-' && out.find_first_of("123456789") == std::string::npos)
        out.erase(0, 1);
    return out;
}

std::string FormatSeconds(double seconds) { return FormatDecimal(seconds, 2); }

std::string SecondsText(const std::optional<double>& seconds)
{
    return seconds ? FormatSeconds(*seconds).append(kSeconds) : std::string(kUnknown);
}

}  // namespace kelvorin::report
