#pragma once

#include "platform/FileSystem.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kelvorin {

// A disk held in memory: files by path, each with its bytes, its
// modification time and an identity (a new one for each file added, a new
// time for each change in place). Counts opens and bytes read, so tests can
// show that a file was or was not read. An open file shares its bytes and
// the counts, so it stays valid after the disk is gone, as a real open file
// does. Many threads may read it and make new files on it at once; a test
// changes a file only while nothing else runs.
class MemoryFileSystem final : public FileSystem {
public:
    static constexpr LocalDateTime kDefaultTime = {2024, 1, 2, 3, 4, 5};

    void AddFile(const std::string& path, std::vector<std::uint8_t> bytes, LocalDateTime modified = kDefaultTime);
    // A path that exists but names no readable regular file (a directory, a
    // device, a file we may not read); the reason is what the system would say.
    void AddUnreadable(const std::string& path, std::string reason = "Permission denied");
    // Cuts a file short, open or not, as another program might.
    void Truncate(const std::string& path, std::size_t length);
    // Removes the name; a handle open on the file keeps reading it.
    void Remove(const std::string& path);
    // Writes new bytes into the file itself, open or not: the same file, a
    // new modification time.
    void Overwrite(const std::string& path, std::vector<std::uint8_t> bytes);
    // Runs `change` once, at the next read of the file that `path` names
    // now, through any handle open on it: a file changed or swapped while
    // it is being read.
    void WhenRead(const std::string& path, std::function<void()> change);

    std::optional<FileFacts> QueryFile(const std::string& path, std::string* whyNot = nullptr) override;
    bool Exists(const std::string& path) override;
    // Made folders are remembered by name only; files go anywhere as before.
    bool MakeFolder(const std::string& path, std::string* whyNot = nullptr) override;
    std::vector<std::string> madeFolders;
    std::unique_ptr<InputFile> OpenForReading(const std::string& path, std::string* whyNot = nullptr) override;
    // A new file shows under a temporary name beside its final one until
    // it is committed; the disk holds at most `LimitSpace` bytes of new files.
    // Times set on it change its ticks, not the date a report shows.
    std::unique_ptr<NewFile> CreateNewFile(const std::string& path, std::string* whyNot = nullptr) override;
    void LimitSpace(std::size_t bytes)
    {
        const std::lock_guard lock(guard_);
        space_ = bytes;
    }
    // From now on no new file can be made, for this reason (a folder we may
    // not write in).
    void RefuseNewFiles(std::string reason)
    {
        const std::lock_guard lock(guard_);
        refusal_ = std::move(reason);
    }
    // The bytes of a file, empty when there is none.
    std::vector<std::uint8_t> BytesOf(const std::string& path) const;
    // Every path on the disk, in order.
    std::vector<std::string> Paths() const;

    static constexpr const char* kMissingReason = "No such file or directory";

    struct Tally {
        std::atomic<int> opens = 0;
        std::atomic<std::int64_t> bytesRead = 0;
        std::atomic<int> openFiles = 0;
    };

private:
    std::shared_ptr<Tally> tally_ = std::make_shared<Tally>();

public:
    std::atomic<int>& opens = tally_->opens;
    std::atomic<std::int64_t>& bytesRead = tally_->bytesRead;
    std::atomic<int>& openFiles = tally_->openFiles;

    // The file itself, shared by its name and its open handles.
    struct Content {
        std::vector<std::uint8_t> bytes;
        LocalDateTime modified;
        FileIdentity identity;
        std::int64_t accessedTicks = 0;
        std::function<void()> onRead;

        FileFacts Facts() const { return {static_cast<std::int64_t>(bytes.size()), modified, identity}; }
    };

private:
    struct File {
        std::shared_ptr<Content> content;
        bool readable = true;
        std::string reason;
    };
    File NewEntry(std::vector<std::uint8_t> bytes, LocalDateTime modified);
    mutable std::mutex guard_;  // over everything below
    std::map<std::string, File> files_;
    std::uint64_t lastIndex_ = 0;
    std::int64_t clock_ = 0;  // the ticks of the latest change
    std::size_t space_ = static_cast<std::size_t>(-1);
    std::string refusal_;
    unsigned serial_ = 0;  // for the names of temporary files

    friend class MemoryNewFile;
};

}  // namespace kelvorin
