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

std::string FormatSeconds(double seconds)
{
    if (seconds == 0)
        seconds = 0;  // no "-0.00" for a negative zero
    // to_chars never consults the locale, unlike printf once a GUI toolkit has
    // called setlocale.
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed, 2);
    return std::string(text, result.ptr);
}

std::string SecondsText(const std::optional<double>& seconds)
{
    return seconds ? FormatSeconds(*seconds).append(kSeconds) : std::string(kUnknown);
}

}  // namespace kelvorin::report
