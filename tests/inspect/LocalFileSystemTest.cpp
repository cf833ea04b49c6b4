// The file layer on the real disk: what counts as a readable file, the size
// and the local modification time.
#include "RecordingList.h"
#include "WaveBuilder.h"
#include "inspect/CheckWaveHeader.h"
#include "inspect/FileSystem.h"

#include <gtest/gtest.h>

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
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    fs::path dir_;
};

TEST_F(LocalFileSystemTest, NoFactsForWhatIsNotARegularFile)
{
    const std::string fifo = (dir_ / "pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {dir_.string(), fifo, std::string("/dev/zero"), (dir_ / "missing").string(),
                                   std::string()}) {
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
        RecordingList list;
        WaveState state;
        CheckWaveHeader(path, state, list, LocalFileSystem());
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

    RecordingList list;
    WaveState state;
    CheckWaveHeader(path, state, list, LocalFileSystem());
    ASSERT_TRUE(state.HeaderOK);

    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 0);
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, bytes);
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
                         testing::Values(ReasonRow{"missing", "missing.wav", "No such file or directory"},
                                         ReasonRow{"folder", "", "Is a directory"},
                                         ReasonRow{"pipe", "pipe", "Not a regular file"},
                                         ReasonRow{"under_a_file", "pipe/a.wav", "Not a directory"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalFileSystemTest, SizeBeyondFourGigabytesIsReportedWhole)
{
    const std::string path =
        Write("big.wav", WaveBuilder().Header(ConsistentFormat(2, 44100, 16)).Chunk("junk", -1, {}).Build());
    // A sparse file: 5 GiB of size, almost no disk.
    ASSERT_EQ(truncate(path.c_str(), 5LL << 30), 0);
    RecordingList list;
    WaveState state;
    CheckWaveHeader(path, state, list, LocalFileSystem());
    ASSERT_GE(list.lines.size(), 2u);
    EXPECT_EQ(list.lines[1], "ファイルサイズ－ 5368709120");
    EXPECT_TRUE(state.HeaderOK);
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
    ByteBuffer buffer(bytes.size() + 10);
    EXPECT_EQ(file->ReadAt(0, buffer.data(), buffer.size()), bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), buffer.data()));
    EXPECT_EQ(file->ReadAt(static_cast<std::int64_t>(bytes.size()) + 5, buffer.data(), 4), 0u);
}

}  // namespace
}  // namespace kelvorin
