#include "ByteSink.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <system_error>

#ifdef _WIN32
#include "WideText.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kelvorin {

namespace {

std::string SystemMessage(int error) { return std::generic_category().message(error); }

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

#ifndef _WIN32
std::unique_ptr<ByteSink> StandardSink(StandardStream stream)
{
    return std::make_unique<DescriptorSink>(stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO);
}
#endif

}  // namespace kelvorin
