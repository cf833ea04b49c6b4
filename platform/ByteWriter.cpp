/*
 * Two byte writers. OutputBuffer gathers appended bytes and writes them to its sink once 64 KiB or
 * more are waiting, and after one failed write drops everything that follows. SpillBuffer keeps
 * bytes in memory up to its limit, then appends them to a temporary file it opens on the first
 * spill, counting how many went there. MoveTo checks the file against that count, replays the file
 * and then the memory tail into another writer, and leaves the buffer empty. The first failure
 * keeps its reason, closes the file and frees memory, so later appends do nothing.
 */
#include "ByteWriter.h"

#include "platform/FileSystem.h"
#include "platform/TempFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>

namespace kelvorin {

void OutputBuffer::Append(std::string_view bytes)
{
    if (failed_)
        return;
    pending_.append(bytes);
    // With 60 KiB pending, appending 10 KiB makes 70 KiB, and all of it goes out in one write.
    if (pending_.size() >= kBlockBytes)
        Flush();
}

bool OutputBuffer::Flush()
{
    if (!failed_ && !pending_.empty() && !sink_.Write(pending_))
        failed_ = true;
    // Cleared whether the write worked or not: after a failure the bytes have nowhere to go.
    pending_.clear();
    return !failed_;
}

namespace {

// The length of an open file, past 2 GiB too; -1 when it cannot be told.
std::int64_t LengthOf(std::FILE* file)
{
#ifdef _WIN32
    return _fseeki64(file, 0, SEEK_END) == 0 ? _ftelli64(file) : -1;
#else
    return fseeko(file, 0, SEEK_END) == 0 ? static_cast<std::int64_t>(ftello(file)) : -1;
#endif
}

}  // namespace

SpillBuffer::~SpillBuffer() { Close(); }

SpillBuffer::SpillBuffer(SpillBuffer&& other) noexcept
    : memoryBytes_(other.memoryBytes_), open_(other.open_), memory_(std::move(other.memory_)),
      file_(std::exchange(other.file_, nullptr)), spilled_(std::exchange(other.spilled_, 0)),
      error_(std::move(other.error_))
{}

SpillBuffer& SpillBuffer::operator=(SpillBuffer&& other) noexcept
{
    if (this != &other) {
        // This buffer's own file is closed before it takes the other's.
        Close();
        memoryBytes_ = other.memoryBytes_;
        open_ = other.open_;
        memory_ = std::move(other.memory_);
        file_ = std::exchange(other.file_, nullptr);
        spilled_ = std::exchange(other.spilled_, 0);
        error_ = std::move(other.error_);
    }
    return *this;
}

void SpillBuffer::Close()
{
    if (file_ != nullptr)
        std::fclose(file_);
    file_ = nullptr;
    spilled_ = 0;
}

// Once anything is lost, nothing more is kept: the bytes would not be
// handed on anyway.
void SpillBuffer::Fail(std::string why)
{
    if (error_.empty())
        error_ = std::move(why);
    Close();
    memory_.clear();
    memory_.shrink_to_fit();
}

void SpillBuffer::Append(std::string_view bytes)
{
    if (Failed())
        return;
    memory_.append(bytes);
    // Memory may pass the limit by up to one append before it spills.
    if (memory_.size() >= memoryBytes_)
        Spill();
}

// Moves what memory holds to the end of the temporary file. The file is
// unbuffered, so a full disk fails this very write.
void SpillBuffer::Spill()
{
    std::string whyNot;
    // The file is opened on the first spill only; later spills append to it.
    if (file_ == nullptr && (file_ = open_(&whyNot)) == nullptr) {
        Fail(whyNot.empty() ? "a temporary file could not be made" : whyNot);
        return;
    }
    if (std::fwrite(memory_.data(), 1, memory_.size(), file_) != memory_.size()) {
        // With errno at zero, EIO gives the reason.
        Fail(TemporaryFolder() + ": " + ErrnoReason(errno != 0 ? errno : EIO));
        return;
    }
    spilled_ += memory_.size();
    memory_.clear();
}

bool SpillBuffer::MoveTo(ByteWriter& out)
{
    bool whole = !Failed();
    // LengthOf seeks to the end, so the seek back to the start has to follow it.
    if (whole && file_ != nullptr) {
        // Every byte must be there before the first is handed on.
        whole = std::fflush(file_) == 0 && LengthOf(file_) == static_cast<std::int64_t>(spilled_) &&
                std::fseek(file_, 0, SEEK_SET) == 0;
        if (!whole)
            Fail(TemporaryFolder() + ": the held bytes could not be read back");
    }
    if (whole && file_ != nullptr) {
        std::string block(64 * 1024, '\0');
        for (std::size_t left = spilled_; left > 0;) {
            // A 100 KiB spill takes a 64 KiB read and then a 36 KiB one.
            const std::size_t n = std::fread(block.data(), 1, std::min(left, block.size()), file_);
            // A read of nothing ends the loop; bytes already appended to out stay there.
            if (n == 0) {
                Fail(TemporaryFolder() + ": the held bytes could not be read back");
                return false;
            }
            out.Append(std::string_view(block.data(), n));
            left -= n;
        }
    }
    // Memory holds the newest bytes, those written after everything in the file, so it goes last.
    if (whole)
        out.Append(memory_);
    // Whether or not it worked, the buffer ends with no file, nothing spilled and empty memory.
    Close();
    memory_.clear();
    memory_.shrink_to_fit();
    return whole;
}

}  // namespace kelvorin
