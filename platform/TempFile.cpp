#include "TempFile.h"

#include "FileSystem.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#ifdef _WIN32
#include "WideText.h"

#include <map>
#include <mutex>
#else
#include <array>
#include <atomic>
#include <climits>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>
#endif

namespace kelvorin {

namespace {

// "FOLDER: REASON", for a temporary file that could not be made or written.
void TellFolderAndWhy(std::string* whyNot, int error)
{
    if (whyNot != nullptr)
        *whyNot = TemporaryFolder() + ": " + ErrnoReason(error);
}

std::FILE* Unbuffered(std::FILE* file)
{
    if (file != nullptr)
        std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

}  // namespace

#ifdef _WIN32
std::string TemporaryFolder()
{
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH)
        return "%TEMP%";
    return win32::ToUtf8(std::wstring(folder, length));
}

// The C library's tmpfile() makes its file in the root of the current drive,
// where a user may not write; the user's own temporary folder is the place.
std::FILE* OpenTemporaryFile(std::string* whyNot)
{
    wchar_t folder[MAX_PATH + 1] = {};
    wchar_t name[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"kvr", 0, name) == 0) {
        const DWORD error = GetLastError();
        if (whyNot != nullptr)
            *whyNot = TemporaryFolder() + ": " + SystemErrorReason(error);
        return nullptr;
    }
    // "T": kept in memory while it fits; "D": deleted when closed.
    std::FILE* file = _wfopen(name, L"w+bTD");
    if (file == nullptr) {
        const int error = errno;
        DeleteFileW(name);
        TellFolderAndWhy(whyNot, error);
    }
    return Unbuffered(file);
}

namespace {

// A console control handler runs on a thread of its own, not inside an
// interrupted one, so a lock and a map are safe here.
std::mutex liveGuard;
std::map<int, std::wstring> liveFiles;
int lastNumber = 0;

// The files are opened with FILE_SHARE_DELETE: one still open is deleted
// as the process ends and closes it.
BOOL WINAPI RemoveOnControl(DWORD)
{
    const std::lock_guard lock(liveGuard);
    for (const auto& [number, path] : liveFiles)
        DeleteFileW(path.c_str());
    liveFiles.clear();
    return FALSE;  // on to the system's handler, which ends the program
}

}  // namespace

int RememberTemporaryFile(const std::string& path)
{
    const std::optional<std::wstring> wide = win32::ToWidePath(path);
    if (!wide)
        return -1;
    const std::lock_guard lock(liveGuard);
    liveFiles.emplace(++lastNumber, *wide);
    return lastNumber;
}

void ForgetTemporaryFile(int number)
{
    const std::lock_guard lock(liveGuard);
    liveFiles.erase(number);
}

void RemoveTemporaryFilesOnSignals() { SetConsoleCtrlHandler(RemoveOnControl, TRUE); }
#else
std::string TemporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// tmpfile() ignores TMPDIR. The name goes as soon as the file is made, so
// nothing is left however the program ends.
std::FILE* OpenTemporaryFile(std::string* whyNot)
{
    std::string name = TemporaryFolder() + "/kelvorin-XXXXXX";
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        TellFolderAndWhy(whyNot, errno);
        return nullptr;
    }
    unlink(name.c_str());
    std::FILE* file = fdopen(fd, "w+b");
    if (file == nullptr) {
        const int error = errno;
        close(fd);
        TellFolderAndWhy(whyNot, error);
    }
    return Unbuffered(file);
}

namespace {

// More than the files written at once: a copy on each of up to 1024
// threads, and the picture.
constexpr std::size_t kSlots = 1040;

// A signal handler may not lock or allocate, so each name stands in a slot
// of fixed size, written and read a byte at a time through atomics. The
// version is odd while the name is written: a handler that reads a name
// while another thread rewrites the slot sees the version change and
// passes it over rather than removing a name half old and half new.
struct Slot {
    std::atomic<bool> taken{false};
    std::atomic<bool> live{false};
    std::atomic<unsigned> version{0};
    std::array<std::atomic<char>, PATH_MAX> path{};
};

Slot slots[kSlots];

// The slot's name into `path`, ended with a NUL.
void CopyName(const Slot& slot, char (&path)[PATH_MAX])
{
    std::size_t i = 0;
    while (i + 1 < PATH_MAX && (path[i] = slot.path[i].load(std::memory_order_relaxed)) != '\0')
        ++i;
    path[i] = '\0';
}

void RemoveLiveFiles()
{
    char path[PATH_MAX];
    for (Slot& slot : slots) {
        if (!slot.live.load(std::memory_order_acquire))
            continue;
        const unsigned version = slot.version.load(std::memory_order_acquire);
        CopyName(slot, path);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (version % 2 == 0 && slot.version.load(std::memory_order_relaxed) == version &&
            slot.live.load(std::memory_order_relaxed))
            unlink(path);
    }
}

// SA_RESETHAND has given the signal its default action back; raised again,
// it waits until the handler returns and then ends the program.
extern "C" void RemoveAndEnd(int signal)
{
    const int saved = errno;
    RemoveLiveFiles();
    errno = saved;
    raise(signal);
}

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGXFSZ};

}  // namespace

int RememberTemporaryFile(const std::string& path)
{
    if (path.size() >= PATH_MAX)
        return -1;
    for (std::size_t number = 0; number < kSlots; ++number) {
        Slot& slot = slots[number];
        bool free = false;
        if (!slot.taken.compare_exchange_strong(free, true, std::memory_order_acquire))
            continue;
        slot.version.fetch_add(1, std::memory_order_acq_rel);
        for (std::size_t i = 0; i < path.size(); ++i)
            slot.path[i].store(path[i], std::memory_order_relaxed);
        slot.path[path.size()].store('\0', std::memory_order_relaxed);
        slot.version.fetch_add(1, std::memory_order_release);
        slot.live.store(true, std::memory_order_release);
        return static_cast<int>(number);
    }
    return -1;
}

void ForgetTemporaryFile(int number)
{
    if (number < 0 || static_cast<std::size_t>(number) >= kSlots)
        return;
    Slot& slot = slots[number];
    slot.live.store(false, std::memory_order_release);
    slot.taken.store(false, std::memory_order_release);
}

void RemoveTemporaryFilesOnSignals()
{
    struct sigaction action {};
    action.sa_handler = RemoveAndEnd;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal : kEndingSignals)
        sigaddset(&action.sa_mask, signal);
    for (const int signal : kEndingSignals) {
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            sigaction(signal, &action, nullptr);
    }
}
#endif

}  // namespace kelvorin
