#include "ConsoleOutput.h"

#include <windows.h>

#include <io.h>

#include <algorithm>
#include <climits>
#include <string>

namespace kelvorin {

namespace {

HANDLE ConsoleOf(HANDLE handle)
{
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
        return nullptr;
    return handle;
}

HANDLE HandleOf(std::FILE* stream)
{
    const int fd = _fileno(stream);
    return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// Bytes that are not UTF-8 show as U+FFFD: the console gets text, never a
// code page's reading of stray bytes.
std::wstring ToConsoleText(std::string_view utf8)
{
    if (utf8.empty() || utf8.size() > static_cast<std::size_t>(INT_MAX))
        return std::wstring();
    const int size = static_cast<int>(utf8.size());
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), n);
    return wide;
}

// WriteConsoleW may take less than it was given; a console takes no more
// than some tens of kilobytes in one call.
bool WriteConsoleText(HANDLE console, std::string_view utf8)
{
    constexpr std::size_t kMaxChunk = 8192;
    const std::wstring text = ToConsoleText(utf8);
    std::size_t done = 0;
    while (done < text.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min(kMaxChunk, text.size() - done));
        DWORD written = 0;
        if (!WriteConsoleW(console, text.data() + done, chunk, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

bool WriteBytes(HANDLE handle, std::string_view bytes)
{
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

}  // namespace

TextOutput::TextOutput(std::FILE* stream) : stream_(stream), console_(ConsoleOf(HandleOf(stream))) {}

void TextOutput::Write(std::string_view utf8)
{
    if (console_ == nullptr) {
        std::fwrite(utf8.data(), 1, utf8.size(), stream_);
        return;
    }
    // Whatever was written through the stream before comes first.
    std::fflush(stream_);
    WriteConsoleText(console_, utf8);
}

bool WriteOutputToHandle(void* handle, std::string_view utf8)
{
    if (const HANDLE console = ConsoleOf(handle))
        return WriteConsoleText(console, utf8);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return false;
    return WriteBytes(handle, utf8);
}

}  // namespace kelvorin
