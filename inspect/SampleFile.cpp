#include "SampleFile.h"

#include <algorithm>
#include <cstring>

namespace kelvorin {

namespace {
// One page: a cold pick costs a single page read, and the picks of the
// second stereo pass or of nearby columns often land in the same block.
constexpr std::int64_t kBlockBytes = 4096;
}  // namespace

SampleFile::SampleFile(std::shared_ptr<InputFile> file, std::int64_t offset, std::int64_t presentBytes,
                       FileSystem* files, std::string path)
    : file_(std::move(file)), offset_(offset), present_(std::max<std::int64_t>(presentBytes, 0)), files_(files),
      path_(std::move(path))
{
}

void SampleFile::Close()
{
    file_.reset();
    advised_ = false;
    blockStart_ = -1;
    blockSize_ = 0;
}

bool SampleFile::OpenAgain()
{
    if (files_ == nullptr || path_.empty())
        return false;
    file_ = files_->OpenForReading(path_);
    return file_ != nullptr;
}

void SampleFile::LoadBlock(std::int64_t start)
{
    blockStart_ = start;
    blockSize_ = 0;
    if (!file_ && !OpenAgain())
        return;
    if (!advised_) {
        // The picks are scattered: read-ahead would turn each into 128 KiB.
        file_->AdviseRandomAccess();
        advised_ = true;
    }
    block_.resize(static_cast<std::size_t>(kBlockBytes));
    blockSize_ = file_->ReadAt(start, block_.data(), block_.size());
}

void SampleFile::ReadBytes(std::int64_t at, std::uint8_t* out, std::size_t size)
{
    std::memset(out, 0, size);
    for (std::size_t i = 0; i < size; ++i) {
        const std::int64_t inBody = at + static_cast<std::int64_t>(i);
        if (inBody < 0 || inBody >= present_)
            continue;
        const std::int64_t inFile = offset_ + inBody;
        if (blockStart_ < 0 || inFile < blockStart_ || inFile >= blockStart_ + kBlockBytes)
            LoadBlock(inFile - inFile % kBlockBytes);
        const auto inBlock = static_cast<std::size_t>(inFile - blockStart_);
        if (inBlock < blockSize_)
            out[i] = block_[inBlock];
    }
}

}  // namespace kelvorin
