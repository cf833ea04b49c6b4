// The Windows file layer on a real disk: what counts as a readable file,
// paths outside the ANSI code page, sizes and offsets beyond 4 GiB, files
// other programs hold open, and the local modification time.
#include "RecordingList.h"
#include "WaveBuilder.h"
#include "app/window/CheckWaveHeader.h"
#include "platform/FileSystem.h"
#include "platform/WideText.h"

#include <gtest/gtest.h>

#include <winioctl.h>

#include <string>
#include <vector>

namespace kelvorin {
namespace {

// Each test gets a fresh folder in the temporary directory named by the process id; every file
// made through Write is recorded so TearDown can remove it before the folder.
class Win32FileSystemTest : public testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH + 1];
        ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
        dir_ = std::wstring(temp) + L"kelvorin-test-" + std::to_wstring(GetCurrentProcessId());
        // CreateDirectoryW fails when the folder already exists, so a folder left by an earlier
        // run with the same process id stops the test here.
        ASSERT_TRUE(CreateDirectoryW(dir_.c_str(), nullptr));
    }
    void TearDown() override
    {
        // Deletes are unchecked: a name already gone, such as b.wav after it is moved over a.wav,
        // just fails quietly, and RemoveDirectoryW succeeds only once the folder is empty.
        for (const std::wstring& path : made_)
            DeleteFileW(path.c_str());
        RemoveDirectoryW(dir_.c_str());
    }

    // A file of these bytes; its UTF-8 path.
    std::string Write(const std::wstring& name, const std::vector<std::uint8_t>& bytes)
    {
        const std::wstring path = dir_ + L"\\" + name;
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        // EXPECT rather than ASSERT, since gtest's ASSERT macros work only in functions returning
        // void; CREATE_ALWAYS replaces any file of that name, and the handle is closed before the
        // path is returned.
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
        made_.push_back(path);
        return win32::ToUtf8(path);
    }

    std::wstring dir_;
    std::vector<std::wstring> made_;
};

std::vector<std::uint8_t> SmallWave()
{
    return WaveBuilder().Header(ConsistentFormat(1, 8000, 8)).Data({1, 2, 3, 4, 5, 6, 7, 8, 9}).Build();
}

TEST_F(Win32FileSystemTest, NoFactsForWhatIsNotARegularFile)
{
    const std::string dir = win32::ToUtf8(dir_);
    // Seven paths that name no regular file: the folder itself, a missing file, two device names,
    // a pipe name, the empty string and bytes that are not UTF-8; both calls must refuse each one.
    for (const std::string& path :
         {dir, dir + "\\missing.wav", std::string("NUL"), std::string("CON"), std::string("\\\\.\\pipe\\kelvorin-none"),
          std::string(), std::string("\xFF\xFE.wav")}) {
        std::string whyNot;
        EXPECT_FALSE(LocalFileSystem().QueryFile(path, &whyNot)) << path;
        EXPECT_FALSE(whyNot.empty()) << path << ": the system's reason";
        // The reason must fit on one line, with no carriage return or line feed anywhere in it.
        EXPECT_EQ(whyNot.find_first_of("\r\n"), std::string::npos) << whyNot;
        EXPECT_EQ(LocalFileSystem().OpenForReading(path), nullptr) << path;
    }
}

TEST_F(Win32FileSystemTest, PathsOutsideTheAnsiCodePageOpen)
{
    // Hangul and an accented letter: neither is in code page 932.
    const std::string path = Write(L"\uD55C\u00E9.wav", SmallWave());
    RecordingList list;
    WaveState state;
    // The check reads the file by its UTF-8 path, and the first list line echoes that path, so a
    // lossy narrowing of the name would show there.
    CheckWaveHeader(path, state, list, LocalFileSystem());
    EXPECT_TRUE(state.HeaderOK);
    ASSERT_FALSE(list.lines.empty());
    EXPECT_EQ(list.lines[0], "ファイル名－ " + path);
    EXPECT_EQ(state.DataLength, 9);
}

TEST_F(Win32FileSystemTest, OpensAFileAnotherProgramIsWriting)
{
    const std::string path = Write(L"busy.wav", SmallWave());
    // A second writer that shares read and write: the open inside CheckWaveHeader succeeds only if
    // it too allows writing by others, and the writer stays open until the check is done.
    const HANDLE writer = CreateFileW(win32::ToWide(path)->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    RecordingList list;
    WaveState state;
    CheckWaveHeader(path, state, list, LocalFileSystem());
    CloseHandle(writer);
    EXPECT_TRUE(state.HeaderOK);
}

TEST_F(Win32FileSystemTest, SizeAndOffsetsBeyondFourGigabytes)
{
    const std::string path = Write(L"big.bin", {});
    const HANDLE file = CreateFileW(win32::ToWide(path)->c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD ignored = 0;
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    // Three bytes short of 5 GiB, so writing "xyz" there ends the file at exactly 5 << 30 =
    // 5,368,709,120 bytes, a size that needs more than 32 bits.
    const std::int64_t marker = (std::int64_t{5} << 30) - 3;
    LARGE_INTEGER at;
    at.QuadPart = marker;
    ASSERT_TRUE(SetFilePointerEx(file, at, nullptr, FILE_BEGIN));
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "xyz", 3, &written, nullptr));
    CloseHandle(file);

    const auto facts = LocalFileSystem().QueryFile(path);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->size, std::int64_t{5} << 30);
    const auto input = LocalFileSystem().OpenForReading(path);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->Length(), std::int64_t{5} << 30);
    std::uint8_t bytes[8] = {};
    // Eight bytes are asked for from one before the marker. The file holds only the last zero of
    // the gap and then "xyz" before it ends, so 4 come back.
    EXPECT_EQ(input->ReadAt(marker - 1, bytes, sizeof bytes), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 4), std::string("\0xyz", 4));
    EXPECT_EQ(input->ReadAt(marker + 10, bytes, sizeof bytes), 0u);
}

// ctest runs this program with TZ=JST-9, which Wine takes as Tokyo time.
TEST_F(Win32FileSystemTest, ModificationTimeIsLocalAndSecondsAreTruncated)
{
    const std::string path = Write(L"a.wav", std::vector<std::uint8_t>(50, 1));
    // 2024-02-29 23:30:59.9 UTC.
    SYSTEMTIME utc = {2024, 2, 4, 29, 23, 30, 59, 900};
    FILETIME when{};
    // The day-of-week field is ignored by SystemTimeToFileTime. With the 540-minute offset, 23:30
    // UTC becomes 08:30 local on the next day, which here is also the next month. The 900 ms are
    // dropped, leaving second 59.
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &when));
    const HANDLE file =
        CreateFileW(win32::ToWide(path)->c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &when));
    CloseHandle(file);

    const auto facts = LocalFileSystem().QueryFile(path);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->size, 50);
    const LocalDateTime t = facts->modified;
    EXPECT_EQ((std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second, t.utcOffsetMinutes}),
              (std::vector<int>{2024, 3, 1, 8, 30, 59, 540}));
}

// The facts tell a file written again within the same second (by its
// 100 ns ticks) and another file moved over the name (by its file index),
// both by the name and through a handle opened before.
TEST_F(Win32FileSystemTest, FactsTellAFileWrittenAgainOrSwapped)
{
    const std::string path = Write(L"a.wav", std::vector<std::uint8_t>(50, 1));
    // Splits the 64-bit 100 ns ticks into FILETIME's low and high halves, and opens with every
    // sharing flag so it works while the handle in open is held.
    const auto setTime = [](const std::string& name, std::uint64_t ticks) {
        const FILETIME when{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
        const HANDLE file =
            CreateFileW(win32::ToWide(name)->c_str(), FILE_WRITE_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
        const bool set = file != INVALID_HANDLE_VALUE && SetFileTime(file, nullptr, nullptr, &when);
        CloseHandle(file);
        return set;
    };
    constexpr std::uint64_t kSecond = 133'537'230'590'000'000;  // 2024-02-29 23:30:59 UTC
    // kSecond + 1 and kSecond + 2 differ by 100 ns inside the same second, so only the identity
    // can tell them apart.
    ASSERT_TRUE(setTime(path, kSecond + 1));
    const std::optional<FileFacts> before = LocalFileSystem().QueryFile(path);
    std::unique_ptr<InputFile> open = LocalFileSystem().OpenForReading(path);
    ASSERT_TRUE(before && open);
    EXPECT_EQ(open->Facts(), before);

    ASSERT_TRUE(setTime(path, kSecond + 2));
    const std::optional<FileFacts> touched = LocalFileSystem().QueryFile(path);
    ASSERT_TRUE(touched);
    EXPECT_EQ(touched->modified, before->modified) << "the same second";
    EXPECT_NE(touched->identity, before->identity);
    // The handle opened before the touch reports the new identity, so its facts are read anew on
    // each call rather than kept from the open.
    EXPECT_EQ(open->Facts(), touched);
    open.reset();

    const std::string other = Write(L"b.wav", std::vector<std::uint8_t>(50, 1));
    // b.wav gets the same size and the same ticks that a.wav had, which leaves the file index as
    // the only difference once it takes the name.
    ASSERT_TRUE(setTime(other, kSecond + 2));
    ASSERT_TRUE(MoveFileExW(win32::ToWide(other)->c_str(), win32::ToWide(path)->c_str(), MOVEFILE_REPLACE_EXISTING));
    const std::optional<FileFacts> swapped = LocalFileSystem().QueryFile(path);
    ASSERT_TRUE(swapped);
    EXPECT_NE(swapped->identity.index, touched->identity.index);
}

}  // namespace
}  // namespace kelvorin
