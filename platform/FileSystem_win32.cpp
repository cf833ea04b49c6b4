// The file layer on Windows. Paths go to the wide-character API, so a
// Japanese path opens whatever the ANSI code page.
#include "FileSystem.h"

#include "platform/PathNames.h"
#include "platform/ReadStream.h"
#include "platform/TempFile.h"
#include "platform/WideText.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace kelvorin {

namespace {

using win32::ToWidePath;

// Minutes from the UTC moment to the same moment on the local calendar.
int UtcOffsetMinutes(const FILETIME& utc, const SYSTEMTIME& local)
{
    FILETIME localTime{};
    if (!SystemTimeToFileTime(&local, &localTime))
        return 0;
    const auto ticks = [](const FILETIME& t) {
        return static_cast<std::int64_t>((std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime);
    };
    // FILETIME counts 100 ns; the local side has lost its milliseconds, so
    // the difference is rounded to the nearest minute.
    const std::int64_t difference = ticks(localTime) - ticks(utc);
    constexpr std::int64_t kTicksPerMinute = 60LL * 10'000'000;
    return static_cast<int>((difference + (difference < 0 ? -kTicksPerMinute : kTicksPerMinute) / 2) / kTicksPerMinute);
}

// The calendar time where the file's moment falls, with that date's daylight
// rule, as localtime does; the milliseconds are dropped, not rounded.
LocalDateTime ToLocalDateTime(const FILETIME& utc)
{
    SYSTEMTIME universal{};
    SYSTEMTIME local{};
    if (!FileTimeToSystemTime(&utc, &universal) || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        return {};
    return {
        local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond, UtcOffsetMinutes(utc, local)};
}

// The system's message for an error code in one language (0: the user's).
std::wstring SystemMessage(DWORD error, DWORD language)
{
    wchar_t* text = nullptr;
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, language, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = n > 0 && text != nullptr ? std::wstring(text, n) : std::wstring();
    if (text != nullptr)
        LocalFree(text);
    return message;
}

// The system's own message for an error code, in UTF-8, without the line
// break FormatMessage ends it with: in Japanese, as the report is, where
// the system has that language, else in the user's.
// An error the system has no text for tells `otherwise`'s (when given).
void TellWhy(std::string* whyNot, DWORD error, DWORD otherwise = ERROR_SUCCESS)
{
    if (whyNot == nullptr)
        return;
    std::wstring message = SystemMessage(error, MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN));
    if (message.empty())
        message = SystemMessage(error, 0);
    if (message.empty() && otherwise != ERROR_SUCCESS) {
        TellWhy(whyNot, otherwise);
        return;
    }
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    *whyNot = message.empty() ? "システム エラーが発生しました(エラー番号 " + std::to_string(error) + ")。"
                              : win32::ToUtf8(message);
}

// The system's words for a name that is a folder (error 336, which older
// mingw-w64 headers do not name; where the system has no text for it, as
// Wine, what opening a folder as a file answers), and for one that is a
// device or anything else but a file on a disk.
constexpr DWORD kFolderError = 336;  // ERROR_DIRECTORY_NOT_SUPPORTED
constexpr DWORD kNotAFileError = ERROR_NOT_SUPPORTED;

std::int64_t SizeOf(DWORD high, DWORD low) { return static_cast<std::int64_t>((std::uint64_t{high} << 32) | low); }

// FILETIME counts 100 ns from 1601; the ticks are nanoseconds from 1970, as
// on POSIX, so that a run's JSON reads alike on both systems. Times past
// 2262 (where nanoseconds leave 64 bits) are held at the last.
constexpr std::int64_t kFileTimeOf1970 = 116444736000000000;
constexpr std::int64_t kMostFileTime = kFileTimeOf1970 + INT64_MAX / 100;

std::int64_t TicksOf(const FILETIME& time)
{
    const std::int64_t fileTime = std::min(SizeOf(time.dwHighDateTime, time.dwLowDateTime), kMostFileTime);
    return (fileTime - kFileTimeOf1970) * 100;
}

FILETIME FileTimeOf(std::int64_t ticks)
{
    const auto bits = static_cast<std::uint64_t>(ticks / 100 + kFileTimeOf1970);
    return {static_cast<DWORD>(bits), static_cast<DWORD>(bits >> 32)};
}

// Size, date and identity from what the handle tells: the volume's serial
// number, the file's index on it and the write time in 100 ns ticks.
FileFacts FactsOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    FileFacts facts{SizeOf(info.nFileSizeHigh, info.nFileSizeLow), ToLocalDateTime(info.ftLastWriteTime), {}};
    facts.identity.volume = info.dwVolumeSerialNumber;
    facts.identity.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    facts.identity.modifiedTicks = TicksOf(info.ftLastWriteTime);
    return facts;
}

// Looked at by name before anything is opened: opening a device can have
// effects of its own (a serial port raises its lines), and a directory is
// never a file to read.
bool NamesPlainFile(const std::wstring& path, std::string* whyNot)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        TellWhy(whyNot, GetLastError());
        return false;
    }
    if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0)
        return true;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        TellWhy(whyNot, kFolderError, ERROR_ACCESS_DENIED);
    else
        TellWhy(whyNot, kNotAFileError);
    return false;
}

// A path that cannot reach the wide-character API at all.
std::optional<std::wstring> ToWideOrTell(const std::string& path, std::string* whyNot)
{
    std::optional<std::wstring> wide = ToWidePath(path);
    if (!wide || wide->empty())
        TellWhy(whyNot, ERROR_INVALID_NAME);
    return wide;
}

// Others may keep writing the file, or rename it, while we read.
// Shares read, write and delete, so that the file can be renamed, changed or
// deleted while we hold it. Random access: the samples are read as scattered
// picks (the chunk walk reads its own 64 KiB windows), and Windows takes the
// hint only when the file is opened.
HANDLE OpenRead(const std::wstring& path)
{
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
}

// The handle's own facts, after the name was checked: a pipe or device that
// took the name's place in between is refused here.
bool IsDiskFile(HANDLE file, BY_HANDLE_FILE_INFORMATION& info)
{
    return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

class Win32InputFile final : public InputFile {
public:
    Win32InputFile(HANDLE file, std::int64_t length) : file_(file), length_(length) {}
    ~Win32InputFile() override { CloseHandle(file_); }
    Win32InputFile(const Win32InputFile&) = delete;
    Win32InputFile& operator=(const Win32InputFile&) = delete;

    std::int64_t Length() const override { return length_; }

    std::size_t ReadAt(std::int64_t offset, std::uint8_t* out, std::size_t size) override
    {
        std::size_t done = 0;
        while (done < size) {
            // ReadFile counts in 32 bits; ask for at most 1 GiB at a time.
            const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size - done, std::size_t{1} << 30));
            const std::uint64_t at = static_cast<std::uint64_t>(offset) + done;
            OVERLAPPED where{};
            where.Offset = static_cast<DWORD>(at);
            where.OffsetHigh = static_cast<DWORD>(at >> 32);
            DWORD got = 0;
            if (!ReadFile(file_, out + done, ask, &got, &where) || got == 0)
                break;
            done += got;
        }
        return done;
    }

    std::optional<FileFacts> Facts() const override
    {
        BY_HANDLE_FILE_INFORMATION info{};
        if (!GetFileInformationByHandle(file_, &info))
            return std::nullopt;
        return FactsOf(info);
    }

    std::optional<FileTimes> Times() const override
    {
        FILETIME accessed{};
        FILETIME written{};
        if (!GetFileTime(file_, nullptr, &accessed, &written))
            return std::nullopt;
        return FileTimes{TicksOf(written), TicksOf(accessed)};
    }

private:
    HANDLE file_;
    std::int64_t length_;
};

// A new file as a hidden name beside the final one. Others may read it
// while it is written; MoveFileExW without MOVEFILE_REPLACE_EXISTING keeps a
// file that appeared at the final name meanwhile.
class Win32NewFile final : public NewFile {
public:
    Win32NewFile(HANDLE file, std::wstring temporary, std::wstring final, std::string temporaryUtf8)
        : file_(file), temporary_(std::move(temporary)), final_(std::move(final)),
          temporaryUtf8_(std::move(temporaryUtf8)), remembered_(RememberTemporaryFile(temporaryUtf8_))
    {}
    ~Win32NewFile() override
    {
        if (file_ != INVALID_HANDLE_VALUE)
            CloseHandle(file_);
        if (!committed_)
            DeleteFileW(temporary_.c_str());
        ForgetTemporaryFile(remembered_);
    }
    Win32NewFile(const Win32NewFile&) = delete;
    Win32NewFile& operator=(const Win32NewFile&) = delete;

    bool Write(const std::uint8_t* bytes, std::size_t size) override
    {
        while (error_.empty() && size > 0) {
            const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, std::size_t{1} << 30));
            DWORD done = 0;
            if (!WriteFile(file_, bytes, ask, &done, nullptr) || done == 0)
                return Failed(GetLastError());
            bytes += done;
            size -= done;
        }
        return error_.empty();
    }

    // A null time is left as it is: the access time where none is given.
    bool SetTimes(const FileTimes& times) override
    {
        if (!error_.empty())
            return false;
        const FILETIME written = FileTimeOf(times.modifiedTicks);
        const FILETIME accessed = FileTimeOf(times.accessedTicks.value_or(0));
        if (!SetFileTime(file_, nullptr, times.accessedTicks ? &accessed : nullptr, &written))
            return Failed(GetLastError());
        return true;
    }

    bool Commit() override
    {
        if (!error_.empty())
            return false;
        if (!FlushFileBuffers(file_))
            return Failed(GetLastError());
        CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
        if (!MoveFileExW(temporary_.c_str(), final_.c_str(), MOVEFILE_WRITE_THROUGH))
            return Failed(GetLastError());
        committed_ = true;
        ForgetTemporaryFile(std::exchange(remembered_, -1));
        return true;
    }

    const std::string& TemporaryPath() const override { return temporaryUtf8_; }
    const std::string& Error() const override { return error_; }

private:
    bool Failed(DWORD error)
    {
        if (error_.empty())
            TellWhy(&error_, error);
        return false;
    }

    HANDLE file_;
    std::wstring temporary_;
    std::wstring final_;
    std::string temporaryUtf8_;
    std::string error_;
    bool committed_ = false;
    int remembered_;  // in the list Ctrl+C removes, until moved into place
};

// A list read from its start: a file, a pipe or a device.
class HandleSource final : public ByteSource {
public:
    explicit HandleSource(HANDLE handle) : handle_(handle) {}
    ~HandleSource() override { CloseHandle(handle_); }
    HandleSource(const HandleSource&) = delete;
    HandleSource& operator=(const HandleSource&) = delete;

    std::ptrdiff_t ReadSome(char* buffer, std::size_t size) override
    {
        DWORD got = 0;
        if (ReadFile(handle_, buffer, static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30)), &got, nullptr))
            return static_cast<std::ptrdiff_t>(got);
        // A pipe whose writer has gone has simply ended.
        return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    }

private:
    HANDLE handle_;
};

// The volume and the file's index on it: the same for every name of a file.
std::optional<std::pair<DWORD, std::uint64_t>> IdentityOf(const std::wstring& path)
{
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!known)
        return std::nullopt;
    return std::make_pair(info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow);
}

class Win32FileSystem final : public FileSystem {
public:
    std::optional<FileFacts> QueryFile(const std::string& path, std::string* whyNot) override
    {
        const std::optional<std::wstring> wide = ToWideOrTell(path, whyNot);
        if (!wide || wide->empty() || !NamesPlainFile(*wide, whyNot))
            return std::nullopt;
        // Windows tells whether we may read a file only by opening it; the
        // handle reads nothing and is closed at once.
        const HANDLE file = OpenRead(*wide);
        if (file == INVALID_HANDLE_VALUE) {
            TellWhy(whyNot, GetLastError());
            return std::nullopt;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        std::optional<FileFacts> facts;
        if (IsDiskFile(file, info))
            facts = FactsOf(info);
        else
            TellWhy(whyNot, kNotAFileError);
        CloseHandle(file);
        return facts;
    }

    std::optional<FileFacts> StatFile(const std::string& path) override
    {
        const std::optional<std::wstring> wide = ToWidePath(path);
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!wide || wide->empty() || !GetFileAttributesExW(wide->c_str(), GetFileExInfoStandard, &data) ||
            (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
            return std::nullopt;
        FileFacts facts{SizeOf(data.nFileSizeHigh, data.nFileSizeLow), ToLocalDateTime(data.ftLastWriteTime), {}};
        facts.identity.modifiedTicks = TicksOf(data.ftLastWriteTime);
        return facts;
    }

    bool Exists(const std::string& path) override
    {
        const std::optional<std::wstring> wide = ToWidePath(path);
        return wide && !wide->empty() && GetFileAttributesW(wide->c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    bool MakeFolder(const std::string& path, std::string* whyNot) override
    {
        const std::optional<std::wstring> wide = ToWideOrTell(path, whyNot);
        if (!wide || wide->empty()) {
            if (wide)
                TellWhy(whyNot, ERROR_PATH_NOT_FOUND);
            return false;
        }
        if (CreateDirectoryW(wide->c_str(), nullptr))
            return true;
        TellWhy(whyNot, GetLastError());
        return false;
    }

    std::unique_ptr<InputFile> OpenForReading(const std::string& path, std::string* whyNot) override
    {
        const std::optional<std::wstring> wide = ToWideOrTell(path, whyNot);
        if (!wide || wide->empty() || !NamesPlainFile(*wide, whyNot))
            return nullptr;
        const HANDLE file = OpenRead(*wide);
        if (file == INVALID_HANDLE_VALUE) {
            TellWhy(whyNot, GetLastError());
            return nullptr;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        if (!IsDiskFile(file, info)) {
            TellWhy(whyNot, kNotAFileError);
            CloseHandle(file);
            return nullptr;
        }
        return std::make_unique<Win32InputFile>(file, SizeOf(info.nFileSizeHigh, info.nFileSizeLow));
    }

    std::unique_ptr<NewFile> CreateNewFile(const std::string& path, std::string* whyNot) override
    {
        const std::optional<std::wstring> final = ToWideOrTell(path, whyNot);
        if (!final || final->empty())
            return nullptr;
        const std::size_t slash = path.find_last_of("/\\");
        const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        static std::atomic<unsigned> serial{0};
        DWORD error = ERROR_FILE_EXISTS;
        for (int attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
            // NTFS, FAT and exFAT take names of 255 UTF-16 units.
            const std::string tail =
                "." + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(serial++) + ".part";
            const std::string temporary = folder + TemporaryNameFor(name, tail, 255, NameMeasure::Utf16Units);
            const std::optional<std::wstring> wide = ToWidePath(temporary);
            if (!wide)
                break;
            // Shared for deleting, so that Ctrl+C can remove it while it is open.
            const HANDLE file = CreateFileW(wide->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE)
                return std::make_unique<Win32NewFile>(file, *wide, *final, temporary);
            error = GetLastError();
        }
        TellWhy(whyNot, error);
        return nullptr;
    }

    std::unique_ptr<std::istream> OpenStream(const std::string& path, std::string* whyNot) override
    {
        const std::optional<std::wstring> wide = ToWideOrTell(path, whyNot);
        if (!wide || wide->empty())
            return nullptr;
        const HANDLE file = CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            TellWhy(whyNot, GetLastError());
            return nullptr;
        }
        return StreamOf(std::make_unique<HandleSource>(file));
    }

    bool IsSameFile(const std::string& a, const std::string& b) override
    {
        const std::optional<std::wstring> first = ToWidePath(a);
        const std::optional<std::wstring> second = ToWidePath(b);
        if (!first || !second || first->empty() || second->empty())
            return false;
        const auto one = IdentityOf(*first);
        return one && one == IdentityOf(*second);
    }
};

}  // namespace

FileSystem& LocalFileSystem()
{
    static Win32FileSystem files;
    return files;
}

std::string SystemErrorReason(unsigned long code)
{
    std::string why;
    TellWhy(&why, static_cast<DWORD>(code));
    return why;
}

// The C library's errno values that reach a program, told by the system
// code of the same meaning, so that they read as every other reason does.
std::string ErrnoReason(int error)
{
    static constexpr struct {
        int error;
        DWORD code;
    } kCodes[] = {
        {ENOENT, ERROR_FILE_NOT_FOUND}, {EACCES, ERROR_ACCESS_DENIED}, {EEXIST, ERROR_FILE_EXISTS},
        {ENOSPC, ERROR_DISK_FULL},      {EPIPE, ERROR_BROKEN_PIPE},    {EBADF, ERROR_INVALID_HANDLE},
        {EMFILE, ERROR_TOO_MANY_OPEN_FILES}, {ENOMEM, ERROR_NOT_ENOUGH_MEMORY}, {EINVAL, ERROR_INVALID_PARAMETER},
        {EIO, ERROR_GEN_FAILURE},       {EROFS, ERROR_WRITE_PROTECT},  {EFBIG, ERROR_FILE_TOO_LARGE},
    };
    for (const auto& row : kCodes)
        if (row.error == error)
            return SystemErrorReason(row.code);
    return "システム エラーが発生しました(errno " + std::to_string(error) + ")。";
}

}  // namespace kelvorin
