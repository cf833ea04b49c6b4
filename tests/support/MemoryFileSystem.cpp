#include "MemoryFileSystem.h"

#include <algorithm>
#include <cstring>

namespace kelvorin {

namespace {

class MemoryInputFile final : public InputFile {
public:
    MemoryInputFile(const std::vector<std::uint8_t>& bytes, MemoryFileSystem& owner) : bytes_(bytes), owner_(owner)
    {
        ++owner_.openFiles;
    }
    ~MemoryInputFile() override { --owner_.openFiles; }

    std::int64_t Length() const override { return static_cast<std::int64_t>(bytes_.size()); }

    std::size_t ReadAt(std::int64_t offset, std::uint8_t* out, std::size_t size) override
    {
        if (offset < 0 || offset >= Length())
            return 0;
        const std::size_t n = std::min<std::size_t>(size, bytes_.size() - static_cast<std::size_t>(offset));
        std::memcpy(out, bytes_.data() + offset, n);
        owner_.bytesRead += static_cast<std::int64_t>(n);
        return n;
    }

private:
    const std::vector<std::uint8_t>& bytes_;
    MemoryFileSystem& owner_;
};

}  // namespace

void MemoryFileSystem::AddFile(const std::string& path, std::vector<std::uint8_t> bytes, LocalDateTime modified)
{
    files_[path] = File{std::move(bytes), modified, true, {}};
}

void MemoryFileSystem::AddUnreadable(const std::string& path, std::string reason)
{
    files_[path] = File{{}, kDefaultTime, false, std::move(reason)};
}

std::optional<FileFacts> MemoryFileSystem::QueryFile(const std::string& path, std::string* whyNot)
{
    const auto it = files_.find(path);
    if (it == files_.end() || !it->second.readable) {
        if (whyNot != nullptr)
            *whyNot = it == files_.end() ? kMissingReason : it->second.reason;
        return std::nullopt;
    }
    return FileFacts{static_cast<std::int64_t>(it->second.bytes.size()), it->second.modified};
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
    return std::make_unique<MemoryInputFile>(it->second.bytes, *this);
}

}  // namespace kelvorin
