#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace kelvorin {

// Where a program's bytes leave it: a file, a pipe, a terminal or a Windows
// console. Every byte the programs print passes through one of these, so a
// failed write is always seen and a test can stand in for the real thing.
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

// A file descriptor: a file opened for writing (closed with it when owned).
// The bytes go out unchanged, "\n" and all.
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

enum class StandardStream { Output, Error };

// Standard output or error. On a Windows console the text (UTF-8) is shown
// through the console's own UTF-16 interface, whatever its code page; into a
// file or a pipe, and on every other system, the bytes go out unchanged.
std::unique_ptr<ByteSink> StandardSink(StandardStream stream);

#ifdef _WIN32
// The same for a Windows handle: a console, a file or a pipe. A windowed
// program writes its --help this way to the console it attached to.
std::unique_ptr<ByteSink> HandleSink(void* handle);
#endif

}  // namespace kelvorin
