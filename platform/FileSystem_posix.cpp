// The file layer on POSIX systems.
#include "FileSystem.h"

#include "PathNames.h"
#include "ReadStream.h"
#include "TempFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <system_error>
#include <utility>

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

// Nanoseconds since 1970.
std::int64_t TicksOf(const struct timespec& time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(time.tv_nsec);
}

struct timespec TimespecOf(std::int64_t ticks)
{
    // Floored, so that a time before 1970 keeps its nanoseconds in range.
    std::int64_t seconds = ticks / 1'000'000'000;
    std::int64_t nanoseconds = ticks % 1'000'000'000;
    if (nanoseconds < 0) {
        --seconds;
        nanoseconds += 1'000'000'000;
    }
    struct timespec time {};
    time.tv_sec = static_cast<std::time_t>(seconds);
    time.tv_nsec = static_cast<long>(nanoseconds);
    return time;
}

// Size, date and identity from what stat tells, the time to the nanosecond.
FileFacts FactsOf(const struct stat& st)
{
    FileFacts facts{static_cast<std::int64_t>(st.st_size), ToLocalDateTime(st.st_mtime), {}};
    facts.identity.volume = static_cast<std::uint64_t>(st.st_dev);
    facts.identity.index = static_cast<std::uint64_t>(st.st_ino);
    facts.identity.modifiedTicks = TicksOf(st.st_mtim);
    return facts;
}

// The reasons people meet most, in Japanese as the rest of the report; the
// C library has no Japanese texts of its own unless that locale is
// installed and chosen, and the window speaks Japanese on any locale.
struct ErrorText {
    int error;
    const char* text;
};

constexpr ErrorText kErrorTexts[] = {
    {ENOENT, "ファイルまたはフォルダーが見つかりません。"},
    {EACCES, "アクセスが拒否されました。"},
    {EPERM, "この操作は許可されていません。"},
    {EISDIR, "ファイルではなくフォルダーです。"},
    {ENOTDIR, "パスの途中にフォルダーでないものがあります。"},
    {ENAMETOOLONG, "ファイル名が長すぎます。"},
    {ELOOP, "シンボリック リンクの参照が多すぎます。"},
    {EIO, "入出力エラーが発生しました。"},
    {ENOSPC, "ディスクに空き領域がありません。"},
    {EDQUOT, "ディスクの使用量が上限に達しました。"},
    {EROFS, "読み取り専用のファイル システムです。"},
    {EEXIST, "同じ名前のファイルがすでにあります。"},
    {EBUSY, "ファイルまたはデバイスが使用中です。"},
    {EMFILE, "開いているファイルが多すぎます。"},
    {ENFILE, "システムで開いているファイルが多すぎます。"},
    {ENOMEM, "メモリが足りません。"},
    {EFBIG, "ファイルが大きすぎます。"},
    {ENXIO, "デバイスが見つかりません。"},
    {ENODEV, "デバイスが見つかりません。"},
    {EBADF, "ファイル記述子が無効です(閉じられています)。"},
    {EPIPE, "書き込み先のパイプが閉じられました。"},
    {EINVAL, "引数が無効です。"},
    {ESPIPE, "この書き込み先では位置を移せません。"},
    {EAGAIN, "書き込み先が一時的に使えません。"},
    {ETXTBSY, "ファイルが実行中のため書き込めません。"},
    {EXDEV, "別のファイル システムへは移せません。"},
    {ECONNRESET, "接続が切られました。"},
    {ETIMEDOUT, "時間切れになりました。"},
};

// An error the table lacks, still in Japanese: its number tells the rest.
std::string UnknownErrorText(int error)
{
    return "システム エラーが発生しました(エラー番号 " + std::to_string(error) + ")。";
}

// A name that is neither a file nor a folder: a device, pipe or socket.
constexpr const char* kNotRegularText = "通常のファイルではありません。";

// The Japanese text of the table, or strerror's, through a call that is
// safe on many threads at once.
void TellWhy(std::string* whyNot, int error)
{
    if (whyNot == nullptr)
        return;
    for (const ErrorText& known : kErrorTexts) {
        if (known.error == error) {
            *whyNot = known.text;
            return;
        }
    }
    *whyNot = UnknownErrorText(error);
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
        *whyNot = kNotRegularText;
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

    std::optional<FileFacts> Facts() const override
    {
        struct stat st {};
        if (fstat(fd_, &st) != 0)
            return std::nullopt;
        return FactsOf(st);
    }

    std::optional<FileTimes> Times() const override
    {
        struct stat st {};
        if (fstat(fd_, &st) != 0)
            return std::nullopt;
        return FileTimes{TicksOf(st.st_mtim), TicksOf(st.st_atim)};
    }

    std::int64_t DataFrom(std::int64_t offset) override
    {
        const off_t data = lseek(fd_, static_cast<off_t>(offset), SEEK_DATA);
        if (data >= 0)
            return data;
        // No data after the offset: a hole to the end. Any other failure
        // (a file system without holes) tells nothing.
        return errno == ENXIO ? std::max(offset, length_) : offset;
    }

private:
    int fd_;
    std::int64_t length_;
};

// A list read from its start: a file, a pipe or a device.
class DescriptorSource final : public ByteSource {
public:
    explicit DescriptorSource(int fd) : fd_(fd) {}
    ~DescriptorSource() override { close(fd_); }
    DescriptorSource(const DescriptorSource&) = delete;
    DescriptorSource& operator=(const DescriptorSource&) = delete;

    std::ptrdiff_t ReadSome(char* buffer, std::size_t size) override
    {
        for (;;) {
            const ssize_t got = read(fd_, buffer, size);
            if (got >= 0 || errno != EINTR)
                return got;
        }
    }

private:
    int fd_;
};

// A new file as a hidden name beside the final one; the move into place
// keeps a file that appeared at the final name meanwhile.
class PosixNewFile final : public NewFile {
public:
    PosixNewFile(int fd, std::string temporary, std::string final)
        : fd_(fd), temporary_(std::move(temporary)), final_(std::move(final)),
          remembered_(RememberTemporaryFile(temporary_))
    {}
    ~PosixNewFile() override
    {
        if (fd_ >= 0)
            close(fd_);
        if (!committed_)
            unlink(temporary_.c_str());
        ForgetTemporaryFile(remembered_);
    }
    PosixNewFile(const PosixNewFile&) = delete;
    PosixNewFile& operator=(const PosixNewFile&) = delete;

    // A hole, as it was in a sparse original: it reads back as zeros and
    // takes no room on the disk. The file is given its length at once, so
    // that it reads whole before anything follows the hole.
    bool WriteZeros(std::int64_t size) override
    {
        if (!error_.empty())
            return false;
        const off_t end = lseek(fd_, static_cast<off_t>(size), SEEK_CUR);
        if (end < 0 || ftruncate(fd_, end) != 0)
            return Failed(errno);
        return true;
    }

    bool Write(const std::uint8_t* bytes, std::size_t size) override
    {
        while (error_.empty() && size > 0) {
            const ssize_t done = write(fd_, bytes, size);
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0)
                return Failed(done < 0 ? errno : ENOSPC);
            bytes += done;
            size -= static_cast<std::size_t>(done);
        }
        return error_.empty();
    }

    bool SetTimes(const FileTimes& times) override
    {
        if (!error_.empty())
            return false;
        // Without an access time the file keeps its own.
        struct timespec both[2] = {{0, UTIME_OMIT}, TimespecOf(times.modifiedTicks)};
        if (times.accessedTicks)
            both[0] = TimespecOf(*times.accessedTicks);
        if (futimens(fd_, both) != 0)
            return Failed(errno);
        return true;
    }

    bool Commit() override
    {
        if (!error_.empty())
            return false;
        if (fsync(fd_) != 0)
            return Failed(errno);
        const int closed = close(fd_);
        fd_ = -1;
        if (closed != 0)
            return Failed(errno);
        if (!MoveIntoPlace())
            return false;
        committed_ = true;
        ForgetTemporaryFile(std::exchange(remembered_, -1));
        SyncFolder();
        return true;
    }

    const std::string& TemporaryPath() const override { return temporary_; }
    const std::string& Error() const override { return error_; }

private:
    bool Failed(int error)
    {
        if (error_.empty())
            TellWhy(&error_, error);
        return false;
    }

    // renameat2 refuses to replace; a file system without it gets a hard
    // link, which refuses the same way, and the temporary name goes.
    bool MoveIntoPlace()
    {
        if (renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, final_.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno != EINVAL && errno != ENOSYS)
            return Failed(errno);
        if (link(temporary_.c_str(), final_.c_str()) != 0)
            return Failed(errno);
        unlink(temporary_.c_str());
        return true;
    }

    // The new name itself must reach the disk too, not only the bytes.
    void SyncFolder()
    {
        const int folder = open(FolderOf(final_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            return;
        fsync(folder);
        close(folder);
    }

public:
    static std::string FolderOf(const std::string& path)
    {
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            return ".";
        return slash == 0 ? "/" : path.substr(0, slash);
    }

private:
    int fd_;
    std::string temporary_;
    std::string final_;
    std::string error_;
    bool committed_ = false;
    int remembered_;  // in the list a signal removes, until moved into place
};

// The longest file name the folder's file system takes (255 bytes almost
// everywhere).
std::size_t LongestNameIn(const std::string& folder)
{
    const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
}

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
        return FactsOf(st);
    }

    std::optional<FileFacts> StatFile(const std::string& path) override
    {
        struct stat st {};
        if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return std::nullopt;
        return FactsOf(st);
    }

    bool Exists(const std::string& path) override
    {
        struct stat st {};
        return !path.empty() && lstat(path.c_str(), &st) == 0;
    }

    bool MakeFolder(const std::string& path, std::string* whyNot) override
    {
        if (!path.empty() && mkdir(path.c_str(), 0777) == 0)
            return true;
        TellWhy(whyNot, path.empty() ? ENOENT : errno);
        return false;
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

    std::unique_ptr<NewFile> CreateNewFile(const std::string& path, std::string* whyNot) override
    {
        const std::size_t slash = path.rfind('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        const std::string folder = PosixNewFile::FolderOf(path);
        static std::atomic<unsigned> serial{0};
        const std::size_t longest = LongestNameIn(folder);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string tail = "." + std::to_string(getpid()) + "-" + std::to_string(serial++) + ".part";
            const std::string temporary = folder + "/" + TemporaryNameFor(name, tail, longest, NameMeasure::Bytes);
            const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (fd >= 0)
                return std::make_unique<PosixNewFile>(fd, temporary, path);
            if (errno != EEXIST)
                break;
        }
        TellWhy(whyNot, errno);
        return nullptr;
    }

    std::unique_ptr<std::istream> OpenStream(const std::string& path, std::string* whyNot) override
    {
        const int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            TellWhy(whyNot, path.empty() ? ENOENT : errno);
            return nullptr;
        }
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            TellWhy(whyNot, EISDIR);
            close(fd);
            return nullptr;
        }
        return StreamOf(std::make_unique<DescriptorSource>(fd));
    }

    bool IsSameFile(const std::string& a, const std::string& b) override
    {
        struct stat first {};
        struct stat second {};
        return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
               first.st_ino == second.st_ino;
    }
};

}  // namespace

FileSystem& LocalFileSystem()
{
    static PosixFileSystem files;
    return files;
}

std::string ErrnoReason(int error)
{
    std::string why;
    TellWhy(&why, error);
    return why;
}

}  // namespace kelvorin
