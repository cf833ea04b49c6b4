#pragma once

#include <cstdio>
#include <string_view>

#if defined(__MINGW32__)
#define KELVORIN_PRINTF_FORMAT(f, a) __attribute__((format(gnu_printf, f, a)))
#elif defined(__GNUC__)
#define KELVORIN_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#else
#define KELVORIN_PRINTF_FORMAT(f, a)
#endif

namespace kelvorin {

// Text for a person or a program, held as UTF-8. On a Windows console it is
// shown through the console's own UTF-16 interface, whatever the console's
// code page; into a file or a pipe, and on every other system, its bytes go
// out unchanged. Whether the stream is a console is asked once, so a writer
// costs nothing per line on a file.
class TextOutput {
public:
    explicit TextOutput(std::FILE* stream);

    void Write(std::string_view utf8);
    bool IsConsole() const { return console_ != nullptr; }

private:
    std::FILE* stream_;
    void* console_ = nullptr;  // the console's handle, when the stream is one
};

// One-off writes, for messages and help text.
void WriteOutput(std::FILE* stream, std::string_view utf8);
void PrintOutput(std::FILE* stream, const char* format, ...) KELVORIN_PRINTF_FORMAT(2, 3);

#ifdef _WIN32
// The same for a Windows handle that no C stream wraps (a windowed program's
// inherited output, or the console it attached to). False when nothing could
// be written.
bool WriteOutputToHandle(void* handle, std::string_view utf8);
#endif

}  // namespace kelvorin
