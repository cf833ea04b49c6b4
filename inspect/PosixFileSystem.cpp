// The file layer on POSIX systems.
#include "FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvorin {

namespace {

LocalDateTime ToLocalDateTime(std::time_t t)
{
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr)
        return {};
    return {tm.tm_year + 1900,
            tm.tm_mon + 1,
            tm.tm_mday,
            tm.tm_hour,
            tm.tm_min,
            tm.tm_sec,
            static_cast<int>(tm.tm_gmtoff / 60)};
}

// strerror's text, through a call that is safe on many threads at once.
void TellWhy(std::string* whyNot, int error)
{
    if (whyNot != nullptr)
        *whyNot = std::generic_category().message(error);
}

// A name that stat accepts but that is no regular file. The system has no
// message of its own for a device, pipe or socket here.
void TellWhyNotRegular(std::string* whyNot, mode_t mode)
{
    if (whyNot == nullptr)
        return;
    if (S_ISDIR(mode))
        TellWhy(whyNot, EISDIR);
    else
        *whyNot = "Not a regular file";
}

class PosixInputFile final : public InputFile {
public:
    PosixInputFile(int fd, std::int64_t length) : fd_(fd), length_(length) {}
    ~PosixInputFile() override { close(fd_); }
    PosixInputFile(const PosixInputFile&) = delete;
    PosixInputFile& operator=(const PosixInputFile&) = delete;

    std::int64_t Length() const override { return length_; }

    std::size_t ReadAt(std::int64_t offset, std::uint8_t* out, std::size_t size) override
    {
        std::size_t done = 0;
        while (done < size) {
            // Linux moves at most about 2 GiB per call; ask in chunks it will serve whole.
            const std::size_t ask = std::min<std::size_t>(size - done, std::size_t{1} << 30);
            const ssize_t got = pread(fd_, out + done, ask, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        return done;
    }

    void AdviseRandomAccess() override { posix_fadvise(fd_, 0, 0, POSIX_FADV_RANDOM); }

private:
    int fd_;
    std::int64_t length_;
};

class PosixFileSystem final : public FileSystem {
public:
    std::optional<FileFacts> QueryFile(const std::string& path, std::string* whyNot) override
    {
        struct stat st {};
        if (path.empty() || stat(path.c_str(), &st) != 0) {
            TellWhy(whyNot, path.empty() ? ENOENT : errno);
            return std::nullopt;
        }
        if (!S_ISREG(st.st_mode)) {
            TellWhyNotRegular(whyNot, st.st_mode);
            return std::nullopt;
        }
        if (access(path.c_str(), R_OK) != 0) {
            TellWhy(whyNot, errno);
            return std::nullopt;
        }
        return FileFacts{static_cast<std::int64_t>(st.st_size), ToLocalDateTime(st.st_mtime)};
    }

    bool Exists(const std::string& path) override
    {
        struct stat st {};
        return !path.empty() && lstat(path.c_str(), &st) == 0;
    }

    std::unique_ptr<InputFile> OpenForReading(const std::string& path, std::string* whyNot) override
    {
        // Non-blocking so that a pipe swapped in after the query cannot hang the
        // open; the type is checked again on the descriptor itself.
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            TellWhy(whyNot, errno);
            return nullptr;
        }
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            TellWhyNotRegular(whyNot, st.st_mode);
            close(fd);
            return nullptr;
        }
        return std::make_unique<PosixInputFile>(fd, static_cast<std::int64_t>(st.st_size));
    }
};

}  // namespace

FileSystem& LocalFileSystem()
{
    static PosixFileSystem files;
    return files;
}

}  // namespace kelvorin
