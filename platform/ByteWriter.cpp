#include "ByteWriter.h"

#include "platform/TempFile.h"

#include <algorithm>
#include <utility>

namespace kelvorin {

void OutputBuffer::Append(std::string_view bytes)
{
    if (failed_)
        return;
    pending_.append(bytes);
    if (pending_.size() >= kBlockBytes)
        Flush();
}

bool OutputBuffer::Flush()
{
    if (!failed_ && !pending_.empty() && !sink_.Write(pending_))
        failed_ = true;
    pending_.clear();
    return !failed_;
}

SpillBuffer::~SpillBuffer()
{
    if (file_ != nullptr)
        std::fclose(file_);
}

SpillBuffer::SpillBuffer(SpillBuffer&& other) noexcept
    : memoryBytes_(other.memoryBytes_), memory_(std::move(other.memory_)), file_(std::exchange(other.file_, nullptr)),
      spilled_(std::exchange(other.spilled_, 0)), failed_(other.failed_)
{}

SpillBuffer& SpillBuffer::operator=(SpillBuffer&& other) noexcept
{
    if (this != &other) {
        if (file_ != nullptr)
            std::fclose(file_);
        memoryBytes_ = other.memoryBytes_;
        memory_ = std::move(other.memory_);
        file_ = std::exchange(other.file_, nullptr);
        spilled_ = std::exchange(other.spilled_, 0);
        failed_ = other.failed_;
    }
    return *this;
}

void SpillBuffer::Append(std::string_view bytes)
{
    memory_.append(bytes);
    if (memory_.size() >= memoryBytes_)
        Spill();
}

// Moves what memory holds to the end of the temporary file.
bool SpillBuffer::Spill()
{
    if (file_ == nullptr && !failed_) {
        file_ = OpenTemporaryFile();
        // No temporary file: memory it is, rather than no report.
        if (file_ == nullptr)
            memoryBytes_ = static_cast<std::size_t>(-1);
    }
    if (file_ == nullptr)
        return !failed_;
    if (std::fwrite(memory_.data(), 1, memory_.size(), file_) != memory_.size())
        failed_ = true;
    spilled_ += memory_.size();
    memory_.clear();
    return !failed_;
}

bool SpillBuffer::MoveTo(ByteWriter& out)
{
    bool whole = !failed_;
    if (file_ != nullptr) {
        whole = whole && std::fflush(file_) == 0 && std::fseek(file_, 0, SEEK_SET) == 0;
        std::string block(64 * 1024, '\0');
        std::size_t left = whole ? spilled_ : 0;
        while (left > 0) {
            const std::size_t n = std::fread(block.data(), 1, std::min(left, block.size()), file_);
            if (n == 0) {
                whole = false;
                break;
            }
            out.Append(std::string_view(block.data(), n));
            left -= n;
        }
        std::fclose(file_);
        file_ = nullptr;
        spilled_ = 0;
    }
    out.Append(memory_);
    memory_.clear();
    memory_.shrink_to_fit();
    failed_ = false;
    return whole;
}

}  // namespace kelvorin
