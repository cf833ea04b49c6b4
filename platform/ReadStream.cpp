/*
 * Adapts a ByteSource to std::istream. SourceStream owns a SourceBuffer, which owns the source and
 * refills a fixed buffer with one ReadSome per underflow. FileSystem::OpenStream wraps an opened
 * InputFile in InputFileSource, which reads it from offset zero onward.
 */
#include "ReadStream.h"

#include "FileSystem.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <streambuf>
#include <vector>

namespace kelvorin {

namespace {

class SourceBuffer final : public std::streambuf {
public:
    // Each refill asks the source for at most 65536 bytes.
    explicit SourceBuffer(std::unique_ptr<ByteSource> source) : source_(std::move(source)), buffer_(1 << 16) {}

protected:
    int_type underflow() override
    {
        // Bytes still unread are handed back without asking the source for more.
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        const std::ptrdiff_t got = source_->ReadSome(buffer_.data(), buffer_.size());
        // The stream takes an exception from its buffer as a failed read: badbit.
        if (got < 0)
            throw std::runtime_error("read failed");
        if (got == 0)
            return traits_type::eof();
        // The bytes just read become the get area, so the next underflow comes only once all of
        // them are consumed.
        setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
        return traits_type::to_int_type(*gptr());
    }

private:
    std::unique_ptr<ByteSource> source_;
    std::vector<char> buffer_;
};

class SourceStream final : public std::istream {
public:
    // The base is built before buffer_ exists, so it starts with no buffer; rdbuf then attaches
    // buffer_ and clears the state that the null buffer set.
    explicit SourceStream(std::unique_ptr<ByteSource> source) : std::istream(nullptr), buffer_(std::move(source))
    {
        rdbuf(&buffer_);
    }

private:
    SourceBuffer buffer_;
};

// A file the disk opens for reading at offsets, read from its start.
class InputFileSource final : public ByteSource {
public:
    explicit InputFileSource(std::unique_ptr<InputFile> file) : file_(std::move(file)) {}
    std::ptrdiff_t ReadSome(char* buffer, std::size_t size) override
    {
        // ReadAt returns an unsigned count, so this source never reports -1, and a count of 0 ends
        // the stream.
        const std::size_t got = file_->ReadAt(offset_, reinterpret_cast<std::uint8_t*>(buffer), size);
        offset_ += static_cast<std::int64_t>(got);
        return static_cast<std::ptrdiff_t>(got);
    }

private:
    std::unique_ptr<InputFile> file_;
    std::int64_t offset_ = 0;
};

}  // namespace

std::unique_ptr<std::istream> StreamOf(std::unique_ptr<ByteSource> source)
{
    return std::make_unique<SourceStream>(std::move(source));
}

std::unique_ptr<std::istream> FileSystem::OpenStream(const std::string& path, std::string* whyNot)
{
    std::unique_ptr<InputFile> file = OpenForReading(path, whyNot);
    if (!file)
        return nullptr;
    return StreamOf(std::make_unique<InputFileSource>(std::move(file)));
}

}  // namespace kelvorin
