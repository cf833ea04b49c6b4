#pragma once

#include "inspect/FileSystem.h"

#include <map>
#include <string>
#include <vector>

namespace kelvorin {

// A disk held in memory: files by path, each with its bytes and its
// modification time. Counts opens and bytes read, so tests can show that a
// file was or was not read.
class MemoryFileSystem final : public FileSystem {
public:
    static constexpr LocalDateTime kDefaultTime = {2024, 1, 2, 3, 4, 5};

    void AddFile(const std::string& path, std::vector<std::uint8_t> bytes, LocalDateTime modified = kDefaultTime);
    // A path that exists but names no readable regular file (a directory, a
    // device, a file we may not read).
    void AddUnreadable(const std::string& path);

    std::optional<FileFacts> QueryFile(const std::string& path) override;
    bool Exists(const std::string& path) override { return files_.count(path) != 0; }
    std::unique_ptr<InputFile> OpenForReading(const std::string& path) override;

    int opens = 0;
    std::int64_t bytesRead = 0;
    int openFiles = 0;

private:
    struct File {
        std::vector<std::uint8_t> bytes;
        LocalDateTime modified;
        bool readable = true;
    };
    std::map<std::string, File> files_;
};

}  // namespace kelvorin
