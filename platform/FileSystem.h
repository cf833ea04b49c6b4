#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvorin {

// A moment in the local time zone, as a calendar shows it.
struct LocalDateTime {
    int year = 0;
    int month = 0;  // 1-12
    int day = 0;    // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int utcOffsetMinutes = 0;  // local time less UTC at that moment (540 in Japan)

    bool operator==(const LocalDateTime&) const = default;
};

// What tells one file from another, and one state of a file from the next:
// where it lives and its modification time as finely as the system keeps
// it. A file swapped in under the same name has another index; one written
// in place, another time.
struct FileIdentity {
    std::uint64_t volume = 0;  // the device; on Windows the volume's serial number
    std::uint64_t index = 0;   // the inode; on Windows the file index
    // Nanoseconds since 1970 (on Windows in steps of 100 ns).
    std::int64_t modifiedTicks = 0;

    bool operator==(const FileIdentity&) const = default;
};

struct FileFacts {
    std::int64_t size = 0;
    LocalDateTime modified;
    FileIdentity identity;

    bool operator==(const FileFacts&) const = default;
};

// When a file was last written and last read, in the ticks of
// FileIdentity::modifiedTicks.
struct FileTimes {
    std::int64_t modifiedTicks = 0;
    std::optional<std::int64_t> accessedTicks;  // nothing where the system does not tell
};

// A file opened read-only.
class InputFile {
public:
    virtual ~InputFile() = default;
    virtual std::int64_t Length() const = 0;
    // Reads up to size bytes at offset; returns how many were read, fewer only
    // at the end of the file (or when the file cannot be read further).
    virtual std::size_t ReadAt(std::int64_t offset, std::uint8_t* out, std::size_t size) = 0;
    // Tells the system that reads from now on jump about the file, so that
    // it reads no more than each one asks for.
    virtual void AdviseRandomAccess() {}
    // The first offset from `offset` on that may hold a byte other than
    // zero: past a hole of a sparse file, `offset` itself elsewhere.
    virtual std::int64_t DataFrom(std::int64_t offset) { return offset; }
    // The open file's facts as they are now, whatever its name names
    // meanwhile; nothing where the system cannot tell.
    virtual std::optional<FileFacts> Facts() const { return std::nullopt; }
    // The open file's times; nothing where the system cannot tell.
    virtual std::optional<FileTimes> Times() const { return std::nullopt; }
};

// A file being written under a temporary name in the folder of its final
// one, so that the final name never holds half a file. Dropped unfinished
// (or when Commit fails), it is removed.
class NewFile {
public:
    virtual ~NewFile() = default;
    // False once anything failed; Error() then says why.
    virtual bool Write(const std::uint8_t* bytes, std::size_t size) = 0;
    // Appends `size` zero bytes; a disk that can leaves a hole.
    virtual bool WriteZeros(std::int64_t size)
    {
        const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(std::min<std::int64_t>(size, 1 << 16)), 0);
        for (std::int64_t left = size; left > 0; left -= static_cast<std::int64_t>(zeros.size()))
            if (!Write(zeros.data(), static_cast<std::size_t>(std::min<std::int64_t>(left, zeros.size()))))
                return false;
        return true;
    }
    // Gives the file these times (the access time where the system keeps
    // one), after the last write, which would set its own; the move to the
    // final name keeps them.
    virtual bool SetTimes(const FileTimes& times) = 0;
    // Flushes the bytes to the disk and moves the file to its final name,
    // never over a file that exists there.
    virtual bool Commit() = 0;
    // Where the bytes stand until Commit, for reading them back.
    virtual const std::string& TemporaryPath() const = 0;
    virtual const std::string& Error() const = 0;
};

// The disk as the inspection sees it. Paths are UTF-8.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Facts about a readable regular file; nothing for a missing file, a
    // directory, a device, a pipe or a file we may not read, and then, when
    // asked for, why not in the system's words.
    virtual std::optional<FileFacts> QueryFile(const std::string& path, std::string* whyNot = nullptr) = 0;
    // Size and date of a regular file from its directory entry, whether or
    // not we may read it (no permission, locked by another program);
    // nothing where the system cannot tell.
    virtual std::optional<FileFacts> StatFile(const std::string& path)
    {
        (void)path;
        return std::nullopt;
    }
    // Whether anything at all (file, folder, link, device) goes by this name.
    virtual bool Exists(const std::string& path) = 0;
    // Opens a regular file for reading; nothing when that fails, and then,
    // when asked for, why not in the system's words.
    virtual std::unique_ptr<InputFile> OpenForReading(const std::string& path, std::string* whyNot = nullptr) = 0;
    // Starts a new file that will go by `path`; nothing when none can be
    // made in its folder, and then why not. A disk that takes no writing
    // makes none.
    virtual std::unique_ptr<NewFile> CreateNewFile(const std::string& path, std::string* whyNot = nullptr)
    {
        (void)path;
        if (whyNot != nullptr)
            *whyNot = "Read-only file system";
        return nullptr;
    }
    // Makes the folder `path`, one level, as mkdir does: its parent must
    // exist. False when it cannot, and then why not; a disk that takes no
    // writing makes none.
    virtual bool MakeFolder(const std::string& path, std::string* whyNot = nullptr)
    {
        (void)path;
        if (whyNot != nullptr)
            *whyNot = "Read-only file system";
        return false;
    }
    // Whether two names reach the same file (through a link, another
    // spelling, a second hard link); false when either names nothing.
    virtual bool IsSameFile(const std::string& a, const std::string& b) { return a == b; }
    // Opens a file to be read once from start to end (a list of paths): on
    // the machine's disk a pipe or a device too. Nothing when that fails,
    // and then why not, in the words of every other reason.
    virtual std::unique_ptr<std::istream> OpenStream(const std::string& path, std::string* whyNot = nullptr);
};

// The machine's own disk. It keeps no state of its own, so any number of
// threads may inspect files through it at once.
FileSystem& LocalFileSystem();

// Why something failed, in the words the file layer gives every reason, so
// that all of a program's reasons read in one language: for an errno value
// (the C library's calls, on every system), and on Windows for a system
// error code (GetLastError).
std::string ErrnoReason(int error);
#ifdef _WIN32
std::string SystemErrorReason(unsigned long code);
#endif

}  // namespace kelvorin
