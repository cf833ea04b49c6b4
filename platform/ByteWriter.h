#pragma once

#include "platform/ByteSink.h"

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
// another costs a fixed amount of memory. Where no temporary file can be
// made the bytes stay in memory.
class SpillBuffer final : public ByteWriter {
public:
    static constexpr std::size_t kDefaultMemoryBytes = 256 * 1024;

    explicit SpillBuffer(std::size_t memoryBytes = kDefaultMemoryBytes) : memoryBytes_(memoryBytes) {}
    ~SpillBuffer() override;
    SpillBuffer(SpillBuffer&& other) noexcept;
    SpillBuffer& operator=(SpillBuffer&& other) noexcept;
    SpillBuffer(const SpillBuffer&) = delete;
    SpillBuffer& operator=(const SpillBuffer&) = delete;

    void Append(std::string_view bytes) override;
    bool Empty() const { return spilled_ == 0 && memory_.empty(); }
    bool Spilled() const { return file_ != nullptr; }
    // Hands every byte held on to `out`, in order, and empties the buffer.
    // False when the temporary file could not be written or read back.
    bool MoveTo(ByteWriter& out);

private:
    bool Spill();

    std::size_t memoryBytes_;
    std::string memory_;
    std::FILE* file_ = nullptr;
    std::size_t spilled_ = 0;
    bool failed_ = false;
};

}  // namespace kelvorin
