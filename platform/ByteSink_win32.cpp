// Standard output and error on Windows: a console is written through
// WriteConsoleW, so the Japanese report reads right whatever the console's
// code page; a file or a pipe gets the UTF-8 bytes as they are.
#include "ByteSink.h"

#include "WideText.h"

#include <algorithm>
#include <system_error>

namespace kelvorin {

namespace {

bool IsConsole(HANDLE handle)
{
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

std::string LastError() { return std::system_category().message(static_cast<int>(GetLastError())); }

class ConsoleHandleSink final : public ByteSink {
public:
    explicit ConsoleHandleSink(HANDLE console) : console_(console) {}

    // WriteConsoleW may take less than it was given, and a console takes no
    // more than some tens of kilobytes in one call.
    bool Write(std::string_view bytes) override
    {
        constexpr std::size_t kMaxChunk = 8192;
        // Bytes that are not UTF-8 show as U+FFFD: the console gets text,
        // never a code page's reading of stray bytes.
        const std::wstring text = win32::DecodeToWide(CP_UTF8, bytes);
        std::size_t done = 0;
        while (done < text.size()) {
            const DWORD chunk = static_cast<DWORD>(std::min(kMaxChunk, text.size() - done));
            DWORD written = 0;
            if (!WriteConsoleW(console_, text.data() + done, chunk, &written, nullptr) || written == 0) {
                error_ = LastError();
                return false;
            }
            done += written;
        }
        return true;
    }
    std::string Error() const override { return error_; }

private:
    HANDLE console_;
    std::string error_;
};

class FileHandleSink final : public ByteSink {
public:
    explicit FileHandleSink(HANDLE handle) : handle_(handle) {}

    bool Write(std::string_view bytes) override
    {
        if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) {
            error_ = std::system_category().message(ERROR_INVALID_HANDLE);
            return bytes.empty();
        }
        while (!bytes.empty()) {
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
            DWORD written = 0;
            if (!WriteFile(handle_, bytes.data(), chunk, &written, nullptr) || written == 0) {
                error_ = LastError();
                return false;
            }
            bytes.remove_prefix(written);
        }
        return true;
    }
    std::string Error() const override { return error_; }

private:
    HANDLE handle_;
    std::string error_;
};

}  // namespace

std::unique_ptr<ByteSink> HandleSink(void* handle)
{
    if (IsConsole(handle))
        return std::make_unique<ConsoleHandleSink>(handle);
    return std::make_unique<FileHandleSink>(handle);
}

std::unique_ptr<ByteSink> StandardSink(StandardStream stream)
{
    return HandleSink(GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE));
}

}  // namespace kelvorin
