#pragma once

#include "inspect/SampleReader.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace kelvorin {

// A file of `length` bytes that takes no memory: zero but for the few bytes
// set, as a sparse file on disk reads. Counts the reads it serves and can be
// cut short, as another program might do while the window is being built.
class SparseFile final : public InputFile {
public:
    explicit SparseFile(std::int64_t length) : length_(length) {}

    void Set(std::int64_t at, std::uint8_t value) { bytes_[at] = value; }
    void Truncate(std::int64_t length) { length_ = length; }

    std::int64_t Length() const override { return length_; }
    std::size_t ReadAt(std::int64_t offset, std::uint8_t* out, std::size_t size) override
    {
        ++reads;
        if (offset < 0 || offset >= length_)
            return 0;
        const auto n =
            static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(size), length_ - offset));
        std::memset(out, 0, n);
        for (auto it = bytes_.lower_bound(offset);
             it != bytes_.end() && it->first < offset + static_cast<std::int64_t>(n); ++it)
            out[it->first - offset] = it->second;
        bytesRead += static_cast<std::int64_t>(n);
        return n;
    }
    void AdviseRandomAccess() override { advisedRandom = true; }

    int reads = 0;
    std::int64_t bytesRead = 0;
    bool advisedRandom = false;

private:
    std::int64_t length_;
    std::map<std::int64_t, std::uint8_t> bytes_;
};

inline std::shared_ptr<SparseFile> FileOf(const std::vector<std::uint8_t>& bytes)
{
    auto file = std::make_shared<SparseFile>(static_cast<std::int64_t>(bytes.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] != 0)
            file->Set(static_cast<std::int64_t>(i), bytes[i]);
    return file;
}

// Reads a file that the test keeps hold of, to count its reads.
class SharedFile final : public InputFile {
public:
    explicit SharedFile(std::shared_ptr<InputFile> file) : file_(std::move(file)) {}
    std::int64_t Length() const override { return file_->Length(); }
    std::size_t ReadAt(std::int64_t offset, std::uint8_t* out, std::size_t size) override
    {
        return file_->ReadAt(offset, out, size);
    }
    void AdviseRandomAccess() override { file_->AdviseRandomAccess(); }

private:
    std::shared_ptr<InputFile> file_;
};

// A reader over the first `present` bytes of `file`.
inline SampleReader ReaderOver(std::shared_ptr<InputFile> file, std::int64_t present)
{
    return SampleReader(std::make_unique<SharedFile>(std::move(file)), SampleSpan{0, present});
}

}  // namespace kelvorin
