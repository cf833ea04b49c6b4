/*
 * One-off messages go through a fresh TextOutput on each call; printf-style text is measured first
 * and then formatted.
 */
#include "ConsoleOutput.h"

#include <cstdarg>
#include <string>

namespace kelvorin {

void WriteOutput(std::FILE* stream, std::string_view utf8) { TextOutput(stream).Write(utf8); }

void PrintOutput(std::FILE* stream, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    // The measuring pass uses up args, so this copy feeds the formatting pass.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // An empty result or a format error writes nothing.
    if (n > 0) {
        std::string text(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        text.pop_back();
        WriteOutput(stream, text);
    }
    va_end(again);
}

}  // namespace kelvorin
