#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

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

struct FileFacts {
    std::int64_t size = 0;
    LocalDateTime modified;

    bool operator==(const FileFacts&) const = default;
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
};

// The disk as the inspection sees it. Paths are UTF-8.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Facts about a readable regular file; nothing for a missing file, a
    // directory, a device, a pipe or a file we may not read, and then, when
    // asked for, why not in the system's words.
    virtual std::optional<FileFacts> QueryFile(const std::string& path, std::string* whyNot = nullptr) = 0;
    // Whether anything at all (file, folder, link, device) goes by this name.
    virtual bool Exists(const std::string& path) = 0;
    // Opens a regular file for reading; nothing when that fails, and then,
    // when asked for, why not in the system's words.
    virtual std::unique_ptr<InputFile> OpenForReading(const std::string& path, std::string* whyNot = nullptr) = 0;
};

// The machine's own disk. It keeps no state of its own, so any number of
// threads may inspect files through it at once.
FileSystem& LocalFileSystem();

}  // namespace kelvorin
