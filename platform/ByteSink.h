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
    // A Windows console shows the text itself, whatever its code page.
    virtual bool IsConsole() const { return false; }
    // A terminal or a console: a person reads it, and binary bytes have no
    // place there.
    virtual bool IsTerminal() const { return IsConsole(); }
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
    bool IsTerminal() const override;

private:
    int fd_;
    bool owned_;
    std::string error_;
};

// Keeps everything written to it and never fails: text held until where
// it goes is known, and the tests' view of an output.
class StringSink : public ByteSink {
public:
    bool Write(std::string_view bytes) override
    {
        text.append(bytes);
        return true;
    }
    std::string Error() const override { return {}; }

    std::string text;
};

enum class StandardStream { Output, Error };

// Standard output or error. On a Windows console the text (UTF-8) is shown
// through the console's own UTF-16 interface, whatever its code page; into a
// file or a pipe, and on every other system, the bytes go out unchanged.
std::unique_ptr<ByteSink> StandardSink(StandardStream stream);

// How report text goes into a file or a pipe.
enum class TextCharset {
    Utf8,  // as the programs make it, lines ending in "\n"
    // The system's ANSI code page (on Windows; elsewhere CP932, the Japanese
    // one), lines ending in CR LF: what cmd's type, more and findstr read. A
    // character the code page lacks becomes "?".
    Ansi,
};

// Text written as UTF-8, handed on to `inner` in the charset. A console
// takes the text as it is, as does UTF-8.
std::unique_ptr<ByteSink> CharsetSink(ByteSink& inner, TextCharset charset);

// The charset report text takes by default: on Windows ANSI into a file or
// a pipe, so that cmd's own tools read it; UTF-8 on a console and on every
// other system.
TextCharset DefaultCharset(const ByteSink& sink);

// UTF-8 text in the ANSI code page, as CharsetSink writes it (without the
// line ends); a sequence that is not UTF-8 becomes "?".
std::string EncodeAnsi(std::string_view utf8);

#ifdef _WIN32
// The same for a Windows handle: a console, a file or a pipe. A windowed
// program writes its --help this way to the console it attached to.
std::unique_ptr<ByteSink> HandleSink(void* handle);
#endif

}  // namespace kelvorin
