#include "MemoryFileSystem.h"

#include <algorithm>
#include <cstring>

namespace kelvorin {

namespace {

class MemoryInputFile final : public InputFile {
public:
    MemoryInputFile(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                    std::shared_ptr<MemoryFileSystem::Tally> tally)
        : bytes_(std::move(bytes)), tally_(std::move(tally))
    {
        ++tally_->openFiles;
    }
    ~MemoryInputFile() override { --tally_->openFiles; }

    std::int64_t Length() const override { return static_cast<std::int64_t>(bytes_->size()); }

    std::size_t ReadAt(std::int64_t offset, std::uint8_t* out, std::size_t size) override
    {
        if (offset < 0 || offset >= Length())
            return 0;
        const std::size_t n = std::min<std::size_t>(size, bytes_->size() - static_cast<std::size_t>(offset));
        std::memcpy(out, bytes_->data() + offset, n);
        tally_->bytesRead += static_cast<std::int64_t>(n);
        return n;
    }

private:
    std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
    std::shared_ptr<MemoryFileSystem::Tally> tally_;
};

}  // namespace

class MemoryNewFile final : public NewFile {
public:
    MemoryNewFile(MemoryFileSystem& disk, std::string temporary, std::string final)
        : disk_(disk), temporary_(std::move(temporary)), final_(std::move(final))
    {}
    ~MemoryNewFile() override
    {
        if (!committed_)
            disk_.files_.erase(temporary_);
    }

    bool Write(const std::uint8_t* bytes, std::size_t size) override
    {
        std::vector<std::uint8_t>& file = *disk_.files_.at(temporary_).bytes;
        if (!error_.empty() || file.size() + size > disk_.space_) {
            error_ = "No space left on device";
            return false;
        }
        file.insert(file.end(), bytes, bytes + size);
        return true;
    }

    bool Commit() override
    {
        if (!error_.empty())
            return false;
        if (disk_.files_.count(final_) != 0) {
            error_ = "File exists";
            return false;
        }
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
    if (!refusal_.empty()) {
        if (whyNot != nullptr)
            *whyNot = refusal_;
        return nullptr;
    }
    const std::string temporary = path + ".part";
    AddFile(temporary, {});
    return std::make_unique<MemoryNewFile>(*this, temporary, path);
}

std::vector<std::uint8_t> MemoryFileSystem::BytesOf(const std::string& path) const
{
    const auto it = files_.find(path);
    return it == files_.end() ? std::vector<std::uint8_t>() : *it->second.bytes;
}

std::vector<std::string> MemoryFileSystem::Paths() const
{
    std::vector<std::string> paths;
    for (const auto& [path, file] : files_)
        paths.push_back(path);
    return paths;
}

void MemoryFileSystem::AddFile(const std::string& path, std::vector<std::uint8_t> bytes, LocalDateTime modified)
{
    files_[path] = File{std::make_shared<std::vector<std::uint8_t>>(std::move(bytes)), modified, true, {}};
}

void MemoryFileSystem::AddUnreadable(const std::string& path, std::string reason)
{
    files_[path] = File{std::make_shared<std::vector<std::uint8_t>>(), kDefaultTime, false, std::move(reason)};
}

void MemoryFileSystem::Truncate(const std::string& path, std::size_t length)
{
    const auto it = files_.find(path);
    if (it != files_.end() && it->second.bytes->size() > length)
        it->second.bytes->resize(length);
}

std::optional<FileFacts> MemoryFileSystem::QueryFile(const std::string& path, std::string* whyNot)
{
    const auto it = files_.find(path);
    if (it == files_.end() || !it->second.readable) {
        if (whyNot != nullptr)
            *whyNot = it == files_.end() ? kMissingReason : it->second.reason;
        return std::nullopt;
    }
    return FileFacts{static_cast<std::int64_t>(it->second.bytes->size()), it->second.modified};
}

std::unique_ptr<InputFile> MemoryFileSystem::OpenForReading(const std::string& path, std::string* whyNot)
{
    ++opens;
    const auto it = files_.find(path);
    if (it == files_.end() || !it->second.readable) {
        if (whyNot != nullptr)
            *whyNot = it == files_.end() ? kMissingReason : it->second.reason;
        return nullptr;
    }
    return std::make_unique<MemoryInputFile>(it->second.bytes, tally_);
}

}  // namespace kelvorin
