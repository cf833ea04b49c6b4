#include "ConsoleOutput.h"

namespace kelvorin {

// A terminal here takes UTF-8 as it is.
TextOutput::TextOutput(std::FILE* stream) : stream_(stream) {}

void TextOutput::Write(std::string_view utf8) { std::fwrite(utf8.data(), 1, utf8.size(), stream_); }

}  // namespace kelvorin
