// The file layer on the real disk: what counts as a readable file, the size
// and the local modification time.
#include "Inspection.h"
#include "RecordingPicture.h"
#include "ReportLines.h"
#include "WaveBuilder.h"
#include "platform/FileSystem.h"
#include "inspect/RepairCopy.h"
#include "plot/DrawWave.h"
#include "present/Verdicts.h"
#include "inspect/WaveWalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvorin {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The walk with the report formatter over a file on the real disk.
struct InspectedFileOnDisk {
    explicit InspectedFileOnDisk(const std::string& path)
    {
        ReportFormatter report(recorded);
        inspection = WalkWaveFile(path, LocalFileSystem(), report);
        state = StateOf(inspection);
        lines = recorded.lines;
    }
    RecordingLines recorded;
    Inspection inspection;
    WaveState state;
    Lines lines;
};

class LocalFileSystemTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kelvorin-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    fs::path dir_;
};

TEST_F(LocalFileSystemTest, NoFactsForWhatIsNotARegularFile)
{
    const std::string fifo = (dir_ / "pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path :
         {dir_.string(), fifo, std::string("/dev/zero"), (dir_ / "missing").string(), std::string()}) {
        EXPECT_FALSE(LocalFileSystem().QueryFile(path)) << path;
        EXPECT_EQ(LocalFileSystem().OpenForReading(path), nullptr) << path;
    }
}

TEST_F(LocalFileSystemTest, InspectionOfWhatIsNotARegularFileReadsNothing)
{
    const std::string fifo = (dir_ / "pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A pipe with no writer would block a plain open or read forever;
    // /dev/zero would never end.
    for (const std::string& path : {dir_.string(), fifo, std::string("/dev/zero")}) {
        RecordingLines list;
        WaveState state;
        WalkWithReport(path, state, list, LocalFileSystem());
        EXPECT_EQ(list.lines, (std::vector<std::string>{"WAVEファイルが異常です", "ファイルを開けません－ " + path}));
        EXPECT_FALSE(state.HeaderOK);
    }
}

TEST_F(LocalFileSystemTest, InspectionLeavesTheFileAsItWas)
{
    const auto bytes = WaveBuilder()
                           .Header(ConsistentFormat(2, 44100, 16))
                           .Data(Int16Samples({1, -1, 2, -2}))
                           .Chunk("LIST", {'a', 'b', 'c', 'd'})
                           .Build();
    const std::string path = Write("keep.wav", bytes);
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    RecordingLines list;
    WaveState state;
    WalkWithReport(path, state, list, LocalFileSystem());
    ASSERT_TRUE(state.HeaderOK);

    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 0);
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, bytes);
}

// A repaired copy sorts with its original by date: it gets the original's
// modification time to the nanosecond, and its access time as the repair
// left it (a read may move it, as the mount allows).
TEST_F(LocalFileSystemTest, RepairedCopyKeepsTheOriginalsTimes)
{
    std::vector<std::uint8_t> bytes =
        WaveBuilder().Header(ConsistentFormat(2, 44100, 16)).Data(std::vector<std::uint8_t>(4000, 1)).Build();
    bytes.resize(1044);
    const std::string path = Write("cut.wav", bytes);
    const timespec times[2] = {{1000000000, 250}, {1200000000, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    const std::string copy = (dir_ / "fixed.wav").string();

    const RepairResult result = RepairIntoCopy(path, copy, LocalFileSystem());

    ASSERT_EQ(result.status, RepairStatus::Repaired) << RepairLines(result).front();
    struct stat original {};
    struct stat repaired {};
    ASSERT_EQ(stat(path.c_str(), &original), 0);
    ASSERT_EQ(stat(copy.c_str(), &repaired), 0);
    EXPECT_EQ(repaired.st_mtim.tv_sec, 1200000000);
    EXPECT_EQ(repaired.st_mtim.tv_nsec, 123456789);
    EXPECT_EQ(repaired.st_atim.tv_sec, original.st_atim.tv_sec);
    EXPECT_EQ(repaired.st_atim.tv_nsec, original.st_atim.tv_nsec);
    EXPECT_EQ(LocalFileSystem().QueryFile(copy)->modified, LocalFileSystem().QueryFile(path)->modified);
}

TEST_F(LocalFileSystemTest, ModificationTimeIsLocalAndSecondsAreTruncated)
{
    const std::string path = Write("a.wav", std::vector<std::uint8_t>(50, 1));
    // 2024-02-29 23:30:59.9 UTC.
    const timespec times[2] = {{1709249459, 900'000'000}, {1709249459, 900'000'000}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    const char* saved = std::getenv("TZ");
    const std::string previous = saved ? saved : "";
    setenv("TZ", "JST-9", 1);  // a POSIX zone string: no time zone database needed
    tzset();
    const auto facts = LocalFileSystem().QueryFile(path);
    if (saved)
        setenv("TZ", previous.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();

    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->size, 50);
    const LocalDateTime t = facts->modified;
    EXPECT_EQ((std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second, t.utcOffsetMinutes}),
              (std::vector<int>{2024, 3, 1, 8, 30, 59, 540}));
}

// The facts tell a file written again within the same second (by its
// nanoseconds) and another file renamed over the name (by its inode), both
// by the name and through a handle opened before.
TEST_F(LocalFileSystemTest, FactsTellAFileWrittenAgainOrSwapped)
{
    const std::string path = Write("a.wav", std::vector<std::uint8_t>(50, 1));
    const timespec first[2] = {{1709249459, 100}, {1709249459, 100}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), first, 0), 0);
    const std::optional<FileFacts> before = LocalFileSystem().QueryFile(path);
    const std::unique_ptr<InputFile> open = LocalFileSystem().OpenForReading(path);
    ASSERT_TRUE(before && open);
    EXPECT_EQ(open->Facts(), before);

    const timespec later[2] = {{1709249459, 200}, {1709249459, 200}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
    const std::optional<FileFacts> touched = LocalFileSystem().QueryFile(path);
    ASSERT_TRUE(touched);
    EXPECT_EQ(touched->modified, before->modified) << "the same second";
    EXPECT_NE(touched->identity, before->identity);
    EXPECT_EQ(open->Facts(), touched);

    const std::string other = Write("b.wav", std::vector<std::uint8_t>(50, 1));
    ASSERT_EQ(utimensat(AT_FDCWD, other.c_str(), later, 0), 0);
    ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
    const std::optional<FileFacts> swapped = LocalFileSystem().QueryFile(path);
    ASSERT_TRUE(swapped);
    EXPECT_NE(swapped->identity.index, touched->identity.index);
    EXPECT_EQ(open->Facts(), touched) << "the handle still reads the file it opened";
}

struct ReasonRow {
    const char* name;
    const char* path;  // under the test's folder; "" for the folder itself
    const char* reason;
};

class LocalFileSystemReasonTest : public LocalFileSystemTest, public testing::WithParamInterface<ReasonRow> {};

TEST_P(LocalFileSystemReasonTest, TellsWhyAFileCannotBeRead)
{
    const std::string fifo = (dir_ / "pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string path = (dir_ / GetParam().path).string();
    std::string whyNot;
    EXPECT_FALSE(LocalFileSystem().QueryFile(path, &whyNot));
    EXPECT_EQ(whyNot, GetParam().reason);
    whyNot.clear();
    EXPECT_EQ(LocalFileSystem().OpenForReading(path, &whyNot), nullptr);
    EXPECT_EQ(whyNot, GetParam().reason) << "the open tells the same";
}

INSTANTIATE_TEST_SUITE_P(Cases, LocalFileSystemReasonTest,
                         testing::Values(ReasonRow{"missing", "missing.wav", "ファイルまたはフォルダーが見つかりません。"},
                                         ReasonRow{"folder", "", "ファイルではなくフォルダーです。"},
                                         ReasonRow{"pipe", "pipe", "通常のファイルではありません。"},
                                         ReasonRow{"under_a_file", "pipe/a.wav",
                                                   "パスの途中にフォルダーでないものがあります。"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A closed standard output gave "Bad file descriptor" where a full disk gave
// Japanese: every reason is Japanese, one the table lacks by its number.
TEST(ErrnoReasonTest, EveryReasonIsJapanese)
{
    const auto isLetter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    for (const int error : {EBADF, EPIPE, EINVAL, ENOSPC, 4095}) {
        const std::string reason = ErrnoReason(error);
        SCOPED_TRACE(reason);
        EXPECT_TRUE(reason.ends_with("。"));
        EXPECT_EQ(std::count_if(reason.begin(), reason.end(), isLetter), 0) << "no English words";
    }
    EXPECT_NE(ErrnoReason(4095).find("4095"), std::string::npos);
}

TEST_F(LocalFileSystemTest, SizeBeyondFourGigabytesIsReportedWhole)
{
    const std::string path =
        Write("big.wav", WaveBuilder().Header(ConsistentFormat(2, 44100, 16)).Chunk("junk", -1, {}).Build());
    // A sparse file: 5 GiB of size, almost no disk.
    ASSERT_EQ(truncate(path.c_str(), 5LL << 30), 0);
    RecordingLines list;
    WaveState state;
    WalkWithReport(path, state, list, LocalFileSystem());
    ASSERT_GE(list.lines.size(), 2u);
    EXPECT_EQ(list.lines[1], "ファイルサイズ－ 5368709120");
    EXPECT_TRUE(state.HeaderOK);
}

// Counts what is read through the real disk's files.
class CountingFileSystem final : public FileSystem {
public:
    std::optional<FileFacts> QueryFile(const std::string& path, std::string* whyNot) override
    {
        return disk_.QueryFile(path, whyNot);
    }
    bool Exists(const std::string& path) override { return disk_.Exists(path); }
    std::unique_ptr<InputFile> OpenForReading(const std::string& path, std::string* whyNot) override
    {
        auto file = disk_.OpenForReading(path, whyNot);
        return file ? std::make_unique<Counted>(std::move(file), bytesRead) : nullptr;
    }
    std::int64_t bytesRead = 0;

private:
    class Counted final : public InputFile {
    public:
        Counted(std::unique_ptr<InputFile> file, std::int64_t& count) : file_(std::move(file)), count_(count) {}
        std::int64_t Length() const override { return file_->Length(); }
        std::size_t ReadAt(std::int64_t offset, std::uint8_t* out, std::size_t size) override
        {
            const std::size_t n = file_->ReadAt(offset, out, size);
            count_ += static_cast<std::int64_t>(n);
            return n;
        }
        void AdviseRandomAccess() override { file_->AdviseRandomAccess(); }

    private:
        std::unique_ptr<InputFile> file_;
        std::int64_t& count_;
    };
    FileSystem& disk_ = LocalFileSystem();
};

// Opening costs the same whatever the data chunk declares or holds: a small
// file, one that declares 2 GiB in 100 bytes, and a 4 GiB sparse file.
TEST_F(LocalFileSystemTest, InspectionAndPlotReadAboutTheSameWhateverTheDataSize)
{
    const auto header = WaveBuilder().Header(ConsistentFormat(2, 44100, 16));
    const std::string small = Write("small.wav", WaveBuilder(header).Data(ToneSamples(440, 0.1, 44100, 2, 16)).Build());
    const std::string liar =
        Write("liar.wav", WaveBuilder(header).Chunk("data", 0x7FFFFFF0, std::vector<std::uint8_t>(56, 1)).Build());
    // 4 GiB, almost no disk: a data chunk of 2 GiB, then a chunk over the rest.
    const std::string sparse = Write("sparse.wav", WaveBuilder(header).Chunk("data", 0x7FFFFFF0, {}).Build());
    constexpr std::int64_t kSecond = std::int64_t{44} + 0x7FFFFFF0;
    const auto second = WaveBuilder().Chunk("junk", static_cast<std::int32_t>((4LL << 30) - kSecond - 8), {}).Build();
    {
        std::fstream out(sparse, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(kSecond);
        out.write(reinterpret_cast<const char*>(second.data()), static_cast<std::streamsize>(second.size()));
    }
    ASSERT_EQ(truncate(sparse.c_str(), 4LL << 30), 0);

    for (const std::string& path : {small, liar, sparse}) {
        SCOPED_TRACE(path);
        CountingFileSystem files;
        RecordingLines list;
        WaveState state;
        WalkWithReport(path, state, list, files);
        ASSERT_TRUE(state.HeaderOK);
        // A window of the walk for each chunk header, at most two here.
        EXPECT_LE(files.bytesRead, 2 * 64 * 1024) << "the walk reads no sample";
        RecordingPicture picture(437, 100);
        DrawFromFile(state, files, picture);
        EXPECT_LE(files.bytesRead, 2 * 64 * 1024 + 2 * 437 * 4096) << "the plot reads a block at most for each pick";
    }
}

// Files past 2 GiB on the real disk, sparse: a RIFF file of 3 GiB, whose
// sizes need all 32 bits, and an RF64 file of 5 GiB, whose data the strip
// reads past 4 GiB.
TEST_F(LocalFileSystemTest, ReadsFilesPastTwoAndFourGiB)
{
    constexpr std::int64_t kThreeGiB = 3LL << 30;
    const std::string riff = Write("3gib.wav", WaveBuilder()
                                                   .Header(ConsistentFormat(2, 44100, 16))
                                                   .Chunk("data", -(1 << 30), {})
                                                   .RiffSize(static_cast<std::int32_t>(0xC0000024))
                                                   .Build());
    ASSERT_EQ(truncate(riff.c_str(), 44 + kThreeGiB), 0);
    {
        RecordingLines lines;
        ReportFormatter report(lines);
        const Inspection inspection = WalkWaveFile(riff, LocalFileSystem(), report);
        ASSERT_TRUE(inspection.ok());
        EXPECT_FALSE(inspection.Warned()) << lines.lines.back();
        EXPECT_EQ(Lines(lines.lines.end() - 2, lines.lines.end()),
                  (Lines{"データ長－ 3221225472", "再生時間 － 18260.92秒"}));
    }

    constexpr std::int64_t kFiveGiB = 5LL << 30;
    const Bytes head = WaveBuilder()
                           .Start("RF64")
                           .Chunk("ds64", WaveBuilder().Int64(72 + kFiveGiB).Int64(kFiveGiB).Int64(0).Int32(0).Build())
                           .Format(ConsistentFormat(1, 44100, 16))
                           .Chunk("data", -1, {})
                           .RiffSize(-1)
                           .Build();
    const std::string rf64 = Write("5gib.wav", head);
    ASSERT_EQ(truncate(rf64.c_str(), static_cast<off_t>(head.size() + kFiveGiB)), 0);
    // The last sample, 5 GiB on, holds 0x4000.
    {
        std::fstream out(rf64, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(static_cast<std::streamoff>(head.size() + kFiveGiB - 2));
        out.write("\x00\x40", 2);
    }
    InspectedFileOnDisk run(rf64);
    ASSERT_TRUE(run.inspection.ok());
    EXPECT_FALSE(run.inspection.Warned());
    EXPECT_EQ(Lines(run.lines.end() - 2, run.lines.end()), (Lines{"データ長－ 5368709120", "再生時間 － 60869.72秒"}));
    RecordingPicture picture(4, 100);
    DrawFromFile(run.state, LocalFileSystem(), picture);
    ASSERT_FALSE(picture.calls.empty());
    EXPECT_EQ(picture.calls.back(), PictureCall::To(4, 75, kRed)) << "the last column picks the last sample";
}

// A writer without RF64 that went on past 4 GiB: the RIFF and data sizes
// are the true ones modulo 2^32. Every byte is sound or a chunk, and the
// repair keeps them all, in an RF64 copy.
TEST_F(LocalFileSystemTest, SizesThatWentRoundPastFourGiBAreReadAndRepairedWhole)
{
    constexpr std::int64_t kData = (4LL << 30) + 1000;
    const Bytes list = WaveBuilder().Chunk("LIST", WaveBuilder().Tag("INFO").Chunk("INAM", {'x', 0}).Build()).Build();
    const Bytes head =
        WaveBuilder().Header(ConsistentFormat(2, 44100, 16)).Chunk("data", static_cast<std::int32_t>(kData), {}).Build();
    const std::int64_t length = static_cast<std::int64_t>(head.size()) + kData + static_cast<std::int64_t>(list.size());
    Bytes wrapped = head;
    PatchLe32(wrapped, 4, static_cast<std::uint32_t>(length - 8));
    const std::string path = Write("wrapped.wav", wrapped);
    ASSERT_EQ(truncate(path.c_str(), length - static_cast<off_t>(list.size())), 0);
    {
        std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out | std::ios::ate);
        out.seekp(static_cast<std::streamoff>(head.size()) + kData - 4);
        out.write("", 4);  // the last frame
        out.write(reinterpret_cast<const char*>(list.data()), static_cast<std::streamsize>(list.size()));
    }

    InspectedFileOnDisk run(path);
    ASSERT_TRUE(run.inspection.ok());
    ASSERT_EQ(run.inspection.damage.size(), 1u) << run.lines.back();
    EXPECT_EQ(run.inspection.damage[0].kind, DamageKind::SizesWrapped);
    EXPECT_EQ(run.inspection.damage[0].bytes, kData);
    EXPECT_EQ(run.lines.back(), "サイズが4GiBを超えて一巡しています(RIFFのサイズは " + std::to_string(length - 8) +
                                    "バイト)。データは 4294968296バイト(24347.89秒)あります。");
    EXPECT_EQ(run.lines[run.lines.size() - 3], "データテキスト－ LIST") << "the chunk after the data is walked";

    const std::string copy = (dir_ / "copy.wav").string();
    const RepairResult result = RepairIntoCopy(path, copy, LocalFileSystem());
    ASSERT_EQ(result.status, RepairStatus::Repaired) << RepairLines(result).front();
    InspectedFileOnDisk repaired(copy);
    ASSERT_TRUE(repaired.inspection.ok());
    EXPECT_TRUE(repaired.inspection.damage.empty()) << repaired.lines.back();
    ASSERT_TRUE(repaired.inspection.data);
    EXPECT_EQ(repaired.inspection.data->declaredSize, static_cast<std::uint64_t>(kData));
    // The copy is the original with a 36-byte ds64 chunk after "WAVE": the
    // last frame and the LIST after it stand 36 bytes further on.
    struct stat st {};
    ASSERT_EQ(stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, length + 36);
    EXPECT_LT(st.st_blocks * 512, 4 << 20) << "the copy of a sparse file is sparse too";
    std::ifstream in(copy, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(head.size()) + 36 + kData - 4);
    Bytes tail(4 + list.size());
    in.read(reinterpret_cast<char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
    Bytes expected{1, 2, 3, 4};
    expected.insert(expected.end(), list.begin(), list.end());
    EXPECT_EQ(tail, expected);
}

TEST_F(LocalFileSystemTest, ReadsWholeFileAndStopsAtItsEnd)
{
    std::vector<std::uint8_t> bytes(3 << 20);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    const std::string path = Write("c.bin", bytes);
    auto file = LocalFileSystem().OpenForReading(path);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->Length(), static_cast<std::int64_t>(bytes.size()));
    std::vector<std::uint8_t> buffer(bytes.size() + 10);
    EXPECT_EQ(file->ReadAt(0, buffer.data(), buffer.size()), bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), buffer.data()));
    EXPECT_EQ(file->ReadAt(static_cast<std::int64_t>(bytes.size()) + 5, buffer.data(), 4), 0u);
}

}  // namespace
}  // namespace kelvorin
