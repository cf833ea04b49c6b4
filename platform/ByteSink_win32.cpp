// Standard output and error on Windows: a console is written through
// WriteConsoleW, so the Japanese report reads right whatever the console's
// code page; a file or a pipe gets the UTF-8 bytes as they are.
#include "ByteSink.h"

#include "FileSystem.h"
#include "WideText.h"

#include <algorithm>

namespace kelvorin {

namespace {

bool IsConsole(HANDLE handle)
{
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

std::string LastError() { return SystemErrorReason(GetLastError()); }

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
    bool IsConsole() const override { return true; }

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
            error_ = SystemErrorReason(ERROR_INVALID_HANDLE);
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

// A pipe or file from a console switched to UTF-8 (chcp 65001) gets UTF-8:
// whatever reads it there reads the console's code page.
TextCharset DefaultCharset(const ByteSink& sink)
{
    if (sink.IsConsole() || GetConsoleOutputCP() == CP_UTF8)
        return TextCharset::Utf8;
    return TextCharset::Ansi;
}

namespace {

// Whether the ANSI code page has the micro sign (U+00B5): Windows-1252 has,
// the Japanese code page (932) has only the Greek small mu (U+03BC).
bool AnsiHasMicroSign()
{
    static const bool has = [] {
        const wchar_t micro = L'\u00B5';
        char out[8];
        BOOL usedDefault = FALSE;
        const int n =
            WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, &micro, 1, out, sizeof out, nullptr, &usedDefault);
        return n > 0 && !usedDefault;
    }();
    return has;
}

}  // namespace

// Through UTF-16; what the code page lacks becomes its default character,
// never a look-alike (no "best fit": "é" is not "e"), but for the micro
// sign, which reads the same as the Greek mu a Japanese code page has.
std::string EncodeAnsi(std::string_view utf8)
{
    std::wstring wide = win32::DecodeToWide(CP_UTF8, utf8);
    if (wide.empty())
        return std::string();
    if (!AnsiHasMicroSign())
        std::replace(wide.begin(), wide.end(), L'\u00B5', L'\u03BC');
    const int size = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return std::string(wide.size(), '?');
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

std::unique_ptr<ByteSink> StandardSink(StandardStream stream)
{
    return HandleSink(GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE));
}

}  // namespace kelvorin
