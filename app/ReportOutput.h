#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace kelvorin {

// Where kelvorin-report's bytes leave the program. Every byte of the report,
// the JSON and the picture passes through Write, so a console, a file, a pipe
// or a test can stand behind it.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Writes all the bytes; false when that failed, and Error() says why in
    // the system's words.
    virtual bool Write(std::string_view bytes) = 0;
    virtual std::string Error() const = 0;
    // Ends the writing; false when the last bytes could not be kept (a full
    // disk on a network file system says so only when the file is closed).
    virtual bool Finish() { return true; }
};

// A file descriptor: standard output or error, or a file opened for writing
// (closed with it). The bytes go out unchanged, "\n" and all.
class DescriptorSink final : public ByteSink {
public:
    explicit DescriptorSink(int fd, bool owned = false) : fd_(fd), owned_(owned) {}
    ~DescriptorSink() override;
    DescriptorSink(const DescriptorSink&) = delete;
    DescriptorSink& operator=(const DescriptorSink&) = delete;

    bool Write(std::string_view bytes) override;
    std::string Error() const override { return error_; }
    // Closes an owned file.
    bool Finish() override;

private:
    int fd_;
    bool owned_;
    std::string error_;
};

// A file made (or emptied) for writing, by its UTF-8 name; nothing, with the
// system's reason, when it cannot be.
std::unique_ptr<ByteSink> CreateFileSink(const std::string& path, std::string& whyNot);

// Gathers small pieces into large writes: one system call per 64 KiB, not
// one per line. After the first failed write it drops everything, and the
// failure stays for the caller to report.
class OutputBuffer {
public:
    explicit OutputBuffer(ByteSink& sink) : sink_(sink) {}
    void Append(std::string_view bytes);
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

}  // namespace kelvorin
