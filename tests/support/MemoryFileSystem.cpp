/*
 * An in-memory disk for tests: a map from path to a shared Content, with one mutex over the map,
 * the counters and the limits. A handle opened for reading keeps shared pointers to the content
 * and to the tally. It therefore sees Truncate and Overwrite in place, and keeps reading after
 * Remove or after the disk itself is gone. A new file is written under a temporary ".part" name
 * and moved to its final path by Commit, or erased when its writer is destroyed uncommitted. Each
 * entry gets a fresh index and tick from counters, and every change in place takes a new tick.
 */
#include "MemoryFileSystem.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kelvorin {

namespace {

// Like a real open file, it reads the file it was opened on, whatever its
// name names later, and sees every change made in place.
class MemoryInputFile final : public InputFile {
public:
    // Holding the tally keeps openFiles counting live handles even after the disk is destroyed.
    MemoryInputFile(std::shared_ptr<MemoryFileSystem::Content> content, std::shared_ptr<MemoryFileSystem::Tally> tally)
        : content_(std::move(content)), tally_(std::move(tally))
    {
        ++tally_->openFiles;
    }
    ~MemoryInputFile() override { --tally_->openFiles; }

    std::int64_t Length() const override { return static_cast<std::int64_t>(content_->bytes.size()); }

    std::size_t ReadAt(std::int64_t offset, std::uint8_t* out, std::size_t size) override
    {
        // The hook is cleared before it runs, so it fires only once. No lock is held here, so the
        // change may call back into the disk, for example to set a new hook.
        if (content_->onRead)
            std::exchange(content_->onRead, nullptr)();
        const std::vector<std::uint8_t>& bytes = content_->bytes;
        // A negative offset, or one at or past the end, reads nothing; for a 10-byte file, offset
        // 10 returns 0.
        if (offset < 0 || offset >= static_cast<std::int64_t>(bytes.size()))
            return 0;
        // Short reads near the end: 10 bytes, offset 6 and size 8 give n = 4.
        const std::size_t n = std::min<std::size_t>(size, bytes.size() - static_cast<std::size_t>(offset));
        std::memcpy(out, bytes.data() + offset, n);
        tally_->bytesRead += static_cast<std::int64_t>(n);
        return n;
    }

    std::optional<FileFacts> Facts() const override { return content_->Facts(); }
    std::optional<FileTimes> Times() const override
    {
        // The modified ticks come from the identity, not from the `modified` date that Facts
        // reports.
        return FileTimes{content_->identity.modifiedTicks, content_->accessedTicks};
    }

private:
    std::shared_ptr<MemoryFileSystem::Content> content_;
    std::shared_ptr<MemoryFileSystem::Tally> tally_;
};

}  // namespace

// It holds a reference to the disk, so it must not outlive it.
class MemoryNewFile final : public NewFile {
public:
    MemoryNewFile(MemoryFileSystem& disk, std::string temporary, std::string final)
        : disk_(disk), temporary_(std::move(temporary)), final_(std::move(final))
    {}
    // An abandoned new file leaves no temporary behind.
    ~MemoryNewFile() override
    {
        const std::lock_guard lock(disk_.guard_);
        if (!committed_)
            disk_.files_.erase(temporary_);
    }

    bool Write(const std::uint8_t* bytes, std::size_t size) override
    {
        const std::lock_guard lock(disk_.guard_);
        std::vector<std::uint8_t>& file = disk_.files_.at(temporary_).content->bytes;
        // Once a write has failed, every later write fails too. The limit is checked against the
        // size this file would reach: with space 100, a file at 90 and a write of 20 fails.
        if (!error_.empty() || file.size() + size > disk_.space_) {
            error_ = "No space left on device";
            return false;
        }
        file.insert(file.end(), bytes, bytes + size);
        return true;
    }

    bool SetTimes(const FileTimes& times) override
    {
        const std::lock_guard lock(disk_.guard_);
        MemoryFileSystem::Content& file = *disk_.files_.at(temporary_).content;
        file.identity.modifiedTicks = times.modifiedTicks;
        // Without an access time, the old one is kept.
        file.accessedTicks = times.accessedTicks.value_or(file.accessedTicks);
        // The times are applied even after a failed write, but the call still reports that
        // failure.
        return error_.empty();
    }

    bool Commit() override
    {
        const std::lock_guard lock(disk_.guard_);
        if (!error_.empty())
            return false;
        // Never replaces an existing file at the final path.
        if (disk_.files_.count(final_) != 0) {
            error_ = "File exists";
            return false;
        }
        // The entry is copied, so the content stays shared with any handle already open on the
        // temporary.
        disk_.files_[final_] = disk_.files_.at(temporary_);
        disk_.files_.erase(temporary_);
        committed_ = true;
        return true;
    }

    const std::string& TemporaryPath() const override { return temporary_; }
    const std::string& Error() const override { return error_; }

private:
    MemoryFileSystem& disk_;
    std::string temporary_;
    std::string final_;
    std::string error_;
    bool committed_ = false;
};

std::unique_ptr<NewFile> MemoryFileSystem::CreateNewFile(const std::string& path, std::string* whyNot)
{
    const std::lock_guard lock(guard_);
    if (!refusal_.empty()) {
        if (whyNot != nullptr)
            *whyNot = refusal_;
        return nullptr;
    }
    // For example, "out.wav.0.part"; the serial keeps concurrent new files of one path apart.
    const std::string temporary = path + "." + std::to_string(serial_++) + ".part";
    // The temporary shows in Paths and Exists at once.
    files_[temporary] = NewEntry({}, kDefaultTime);
    return std::make_unique<MemoryNewFile>(*this, temporary, path);
}

std::vector<std::uint8_t> MemoryFileSystem::BytesOf(const std::string& path) const
{
    const std::lock_guard lock(guard_);
    const auto it = files_.find(path);
    // A missing path gives an empty vector.
    return it == files_.end() ? std::vector<std::uint8_t>() : it->second.content->bytes;
}

std::vector<std::string> MemoryFileSystem::Paths() const
{
    const std::lock_guard lock(guard_);
    std::vector<std::string> paths;
    // The map keeps paths sorted.
    for (const auto& [path, file] : files_)
        paths.push_back(path);
    return paths;
}

MemoryFileSystem::File MemoryFileSystem::NewEntry(std::vector<std::uint8_t> bytes, LocalDateTime modified)
{
    auto content = std::make_shared<Content>();
    content->bytes = std::move(bytes);
    content->modified = modified;
    // Every entry, even a replacement under an old name, gets a new index and a new tick.
    content->identity = {1, ++lastIndex_, ++clock_};
    return File{std::move(content), true, {}};
}

void MemoryFileSystem::AddFile(const std::string& path, std::vector<std::uint8_t> bytes, LocalDateTime modified)
{
    const std::lock_guard lock(guard_);
    // Replacing a path gives it new content; handles open on the old file keep the old bytes.
    files_[path] = NewEntry(std::move(bytes), modified);
}

void MemoryFileSystem::AddUnreadable(const std::string& path, std::string reason)
{
    const std::lock_guard lock(guard_);
    // The path exists for Exists, but QueryFile and OpenForReading fail with the reason.
    File file = NewEntry({}, kDefaultTime);
    file.readable = false;
    file.reason = std::move(reason);
    files_[path] = std::move(file);
}

void MemoryFileSystem::Truncate(const std::string& path, std::size_t length)
{
    const std::lock_guard lock(guard_);
    const auto it = files_.find(path);
    // Only shortens: a length at or above the size changes nothing and takes no new tick.
    if (it != files_.end() && it->second.content->bytes.size() > length) {
        it->second.content->bytes.resize(length);
        it->second.content->identity.modifiedTicks = ++clock_;
    }
}

void MemoryFileSystem::Remove(const std::string& path)
{
    const std::lock_guard lock(guard_);
    files_.erase(path);
}

void MemoryFileSystem::Overwrite(const std::string& path, std::vector<std::uint8_t> bytes)
{
    const std::lock_guard lock(guard_);
    const auto it = files_.find(path);
    // A missing path is not created.
    if (it == files_.end())
        return;
    it->second.content->bytes = std::move(bytes);
    it->second.content->identity.modifiedTicks = ++clock_;
}

void MemoryFileSystem::WhenRead(const std::string& path, std::function<void()> change)
{
    const std::lock_guard lock(guard_);
    const auto it = files_.find(path);
    // The hook lives on the content, so it follows the file, not a later file under this name.
    if (it != files_.end())
        it->second.content->onRead = std::move(change);
}

bool MemoryFileSystem::Exists(const std::string& path)
{
    const std::lock_guard lock(guard_);
    return files_.count(path) != 0;
}

bool MemoryFileSystem::MakeFolder(const std::string& path, std::string*)
{
    const std::lock_guard lock(guard_);
    // No entry is made, so Exists stays false for the folder.
    madeFolders.push_back(path);
    return true;
}

std::optional<FileFacts> MemoryFileSystem::QueryFile(const std::string& path, std::string* whyNot)
{
    const std::lock_guard lock(guard_);
    const auto it = files_.find(path);
    if (it == files_.end() || !it->second.readable) {
        if (whyNot != nullptr)
            *whyNot = it == files_.end() ? kMissingReason : it->second.reason;
        return std::nullopt;
    }
    return it->second.content->Facts();
}

std::unique_ptr<InputFile> MemoryFileSystem::OpenForReading(const std::string& path, std::string* whyNot)
{
    // Counted before the lookup, so failed opens count too.
    ++opens;
    const std::lock_guard lock(guard_);
    const auto it = files_.find(path);
    if (it == files_.end() || !it->second.readable) {
        if (whyNot != nullptr)
            *whyNot = it == files_.end() ? kMissingReason : it->second.reason;
        return nullptr;
    }
    return std::make_unique<MemoryInputFile>(it->second.content, tally_);
}

}  // namespace kelvorin
