#pragma once

#include "inspect/FileSystem.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kelvorin {

// A disk held in memory: files by path, each with its bytes and its
// modification time. Counts opens and bytes read, so tests can show that a
// file was or was not read. An open file shares its bytes and the counts, so
// it stays valid after the disk is gone, as a real open file does.
class MemoryFileSystem final : public FileSystem {
public:
    static constexpr LocalDateTime kDefaultTime = {2024, 1, 2, 3, 4, 5};

    void AddFile(const std::string& path, std::vector<std::uint8_t> bytes, LocalDateTime modified = kDefaultTime);
    // A path that exists but names no readable regular file (a directory, a
    // device, a file we may not read).
    void AddUnreadable(const std::string& path);
    // Cuts a file short, open or not, as another program might.
    void Truncate(const std::string& path, std::size_t length);

    std::optional<FileFacts> QueryFile(const std::string& path) override;
    bool Exists(const std::string& path) override { return files_.count(path) != 0; }
    std::unique_ptr<InputFile> OpenForReading(const std::string& path) override;

    struct Tally {
        int opens = 0;
        std::int64_t bytesRead = 0;
        int openFiles = 0;
    };

private:
    std::shared_ptr<Tally> tally_ = std::make_shared<Tally>();

public:
    int& opens = tally_->opens;
    std::int64_t& bytesRead = tally_->bytesRead;
    int& openFiles = tally_->openFiles;

private:
    struct File {
        std::shared_ptr<std::vector<std::uint8_t>> bytes;
        LocalDateTime modified;
        bool readable = true;
    };
    std::map<std::string, File> files_;
};

}  // namespace kelvorin
