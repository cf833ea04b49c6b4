#include "ByteSink.h"

#include "FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#ifdef _WIN32
#include "WideText.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>
#endif

#include <mutex>

namespace kelvorin {

namespace {

std::string SystemMessage(int error) { return ErrnoReason(error); }

#ifdef _WIN32
int WriteSome(int fd, const char* data, std::size_t size)
{
    return _write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}
int CloseDescriptor(int fd) { return _close(fd); }
#else
ssize_t WriteSome(int fd, const char* data, std::size_t size) { return write(fd, data, size); }
int CloseDescriptor(int fd) { return close(fd); }
#endif

}  // namespace

DescriptorSink::~DescriptorSink()
{
    if (owned_ && fd_ >= 0)
        CloseDescriptor(fd_);
}

bool DescriptorSink::Write(std::string_view bytes)
{
    while (!bytes.empty()) {
        const auto written = WriteSome(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write of nothing that is not an error would repeat forever.
            error_ = SystemMessage(written < 0 ? errno : EIO);
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool DescriptorSink::IsTerminal() const
{
#ifdef _WIN32
    return fd_ >= 0 && _isatty(fd_) != 0;
#else
    return fd_ >= 0 && isatty(fd_) != 0;
#endif
}

bool DescriptorSink::Finish()
{
    if (!owned_ || fd_ < 0)
        return true;
    const int status = CloseDescriptor(fd_);
    fd_ = -1;
    if (status != 0) {
        error_ = SystemMessage(errno);
        return false;
    }
    return true;
}

namespace {

// The length of the UTF-8 sequence a lead byte begins; 1 for a byte that
// begins none, which then stands alone.
std::size_t SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    return 1;
}

// Where the complete sequences end: a write may stop inside a character,
// whose first bytes then wait for the rest.
std::size_t CompleteLength(std::string_view bytes)
{
    for (std::size_t back = 1; back <= std::min<std::size_t>(3, bytes.size()); ++back) {
        const auto c = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((c & 0xC0) != 0x80)
            return SequenceLength(c) > back ? bytes.size() - back : bytes.size();
    }
    return bytes.size();
}

class AnsiSink final : public ByteSink {
public:
    explicit AnsiSink(ByteSink& inner) : inner_(inner) {}

    bool Write(std::string_view bytes) override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        waiting_.append(bytes);
        const std::size_t complete = CompleteLength(waiting_);
        const bool written = inner_.Write(WithCrLf(EncodeAnsi(std::string_view(waiting_).substr(0, complete))));
        waiting_.erase(0, complete);
        return written;
    }
    std::string Error() const override { return inner_.Error(); }
    bool Finish() override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const bool written = waiting_.empty() || inner_.Write(EncodeAnsi(waiting_));
        waiting_.clear();
        return inner_.Finish() && written;
    }

private:
    // Every line end as CR LF; one that has its CR already keeps it.
    std::string WithCrLf(const std::string& text)
    {
        std::string out;
        out.reserve(text.size() + text.size() / 16);
        for (const char c : text) {
            if (c == '\n' && !afterCr_)
                out += '\r';
            out += c;
            afterCr_ = c == '\r';
        }
        return out;
    }

    ByteSink& inner_;
    std::mutex mutex_;
    std::string waiting_;  // the first bytes of a character cut by the last write
    bool afterCr_ = false;
};

// Hands every write on as it is.
class PlainSink final : public ByteSink {
public:
    explicit PlainSink(ByteSink& inner) : inner_(inner) {}
    bool Write(std::string_view bytes) override { return inner_.Write(bytes); }
    std::string Error() const override { return inner_.Error(); }
    bool Finish() override { return inner_.Finish(); }
    bool IsConsole() const override { return inner_.IsConsole(); }
    bool IsTerminal() const override { return inner_.IsTerminal(); }

private:
    ByteSink& inner_;
};

}  // namespace

std::unique_ptr<ByteSink> CharsetSink(ByteSink& inner, TextCharset charset)
{
    if (charset == TextCharset::Utf8 || inner.IsConsole())
        return std::make_unique<PlainSink>(inner);
    return std::make_unique<AnsiSink>(inner);
}

#ifndef _WIN32
TextCharset DefaultCharset(const ByteSink&) { return TextCharset::Utf8; }

namespace {

// CP932 has no micro sign (U+00B5) but has the Greek small mu (U+03BC),
// which reads the same: "µ-law" keeps its letter rather than a "?".
std::string WithGreekMu(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '\xC2' && i + 1 < utf8.size() && utf8[i + 1] == '\xB5') {
            out += "\xCE\xBC";
            ++i;
        } else {
            out += utf8[i];
        }
    }
    return out;
}

}  // namespace

// Through the C library's converter; a character CP932 lacks, or bytes
// that are not UTF-8, become "?" and the conversion goes on after them.
std::string EncodeAnsi(std::string_view utf8)
{
    static thread_local const iconv_t converter = iconv_open("CP932", "UTF-8");
    std::string out;
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        for (const char c : utf8)
            out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
        return out;
    }
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    std::string in = WithGreekMu(utf8);
    char* from = in.data();
    std::size_t left = in.size();
    char buffer[4096];
    while (left > 0) {
        char* to = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t done = iconv(converter, &from, &left, &to, &room);
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            out += '?';
            const std::size_t skip = std::min(left, SequenceLength(static_cast<unsigned char>(*from)));
            from += skip;
            left -= skip;
        }
    }
    return out;
}

std::unique_ptr<ByteSink> StandardSink(StandardStream stream)
{
    return std::make_unique<DescriptorSink>(stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO);
}
#endif

}  // namespace kelvorin
