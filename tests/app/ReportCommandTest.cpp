// kelvorin-report's command line on a disk and streams held in memory: which
// files it inspects and in what order, the text and JSON it writes, and its
// exit status.
#include "app/report/ReportCommand.h"
#include "MemoryFileSystem.h"
#include "platform/FileSystem.h"
#include "ReportLines.h"
#include "StringSink.h"
#include "WaveBuilder.h"
#include "app/report/InOrderWorkers.h"
#include "present/JsonWriter.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace kelvorin {
namespace {

using namespace std::string_literals;

// A disk that is full, or a stream closed under us.
class FailingSink final : public ByteSink {
public:
    // Every write fails, so each path that writes output meets the failure. Error gives the reason
    // that the write-error line quotes, as checked at the end of
    // FailedWriteExitsWithThreeAndSaysWhy.
    bool Write(std::string_view) override { return false; }
    std::string Error() const override { return "No space left on device"; }
};

// The memory disk behind a fake that changes only how a file is asked for.
class ForwardingFiles : public FileSystem {
public:
    // Holds a reference only, so the MemoryFileSystem must outlive this object. Every file a
    // subclass reads or makes stays in that shared memory disk, where the test can check it
    // afterwards.
    explicit ForwardingFiles(MemoryFileSystem& files) : files_(files) {}
    // The one hook that the subclasses wrap to change timing. whyNot is passed through, so reasons
    // such as "Permission denied" for gone.wav reach the report unchanged.
    std::optional<FileFacts> QueryFile(const std::string& path, std::string* whyNot) override
    {
        return files_.QueryFile(path, whyNot);
    }
    bool Exists(const std::string& path) override { return files_.Exists(path); }
    std::unique_ptr<InputFile> OpenForReading(const std::string& path, std::string* whyNot) override
    {
        return files_.OpenForReading(path, whyNot);
    }
    std::unique_ptr<NewFile> CreateNewFile(const std::string& path, std::string* whyNot) override
    {
        return files_.CreateNewFile(path, whyNot);
    }
    // Forwarded so that checks for two names of one file give the memory disk's answer under any
    // of these fakes.
    bool IsSameFile(const std::string& a, const std::string& b) override { return files_.IsSameFile(a, b); }

private:
    MemoryFileSystem& files_;
};

// The memory disk, slower for the files named first, so that under --jobs
// they finish after those named later.
class SlowFirstFiles final : public ForwardingFiles {
public:
    using ForwardingFiles::ForwardingFiles;
    std::optional<FileFacts> QueryFile(const std::string& path, std::string* whyNot) override
    {
        // Takes the position from the path's first character: "3.wav" gives 3 and an empty path
        // gives 0. A name starting with a letter gives a large value ('a' - '0' is 49), so the
        // clamp below turns its delay to zero.
        const int position = path.empty() ? 0 : path[0] - '0';
        // The delay is (10 - position) * 3 ms, never below zero. For example, 0.wav waits 30 ms,
        // 5/ZOOM0001.WAV waits 15 ms and 9.wav waits 3 ms. Under several jobs the later names
        // therefore finish first.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(0, 10 - position) * 3));
        return ForwardingFiles::QueryFile(path, whyNot);
    }
};

// The first file is held until the last has been asked for: with two
// workers, every other file is done before it, whatever the timing (a
// bound keeps a single worker from waiting for ever).
class FirstWaitsForLast final : public ForwardingFiles {
public:
    // first_ is the file held back and last_ is the file whose query releases it.
    FirstWaitsForLast(MemoryFileSystem& files, std::string first, std::string last)
        : ForwardingFiles(files), first_(std::move(first)), last_(std::move(last))
    {}
    std::optional<FileFacts> QueryFile(const std::string& path, std::string* whyNot) override
    {
        // The lock guards lastAsked_, and the condition variable's wait needs it as well.
        std::unique_lock<std::mutex> lock(mutex_);
        // Asking for the last file sets the flag and wakes the held query, if one is already
        // waiting.
        if (path == last_) {
            lastAsked_ = true;
            asked_.notify_all();
        } else if (path == first_) {
            // The predicate makes the wait return at once if the last file was already asked for.
            // With a single worker the last file cannot be asked for until the first one is done,
            // so the 10 s bound ends that wait instead.
            asked_.wait_for(lock, std::chrono::seconds(10), [this] { return lastAsked_; });
        }
        // Unlocks before forwarding, so queries for other files do not queue behind this lock
        // while one file is being queried.
        lock.unlock();
        return ForwardingFiles::QueryFile(path, whyNot);
    }

private:
    std::string first_, last_;
    std::mutex mutex_;
    std::condition_variable asked_;
    // Once set, the flag stays true, so an object releases its first file only once. A second run
    // needs a new object, which is why the unordered test builds heldAgain.
    bool lastAsked_ = false;
};

// Two channels of 16 bits at 44100 Hz take 4 bytes per frame. 176400 zero bytes are therefore
// 44100 frames, 1.00 s. With the 44 header bytes the file is 176444 bytes, as kCanonicalText
// prints.
std::vector<std::uint8_t> CanonicalFile()
{
    return WaveBuilder().Header(ConsistentFormat(2, 44100, 16)).Data(std::vector<std::uint8_t>(176400, 0)).Build();
}

// One channel of 8 bits at 11025 Hz: 11025 bytes are 1.00 s and the file is 11025 + 44 = 11069
// bytes. The value 128 is the midpoint of unsigned 8-bit samples.
std::vector<std::uint8_t> EightBitFile()
{
    return WaveBuilder().Header(ConsistentFormat(1, 11025, 8)).Data(std::vector<std::uint8_t>(11025, 128)).Build();
}

// Byte 3 is the last letter of the four-byte "RIFF" tag at the file's start. Changing it leaves
// the size and date readable but fails the header check, which gives kNoRiffText.
std::vector<std::uint8_t> NoRiffFile()
{
    std::vector<std::uint8_t> bytes = CanonicalFile();
    bytes[3] = 'X';
    return bytes;
}

// The canonical file's report as printed.
const std::string kCanonicalText = "ファイル名－ a.wav\n"
                                   "ファイルサイズ－ 176444\n"
                                   "ファイルの日付－ 2024/01/02 03:04:05\n"
                                   "\n"
                                   "ファイル形式－ 1(PCM)\n"
                                   "チャンネル数－ 2(ステレオ)\n"
                                   "サンプリングレート－ 44100Hz\n"
                                   "１秒あたりのバイト数－ 176400バイト\n"
                                   "最小データ長－ 4バイト\n"
                                   "サンプリングビット数－ 16ビット\n"
                                   "\n"
                                   "データテキスト－ data\n"
                                   "データ長－ 176400\n"
                                   "再生時間 － 1.00秒\n";
// b.wav has one byte per frame, so its minimum data length is 1 byte, against 4 for a.wav.
const std::string kEightBitText = "ファイル名－ b.wav\n"
                                  "ファイルサイズ－ 11069\n"
                                  "ファイルの日付－ 2024/01/02 03:04:05\n"
                                  "\n"
                                  "ファイル形式－ 1(PCM)\n"
                                  "チャンネル数－ 1(モノラル)\n"
                                  "サンプリングレート－ 11025Hz\n"
                                  "１秒あたりのバイト数－ 11025バイト\n"
                                  "最小データ長－ 1バイト\n"
                                  "サンプリングビット数－ 8ビット\n"
                                  "\n"
                                  "データテキスト－ data\n"
                                  "データ長－ 11025\n"
                                  "再生時間 － 1.00秒\n";
// A rejected file still gets its name, size and date lines, then the reason and no format section.
const std::string kNoRiffText = "ファイル名－ bad.wav\n"
                                "ファイルサイズ－ 176444\n"
                                "ファイルの日付－ 2024/01/02 03:04:05\n"
                                "\n"
                                "ヘッダーが \"RIFF\" になっていません\n";
// A file that cannot be opened gets no size or date lines. Why it failed goes to standard error,
// not into this text.
const std::string kGoneText = "WAVEファイルが異常です\nファイルを開けません－ gone.wav\n";

// What one run leaves: its exit status and everything written to each stream. -1 only shows a
// status that was never set.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Each test gets a fresh memory disk. It holds the canonical file, the 8-bit file, a file without
// its RIFF tag, and gone.wav, which exists but cannot be read (its reason is "Permission denied").
// encodePlot starts empty, and only plot tests give it a body.
struct Report {
    MemoryFileSystem files;
    PlotEncoder encodePlot;

    Report()
    {
        files.AddFile("a.wav", CanonicalFile());
        files.AddFile("b.wav", EightBitFile());
        files.AddFile("bad.wav", NoRiffFile());
        files.AddUnreadable("gone.wav");
    }

    // New streams are built for every call, so two runs never mix their text, but the disk carries
    // over. Copies made by a first run are therefore seen by a second. A disk given here replaces
    // the memory disk for this run only, while files stays untouched as its backing store.
    Outcome Run(const std::vector<std::string>& arguments, const std::string& input = {}, FileSystem* disk = nullptr)
    {
        std::istringstream in(input);
        StringSink out;
        StringSink err;
        ReportEnvironment environment{in, out, err, disk ? *disk : files, encodePlot};
        // expandPath is copied only when a test set one, so otherwise the environment keeps its
        // own expansion.
        if (expandPath)
            environment.expandPath = expandPath;
        // Both streams take the same charset. The errors_too row depends on standard error being
        // converted as well.
        environment.outputCharset = environment.errorsCharset = charset;
        const int status = RunReport(arguments, environment);
        return {status, out.text, err.text};
    }

    PathSource::Expand expandPath;
    TextCharset charset = TextCharset::Utf8;  // what the streams take by default
};

// --- Which files, in what order, framed how -----------------------------------

struct ManyRow {
    // One command line, the bytes fed to standard input for "--files-from -", and the exact status
    // and stream contents expected.
    const char* name;
    std::vector<std::string> arguments;
    std::string input;  // standard input
    int status;
    std::string out;
    std::string err;
};

// Makes gtest print the row's name in failure messages instead of dumping its bytes. The other
// PrintTo overloads below do the same for their rows.
void PrintTo(const ManyRow& row, std::ostream* os) { *os << row.name; }

class ReportManyFilesTest : public testing::TestWithParam<ManyRow> {};

// Compares standard output and standard error whole, byte for byte, so a stray empty line or a
// missing header fails the row.
TEST_P(ReportManyFilesTest, PrintsEachReportInTurn)
{
    const ManyRow& row = GetParam();
    Report report;
    const Outcome outcome = report.Run(row.arguments, row.input);
    EXPECT_EQ(outcome.out, row.out);
    EXPECT_EQ(outcome.err, row.err);
    EXPECT_EQ(outcome.status, row.status);
}

// The header goes before each report only when more than one file is inspected; one file, even
// from a list, prints bare. kHeadB begins with the empty line that parts it from the report
// before.
const std::string kHeadA = "==> a.wav <==\n";

// ASCII text as UTF-16 LE with its byte-order mark, as a Windows editor saves a list.
std::string Utf16(const std::string& ascii)
{
    // FF FE is the little-endian byte-order mark. A zero after each byte makes the byte's UTF-16
    // LE unit, which is right only for bytes below 0x80. A NUL in the input becomes two zero
    // bytes, which the NUL-ended UTF-16 row needs.
    std::string bytes = "\xFF\xFE";
    for (char c : ascii)
        bytes += std::string{c, '\0'};
    return bytes;
}
const std::string kHeadB = "\n==> b.wav <==\n";

// Any rejected or unreadable file makes the status 1, and a refused list entry makes it 2, yet the
// files around it are still printed. Paths given as arguments come before the list's entries. Line
// mode skips empty lines and strips CR, but a NUL-ended empty entry is the empty path. "--" makes
// "-" a path. A newline inside a NUL-ended name is shown as U+FFFD. Under -j or --jobs the reports
// keep the input order.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReportManyFilesTest,
    testing::Values(
        ManyRow{"one_file_as_always", {"a.wav"}, "", 0, kCanonicalText, ""},
        ManyRow{"several_files_one_rejected",
                {"a.wav", "bad.wav", "b.wav"},
                "",
                1,
                kHeadA + kCanonicalText + "\n==> bad.wav <==\n" + kNoRiffText + kHeadB + kEightBitText,
                ""},
        ManyRow{"unreadable_file_says_why_on_standard_error",
                {"gone.wav", "a.wav"},
                "",
                1,
                "==> gone.wav <==\n" + kGoneText + "\n==> a.wav <==\n" + kCanonicalText,
                "kelvorin-report: gone.wav: Permission denied\n"},
        ManyRow{
            "same_file_twice", {"a.wav", "a.wav"}, "", 0, kHeadA + kCanonicalText + "\n" + kHeadA + kCanonicalText, ""},
        ManyRow{"list_of_lines",
                {"--files-from", "-"},
                "a.wav\nb.wav\n",
                0,
                kHeadA + kCanonicalText + kHeadB + kEightBitText,
                ""},
        ManyRow{"list_of_lines_ending_in_cr_lf",
                {"--files-from=-"},
                "a.wav\r\nb.wav\r\n",
                0,
                kHeadA + kCanonicalText + kHeadB + kEightBitText,
                ""},
        ManyRow{"list_without_a_last_newline",
                {"--files-from", "-"},
                "a.wav\nb.wav",
                0,
                kHeadA + kCanonicalText + kHeadB + kEightBitText,
                ""},
        ManyRow{"list_of_nul_ended_names",
                {"--files-from", "-", "-0"},
                "a.wav\0b.wav\0"s,
                0,
                kHeadA + kCanonicalText + kHeadB + kEightBitText,
                ""},
        ManyRow{"nul_ended_name_holding_a_newline",
                {"--null", "--files-from", "-"},
                "a.wav\0gone\n.wav\0"s,
                1,
                kHeadA + kCanonicalText +
                    "\n==> gone\uFFFD.wav <==\nWAVEファイルが異常です\nファイルを開けません－ gone\uFFFD.wav\n",
                "kelvorin-report: gone\uFFFD.wav: No such file or directory\n"},
        ManyRow{"paths_given_come_before_the_list",
                {"--files-from", "-", "b.wav"},
                "a.wav\n",
                0,
                "==> b.wav <==\n" + kEightBitText + "\n" + kHeadA + kCanonicalText,
                ""},
        ManyRow{"list_of_one_prints_as_one_file", {"--files-from", "-"}, "a.wav\n", 0, kCanonicalText, ""},
        ManyRow{"empty_lines_are_passed_over",
                {"--files-from", "-"},
                "\na.wav\n\r\nb.wav\n\n",
                0,
                kHeadA + kCanonicalText + kHeadB + kEightBitText,
                ""},
        ManyRow{"empty_nul_ended_entry_is_the_empty_path",
                {"--files-from", "-", "-0"},
                "a.wav\0\0"s,
                1,
                kHeadA + kCanonicalText + "\n==>  <==\nWAVEファイルが異常です\n",
                ""},
        ManyRow{"line_holding_a_nul_byte_is_refused",
                {"--files-from", "-"},
                "a.wav\nb.wav\0a.wav\0\nb.wav\n"s,
                2,
                kHeadA + kCanonicalText + kHeadB + kEightBitText,
                "kelvorin-report: -: line 2 holds a NUL byte; use -0 for a list from find -print0\n"},
        ManyRow{"entry_longer_than_any_path_is_refused",
                {"--files-from", "-", "-0", "--jobs", "2"},
                "a.wav\0"s + std::string(PathSource::kLongestPath + 1, 'x') + "\0b.wav\0"s,
                2,
                kHeadA + kCanonicalText + kHeadB + kEightBitText,
                "kelvorin-report: -: entry 2 is longer than the longest path (" +
                    std::to_string(PathSource::kLongestPath) + " " + PathSource::kLongestPathUnit + ")\n"},
        ManyRow{"empty_list_prints_nothing", {"--files-from", "-"}, "", 0, "", ""},
        ManyRow{"a_dash_after_the_options_is_a_path",
                {"--", "-", "a.wav"},
                "",
                1,
                "==> - <==\nWAVEファイルが異常です\nファイルを開けません－ -\n\n" + kHeadA + kCanonicalText,
                "kelvorin-report: -: No such file or directory\n"},
        ManyRow{"list_in_utf8_with_its_mark",
                {"--files-from", "-"},
                "\xEF\xBB\xBF"
                "a.wav\nb.wav\n",
                0,
                kHeadA + kCanonicalText + kHeadB + kEightBitText,
                ""},
        ManyRow{"list_in_utf16_with_its_mark",
                {"--files-from", "-"},
                Utf16("a.wav\r\nb.wav\r\n"),
                0,
                kHeadA + kCanonicalText + kHeadB + kEightBitText,
                ""},
        ManyRow{"nul_ended_list_in_utf16",
                {"--files-from", "-", "-0"},
                Utf16("a.wav\0b.wav\0"s),
                0,
                kHeadA + kCanonicalText + kHeadB + kEightBitText,
                ""},
        ManyRow{"utf16_beyond_the_basic_plane",
                {"--files-from", "-"},
                Utf16("a.wav\n") + "\x3D\xD8\x00\xDE\n\x00"s,
                1,
                kHeadA + kCanonicalText +
                    "\n==> \U0001F600 <==\nWAVEファイルが異常です\nファイルを開けません－ \U0001F600\n",
                "kelvorin-report: \U0001F600: No such file or directory\n"},
        // U+FF21 begins with the first byte of the UTF-8 mark.
        ManyRow{"first_bytes_that_are_no_mark_stay",
                {"--files-from", "-"},
                "\uFF21.wav\na.wav\n",
                1,
                "==> \uFF21.wav <==\nWAVEファイルが異常です\nファイルを開けません－ \uFF21.wav\n\n" + kHeadA +
                    kCanonicalText,
                "kelvorin-report: \uFF21.wav: No such file or directory\n"},
        ManyRow{"short_jobs",
                {"-j", "2", "b.wav", "a.wav"},
                "",
                0,
                "==> b.wav <==\n" + kEightBitText + "\n" + kHeadA + kCanonicalText,
                ""},
        ManyRow{"order_kept_under_jobs",
                {"--jobs", "3", "b.wav", "gone.wav", "a.wav", "bad.wav"},
                "",
                1,
                "==> b.wav <==\n" + kEightBitText + "\n==> gone.wav <==\n" + kGoneText + "\n" + kHeadA +
                    kCanonicalText + "\n==> bad.wav <==\n" + kNoRiffText,
                "kelvorin-report: gone.wav: Permission denied\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The entries of a list as PathSource reads them: what it hands on, and
// what it refuses and why.
struct ListEntryRow {
    // list holds the raw bytes read, and nulSeparated stands for -0. paths is what Next hands on,
    // in order, and refused is every message given to the refusal callback.
    const char* name;
    std::string list;
    bool nulSeparated;
    std::vector<std::string> paths;
    std::vector<std::string> refused;
};

void PrintTo(const ListEntryRow& row, std::ostream* os) { *os << row.name; }

class PathListEntryTest : public testing::TestWithParam<ListEntryRow> {};

TEST_P(PathListEntryTest, HandsOnEachPathAndRefusesWhatIsNone)
{
    // No paths are given as arguments, so only the list feeds the source, and its fourth argument
    // is left null. Next yields entries until it returns an empty optional. Refused() must be true
    // exactly when some message was given. None of these rows makes the stream itself fail to
    // read.
    const ListEntryRow& row = GetParam();
    std::istringstream list(row.list);
    const std::vector<std::string> none;
    std::vector<std::string> refused;
    PathSource source(none, &list, row.nulSeparated, nullptr, [&](const std::string& why) { refused.push_back(why); });
    std::vector<std::string> paths;
    while (std::optional<std::string> path = source.Next())
        paths.push_back(*path);
    EXPECT_EQ(paths, row.paths);
    EXPECT_EQ(refused, row.refused);
    EXPECT_EQ(source.Refused(), !row.refused.empty());
    EXPECT_FALSE(source.ReadFailed());
}

const std::string kLongestPath(PathSource::kLongestPath, 'p');
const std::string kTooLong = "line 2 is longer than the longest path (" + std::to_string(PathSource::kLongestPath) +
                             " " + PathSource::kLongestPathUnit + ")";

// A CR before LF does not count toward the length, so the longest path with CR LF passes. After an
// overlong line the reader resumes at the next one, so "b" still comes out. A 1 MiB line with no
// end is refused once. In UTF-16 the length limit holds just as in UTF-8, and a NUL-ended list
// keeps an empty entry between two NULs as "".
INSTANTIATE_TEST_SUITE_P(
    Rows, PathListEntryTest,
    testing::Values(
        ListEntryRow{
            "the_longest_path_with_cr_lf", "a\r\n" + kLongestPath + "\r\nb\n", false, {"a", kLongestPath, "b"}, {}},
        ListEntryRow{"a_byte_too_long", "a\n" + kLongestPath + "q\nb", false, {"a", "b"}, {kTooLong}},
        ListEntryRow{"far_too_long_without_an_end", "a\n" + std::string(1 << 20, 'q'), false, {"a"}, {kTooLong}},
        ListEntryRow{"nul_bytes_without_a_line_end",
                     std::string(1 << 20, '\0'),
                     false,
                     {},
                     {"line 1 holds a NUL byte; use -0 for a list from find -print0"}},
        ListEntryRow{"empty_lines", "\n\r\na\n\n\nb\n\n", false, {"a", "b"}, {}},
        ListEntryRow{"empty_utf16_lines", Utf16("\r\na\n\nb\r\n"), false, {"a", "b"}, {}},
        ListEntryRow{"utf16_too_long",
                     Utf16("a\n" + std::string(PathSource::kLongestPath + 1, 'q') + "\nb"),
                     false,
                     {"a", "b"},
                     {kTooLong}},
        ListEntryRow{"a_newline_in_a_nul_ended_entry", "a\nb\0\0c\0"s, true, {"a\nb", "", "c"}, {}},
        // cmd /u /c dir /b > list.txt: UTF-16 LE without a mark; 音 (U+97F3)
        // and 《 (U+300A, whose low byte is an LF) are no line ends.
        ListEntryRow{"utf16_le_without_a_mark",
                     "\xF3\x97.\0w\0a\0v\0\r\0\n\0\x0A\x30x\0\r\0\n\0b\0"s,
                     false,
                     {"\xE9\x9F\xB3.wav", "\xE3\x80\x8Ax", "b"},
                     {}},
        ListEntryRow{"utf16_be_with_its_mark", "\xFE\xFF\0a\0\r\0\n\x97\xF3\0\n"s, false, {"a", "\xE9\x9F\xB3"}, {}},
        // A find -print0 list read without -0 has no 16-bit line end.
        ListEntryRow{"nul_ended_list_read_as_lines",
                     "a.wav\0b.wav\0"s,
                     false,
                     {},
                     {"line 1 holds a NUL byte; use -0 for a list from find -print0"}}),
    [](const auto& info) { return std::string(info.param.name); });

// 0.wav is the slowest to query and 9.wav the fastest, so with several workers the later files
// finish first. The run with one job is the reference, and output under 2, 4 and 10 jobs must
// match it byte for byte.
TEST(ReportCommandTest, OrderIsKeptWhenLaterFilesFinishFirst)
{
    Report report;
    std::string list;
    std::string expected;
    for (int i = 0; i < 10; ++i) {
        const std::string name = std::to_string(i) + ".wav";
        report.files.AddFile(name, EightBitFile());
        list += name + '\n';
    }
    SlowFirstFiles slow(report.files);
    const Outcome inOrder = report.Run({"--files-from", "-", "--jobs", "1"}, list, &slow);
    for (const char* jobs : {"2", "4", "10"}) {
        const Outcome parallel = report.Run({"--files-from", "-", "--jobs", jobs}, list, &slow);
        EXPECT_EQ(parallel.out, inOrder.out) << jobs << " jobs";
        EXPECT_EQ(parallel.status, 0);
    }
    // Checks that the reference run itself shows the headers in input order, so a wrong one-job
    // run cannot pass by matching a wrong parallel one.
    EXPECT_NE(inOrder.out.find("==> 0.wav <==\n"), std::string::npos);
    EXPECT_LT(inOrder.out.find("==> 0.wav <=="), inOrder.out.find("==> 9.wav <=="));
}

// --unordered: a later file that is done first is written first, and every
// file is written once; as text, the reports are still parted by one empty line.
TEST(ReportCommandTest, UnorderedWritesEachFileAsItIsDone)
{
    // Ten 8-bit files named 0.wav to 9.wav, with the list giving them in that order.
    Report report;
    std::string list;
    for (int i = 0; i < 10; ++i) {
        const std::string name = std::to_string(i) + ".wav";
        report.files.AddFile(name, EightBitFile());
        list += name + '\n';
    }
    // With two workers, 0.wav is held until 9.wav has been asked for, so at least one other file
    // must be written before it.
    FirstWaitsForLast held(report.files, "0.wav", "9.wav");
    const Outcome json = report.Run({"--files-from", "-", "--jobs", "2", "--unordered", "--json"}, list, &held);
    std::istringstream lines(json.out);
    std::vector<std::string> paths;
    for (std::string line; std::getline(lines, line);)
        paths.push_back(nlohmann::json::parse(line)["path"]);
    ASSERT_EQ(paths.size(), 10u);
    EXPECT_NE(paths.front(), "0.wav") << "the file held back came out in its input place";
    // Sorting and then unique finds no adjacent duplicates: each of the ten files came out exactly
    // once.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(std::unique(paths.begin(), paths.end()), paths.end());

    FirstWaitsForLast heldAgain(report.files, "0.wav", "9.wav");
    const Outcome text = report.Run({"--files-from", "-", "--jobs", "2", "--unordered"}, list, &heldAgain);
    // rfind at position 0 is a starts-with test: the first report has no empty line before it.
    EXPECT_EQ(text.out.rfind("==> ", 0), 0u) << "no empty line before the first report";
    std::size_t parted = 0;
    // Ten reports need exactly nine "\n\n==> " separators, and no triple newline means no two
    // empty lines ever meet.
    for (std::size_t at = text.out.find("\n\n==> "); at != std::string::npos; at = text.out.find("\n\n==> ", at + 1))
        ++parted;
    EXPECT_EQ(parted, 9u);
    EXPECT_EQ(text.out.find("\n\n\n"), std::string::npos);
}

TEST(InOrderWorkersTest, HandsResultsOnInOrderHoldingNoMoreThanItsWindow)
{
    // 2000 items go through 4 workers with a window of 8.
    constexpr int kItems = 2000;
    constexpr std::size_t kWindow = 8;
    // taken counts the items the source has given out, and delivered counts the items the sink has
    // received. delivered is atomic so the source's read of it is well defined if the sink runs on
    // another thread.
    int taken = 0;
    std::atomic<int> delivered = 0;
    int mostHeld = 0;
    std::vector<int> order;
    const bool finished = RunInOrder<int>(
        4, kWindow,
        [&]() -> std::optional<std::string> {
            if (taken == kItems)
                return std::nullopt;
            // Right after an item is taken, taken - delivered is the number of items out but not
            // yet delivered. mostHeld keeps the highest such count seen over the run.
            mostHeld = std::max(mostHeld, ++taken - delivered.load());
            // Items are the strings "0" to "1999", so the result for item n is n and the delivered
            // order can be checked against the index.
            return std::to_string(taken - 1);
        },
        [](const std::string& item) {
            const int n = std::stoi(item);
            if (n % 7 == 0)  // some items take longer, so later ones overtake them
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            return n;
        },
        [&](int&& n) {
            // Returning true lets the run go on. The second test shows what false does.
            order.push_back(n);
            ++delivered;
            return true;
        });
    EXPECT_TRUE(finished);
    ASSERT_EQ(order.size(), static_cast<std::size_t>(kItems));
    // Every result must arrive at exactly its input position, although each multiple of 7 is
    // slowed.
    for (int i = 0; i < kItems; ++i)
        ASSERT_EQ(order[static_cast<std::size_t>(i)], i);
    // The window, and the one path taken while waiting for room.
    EXPECT_LE(mostHeld, static_cast<int>(kWindow) + 1);
}

TEST(InOrderWorkersTest, StopsTakingWorkWhenDeliveryFails)
{
    // Three workers, a window of 6, and a source of 1000 items.
    int taken = 0;
    int delivered = 0;
    const bool finished = RunInOrder<int>(
        3, 6,
        [&]() -> std::optional<std::string> {
            return taken < 1000 ? std::optional(std::to_string(taken++)) : std::nullopt;
        },
        [](const std::string& item) { return std::stoi(item); }, [&](int&&) { return ++delivered < 5; });
    EXPECT_FALSE(finished);
    // Exactly five calls means the sink is never called again after it fails.
    EXPECT_EQ(delivered, 5);
    // 5 + 6 + 1 = 12: the five delivered, a full window of six, and one more taken while waiting
    // for room. The other 988 or so items are never taken.
    EXPECT_LE(taken, 5 + 6 + 1);
}

// --- JSON Lines ---------------------------------------------------------------------

struct JsonRow {
    // bytes holds the content of test.wav. When it is empty the file is not added at all, so the
    // run meets a missing file rather than an empty one.
    const char* name;
    std::vector<std::uint8_t> bytes;  // the file test.wav; empty: none there
    int status;
    const char* expected;  // the whole object
};

void PrintTo(const JsonRow& row, std::ostream* os) { *os << row.name; }

class ReportJsonTest : public testing::TestWithParam<JsonRow> {};

TEST_P(ReportJsonTest, GivesEveryFieldOfTheInspection)
{
    const JsonRow& row = GetParam();
    Report report;
    if (!row.bytes.empty())
        report.files.AddFile("test.wav", row.bytes, {2024, 1, 2, 3, 4, 5, 540});
    const Outcome outcome = report.Run({"--json", "test.wav"});
    ASSERT_FALSE(outcome.out.empty());
    EXPECT_EQ(outcome.out.back(), '\n');
    // The first newline is the last byte, so the whole output is exactly one line.
    EXPECT_EQ(outcome.out.find('\n'), outcome.out.size() - 1) << "one line";
    nlohmann::json expected = nlohmann::json::parse(row.expected);
    // The rows leave out "version", so it is put into the expected object here. Comparing parsed
    // objects makes key order and spacing irrelevant.
    expected["version"] = ProgramVersion();
    EXPECT_EQ(nlohmann::json::parse(outcome.out), expected);
    EXPECT_EQ(outcome.status, row.status);
}

// In every row data_length is data_bytes over the bytes per sample: 176400 / 2 = 88200, and 4000 /
// 2 = 2000. In the two-data-chunks row, 8000 bytes/s contradicts 8000 Hz × 2 bytes = 16000. The
// 3-byte chunk at 16044 plus its 8-byte head and a pad byte puts the second data chunk at 16056.
// The report then follows that last chunk: 4000 bytes, 0.25 s, with exit status 0 since no
// --strict is given. Zero channels and zero rate leave frames and time null ("不明").
INSTANTIATE_TEST_SUITE_P(
    Rows, ReportJsonTest,
    testing::Values(JsonRow{"canonical_file", CanonicalFile(), 0, R"json({
            "path": "test.wav", "path_hex": null, "ok": true, "rejected": null, "reason": null,
            "verdict": "whole", "pass": true, "problems": [],
            "size": 176444, "modified": "2024-01-02T03:04:05+09:00", "modified_ticks": 5,
            "container": "RIFF", "format": {"tag": 1, "tag_hex": "0x0001", "name": "pcm", "channels": 2, "sample_rate": 44100, "bytes_per_second": 176400,
                       "block_align": 4, "bits_per_sample": 16, "sub_format": null, "valid_bits": null,
                       "channel_mask": null},
            "encoding": "pcm", "warnings": [], "damage": [], "damage_left_out": {},
            "chunks": [{"id": "data", "id_hex": "64617461", "offset": 36, "size": 176400}],
            "data_length": 88200, "data_bytes": 176400, "frames": 44100, "playing_time": 1.0,
            "playable_frames": 44100, "playable_time": 1.0,
            "report": ["ファイル名－ test.wav", "ファイルサイズ－ 176444", "ファイルの日付－ 2024/01/02 03:04:05", "",
                       "ファイル形式－ 1(PCM)", "チャンネル数－ 2(ステレオ)", "サンプリングレート－ 44100Hz",
                       "１秒あたりのバイト数－ 176400バイト", "最小データ長－ 4バイト", "サンプリングビット数－ 16ビット", "",
                       "データテキスト－ data", "データ長－ 176400", "再生時間 － 1.00秒"]})json"},
                    JsonRow{"rejected_file", NoRiffFile(), 1, R"json({
            "path": "test.wav", "path_hex": null, "ok": false, "rejected": "no-riff", "reason": "no RIFF header",
            "verdict": "rejected", "pass": false, "problems": [{"kind": "rejected", "name": "no-riff"}],
            "size": 176444, "modified": "2024-01-02T03:04:05+09:00", "modified_ticks": 5,
            "container": null, "format": null, "encoding": null, "warnings": [], "damage": [], "damage_left_out": {}, "chunks": [], "data_length": 0,
            "data_bytes": null, "frames": null, "playing_time": null, "playable_frames": null, "playable_time": null,
            "report": ["ファイル名－ test.wav", "ファイルサイズ－ 176444", "ファイルの日付－ 2024/01/02 03:04:05", "",
                       "ヘッダーが \"RIFF\" になっていません"]})json"},
                    JsonRow{"missing_file", {}, 1, R"json({
            "path": "test.wav", "path_hex": null, "ok": false, "rejected": "unreadable",
            "reason": "No such file or directory", "size": null, "modified": null, "modified_ticks": null,
            "verdict": "rejected", "pass": false, "problems": [{"kind": "rejected", "name": "unreadable"}],
            "container": null, "format": null, "encoding": null, "warnings": [], "damage": [], "damage_left_out": {}, "chunks": [], "data_length": 0,
            "data_bytes": null, "frames": null, "playing_time": null, "playable_frames": null, "playable_time": null,
            "report": ["WAVEファイルが異常です", "ファイルを開けません－ test.wav"]})json"},
                    JsonRow{"two_data_chunks_and_warnings",
                            WaveBuilder()
                                .Header({1, 1, 8000, 8000, 2, 16})
                                .Data(std::vector<std::uint8_t>(16000, 0))
                                .Chunk("\x83\x66\x81\x5B", {1, 2, 3})
                                .Pad()
                                .Data(std::vector<std::uint8_t>(4000, 0))
                                .Build(),
                            0, R"json({
            "path": "test.wav", "path_hex": null, "ok": true, "rejected": null, "reason": null,
            "verdict": "damaged", "pass": false,
            "problems": [{"kind": "format", "name": "bytes-per-second"}, {"kind": "damage", "name": "two-data-chunks"}],
            "size": 20064, "modified": "2024-01-02T03:04:05+09:00", "modified_ticks": 5,
            "container": "RIFF", "format": {"tag": 1, "tag_hex": "0x0001", "name": "pcm", "channels": 1, "sample_rate": 8000, "bytes_per_second": 8000,
                       "block_align": 2, "bits_per_sample": 16, "sub_format": null, "valid_bits": null,
                       "channel_mask": null},
            "encoding": "pcm", "warnings": ["bytes-per-second", "two-data-chunks"],
            "damage": [{"kind": "two-data-chunks", "offset": 16056, "first_offset": 36}], "damage_left_out": {},
            "chunks": [{"id": "data", "id_hex": "64617461", "offset": 36, "size": 16000},
                       {"id": "デー", "id_hex": "8366815b", "offset": 16044, "size": 3},
                       {"id": "data", "id_hex": "64617461", "offset": 16056, "size": 4000}],
            "data_length": 2000, "data_bytes": 4000, "frames": 2000, "playing_time": 0.25,
            "playable_frames": 2000, "playable_time": 0.25,
            "report": ["ファイル名－ test.wav", "ファイルサイズ－ 20064", "ファイルの日付－ 2024/01/02 03:04:05", "",
                       "ファイル形式－ 1(PCM)", "チャンネル数－ 1(モノラル)", "サンプリングレート－ 8000Hz",
                       "１秒あたりのバイト数－ 8000バイト", "最小データ長－ 2バイト", "サンプリングビット数－ 16ビット",
                       "サンプリングレート・ビット、１秒あたりのバイト数が矛盾してます。", "",
                       "データテキスト－ data", "データ長－ 16000", "再生時間 － 1.00秒", "",
                       "データテキスト－ デー", "データ長－ 3", "",
                       "データテキスト－ data", "データ長－ 4000", "再生時間 － 0.25秒",
                       "データチャンクが2つ以上あります。報告と波形は最後のデータチャンク(オフセット 16056)のものです。"]})json"},
                    JsonRow{"unknown_playing_time",
                            WaveBuilder().Header({1, 0, 0, 0, 0, 16}).Data(std::vector<std::uint8_t>(8, 0)).Build(), 0,
                            R"json({
            "path": "test.wav", "path_hex": null, "ok": true, "rejected": null, "reason": null,
            "verdict": "whole", "pass": true, "problems": [],
            "size": 52, "modified": "2024-01-02T03:04:05+09:00", "modified_ticks": 5,
            "container": "RIFF", "format": {"tag": 1, "tag_hex": "0x0001", "name": "pcm", "channels": 0, "sample_rate": 0, "bytes_per_second": 0,
                       "block_align": 0, "bits_per_sample": 16, "sub_format": null, "valid_bits": null,
                       "channel_mask": null},
            "encoding": "pcm", "warnings": [], "damage": [], "damage_left_out": {},
            "chunks": [{"id": "data", "id_hex": "64617461", "offset": 36, "size": 8}],
            "data_length": 4, "data_bytes": 8, "frames": null, "playing_time": null,
            "playable_frames": null, "playable_time": null,
            "report": ["ファイル名－ test.wav", "ファイルサイズ－ 52", "ファイルの日付－ 2024/01/02 03:04:05", "",
                       "ファイル形式－ 1(PCM)", "チャンネル数－ 0", "サンプリングレート－ 0Hz",
                       "１秒あたりのバイト数－ 0バイト", "最小データ長－ 0バイト", "サンプリングビット数－ 16ビット", "",
                       "データテキスト－ data", "データ長－ 8", "再生時間 － 不明"]})json"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReportCommandTest, JsonLinesKeepTheOrderGiven)
{
    Report report;
    // Two jobs and a NUL-ended list on standard input.
    const Outcome outcome = report.Run({"--json", "--jobs=2", "--files-from", "-", "-0"}, "b.wav\0gone.wav\0a.wav\0"s);
    std::istringstream lines(outcome.out);
    std::vector<std::string> paths;
    for (std::string line; std::getline(lines, line);)
        paths.push_back(nlohmann::json::parse(line)["path"]);
    // JSON lines follow the list's order, including the unreadable file in the middle.
    EXPECT_EQ(paths, (std::vector<std::string>{"b.wav", "gone.wav", "a.wav"}));
    // The reason for an unreadable file goes to standard error in JSON mode too, besides the
    // object's "reason".
    EXPECT_EQ(outcome.err, "kelvorin-report: gone.wav: Permission denied\n");
    EXPECT_EQ(outcome.status, 1);
}

TEST(ReportCommandTest, ModifiedTimeCarriesItsOffsetFromUtc)
{
    // The offset is in minutes: 540 gives +09:00 and -210 gives -03:30 (3 × 60 + 30). A zero
    // offset is written +00:00.
    EXPECT_EQ(FormatIsoDateTime({2024, 2, 29, 23, 30, 59, 540}), "2024-02-29T23:30:59+09:00");
    EXPECT_EQ(FormatIsoDateTime({1999, 12, 31, 7, 0, 0, -210}), "1999-12-31T07:00:00-03:30");
    EXPECT_EQ(FormatIsoDateTime({2024, 6, 1, 0, 0, 0, 0}), "2024-06-01T00:00:00+00:00");
}

// A file of many chunks: its chunk and report lists outgrow memory and wait
// in temporary files, alone and while another file's report is written.
TEST(ReportCommandTest, ListsHeldInTemporaryFilesComeBackWhole)
{
    Report report;
    WaveBuilder builder;
    builder.Header(ConsistentFormat(2, 44100, 16));
    // Each empty "junk" chunk is an 8-byte head only, so chunk i begins at 36 + 8i, and the last,
    // chunk 19999, begins at 160028.
    for (int i = 0; i < 20000; ++i)
        builder.Chunk("junk", {});
    report.files.AddFile("many.wav", builder.Build());

    const Outcome alone = report.Run({"--json", "many.wav"});
    const nlohmann::json line = nlohmann::json::parse(alone.out);
    EXPECT_EQ(line["chunks"].size(), 20000u);
    EXPECT_EQ(line["chunks"][19999]["offset"], 36 + 8 * 19999);
    // Ten lines before the chunks, three per chunk (an empty line, the id and the length), and one
    // line after them.
    EXPECT_EQ(line["report"].size(), 10 + 3 * 20000u + 1) << "and no data chunk";

    for (const char* jobs : {"1", "2"}) {
        const Outcome text = report.Run({"--jobs", jobs, "many.wav", "a.wav"});
        // The text ends exactly where a.wav's report ends, so many.wav's held report came out
        // whole before it and nothing trails.
        EXPECT_EQ(text.out.size(), text.out.find("==> a.wav <==") + kHeadA.size() + kCanonicalText.size()) << jobs;
        // The count is one header, many.wav's 10 + 60000 + 1 lines, the empty line and header of
        // kHeadB, and a.wav's 14 lines.
        EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), 1 + 10 + 3 * 20000 + 1 + 1 + 1 + 14) << jobs;
        const Outcome json = report.Run({"--json", "--jobs", jobs, "many.wav", "a.wav"});
        // The first JSON line of a run with two files must equal the line of the file run alone,
        // under both job counts.
        EXPECT_EQ(json.out.substr(0, json.out.find('\n') + 1), alone.out) << jobs;
    }
}

// --- The text's characters ------------------------------------------------------

// The report of bad.wav in CP932 with CR LF line ends, as cmd's type reads it.
const std::string kNoRiffAnsi = "\x83t\x83@\x83\x43\x83\x8B\x96\xBC\x81| bad.wav\r\n"
                                "\x83t\x83@\x83\x43\x83\x8B\x83T\x83\x43\x83Y\x81| 176444\r\n"
                                "\x83t\x83@\x83\x43\x83\x8B\x82\xCC\x93\xFA\x95t\x81| 2024/01/02 03:04:05\r\n"
                                "\r\n"
                                "\x83w\x83\x62\x83_\x81[\x82\xAA \"RIFF\" \x82\xC9\x82\xC8\x82\xC1\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\r\n";

// byDefault is the charset the environment gives both streams, and --charset in arguments can
// override it.
struct CharsetRow {
    const char* name;
    std::vector<std::string> arguments;
    TextCharset byDefault;
    std::string out;
    std::string err;
};

void PrintTo(const CharsetRow& row, std::ostream* os) { *os << row.name; }

class ReportCharsetTest : public testing::TestWithParam<CharsetRow> {};

TEST_P(ReportCharsetTest, WritesTheTextInTheCharsetAskedFor)
{
    const CharsetRow& row = GetParam();
    Report report;
    report.charset = row.byDefault;
    const Outcome outcome = report.Run(row.arguments);
    EXPECT_EQ(outcome.out, row.out);
    EXPECT_EQ(outcome.err, row.err);
}

// ANSI output also turns each LF into CR LF. --charset=utf-8 wins over an ANSI default. Standard
// error is converted too, with its own CR LF.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReportCharsetTest,
    testing::Values(CharsetRow{"ansi_asked_for", {"--charset", "ansi", "bad.wav"}, TextCharset::Utf8, kNoRiffAnsi, ""},
                    CharsetRow{"ansi_by_default", {"bad.wav"}, TextCharset::Ansi, kNoRiffAnsi, ""},
                    CharsetRow{"utf8_over_the_default", {"--charset=utf-8", "bad.wav"}, TextCharset::Ansi, kNoRiffText, ""},
                    // Standard error as well; the program's own words are ASCII.
                    CharsetRow{"errors_too",
                               {"--charset", "ansi", "gone.wav"},
                               TextCharset::Utf8,
                               "WAVE\x83t\x83@\x83\x43\x83\x8B\x82\xAA\x88\xD9\x8F\xED\x82\xC5\x82\xB7\r\n"
                               "\x83t\x83@\x83\x43\x83\x8B\x82\xF0\x8AJ\x82\xAF\x82\xDC\x82\xB9\x82\xF1\x81| gone.wav\r\n",
                               "kelvorin-report: gone.wav: Permission denied\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// JSON and a picture go out as they are made: JSON is UTF-8 whatever is asked.
TEST(ReportCommandTest, JsonIsUtf8InAnyCharset)
{
    Report plain;
    // The reference output uses UTF-8 streams, with JSON for a rejected and an unreadable file.
    const Outcome utf8 = plain.Run({"--json", "bad.wav", "gone.wav"});
    Report ansi;
    ansi.charset = TextCharset::Ansi;
    // Asking for ANSI, or having it as the default, must leave the JSON bytes unchanged.
    EXPECT_EQ(ansi.Run({"--json", "--charset", "ansi", "bad.wav", "gone.wav"}).out, utf8.out);
    EXPECT_EQ(ansi.Run({"--json", "bad.wav", "gone.wav"}).out, utf8.out);
}

// A write may end inside a character; its bytes wait for the rest. What the
// code page lacks becomes "?".
TEST(CharsetSinkTest, EncodesCharactersCutBetweenWrites)
{
    StringSink inner;
    // CharsetSink wraps inner and writes the converted bytes into it.
    const std::unique_ptr<ByteSink> ansi = CharsetSink(inner, TextCharset::Ansi);
    const std::string text = "\xE3\x83\x95\xEF\xBC\x8D\xE2\x82\xAC\n";  // "フ－€\n"
    // Each call carries a single byte, so every three-byte character arrives cut into pieces, yet
    // each write must still succeed.
    for (const char c : text)
        ASSERT_TRUE(ansi->Write(std::string(1, c)));
    // The two characters the code page has come out as two bytes each, the euro sign as "?", and
    // LF as CR LF.
    EXPECT_EQ(inner.text, "\x83\x74\x81\x7C?\r\n");
}

// The micro sign is not in CP932; the Greek mu that reads the same is.
TEST(CharsetSinkTest, WritesTheMicroSignAsTheGreekMu)
{
    StringSink inner;
    const std::unique_ptr<ByteSink> ansi = CharsetSink(inner, TextCharset::Ansi);
    ASSERT_TRUE(ansi->Write("\xC2\xB5-law\n"));  // "µ-law\n"
    // The LF becomes CR LF here as well.
    EXPECT_EQ(inner.text, "\x83\xCA-law\r\n");
}

class TerminalSink final : public StringSink {
public:
    // Reports itself as a terminal while still keeping the text, so a test can see what would have
    // reached one.
    bool IsTerminal() const override { return true; }
};

// A scan shows its progress on standard error when that is a terminal, and
// only there; the report's own sinks take the text's characters between.
TEST(ReportCommandTest, AScanShowsItsProgressOnATerminalOnly)
{
    // The same run goes once to a terminal and once to a plain sink.
    for (const bool terminal : {true, false}) {
        SCOPED_TRACE(terminal ? "terminal" : "file");
        Report report;
        std::istringstream in;
        StringSink out;
        TerminalSink onTerminal;
        StringSink inFile;
        StringSink& err = terminal ? static_cast<StringSink&>(onTerminal) : inFile;
        ReportEnvironment environment{in, out, err, report.files, report.encodePlot};
        // A zero delay lets progress show at once, so a short run has the chance to show it.
        environment.progressAfter = std::chrono::milliseconds(0);
        EXPECT_EQ(RunReport({"--scan", "--no-loudness", "a.wav"}, environment), 0);
        // " files, " is part of the progress line's text. It must appear exactly when standard
        // error is a terminal.
        EXPECT_EQ(err.text.find(" files, ") != std::string::npos, terminal) << err.text;
    }
}

// A picture's bytes are not for a terminal.
TEST(ReportCommandTest, PlotToATerminalIsAWrongCall)
{
    Report report;
    std::istringstream in;
    TerminalSink out;
    StringSink err;
    ReportEnvironment environment{in, out, err, report.files, report.encodePlot};
    // The run stops as a wrong call before writing anything to standard output.
    EXPECT_EQ(RunReport({"--plot", "-", "a.wav"}, environment), kExitUsage);
    EXPECT_EQ(out.text, "");
    // rfind at position 0 checks that the message begins standard error.
    EXPECT_EQ(err.text.rfind("kelvorin-report: --plot - writes a PNG picture, not for a terminal", 0), 0u) << err.text;
}

// A wildcard that matches nothing is told, fails the run, and the other
// paths are inspected.
TEST(ReportCommandTest, PatternThatMatchesNothingIsTold)
{
    Report report;
    // "*.flac" expands to nothing. Every other path comes back as itself, alone.
    report.expandPath = [](const std::string& path) {
        return path == "*.flac" ? std::vector<std::string>{} : std::vector<std::string>{path};
    };
    const Outcome outcome = report.Run({"*.flac", "a.wav"});
    // The unmatched pattern fails the run as a rejected file would, while a.wav is still reported
    // in full.
    EXPECT_EQ(outcome.status, kExitRejected);
    EXPECT_EQ(outcome.out, kCanonicalText);
    EXPECT_EQ(outcome.err, "kelvorin-report: 一致するファイルがありません－ *.flac\n");
}

// A file we may not read still has the size and date its directory gives.
TEST(ReportCommandTest, JsonGivesSizeAndDateOfAFileWeMayNotRead)
{
    // QueryFile always refuses with "Permission denied" and OpenForReading gives nothing, yet
    // StatFile still gives a size of 1234 and a date.
    class StatOnly final : public FileSystem {
    public:
        std::optional<FileFacts> QueryFile(const std::string&, std::string* whyNot) override
        {
            *whyNot = "Permission denied";
            return std::nullopt;
        }
        std::optional<FileFacts> StatFile(const std::string&) override
        {
            return FileFacts{1234, {2024, 1, 2, 3, 4, 5, 540}, {}};
        }
        bool Exists(const std::string&) override { return true; }
        std::unique_ptr<InputFile> OpenForReading(const std::string&, std::string*) override { return nullptr; }
    } disk;
    Report report;
    const Outcome outcome = report.Run({"--json", "locked.wav"}, "", &disk);
    const nlohmann::json json = nlohmann::json::parse(outcome.out);
    // The file counts as unreadable in JSON, yet its size and date come from StatFile.
    EXPECT_EQ(json["rejected"], "unreadable");
    EXPECT_EQ(json["size"], 1234);
    EXPECT_EQ(json["modified"], "2024-01-02T03:04:05+09:00");
    // The text report is as for any file that cannot be read.
    EXPECT_EQ(report.Run({"locked.wav"}, "", &disk).out, "WAVEファイルが異常です\nファイルを開けません－ locked.wav\n");
}

TEST(SpillBufferTest, GivesBackEveryByteInOrderFromMemoryAndFile)
{
    // The bytes appended come to 10×2 + 90×3 + 900×4 = 3890, far past the 16 given, so the buffer
    // must have spilled to a file.
    SpillBuffer held(16);
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        const std::string piece = std::to_string(i) + ",";
        held.Append(piece);
        expected += piece;
    }
    EXPECT_TRUE(held.Spilled());
    StringSink sink;
    OutputBuffer out(sink);
    // MoveTo hands over everything held. The flush is needed before the sink holds all of it.
    EXPECT_TRUE(held.MoveTo(out));
    out.Flush();
    EXPECT_EQ(sink.text, expected);
    // The buffer is empty once its bytes are handed on.
    EXPECT_TRUE(held.Empty());
}

// A temporary file that cannot be made, or a temporary folder that is full:
// what was held is handed on not at all rather than in part, and the
// buffer says why.
struct SpillFailureRow {
    // open makes the temporary file, or says why it could not. error is the text Error() must give
    // afterwards.
    const char* name;
    SpillBuffer::OpenTemporary open;
    std::string error;
};

void PrintTo(const SpillFailureRow& row, std::ostream* os) { *os << row.name; }

class SpillFailureTest : public testing::TestWithParam<SpillFailureRow> {};

TEST_P(SpillFailureTest, HandsOnNothingAndSaysWhy)
{
    // 10×2 + 90×3 = 290 bytes, past the 16 given, so the failing temporary file is reached.
    SpillBuffer held(16, GetParam().open);
    for (int i = 0; i < 100; ++i)
        held.Append(std::to_string(i) + ",");
    EXPECT_TRUE(held.Failed());
    StringSink sink;
    OutputBuffer out(sink);
    // MoveTo reports the failure and hands on none of what it held.
    EXPECT_FALSE(held.MoveTo(out));
    out.Flush();
    EXPECT_EQ(sink.text, "");
    EXPECT_EQ(held.Error(), GetParam().error);
}

// Fails as fopen would: no stream, and a reason written into whyNot.
std::FILE* NoTemporaryFile(std::string* whyNot)
{
    *whyNot = "/nowhere: No such file or directory";
    return nullptr;
}

#ifdef _WIN32
// Windows has only the row of a file that cannot be made, since /dev/full is not there.
const std::vector<SpillFailureRow> kSpillFailures{
    {"cannot_be_made", NoTemporaryFile, "/nowhere: No such file or directory"}};
#else
// /dev/full takes no byte: a temporary folder with no room left.
std::FILE* FullTemporaryFile(std::string*)
{
    // Every write to /dev/full fails with ENOSPC. Without a buffer that failure shows on the write
    // itself rather than at a later flush.
    std::FILE* file = std::fopen("/dev/full", "w+b");
    std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

// The expected reason names the temporary folder, not /dev/full.
const std::vector<SpillFailureRow> kSpillFailures{
    {"cannot_be_made", NoTemporaryFile, "/nowhere: No such file or directory"},
    {"folder_full", FullTemporaryFile, TemporaryFolder() + ": " + ErrnoReason(ENOSPC)}};
#endif

INSTANTIATE_TEST_SUITE_P(Rows, SpillFailureTest, testing::ValuesIn(kSpillFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// A report that could not be held is left out whole, and the run ends with
// a write error that says why; the other reports come out as always.
TEST(ReportCommandTest, ReportThatCouldNotBeHeldIsLeftOutWhole)
{
#ifdef _WIN32
    GTEST_SKIP() << "the temporary folder comes from the system";
#else
    Report report;
    WaveBuilder builder;
    builder.Header(ConsistentFormat(2, 44100, 16));
    for (int i = 0; i < 20000; ++i)
        builder.Chunk("junk", {});
    report.files.AddFile("many.wav", builder.Build());
    // TMPDIR is saved and then pointed at a missing folder so no temporary file can be made. An
    // unset variable is saved as empty and unset again afterward.
    const std::string saved = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "";
    setenv("TMPDIR", "/nonexistent/kelvorin", 1);
    // Only many.wav, the file of 20000 chunks, outgrows memory, so only its report needs a
    // temporary file and fails.
    const Outcome json = report.Run({"--json", "a.wav", "many.wav", "b.wav"});
    const Outcome text = report.Run({"--jobs", "2", "a.wav", "many.wav", "b.wav"});
    if (saved.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", saved.c_str(), 1);

    // The write error quotes the folder from TMPDIR and the reason for a missing path.
    const std::string error = "kelvorin-report: write error: /nonexistent/kelvorin: " + ErrnoReason(ENOENT) + "\n";
    EXPECT_EQ(json.status, kExitWriteError);
    EXPECT_EQ(json.err, error);
    std::istringstream lines(json.out);
    std::vector<std::string> paths;
    for (std::string line; std::getline(lines, line);)
        paths.push_back(nlohmann::json::parse(line)["path"]);
    // many.wav's JSON line is missing entirely, while the lines on either side come out.
    EXPECT_EQ(paths, (std::vector<std::string>{"a.wav", "b.wav"}));

    EXPECT_EQ(text.status, kExitWriteError);
    EXPECT_EQ(text.err, error);
    // No header or part of many.wav appears, and b.wav's report is framed as a later report with
    // kHeadB.
    EXPECT_EQ(text.out, kHeadA + kCanonicalText + kHeadB + kEightBitText);
#endif
}

// --- Damage and --strict -----------------------------------------------------------

std::vector<std::uint8_t> CutFile()
{
    // Keeps the 44 header bytes and 1000 of the 176400 data bytes the header declares. That gives
    // present_bytes 1000, and a repair that sets the data length to 1000 and the RIFF size to 1044
    // - 8 = 1036.
    std::vector<std::uint8_t> bytes = CanonicalFile();
    bytes.resize(1044);
    return bytes;
}

struct StrictRow {
    const char* name;
    std::vector<std::string> arguments;
    int status;
};

void PrintTo(const StrictRow& row, std::ostream* os) { *os << row.name; }

class ReportStrictTest : public testing::TestWithParam<StrictRow> {};

// A warning fails a file only when asked: a cut file, or contradicting
// format fields, exits 1 with --strict and 0 without it.
TEST_P(ReportStrictTest, CountsWarnedFilesAsFailedOnlyWhenAsked)
{
    // odd.wav declares 8000 bytes/s against 8000 Hz × 2 bytes = 16000, which is a format warning.
    // md5.wav's header is consistent.
    Report report;
    report.files.AddFile("cut.wav", CutFile());
    report.files.AddFile("odd.wav", WaveBuilder().Header({1, 1, 8000, 8000, 2, 16}).Data({0, 0}).Build());
    // An MD5 chunk that is not the data's: only a scan finds it.
    const std::vector<std::uint8_t> wrongMd5(16, 0);
    report.files.AddFile("md5.wav",
                         WaveBuilder().Header({1, 1, 8000, 16000, 2, 16}).Chunk("MD5 ", wrongMd5).Data({1, 0}).Build());
    EXPECT_EQ(report.Run(GetParam().arguments).status, GetParam().status);
}

// Warnings alone leave the status at 0. --strict turns any warning into status 1, even for one
// file of several under two jobs. The MD5 mismatch is found only with --scan, so it fails only
// with both options.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReportStrictTest,
    testing::Values(StrictRow{"cut_file", {"cut.wav"}, 0}, StrictRow{"cut_file_strict", {"--strict", "cut.wav"}, 1},
                    StrictRow{"format_warning_strict", {"--strict", "odd.wav"}, 1},
                    StrictRow{"whole_files_strict", {"--strict", "--json", "a.wav", "b.wav"}, 0},
                    StrictRow{"one_of_many_strict", {"--strict", "-j", "2", "a.wav", "cut.wav", "b.wav"}, 1},
                    StrictRow{"md5_mismatch_unscanned_strict", {"--strict", "md5.wav"}, 0},
                    StrictRow{"md5_mismatch_scanned", {"--scan", "md5.wav"}, 0},
                    StrictRow{"md5_mismatch_scanned_strict", {"--strict", "--scan", "md5.wav"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReportCommandTest, JsonGivesTheDamageWithItsFigures)
{
    Report report;
    report.files.AddFile("cut.wav", CutFile());
    const nlohmann::json line = nlohmann::json::parse(report.Run({"--json", "cut.wav"}).out);
    // Truncation is a warning, not a rejection: ok stays true.
    EXPECT_EQ(line["warnings"], nlohmann::json::parse(R"(["truncated"])"));
    EXPECT_EQ(line["damage"], nlohmann::json::parse(R"([{"kind": "truncated", "chunk": "data", "offset": 36,
                                                         "declared_size": 176400, "present_bytes": 1000}])"));
    // data_bytes keeps the declared 176400, not the 1000 bytes present.
    EXPECT_EQ(line["data_bytes"], 176400);
    EXPECT_EQ(line["ok"], true);
}

// Every finding is listed, in file order, up to a hundred of a kind; the
// rest are counted, in one line and one JSON field.
TEST(ReportCommandTest, DamageIsAListWhoseFindingsOfAKindAreBounded)
{
    WaveBuilder odd;
    odd.Header(ConsistentFormat(1, 8000, 16));
    // Each chunk is an 8-byte head and a 3-byte body with no pad byte, so 11 bytes. The second
    // chunk therefore begins at 36 + 11 = 47.
    for (int i = 0; i < 150; ++i)
        odd.Chunk("junk", {1, 2, 3});  // no pad byte after the odd body
    odd.Data({0, 0});
    Report report;
    report.files.AddFile("odd.wav", odd.Build());

    const nlohmann::json line = nlohmann::json::parse(report.Run({"--json", "odd.wav"}).out);
    const Outcome text = report.Run({"odd.wav"});

    // 150 findings of one kind: the first 100 are listed in file order.
    ASSERT_EQ(line["damage"].size(), 100u);
    EXPECT_EQ(line["damage"][0], nlohmann::json::parse(R"({"kind": "missing-pad", "chunk": "junk", "offset": 36})"));
    EXPECT_EQ(line["damage"][1]["offset"], 36 + 11);
    // The 50 beyond the bound are counted per kind, in JSON and in one line of the text.
    EXPECT_EQ(line["damage_left_out"], nlohmann::json::parse(R"({"missing-pad": 50})"));
    EXPECT_NE(text.out.find("\nほかに同じ破損が 50か所あります(missing-pad)。\n"), std::string::npos) << text.out;
}

// The path as given, whenever JSON can hold it; else shown, and given again
// as its bytes. Every rejection says why.
TEST(ReportCommandTest, JsonPathAndReasonLeadBackToTheFile)
{
    Report report;
    // A tab can be escaped in JSON, so the path alone leads back to this file and path_hex stays
    // null.
    report.files.AddFile("tab\there.wav", CanonicalFile());
    // 0xFF is not valid UTF-8, so "path" shows U+FFFD and path_hex gives the name's bytes.
    report.files.AddFile("bad\xff.wav", CanonicalFile());
    // 43 bytes, one short of the 44-byte header a minimal file has, so it is rejected with its
    // size in the reason.
    report.files.AddFile("short.wav", std::vector<std::uint8_t>(43, 'R'));
    // The empty path is given as the last argument and is rejected with its own reason.
    std::istringstream lines(report.Run({"--json", "tab\there.wav", "bad\xff.wav", "short.wav", "bad.wav", ""}).out);
    std::vector<nlohmann::json> objects;
    for (std::string line; std::getline(lines, line);)
        objects.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(objects.size(), 5u);
    EXPECT_EQ(objects[0]["path"], "tab\there.wav");
    EXPECT_EQ(objects[0]["path_hex"], nullptr);
    EXPECT_EQ(objects[1]["path"], "bad\uFFFD.wav");
    EXPECT_EQ(objects[1]["path_hex"], "626164ff2e776176");
    EXPECT_EQ(objects[2]["reason"], "43 bytes: too short");
    EXPECT_EQ(objects[3]["reason"], "no RIFF header");
    EXPECT_EQ(objects[4]["reason"], "empty path");
}

// --- Wrong calls ----------------------------------------------------------------------

struct WrongCallRow {
    // message is the first line on standard error. The second line is the same for every row.
    const char* name;
    std::vector<std::string> arguments;
    std::string message;  // the first line on standard error
};

void PrintTo(const WrongCallRow& row, std::ostream* os) { *os << row.name; }

class ReportWrongCallTest : public testing::TestWithParam<WrongCallRow> {};

// One line that says what is wrong, and one that says where the usage is.
TEST_P(ReportWrongCallTest, ExitsWithTwoAndSaysWhatIsWrong)
{
    Report report;
    const Outcome outcome = report.Run(GetParam().arguments);
    EXPECT_EQ(outcome.status, kExitUsage);
    EXPECT_EQ(outcome.out, "");
    // A wrong call writes nothing to standard output, and exactly these two lines to standard
    // error.
    EXPECT_EQ(outcome.err, GetParam().message + "\nTry 'kelvorin-report --help' for the usage.\n");
}

// Only the first fault is told. Options are read after paths too, and -j is named as --jobs. An
// empty value counts as a missing one. Options that need another (--size and --envelope need
// --plot, --silence-below needs --scan, -0 needs --files-from) or exclude each other are refused
// before any file is read.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReportWrongCallTest,
    testing::Values(
        WrongCallRow{"no_path", {}, "kelvorin-report: no path given"},
        WrongCallRow{
            "charset_unknown", {"--charset=cp932", "a.wav"}, "kelvorin-report: --charset takes utf-8 or ansi, not 'cp932'"},
        WrongCallRow{"unknown_option", {"--all", "a.wav"}, "kelvorin-report: unknown option '--all'"},
        WrongCallRow{
            "flag_with_a_value", {"--json=yes", "a.wav"}, "kelvorin-report: this option takes no value: '--json=yes'"},
        WrongCallRow{
            "jobs_zero", {"--jobs", "0", "a.wav"}, "kelvorin-report: --jobs takes a number from 1 to 1024, not '0'"},
        WrongCallRow{"silence_below_full_scale",
                     {"--scan", "--silence-below", "0", "a.wav"},
                     "kelvorin-report: --silence-below takes a level in dBFS from -200 to below 0 (-90, -72.5), not "
                     "'0'"},
        WrongCallRow{"silence_below_without_scan",
                     {"--silence-below=-90", "a.wav"},
                     "kelvorin-report: --silence-below needs --scan"},
        WrongCallRow{"jobs_not_a_number",
                     {"--jobs=two", "a.wav"},
                     "kelvorin-report: --jobs takes a number from 1 to 1024, not 'two'"},
        WrongCallRow{"value_missing_at_the_end",
                     {"a.wav", "--files-from"},
                     "kelvorin-report: a value must follow '--files-from'"},
        WrongCallRow{"empty_value", {"--files-from=", "a.wav"}, "kelvorin-report: a value must follow '--files-from'"},
        WrongCallRow{"list_given_twice",
                     {"--files-from", "-", "--files-from", "x"},
                     "kelvorin-report: --files-from is given twice: 'x'"},
        WrongCallRow{"nul_without_a_list", {"-0", "a.wav"}, "kelvorin-report: -0 needs '--files-from LIST'"},
        WrongCallRow{"plot_of_two_files",
                     {"--plot", "o.png", "a.wav", "b.wav"},
                     "kelvorin-report: --plot takes one PATH, and no --files-from"},
        WrongCallRow{"plot_of_a_list",
                     {"--plot=o.png", "--files-from", "-"},
                     "kelvorin-report: --plot takes one PATH, and no --files-from"},
        WrongCallRow{"plot_not_named_png",
                     {"--plot", "o.jpg", "a.wav"},
                     "kelvorin-report: the picture's name must end in .png, not 'o.jpg'"},
        WrongCallRow{
            "size_without_plot", {"--size", "10x10", "a.wav"}, "kelvorin-report: --size needs '--plot OUT.png'"},
        WrongCallRow{"envelope_without_plot",
                     {"--envelope", "a.wav"},
                     "kelvorin-report: --envelope needs '--plot OUT.png'"},
        WrongCallRow{"short_jobs_without_a_value", {"a.wav", "-j"}, "kelvorin-report: a value must follow '--jobs'"},
        WrongCallRow{"short_flag_with_a_value", {"-0x", "a.wav"}, "kelvorin-report: this option takes no value: '-0x'"},
        WrongCallRow{
            "two_faults_give_one_line", {"--all", "--jobs=0", "a.wav"}, "kelvorin-report: unknown option '--all'"},
        WrongCallRow{"repair_of_two_files",
                     {"--repair", "o.wav", "a.wav", "b.wav"},
                     "kelvorin-report: --repair takes one PATH, and no --files-from"},
        WrongCallRow{"repair_and_repair_dir",
                     {"--repair", "o.wav", "--repair-dir", "d", "a.wav"},
                     "kelvorin-report: --repair and --repair-dir exclude each other"},
        WrongCallRow{"repair_with_the_picture_alone",
                     {"--repair-dir", "d", "--plot", "-", "a.wav"},
                     "kelvorin-report: --plot - prints the picture alone, without the repair's lines"},
        WrongCallRow{"size_out_of_range",
                     {"--plot", "o.png", "--size=0x10", "a.wav"},
                     "kelvorin-report: the size must be WxH, each side from 1 to 8192, not '0x10'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReportCommandTest, ListThatCannotBeOpenedIsAWrongCall)
{
    Report report;
    // The list file does not exist on the memory disk.
    const Outcome outcome = report.Run({"--files-from", "/nonexistent/kelvorin/list"});
    EXPECT_EQ(outcome.status, kExitUsage);
    // Unlike the wrong calls above, this is one line with no pointer to the usage.
    EXPECT_EQ(outcome.err, "kelvorin-report: /nonexistent/kelvorin/list: No such file or directory\n");
}

// --- Repaired copies -----------------------------------------------------------------

struct RepairCallRow {
    // status, the copies made, the last bytes of standard output and all of standard error.
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::vector<std::string> copies;  // the files made, in order of name
    std::string outTail;              // the end of standard output
    std::string err;
    // Run a second time over the disk the first left: the outcome is the
    // second's, and it must change nothing.
    bool again = false;
};

void PrintTo(const RepairCallRow& row, std::ostream* os) { *os << row.name; }

// Every file on the disk: its name, its bytes and its facts.
std::vector<std::tuple<std::string, std::vector<std::uint8_t>, std::optional<FileFacts>>> DiskState(
    MemoryFileSystem& files)
{
    // Each path with its bytes and facts, dates included. Two states compare equal only if nothing
    // was written, made or touched.
    std::vector<std::tuple<std::string, std::vector<std::uint8_t>, std::optional<FileFacts>>> state;
    for (const std::string& path : files.Paths())
        state.emplace_back(path, files.BytesOf(path), files.QueryFile(path));
    return state;
}

class ReportRepairTest : public testing::TestWithParam<RepairCallRow> {};

// The repair's lines follow each report; whole files get no copy; a file
// that cannot be repaired fails with 1, a copy that cannot be written with 3.
TEST_P(ReportRepairTest, CopiesTheDamagedFilesOnly)
{
    const RepairCallRow& row = GetParam();
    Report report;
    report.files.AddFile("cut.wav", CutFile());
    // Two inputs named cut.wav in different folders, so --repair-dir must number the second.
    report.files.AddFile("sub/cut.wav", CutFile());
    // Has a format chunk but no data chunk, so there is nothing the repair can shorten.
    report.files.AddFile("no-data.wav",
                         WaveBuilder().Header(ConsistentFormat(1, 8000, 8)).Chunk("LIST", {1, 2, 3, 4}).Build());
    // The paths before the run. Any path not among them is a copy made by the run.
    const std::vector<std::string> before = report.files.Paths();

    Outcome outcome = report.Run(row.arguments);
    if (row.again) {
        const auto first = DiskState(report.files);
        // A row with again runs a second time over the first run's disk, and that second run must
        // leave it as it was.
        outcome = report.Run(row.arguments);
        EXPECT_EQ(DiskState(report.files), first) << "the second run changed the disk";
    }

    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.err, row.err);
    // Checks that the output is at least as long as outTail, so substr below cannot start before
    // the beginning.
    ASSERT_GE(outcome.out.size(), row.outTail.size());
    EXPECT_EQ(outcome.out.substr(outcome.out.size() - row.outTail.size()), row.outTail);
    std::vector<std::string> made;
    for (const std::string& path : report.files.Paths())
        if (std::find(before.begin(), before.end(), path) == before.end())
            made.push_back(path);
    EXPECT_EQ(made, row.copies);
}

// A whole file gets no copy and exits 0, and a file that cannot be repaired exits 1. A copy onto
// its own input is refused with 3, with nothing written. In a folder, the second cut.wav gets
// cut-2.wav. A second run over the same inputs finds identical copies, says so and exits 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReportRepairTest,
    testing::Values(RepairCallRow{"cut_file",
                                  {"--repair", "out.wav", "cut.wav"},
                                  0,
                                  {"out.wav"},
                                  "修復: データ長を 176400 から 1000バイトにしました。\n"
                                  "修復: RIFFのサイズを 176436 から 1036バイトにしました。\n"
                                  "修復したコピーを保存しました: cut.wav → out.wav\n",
                                  ""},
                    RepairCallRow{"whole_file",
                                  {"--repair", "out.wav", "a.wav"},
                                  0,
                                  {},
                                  "再生時間 － 1.00秒\n修復するところはありません。コピーは作りませんでした。\n",
                                  ""},
                    RepairCallRow{"no_data_chunk",
                                  {"--repair", "out.wav", "no-data.wav"},
                                  1,
                                  {},
                                  "修復できません: データチャンクがありません。\n",
                                  ""},
                    RepairCallRow{"rejected_file",
                                  {"--repair", "out.wav", "bad.wav"},
                                  1,
                                  {},
                                  "WAVEファイルとして読めないので修復できません。\n",
                                  ""},
                    RepairCallRow{"onto_the_input",
                                  {"--repair", "cut.wav", "cut.wav"},
                                  3,
                                  {},
                                  "修復したコピーを保存できません: cut.wav は元のファイルです。\n",
                                  "kelvorin-report: write error: cut.wav: 元のファイルそのものです。\n"},
                    RepairCallRow{"folder_of_many_numbers_a_name_met_again",
                                  {"-j", "1", "--repair-dir", "fixed/", "cut.wav", "b.wav", "sub/cut.wav"},
                                  0,
                                  {"fixed/cut-2.wav", "fixed/cut.wav"},
                                  "修復したコピーを保存しました: sub/cut.wav → fixed/cut-2.wav\n",
                                  ""},
                    RepairCallRow{"folder_again_over_the_same_inputs_changes_nothing",
                                  {"-j", "1", "--repair-dir", "fixed/", "cut.wav", "b.wav", "sub/cut.wav"},
                                  0,
                                  {"fixed/cut-2.wav", "fixed/cut.wav"},
                                  "同じ内容の修復したコピーがすでにあります: sub/cut.wav → fixed/cut-2.wav\n",
                                  "",
                                  true}),
    [](const auto& info) { return std::string(info.param.name); });

// Recorders reuse names. Inputs of one name get NAME, NAME-2, NAME-3 in
// input order, a whole one counted too, whichever copy is made first: here
// the later inputs finish first.
TEST(ReportCommandTest, RepairDirNamesTheCopiesInInputOrderAtAnyJobs)
{
    // The canonical file cut to 44 + 2000 bytes: a second damaged copy of a different length, to
    // tell the copies apart by size.
    std::vector<std::uint8_t> longer = CanonicalFile();
    longer.resize(2044);
    // Three runs under 4 jobs give the timing several chances to disturb the numbering, and one
    // job gives the plain order.
    for (const char* jobs : {"4", "4", "4", "1"}) {
        Report report;
        report.files.AddFile("0/ZOOM0001.WAV", CutFile());
        report.files.AddFile("5/ZOOM0001.WAV", EightBitFile());
        report.files.AddFile("9/ZOOM0001.WAV", longer);
        // The first characters '0', '5' and '9' give delays of 30, 15 and 3 ms, so under several
        // jobs the third input finishes first.
        SlowFirstFiles slow(report.files);
        const Outcome outcome = report.Run(
            {"-j", jobs, "--repair-dir", "fixed/", "0/ZOOM0001.WAV", "5/ZOOM0001.WAV", "9/ZOOM0001.WAV"}, "", &slow);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        // The first input, the cut one, takes the bare name.
        EXPECT_EQ(report.files.BytesOf("fixed/ZOOM0001.WAV").size(), 1044u) << jobs << " jobs";
        // The third input gets -3, because the whole second input took -2 without a copy.
        EXPECT_EQ(report.files.BytesOf("fixed/ZOOM0001-3.WAV").size(), 2044u) << jobs << " jobs";
        EXPECT_FALSE(report.files.Exists("fixed/ZOOM0001-2.WAV")) << "no copy of the whole file";
    }
}

// An input named like a numbered copy keeps its name, though it comes last
// in a list that is read as a stream.
TEST(ReportCommandTest, RepairDirLeavesALaterInputItsOwnName)
{
    std::vector<std::uint8_t> longer = CanonicalFile();
    longer.resize(2044);
    Report report;
    // a/cut.wav and c/cut.wav share a name, and a third input is itself named cut-2.wav.
    report.files.AddFile("a/cut.wav", CutFile());
    report.files.AddFile("c/cut.wav", CutFile());
    report.files.AddFile("cut-2.wav", longer);
    const Outcome outcome =
        report.Run({"--repair-dir", "fixed/", "--files-from", "-"}, "a/cut.wav\nc/cut.wav\ncut-2.wav\n");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(report.files.BytesOf("fixed/cut.wav").size(), 1044u);
    // c/cut.wav would have been -2, but that name belongs to the later input, so it gets -3.
    EXPECT_EQ(report.files.BytesOf("fixed/cut-3.wav").size(), 1044u);
    // The input named cut-2.wav keeps its name, though the stream gave it last.
    EXPECT_EQ(report.files.BytesOf("fixed/cut-2.wav").size(), 2044u);
}

// A folder not there yet is made first, as mkdir makes it; one that is
// there is left alone.
TEST(ReportCommandTest, RepairDirMakesItsFolderWhenMissing)
{
    Report report;
    report.files.AddFile("cut.wav", CutFile());
    report.files.AddFile("there/x.wav", CutFile());
    EXPECT_EQ(report.Run({"--repair-dir", "fixed", "cut.wav"}).status, 0);
    // madeFolders records each folder the run created, here only "fixed".
    EXPECT_EQ(report.files.madeFolders, std::vector<std::string>{"fixed"});
    const std::vector<std::string> paths = report.files.Paths();
    EXPECT_TRUE(std::any_of(paths.begin(), paths.end(), [](const std::string& p) { return p.rfind("fixed", 0) == 0; }))
        << "the copy went into it";
    // "there/x.wav" already exists, so nothing new is made under that name.
    report.Run({"--repair-dir", "there/x.wav", "cut.wav"});
    EXPECT_EQ(report.files.madeFolders.size(), 1u) << "a name that exists is not made again";
}

TEST(ReportCommandTest, JsonGivesTheRepairAndEachChange)
{
    Report report;
    report.files.AddFile("cut.wav", CutFile());
    const nlohmann::json line = nlohmann::json::parse(report.Run({"--json", "--repair-dir", "fixed/", "cut.wav"}).out);
    // status, where the copy went, and null reason and detail when the repair succeeds.
    EXPECT_EQ(line["repair"], nlohmann::json::parse(R"({"status": "repaired", "out": "fixed/cut.wav",
                                                        "reason": null, "detail": null})"));
    // One entry per change with its from and to values: the data length 176400 → 1000, then the
    // RIFF size 176436 → 1036.
    EXPECT_EQ(line["repairs"], nlohmann::json::parse(R"([
        {"kind": "cut-data", "chunk": "data", "offset": 36, "from": 176400, "to": 1000, "ds64": false,
         "pad_byte": false},
        {"kind": "riff-size", "from": 176436, "to": 1036, "ds64": false}])"));
    EXPECT_EQ(line["report"].back(), "チャンク data が途中で切れています(176400バイト中 1000バイト)。");
}

// A second run finds each copy it would write already there: its own
// status, the copy's name and the changes it holds.
TEST(ReportCommandTest, JsonTellsACopyMadeBefore)
{
    Report report;
    report.files.AddFile("cut.wav", CutFile());
    const std::vector<std::string> arguments{"--json", "--repair-dir", "fixed/", "cut.wav"};
    // The first run makes fixed/cut.wav, and the second finds it there.
    const nlohmann::json first = nlohmann::json::parse(report.Run(arguments).out);
    const Outcome again = report.Run(arguments);
    EXPECT_EQ(again.status, 0) << again.err;
    const nlohmann::json second = nlohmann::json::parse(again.out);
    EXPECT_EQ(second["repair"], nlohmann::json::parse(R"({"status": "already-repaired", "out": "fixed/cut.wav",
                                                          "reason": null, "detail": null})"));
    // The changes listed are those the existing copy holds, the same as the first run's.
    EXPECT_EQ(second["repairs"], first["repairs"]);
}

// --- Output that cannot be written, and the picture -------------------------------

TEST(ReportCommandTest, FailedWriteExitsWithThreeAndSaysWhy)
{
    // Reports of one and of two files, the version and the help text all write to standard output,
    // and each must report the failure.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"a.wav"}, {"--json", "a.wav", "b.wav"}, {"--version"}, {"--help"}}) {
        Report report;
        std::istringstream in;
        FailingSink out;
        StringSink err;
        // No picture encoder is given, since no call here draws one.
        ReportEnvironment environment{in, out, err, report.files, {}};
        EXPECT_EQ(RunReport(arguments, environment), kExitWriteError) << arguments[0];
        EXPECT_EQ(err.text, "kelvorin-report: write error: No space left on device\n") << arguments[0];
    }
}

struct PlotRow {
    // encoderThere installs the fake encoder, and fileWritable false makes the memory disk refuse
    // every new file. file is what the picture file ended up holding, empty if it was never made.
    // fileName is the name to read it under.
    const char* name;
    std::vector<std::string> arguments;
    bool encoderThere;
    bool fileWritable;
    int status;
    std::string out;
    std::string err;
    std::string file;  // what the picture file received
    std::string fileName = "o.png";
};

void PrintTo(const PlotRow& row, std::ostream* os) { *os << row.name; }

class ReportPlotTest : public testing::TestWithParam<PlotRow> {};

TEST_P(ReportPlotTest, WritesThePictureOrFailsWithThree)
{
    const PlotRow& row = GetParam();
    Report report;
    std::string asked;
    if (row.encoderThere)
        report.encodePlot = [&](const WaveState& state, FileSystem&, int width, int height,
                                const WaveEnvelope* envelope) -> std::optional<std::string> {
            // The fake's result names the size asked for, whether the header was accepted, and the
            // envelope's column count. The file's bytes thus show what the encoder was asked.
            asked = std::to_string(width) + "x" + std::to_string(height) + (state.HeaderOK ? " ok" : " rejected");
            if (envelope)
                asked += " envelope of " + std::to_string(envelope->columns) + " columns";
            return "PNG of " + asked;
        };
    // Every new file on the disk is then refused with this reason.
    if (!row.fileWritable)
        report.files.RefuseNewFiles("Permission denied");
    // A file that must never be overwritten, whatever a row asks.
    report.files.AddFile("there.png", {'o', 'l', 'd'});
    const Outcome outcome = report.Run(row.arguments);
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.out, row.out);
    EXPECT_EQ(outcome.err, row.err);
    // BytesOf gives an empty content for a name that was never made, which the rows without a
    // picture expect.
    const std::vector<std::uint8_t> file = report.files.BytesOf(row.fileName);
    EXPECT_EQ(std::string(file.begin(), file.end()), row.file);
    // Whatever happened, every file that was there holds what it held.
    EXPECT_EQ(report.files.BytesOf("a.wav"), CanonicalFile());
    EXPECT_EQ(report.files.BytesOf("there.png"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    // No temporary ".part" file may be left, whatever the outcome.
    for (const std::string& path : report.files.Paths())
        EXPECT_TRUE(path.find(".part") == std::string::npos) << "left behind: " << path;
}

// The default size is 437x100, and a name ending in .PNG is accepted. A rejected file is still
// drawn, with status 1. With --plot=- standard output holds the picture alone. JSON and a picture
// go together. An unwritable file, an existing name, the input itself, or no encoder exits 3 after
// the report, and the existing file is left as it was.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReportPlotTest,
    testing::Values(
        PlotRow{"to_a_file_after_the_report",
                {"--plot", "o.png", "a.wav"},
                true,
                true,
                0,
                kCanonicalText,
                "",
                "PNG of 437x100 ok"},
        PlotRow{"envelope_of_every_sample",
                {"--plot", "o.png", "--envelope", "--size=20x10", "a.wav"},
                true,
                true,
                0,
                kCanonicalText,
                "",
                "PNG of 20x10 ok envelope of 20 columns"},
        PlotRow{"envelope_of_a_rejected_file",
                {"--plot", "O.PNG", "--envelope", "bad.wav"},
                true,
                true,
                1,
                kNoRiffText,
                "",
                "PNG of 437x100 rejected",
                "O.PNG"},
        PlotRow{"to_standard_output_alone",
                {"--plot=-", "--size=20x10", "a.wav"},
                true,
                true,
                0,
                "PNG of 20x10 ok",
                "",
                ""},
        PlotRow{"of_a_rejected_file",
                {"--plot", "O.PNG", "bad.wav"},
                true,
                true,
                1,
                kNoRiffText,
                "",
                "PNG of 437x100 rejected",
                "O.PNG"},
        PlotRow{"with_json",
                {"--json", "--plot", "o.png", "gone.wav"},
                true,
                true,
                1,
                R"({"path":"gone.wav","path_hex":null,"ok":false,"rejected":"unreadable","reason":"Permission denied",)"
                R"("verdict":"rejected","pass":false,"problems":[{"kind":"rejected","name":"unreadable"}],)"
                R"("size":null,"modified":null,"modified_ticks":null,"container":null,"format":null,"encoding":null,"warnings":[],"damage":[],"damage_left_out":{},"chunks":[],)"
                R"("data_length":0,"data_bytes":null,"frames":null,"playing_time":null,"playable_frames":null,)"
                R"("playable_time":null,)"
                R"("report":["WAVEファイルが異常です","ファイルを開けません－ gone.wav"],"version":")" +
                    std::string(ProgramVersion()) + "\"}\n",
                "kelvorin-report: gone.wav: Permission denied\n",
                "PNG of 437x100 rejected"},
        PlotRow{"file_not_writable",
                {"--plot", "o.png", "a.wav"},
                true,
                false,
                3,
                kCanonicalText,
                "kelvorin-report: write error: o.png: Permission denied\n",
                ""},
        PlotRow{"onto_a_file_that_exists",
                {"--plot", "there.png", "a.wav"},
                true,
                true,
                3,
                kCanonicalText,
                "kelvorin-report: write error: there.png: 同じ名前のファイルがすでにあります。\n",
                ""},
        PlotRow{"onto_the_input_itself",
                {"--plot", "there.png", "there.png"},
                true,
                true,
                3,
                "WAVEファイルが異常です\n",
                "kelvorin-report: write error: there.png: 元のファイルそのものです。\n",
                ""},
        PlotRow{"no_picture_backend",
                {"--plot", "o.png", "a.wav"},
                false,
                true,
                3,
                kCanonicalText,
                "kelvorin-report: the picture could not be drawn\n",
                ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Each argument is one path, as given: quotation marks are part of the
// name, as the shell handed them over.
TEST(ReportCommandTest, TakesEachPathAsGiven)
{
    Report report;
    // The quotation marks are part of this file's name on the memory disk.
    report.files.AddFile("\"q.wav\"", EightBitFile());
    const Outcome named = report.Run({"\"q.wav\""});
    EXPECT_EQ(named.status, kExitInspected);
    // The first line of the report shows the name with its quotes.
    EXPECT_EQ(named.out.substr(0, named.out.find('\n')), "ファイル名－ \"q.wav\"");

    const Outcome json = report.Run({"--json", "\"a.wav\""});
    // a.wav exists but "\"a.wav\"" does not, so this run is rejected.
    EXPECT_EQ(json.status, kExitRejected) << "a.wav exists, \"a.wav\" does not";
    // JSON escapes the quotes inside the path string.
    EXPECT_EQ(json.out.substr(0, 32), R"({"path":"\"a.wav\"","path_hex":n)");
    // A list entry is taken as given too.
    EXPECT_EQ(report.Run({"--files-from", "-"}, "\"q.wav\"\n").status, kExitInspected);
}

// --- What the chunks say ------------------------------------------------------------

namespace rich {

using Bytes = std::vector<std::uint8_t>;
using namespace pieces;

// A broadcast recorder's file: bext and iXML before the format chunk, then
// the titles, two cue points with their labels, a loop, and the samples.
Bytes RichFile()
{
    // Fixed-width text fields of 256, 32, 32, 10 and 8 bytes. Then 172800000 and 0 as two 32-bit
    // halves of the time reference, version 2, 64 zero bytes, five 16-bit loudness values and 180
    // zero bytes: 602 bytes in all. The 32-byte coding history makes 634. 172800000 / 48000 = 3600
    // s, shown as 01:00:00.000.
    const Bytes bext = Join({Fixed("Scene 12A take 3", 256), Fixed("Field Recorder", 32), Fixed("FR-0042", 32),
                             Fixed("2024-05-06", 10), Fixed("07:08:09", 8), Le32(172800000), Le32(0), Le16(2),
                             Bytes(64, 0), Le16(-2300), Le16(450), Le16(-100), Le16(-1800), Le16(-2000), Bytes(180, 0),
                             Text("A=PCM,F=48000,W=16,M=mono,T=FR\r\n")});
    const Bytes ixml = Text("<?xml version=\"1.0\" encoding=\"UTF-8\"?><BWFXML><IXML_VERSION>1.5</IXML_VERSION>"
                            "<PROJECT>Harbour</PROJECT><SCENE>12A</SCENE><TAKE>3</TAKE><TAPE>D01</TAPE>"
                            "<NOTE>wind</NOTE></BWFXML>");
    const Bytes info = Join({Text("INFO"), Chunk("INAM", Text("港の朝\0"s)), Chunk("IART", Text("Kelvorin\0"s))});
    // A count of 2, then two 24-byte points: 4 + 48 = 52. Each point's second field is 0 and its
    // last is 24000 or 36000. The report shows 24000 and 36000, so the position comes from the
    // last field. 24000 / 48000 = 0.5 s.
    const Bytes cue = Join({Le32(2), Le32(1), Le32(0), Text("data"), Le32(0), Le32(0), Le32(24000), Le32(2), Le32(0),
                            Text("data"), Le32(0), Le32(0), Le32(36000)});
    // The label and the note carry cue ids 1 and 2. The report joins them to those cue points'
    // positions and times.
    const Bytes adtl = Join({Text("adtl"), Chunk("labl", Join({Le32(1), Text("Start\0"s)})),
                             Chunk("note", Join({Le32(2), Text("Gull\0"s)}))});
    // Nine 32-bit fields and one 24-byte loop make 60 bytes. The loop runs from frame 24000 to
    // 35999.
    const Bytes smpl = Join({Le32(0), Le32(0), Le32(20833), Le32(60), Le32(0), Le32(0), Le32(0), Le32(1), Le32(0),
                             Le32(0), Le32(0), Le32(24000), Le32(35999), Le32(0), Le32(0)});
    // The chunks come in this order, with bext and iXML before the format chunk. Each report and
    // JSON list follows the same order.
    return WaveBuilder()
        .Start()
        .Raw(Chunk("bext", bext))
        .Raw(Chunk("iXML", ixml))
        .Format(ConsistentFormat(1, 48000, 16))
        .Raw(Chunk("LIST", info))
        .Raw(Chunk("cue ", cue))
        .Raw(Chunk("LIST", adtl))
        .Raw(Chunk("smpl", smpl))
        .Data(Bytes(96000, 0))
        .Build();
}

// --details adds indented lines under each chunk it can read. The data chunk has none, and the
// format section sits where the format chunk came in the file.
const std::string kDetailsText = R"text(ファイル名－ rich.wav
ファイルサイズ－ 97096
ファイルの日付－ 2024/01/02 03:04:05

データテキスト－ bext
データ長－ 634
  説明－ Scene 12A take 3
  作成者－ Field Recorder
  作成者の参照番号－ FR-0042
  作成日－ 2024-05-06
  作成時刻－ 07:08:09
  タイムリファレンス(サンプル)－ 172800000
  タイムリファレンス(時刻)－ 01:00:00.000
  バージョン－ 2
  ラウドネス値(0.01 LUFS)－ -2300
  ラウドネスレンジ(0.01 LU)－ 450
  最大トゥルーピーク(0.01 dBTP)－ -100
  最大モーメンタリーラウドネス(0.01 LUFS)－ -1800
  最大ショートタームラウドネス(0.01 LUFS)－ -2000
  符号化履歴－ A=PCM,F=48000,W=16,M=mono,T=FR

データテキスト－ iXML
データ長－ 178
  プロジェクト－ Harbour
  シーン－ 12A
  テイク－ 3
  テープ－ D01
  メモ－ wind
  文書－ <?xml version="1.0" encoding="UTF-8"?><BWFXML><IXML_VERSION>1.5</IXML_VERSION><PROJECT>Harbour</PROJECT><SCENE>12A</SCENE><TAKE>3</TAKE><TAPE>D01</TAPE><NOTE>wind</NOTE></BWFXML>

ファイル形式－ 1(PCM)
チャンネル数－ 1(モノラル)
サンプリングレート－ 48000Hz
１秒あたりのバイト数－ 96000バイト
最小データ長－ 2バイト
サンプリングビット数－ 16ビット

データテキスト－ LIST
データ長－ 40
  リストの種類－ INFO
  題名－ 港の朝
  アーティスト－ Kelvorin

データテキスト－ cue 
データ長－ 52
  キューポイント数－ 2
  キューポイント 1－
    ID－ 1
    位置(フレーム)－ 24000
    時刻－ 00:00:00.500
  キューポイント 2－
    ID－ 2
    位置(フレーム)－ 36000
    時刻－ 00:00:00.750

データテキスト－ LIST
データ長－ 40
  リストの種類－ adtl
  項目 1－
    キューID－ 1
    位置(フレーム)－ 24000
    時刻－ 00:00:00.500
    ラベル－ Start
  項目 2－
    キューID－ 2
    位置(フレーム)－ 36000
    時刻－ 00:00:00.750
    注記－ Gull

データテキスト－ smpl
データ長－ 60
  MIDIユニティノート－ 60
  ピッチの端数－ 0
  SMPTE形式－ 0
  SMPTEオフセット－ 00:00:00:00
  ループ数－ 1
  ループ 1－
    キューポイントID－ 0
    種類－ 0
    開始(フレーム)－ 24000
    終了(フレーム)－ 35999
    再生回数－ 0

データテキスト－ data
データ長－ 96000
再生時間 － 1.00秒
)text";

// Each offset is the previous one plus 8 plus its size. bext at 12 and 634 bytes gives iXML at
// 654, and the format chunk's 8 + 16 bytes end at 864. The rest goes 912, 972, 1020 and data at
// 1088, which with 8 + 96000 bytes ends the 97096-byte file.
const char* const kChunksJson =
    R"json([{"id": "bext", "id_hex": "62657874", "offset": 12, "size": 634, "details": {"description": "Scene 12A take 3", "originator": "Field Recorder", "originatorReference": "FR-0042", "originationDate": "2024-05-06", "originationTime": "07:08:09", "timeReference": 172800000, "timeReferenceTime": "01:00:00.000", "version": 2, "loudnessValue": -2300, "loudnessRange": 450, "maxTruePeakLevel": -100, "maxMomentaryLoudness": -1800, "maxShortTermLoudness": -2000, "codingHistory": "A=PCM,F=48000,W=16,M=mono,T=FR"}},
     {"id": "iXML", "id_hex": "69584d4c", "offset": 654, "size": 178, "details": {"project": "Harbour", "scene": "12A", "take": "3", "tape": "D01", "note": "wind", "document": "<?xml version=\"1.0\" encoding=\"UTF-8\"?><BWFXML><IXML_VERSION>1.5</IXML_VERSION><PROJECT>Harbour</PROJECT><SCENE>12A</SCENE><TAKE>3</TAKE><TAPE>D01</TAPE><NOTE>wind</NOTE></BWFXML>"}},
     {"id": "LIST", "id_hex": "4c495354", "offset": 864, "size": 40, "details": {"listType": "INFO", "items": [{"INAM": "港の朝"}, {"IART": "Kelvorin"}]}},
     {"id": "cue ", "id_hex": "63756520", "offset": 912, "size": 52, "details": {"pointCount": 2, "points": [{"id": 1, "position": 24000, "time": "00:00:00.500"}, {"id": 2, "position": 36000, "time": "00:00:00.750"}]}},
     {"id": "LIST", "id_hex": "4c495354", "offset": 972, "size": 40, "details": {"listType": "adtl", "items": [{"cueId": 1, "position": 24000, "time": "00:00:00.500", "label": "Start"}, {"cueId": 2, "position": 36000, "time": "00:00:00.750", "note": "Gull"}]}},
     {"id": "smpl", "id_hex": "736d706c", "offset": 1020, "size": 60, "details": {"midiUnityNote": 60, "midiPitchFraction": 0, "smpteFormat": 0, "smpteOffset": "00:00:00:00", "loopCount": 1, "loops": [{"cuePointId": 0, "type": 0, "start": 24000, "end": 35999, "playCount": 0}]}},
     {"id": "data", "id_hex": "64617461", "offset": 1088, "size": 96000}])json";

}  // namespace rich

TEST(ReportCommandTest, DetailsOfARichFileWhole)
{
    Report report;
    report.files.AddFile("rich.wav", rich::RichFile());
    const Outcome text = report.Run({"--details", "rich.wav"});
    EXPECT_EQ(text.status, 0);
    // Compares the whole detailed text, every line and empty line.
    EXPECT_EQ(text.out, rich::kDetailsText);

    const Outcome json = report.Run({"--json", "rich.wav"});
    const nlohmann::json line = nlohmann::json::parse(json.out);
    // JSON gives each chunk's details whether or not --details is asked for.
    EXPECT_EQ(line["chunks"], nlohmann::json::parse(rich::kChunksJson));

    // The JSON's report lines are the text report's, with --details or without.
    for (const bool withDetails : {false, true}) {
        std::vector<std::string> arguments{"rich.wav"};
        if (withDetails)
            arguments.insert(arguments.begin(), "--details");
        // Each run is made without and then with --json, on the same argument list.
        const std::string plain = report.Run(arguments).out;
        arguments.insert(arguments.begin(), "--json");
        const nlohmann::json object = nlohmann::json::parse(report.Run(arguments).out);
        std::string joined;
        // The report lines, each given its newline, must rebuild the text output exactly.
        for (const nlohmann::json& reportLine : object["report"])
            joined += reportLine.get<std::string>() + "\n";
        EXPECT_EQ(joined, plain) << withDetails;
    }
}

}  // namespace
}  // namespace kelvorin
