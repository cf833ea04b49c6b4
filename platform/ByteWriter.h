#pragma once

#include "platform/ByteSink.h"
#include "platform/TempFile.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace kelvorin {

// Takes the bytes of one file's report, or of many.
class ByteWriter {
public:
    virtual ~ByteWriter() = default;
    virtual void Append(std::string_view bytes) = 0;
};

// Gathers small pieces into large writes to a sink: one system call per
// 64 KiB, not one per line. After the first failed write it drops
// everything, and the failure stays for the caller to report.
class OutputBuffer final : public ByteWriter {
public:
    explicit OutputBuffer(ByteSink& sink) : sink_(sink) {}
    void Append(std::string_view bytes) override;
    // Hands on what is gathered; false once any write has failed.
    bool Flush();
    bool Failed() const { return failed_; }
    std::string Error() const { return sink_.Error(); }

private:
    static constexpr std::size_t kBlockBytes = 64 * 1024;
    ByteSink& sink_;
    std::string pending_;
    bool failed_ = false;
};

// Bytes held until their turn comes: in memory up to a limit, then in a
// temporary file, so that a report of millions of lines waiting behind
// another costs a fixed amount of memory. Held bytes are handed on whole or
// not at all: a temporary file that cannot be made or written (a full
// temporary folder) fails the buffer for good, and Error says why.
class SpillBuffer final : public ByteWriter {
public:
    static constexpr std::size_t kDefaultMemoryBytes = 256 * 1024;
    // Makes the temporary file; nothing, and why not, when it cannot.
    using OpenTemporary = std::FILE* (*)(std::string* whyNot);

    explicit SpillBuffer(std::size_t memoryBytes = kDefaultMemoryBytes, OpenTemporary open = OpenTemporaryFile)
        : memoryBytes_(memoryBytes), open_(open)
    {}
    ~SpillBuffer() override;
    SpillBuffer(SpillBuffer&& other) noexcept;
    SpillBuffer& operator=(SpillBuffer&& other) noexcept;
    SpillBuffer(const SpillBuffer&) = delete;
    SpillBuffer& operator=(const SpillBuffer&) = delete;

    void Append(std::string_view bytes) override;
    bool Empty() const { return spilled_ == 0 && memory_.empty(); }
    bool Spilled() const { return file_ != nullptr; }
    // Whether held bytes were lost: nothing of them will be handed on.
    bool Failed() const { return !error_.empty(); }
    // Why: the temporary folder and the system's reason.
    const std::string& Error() const { return error_; }
    // Hands every byte held on to `out`, in order, and empties the buffer.
    // False when the bytes could not be held or read back; nothing is handed
    // on then, unless reading back failed part of the way through.
    bool MoveTo(ByteWriter& out);

private:
    void Spill();
    void Fail(std::string why);
    void Close();

    std::size_t memoryBytes_;
    OpenTemporary open_;
    std::string memory_;
    std::FILE* file_ = nullptr;
    std::size_t spilled_ = 0;
    std::string error_;
};

}  // namespace kelvorin
