// A repaired copy differs from the original only in its size fields and in
// what it leaves out at the end; every other byte is the original's.
#include "inspect/RepairCopy.h"
#include "MemoryFileSystem.h"
#include "WaveBuilder.h"
#include "present/Verdicts.h"
#include "platform/PathNames.h"
#include "inspect/WaveWalk.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvorin {
namespace {

using Bytes = WaveBuilder::Bytes;

// Builds n bytes that count up from `from`, wrapping past 255 through the uint8_t cast; Count(3,
// 0x41) gives 0x41, 0x42, 0x43, and an n of zero or less gives an empty vector. Because the values
// differ from byte to byte, a wrong offset or a dropped byte shows up when two vectors are
// compared.
Bytes Count(int n, std::uint8_t from = 1)
{
    Bytes bytes;
    for (int i = 0; i < n; ++i)
        bytes.push_back(static_cast<std::uint8_t>(from + i));
    return bytes;
}

// Takes the first vector by value, so the caller's bytes stay as they were, then appends the
// second and returns the joined copy; the tests use it to put bytes past the end of what a builder
// writes.
Bytes Join(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Sixteen-bit stereo makes each frame four bytes, so every cut in the rows lands on a multiple of
// four. The 8-bit mono format has one-byte frames, so any data length is whole frames and only the
// pad byte rule comes into play.
const PcmFormat kStereo16At8000 = ConsistentFormat(2, 8000, 16);
const PcmFormat kMono8 = ConsistentFormat(1, 8000, 8);

// RF64 with a ds64 chunk that holds both sizes; the 32-bit fields say "see ds64".
WaveBuilder Rf64Start(std::int64_t riffSize, std::int64_t dataSize, std::int64_t sampleCount = 0)
{
    // The 32-bit RIFF size is written as -1 here, and the rows pass -1 as the data chunk's size
    // too; RF64 reads that all-ones value as "look in ds64".
    WaveBuilder b;
    b.Start("RF64").RiffSize(-1);
    // The ds64 body is 28 bytes: the 64-bit RIFF size, data size and sample count, then a 32-bit
    // table length of zero. In the rf64 row the copy's RIFF size of 80 is its 88-byte file less
    // the 8-byte RIFF header: 12 for the start, 36 for ds64, 24 for fmt, 8 for the data header and
    // 8 of sound.
    b.Tag("ds64").Int32(28).Int64(riffSize).Int64(dataSize).Int64(sampleCount).Int32(0);
    return b;
}

// One row drives both parameterised tests. The first compares the written copy and its steps; the
// second reads the same repair through a view that writes nothing.
struct RepairRow {
    const char* name;
    Bytes input;
    RepairStatus status;
    Bytes expected;  // the copy; empty when none is made
    // Steps are compared in order, so the repair must report them in the listed sequence, and in
    // every row that has a RIFF size step it comes last.
    std::vector<RepairKind> steps;
    // Left as None in every row where the repair goes ahead or there is nothing to repair.
    RepairProblem problem = RepairProblem::None;
    // What a player reads where no copy is made: the data as declared.
    Bytes heard = {};
};

// gtest calls this to print a parameter, so a failing row shows its name rather than every byte of
// its vectors; the other PrintTo overloads below do the same for their rows.
void PrintTo(const RepairRow& row, std::ostream* os) { *os << row.name; }

std::vector<RepairRow> RepairRows()
{
    // Only the rejected row uses this, to size a run of 0x20 bytes that is twenty bytes longer
    // than a valid header.
    const Bytes header = WaveBuilder().Header(kStereo16At8000).Build();
    // Sizes in the rows trace from a 36-byte header (12 for the RIFF start, 24 for fmt) and
    // four-byte frames. In the first row, ten sound bytes under a declared 16 keep two whole
    // frames, so the copy's data size is 8 and its RIFF size is 44 = 4 + 24 + 8 + 8. The odd
    // 7-byte mono data gains its pad byte: 4 + 24 + 8 + 7 + 1 = 44. In the stale row, 14 extra
    // bytes give three whole frames, so data grows to 8 + 12 = 20 and two bytes are dropped.
    return {
        {"cut_data_to_whole_frames",
         WaveBuilder().Header(kStereo16At8000).Chunk("data", 16, Count(10)).RiffSize(52).Build(),
         RepairStatus::Repaired,
         WaveBuilder().Header(kStereo16At8000).Chunk("data", 8, Count(8)).RiffSize(44).Build(),
         {RepairKind::CutData, RepairKind::RiffSize}},
        {"cut_odd_data_gets_its_pad_byte",
         WaveBuilder().Header(kMono8).Chunk("data", 20, Count(7)).RiffSize(56).Build(),
         RepairStatus::Repaired,
         WaveBuilder().Header(kMono8).Chunk("data", 7, Count(7)).Pad().RiffSize(44).Build(),
         {RepairKind::CutData, RepairKind::RiffSize}},
        {"unfinished_size_zero",
         WaveBuilder().Header(kStereo16At8000).Chunk("data", 0, Count(9)).RiffSize(36).Build(),
         RepairStatus::Repaired,
         WaveBuilder().Header(kStereo16At8000).Chunk("data", 8, Count(8)).RiffSize(44).Build(),
         {RepairKind::UnfinishedData, RepairKind::RiffSize}},
        {"unfinished_size_all_ones",
         WaveBuilder().Header(kStereo16At8000).Chunk("data", -1, Count(12)).RiffSize(-1).Build(),
         RepairStatus::Repaired,
         WaveBuilder().Header(kStereo16At8000).Chunk("data", 12, Count(12)).RiffSize(48).Build(),
         {RepairKind::UnfinishedData, RepairKind::RiffSize}},
        {"chunk_cut_after_the_data_is_dropped",
         WaveBuilder().Header(kStereo16At8000).Data(Count(8)).Chunk("LIST", 100, Count(10)).RiffSize(152).Build(),
         RepairStatus::Repaired,
         WaveBuilder().Header(kStereo16At8000).Data(Count(8)).Build(),
         {RepairKind::DroppedChunk, RepairKind::RiffSize}},
        {"bytes_after_the_riff_body_are_dropped",
         Join(WaveBuilder().Header(kStereo16At8000).Data(Count(8)).Build(), Count(3, 0x41)),
         RepairStatus::Repaired,
         WaveBuilder().Header(kStereo16At8000).Data(Count(8)).Build(),
         {RepairKind::TrailingBytes}},
        // The sound after a data size a writer stopped updating is taken in,
        // to the last whole frame, whether the RIFF size counts it or not.
        {"sound_after_a_stale_data_size_taken_in",
         Join(WaveBuilder().Header(kStereo16At8000).Data(Count(8)).Build(), Count(14, 0x80)),
         RepairStatus::Repaired,
         WaveBuilder().Header(kStereo16At8000).Chunk("data", 20, Join(Count(8), Count(12, 0x80))).Build(),
         {RepairKind::StaleData, RepairKind::RiffSize}},
        {"sound_after_a_stale_data_size_in_the_riff_size",
         Join(WaveBuilder().Header(kStereo16At8000).Data(Count(8)).RiffSize(60).Build(), Count(12, 0x80)),
         RepairStatus::Repaired,
         WaveBuilder().Header(kStereo16At8000).Chunk("data", 20, Join(Count(8), Count(12, 0x80))).Build(),
         {RepairKind::StaleData, RepairKind::RiffSize}},
        {"stale_size_sets_the_fact_count",
         Join(WaveBuilder().Header(kStereo16At8000).Chunk("fact", pieces::Le32(2)).Data(Count(8)).Build(),
              Count(8, 0x80)),
         RepairStatus::Repaired,
         WaveBuilder()
             .Header(kStereo16At8000)
             .Chunk("fact", pieces::Le32(4))
             .Chunk("data", 16, Join(Count(8), Count(8, 0x80)))
             .Build(),
         {RepairKind::StaleData, RepairKind::FactCount, RepairKind::RiffSize}},
        // Bytes that may not be sound are neither taken in nor dropped.
        {"far_more_bytes_than_the_data_declares",
         Join(WaveBuilder().Header(kStereo16At8000).Data(Count(4)).Build(), Count(400, 0x80)),
         RepairStatus::CannotRepair,
         {},
         {},
         RepairProblem::DoubtfulSound,
         WaveBuilder().Header(kStereo16At8000).Data(Count(4)).Build()},
        // A tag appended after the RIFF end is kept: the RIFF size grows.
        {"chunks_after_the_riff_end_are_kept",
         WaveBuilder().Header(kStereo16At8000).Data(Count(8)).Chunk("LIST", Count(4)).RiffSize(44).Build(),
         RepairStatus::Repaired,
         WaveBuilder().Header(kStereo16At8000).Data(Count(8)).Chunk("LIST", Count(4)).Build(),
         {RepairKind::RiffSize}},
        {"chunks_after_the_riff_end_kept_and_stray_bytes_dropped",
         Join(WaveBuilder().Header(kStereo16At8000).Data(Count(8)).Chunk("LIST", Count(4)).RiffSize(44).Build(),
              Bytes{0xFF, 0xFE, 0xFD}),
         RepairStatus::Repaired,
         WaveBuilder().Header(kStereo16At8000).Data(Count(8)).Chunk("LIST", Count(4)).Build(),
         {RepairKind::TrailingBytes, RepairKind::RiffSize}},
        // Both at once: the cut data's size set and the pad put in, in one
        // copy that shows no damage.
        {"missing_pad_before_cut_data",
         WaveBuilder().Header(kStereo16At8000).Chunk("junk", Count(3)).Chunk("data", 16, Count(10)).RiffSize(64).Build(),
         RepairStatus::Repaired,
         WaveBuilder().Header(kStereo16At8000).Chunk("junk", Count(3)).Pad().Chunk("data", 8, Count(8)).Build(),
         {RepairKind::CutData, RepairKind::PadByte, RepairKind::RiffSize}},
        {"missing_pad_byte_put_in",
         WaveBuilder().Header(kStereo16At8000).Chunk("junk", Count(3)).Data(Count(8)).Build(),
         RepairStatus::Repaired,
         WaveBuilder().Header(kStereo16At8000).Chunk("junk", Count(3)).Pad().Data(Count(8)).Build(),
         {RepairKind::PadByte, RepairKind::RiffSize}},
        {"cut_header_left_out",
         Join(WaveBuilder().Header(kStereo16At8000).Data(Count(8)).RiffSize(60).Build(), Bytes{'L', 'I', 'S'}),
         RepairStatus::Repaired,
         WaveBuilder().Header(kStereo16At8000).Data(Count(8)).Build(),
         {RepairKind::DroppedHeader, RepairKind::RiffSize}},
        // Only the bytes past the last whole frame go; the chunk after the
        // data moves up, and the fact count follows the data.
        {"partial_frame_left_out",
         WaveBuilder().Header(kStereo16At8000).Chunk("fact", pieces::Le32(3)).Data(Count(10)).Chunk("LIST", Count(4)).Build(),
         RepairStatus::Repaired,
         WaveBuilder().Header(kStereo16At8000).Chunk("fact", pieces::Le32(2)).Data(Count(8)).Chunk("LIST", Count(4)).Build(),
         {RepairKind::PartialFrame, RepairKind::FactCount, RepairKind::RiffSize}},
        {"cut_data_sets_its_fact_count",
         WaveBuilder().Header(kStereo16At8000).Chunk("fact", pieces::Le32(4)).Chunk("data", 16, Count(10)).RiffSize(64).Build(),
         RepairStatus::Repaired,
         WaveBuilder().Header(kStereo16At8000).Chunk("fact", pieces::Le32(2)).Chunk("data", 8, Count(8)).RiffSize(56).Build(),
         {RepairKind::CutData, RepairKind::FactCount, RepairKind::RiffSize}},
        {"riff_size_set_to_the_file",
         WaveBuilder().Header(kStereo16At8000).Data(Count(8)).Chunk("LIST", Count(4)).RiffSize(30).Build(),
         RepairStatus::Repaired,
         WaveBuilder().Header(kStereo16At8000).Data(Count(8)).Chunk("LIST", Count(4)).Build(),
         {RepairKind::RiffSize}},
        {"rf64_sizes_set_in_ds64",
         Rf64Start(1000, 800).Format(kStereo16At8000).Chunk("data", -1, Count(10)).Build(),
         RepairStatus::Repaired,
         Rf64Start(80, 8, 2).Format(kStereo16At8000).Chunk("data", -1, Count(8)).Build(),
         {RepairKind::CutData, RepairKind::Ds64Count, RepairKind::RiffSize}},
        {"whole_file_gets_no_copy",
         WaveBuilder().Header(kStereo16At8000).Data(Count(8)).Build(),
         RepairStatus::NothingToRepair,
         {},
         {}},
        {"no_data_chunk",
         WaveBuilder().Header(kStereo16At8000).Chunk("LIST", Count(12)).Build(),
         RepairStatus::CannotRepair,
         {},
         {},
         RepairProblem::NoData},
        {"format_chunk_cut",
         WaveBuilder().Start().Format(kStereo16At8000, 200).Raw(Count(40)).Build(),
         RepairStatus::CannotRepair,
         {},
         {},
         RepairProblem::FormatCut},
        // What a decoder reads of an ADPCM block cut short stays: the header
        // and whole words after it, 1 + 24 x 8 frames of 100 bytes.
        {"cut_ima_block_kept",
         WaveBuilder()
             .Header({0x11, 1, 8000, 4055, 256, 4}, 20)
             .Int16(2)
             .Int16(505)
             .Chunk("fact", pieces::Le32(2020))
             .Chunk("data", 1024, Count(614))
             .RiffSize(1076)
             .Build(),
         RepairStatus::Repaired,
         WaveBuilder()
             .Header({0x11, 1, 8000, 4055, 256, 4}, 20)
             .Int16(2)
             .Int16(505)
             .Chunk("fact", pieces::Le32(2 * 505 + 193))
             .Chunk("data", 612, Count(612))
             .Build(),
         {RepairKind::CutData, RepairKind::FactCount, RepairKind::RiffSize}},
        {"two_data_chunks",
         WaveBuilder().Header(kStereo16At8000).Data(Count(8)).Chunk("LIST", Count(4)).Data(Count(4)).Build(),
         RepairStatus::CannotRepair,
         {},
         {},
         RepairProblem::TwoDataChunks},
        {"not_a_wave_file", Bytes(header.size() + 20, 0x20), RepairStatus::Rejected, {}, {}},
    };
}

// The copy of sound past a stale data size plays every frame the original
// did: a last ADPCM block cut short, in a file without a fact chunk, counts
// its readable start in the copy's data chunk as it did past the old size.
TEST(RepairCopyPlayableTest, ACopyOfStaleSoundPlaysNoFewerFrames)
{
    // Two whole 256-byte IMA ADPCM blocks of 505 frames are declared, and 356 bytes follow. That
    // is one more whole block plus 100 bytes of a cut one: its 4-byte header and 24 four-byte
    // words of 8 frames each. That gives 3 × 505 + 1 + 24 × 8 = 1708 playable frames. The
    // cut_ima_block_kept row follows the same arithmetic: 614 bytes keep 612 = 2 × 256 + 100, and
    // the fact count becomes 2 × 505 + 193.
    const Bytes input = Join(WaveBuilder()
                                 .Header({0x11, 1, 8000, 4055, 256, 4}, 20)
                                 .Int16(2)
                                 .Int16(505)
                                 .Chunk("data", 512, Count(512))
                                 .Build(),
                             Count(356, 0x80));
    // Everything runs on an in-memory file system, so the test can see every path left behind.
    MemoryFileSystem disk;
    disk.AddFile("in.wav", input);
    ASSERT_EQ(RepairIntoCopy("in.wav", "out.wav", disk).status, RepairStatus::Repaired);
    WalkListener none;
    // Both files go through the same walk, so the check compares the playable frame count the
    // inspector reports rather than raw bytes.
    const Inspection original = WalkWaveFile("in.wav", disk, none);
    const Inspection copy = WalkWaveFile("out.wav", disk, none);
    ASSERT_TRUE(original.data && copy.data);
    EXPECT_EQ(original.data->playableFrames, std::optional<std::uint64_t>(3 * 505 + 1 + 24 * 8));
    // Equal counts mean the copy's data chunk, now sized to hold the taken-in bytes, loses none of
    // the frames in the cut last block.
    EXPECT_EQ(copy.data->playableFrames, original.data->playableFrames);
}

class RepairCopyTest : public testing::TestWithParam<RepairRow> {};

TEST_P(RepairCopyTest, WritesTheExpectedBytesAndNothingElse)
{
    const RepairRow& row = GetParam();
    MemoryFileSystem disk;
    // The original starts alone on the disk, so any other path found afterwards was written by the
    // repair.
    disk.AddFile("in.wav", row.input);

    const RepairResult result = RepairIntoCopy("in.wav", "out.wav", disk);

    // Status and problem are checked for every row, including the rows where no copy is made.
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.problem, row.problem);
    std::vector<RepairKind> kinds;
    for (const RepairStep& step : result.steps)
        kinds.push_back(step.kind);
    // Steps are checked only when a copy is made; for any other status the steps that come back
    // are left unchecked.
    if (row.status == RepairStatus::Repaired) {
        EXPECT_EQ(kinds, row.steps);
    }
    // Rows with no copy expect empty bytes here, and the path list below confirms that out.wav was
    // never created.
    EXPECT_EQ(disk.BytesOf("out.wav"), row.expected);
    // The original must come through the repair byte for byte unchanged.
    EXPECT_EQ(disk.BytesOf("in.wav"), row.input);
    // No temporary file is left beside the copy.
    const std::vector<std::string> expectedPaths =
        row.expected.empty() ? std::vector<std::string>{"in.wav"} : std::vector<std::string>{"in.wav", "out.wav"};
    // Comparing the whole path list catches a leftover temporary file under any name, which
    // checking out.wav alone would miss.
    EXPECT_EQ(disk.Paths(), expectedPaths);
}

// The view a player reads: the same bytes as the copy, read three at a time
// across every edit, and nothing written. A whole file reads as it is.
TEST_P(RepairCopyTest, ItsViewReadsTheCopyInPlace)
{
    const RepairRow& row = GetParam();
    MemoryFileSystem disk;
    disk.AddFile("in.wav", row.input);
    WalkListener none;

    // The view is opened from an inspection rather than from a path. It must give the repaired
    // bytes by reading the original through the edits, without writing anything.
    const RepairedSound sound = OpenRepairedView(WalkWaveFile("in.wav", disk, none), disk);

    // A view exists for every repaired or whole file. Where no copy is made, it also exists for
    // rows that give the bytes a player hears. Rejected rows and the other unrepairable rows get
    // no view.
    const bool readable = row.status == RepairStatus::Repaired || row.status == RepairStatus::NothingToRepair ||
                          !row.heard.empty();
    // The assertion stops the test when the view is missing, so the code below only touches
    // sound.view when it exists.
    ASSERT_EQ(sound.view != nullptr, readable);
    // Rows with heard bytes report no problem even though no copy is made. A file that is not a
    // wave at all reports NoData through the view, while the copy reports Rejected. Otherwise the
    // view's problem matches the copy's.
    const RepairProblem expectedProblem = !row.heard.empty()                      ? RepairProblem::None
                                          : row.status == RepairStatus::Rejected ? RepairProblem::NoData
                                                                                 : row.problem;
    EXPECT_EQ(sound.problem, expectedProblem);
    if (readable) {
        // A whole file reads as its input, a repaired one as its copy, and a doubtful one as the
        // data it declares.
        const Bytes expected = !row.heard.empty()                     ? row.heard
                               : row.status == RepairStatus::Repaired ? row.expected
                                                                      : row.input;
        ASSERT_EQ(sound.view->Length(), static_cast<std::int64_t>(expected.size()));
        // Five spare 0xEE bytes let the last three-byte read run past the expected length without
        // writing out of bounds. Any such extra bytes then show up in the comparison once read is
        // cut back to what was actually read.
        Bytes read(expected.size() + 5, 0xEE);
        std::size_t at = 0;
        // Reading three bytes at a time puts read boundaries across each edited field and each
        // cut. The loop ends at the first read that returns zero.
        while (const std::size_t n = sound.view->ReadAt(static_cast<std::int64_t>(at), read.data() + at, 3))
            at += n;
        read.resize(at);
        EXPECT_EQ(read, expected);
    }
    // Only the original stays on the disk: opening and reading a view writes nothing, not even a
    // temporary file.
    EXPECT_EQ(disk.Paths(), std::vector<std::string>{"in.wav"});
}

// Each row's name becomes its test name, so every name must be unique and a valid gtest name.
INSTANTIATE_TEST_SUITE_P(Kinds, RepairCopyTest, testing::ValuesIn(RepairRows()),
                         [](const auto& info) { return std::string(info.param.name); });

// Takes the bytes by value and changes one of them; at() throws when the offset is past the end.
// Offset 50 falls six bytes into the sound of kCutFile and of its copy, after the 36-byte header
// and the 8-byte data header.
Bytes ChangedAt(Bytes bytes, std::size_t at, std::uint8_t value)
{
    bytes.at(at) = value;
    return bytes;
}

// The first repair row's input: ten bytes under a declared 16, with a RIFF size of 52 that counts
// the declared bytes. Its repair cuts the data size to 8 and the RIFF size to 44, as RepairLines
// reports later.
const Bytes kCutFile = WaveBuilder().Header(kStereo16At8000).Chunk("data", 16, Count(10)).RiffSize(52).Build();

// RepairIntoCopy refuses a target that already exists: the three bytes there are kept, and no
// temporary file is left beside them.
TEST(RepairTargetTest, RefusesATargetThatExistsAndLeavesItAlone)
{
    MemoryFileSystem disk;
    disk.AddFile("in.wav", kCutFile);
    disk.AddFile("out.wav", Count(3));

    const RepairResult result = RepairIntoCopy("in.wav", "out.wav", disk);

    EXPECT_EQ(result.status, RepairStatus::WriteFailed);
    EXPECT_EQ(result.problem, RepairProblem::TargetExists);
    EXPECT_EQ(disk.BytesOf("out.wav"), Count(3));
    EXPECT_EQ(disk.Paths(), (std::vector<std::string>{"in.wav", "out.wav"}));
}

// A target that exists is left as it is when it holds the very copy the
// repair would write, so that a repair can run again; otherwise refused.
struct ExistingCopyRow {
    const char* name;
    // Maps the bytes a fresh repair writes to the bytes placed at the target beforehand.
    std::function<Bytes(Bytes copy)> existing;  // from the copy a repair writes
    RepairStatus status;
    RepairProblem problem;
};

void PrintTo(const ExistingCopyRow& row, std::ostream* os) { *os << row.name; }

class RepairExistingCopyTest : public testing::TestWithParam<ExistingCopyRow> {};

TEST_P(RepairExistingCopyTest, KeepsTheSameCopyAndRefusesAnyOther)
{
    const ExistingCopyRow& row = GetParam();
    MemoryFileSystem disk;
    disk.AddFile("in.wav", kCutFile);
    // A first repair to another path gives the exact copy, so each row builds its target from real
    // output rather than from a hand-built expectation.
    ASSERT_EQ(RepairIntoCopy("in.wav", "made.wav", disk).status, RepairStatus::Repaired);
    const Bytes existing = row.existing(disk.BytesOf("made.wav"));
    disk.AddFile("out.wav", existing);
    // The file facts are taken before the repair and compared after it, to show the target was not
    // rewritten, even with the same bytes.
    const std::optional<FileFacts> before = disk.QueryFile("out.wav");
    WalkListener none;

    // With KeepSameCopy, a second run accepts a target that already holds the identical copy. Any
    // difference, even one extra byte, is still refused.
    const RepairResult result =
        RepairInspectedFile(WalkWaveFile("in.wav", disk, none), "out.wav", disk, ExistingTarget::KeepSameCopy);

    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.problem, row.problem);
    EXPECT_EQ(disk.QueryFile("out.wav"), before);
    EXPECT_EQ(disk.BytesOf("out.wav"), existing);
    // made.wav is kept from the first repair, and nothing else is added beside the target.
    EXPECT_EQ(disk.Paths(), (std::vector<std::string>{"in.wav", "made.wav", "out.wav"}));
}

INSTANTIATE_TEST_SUITE_P(
    Targets, RepairExistingCopyTest,
    testing::Values(ExistingCopyRow{"the_same_copy", [](Bytes copy) { return copy; }, RepairStatus::AlreadyRepaired,
                                    RepairProblem::None},
                    ExistingCopyRow{"a_sample_differs", [](Bytes copy) { return ChangedAt(copy, 50, 0x7F); },
                                    RepairStatus::WriteFailed, RepairProblem::TargetExists},
                    ExistingCopyRow{"a_byte_longer", [](Bytes copy) { return Join(copy, {0}); },
                                    RepairStatus::WriteFailed, RepairProblem::TargetExists}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RepairTargetTest, AFullDiskLeavesNoPartialFile)
{
    MemoryFileSystem disk;
    disk.AddFile("in.wav", kCutFile);
    // A 20-byte limit is smaller than the 52-byte copy, so the write cannot finish. The result
    // carries the system's text for a full disk, and no partial file remains.
    disk.LimitSpace(20);

    const RepairResult result = RepairIntoCopy("in.wav", "out.wav", disk);

    EXPECT_EQ(result.status, RepairStatus::WriteFailed);
    EXPECT_EQ(result.detail, "No space left on device");
    EXPECT_EQ(disk.Paths(), std::vector<std::string>{"in.wav"});
}

// The original changed after the walk, before the copy opens it or while
// the copy reads it: a copy of it would hold bytes no inspection saw, so
// none is made and nothing is left behind.
struct ChangeRow {
    const char* name;
    bool whileCopying;  // at the copy's first read rather than before it opens the file
    // Runs either at once, before the repair opens the original, or from the read hook, as
    // whileCopying picks.
    std::function<void(MemoryFileSystem&)> change;
    // The row that expects the copy to go ahead sets this to None.
    RepairProblem problem = RepairProblem::InputChanged;
};

void PrintTo(const ChangeRow& row, std::ostream* os) { *os << row.name; }

class RepairInputChangeTest : public testing::TestWithParam<ChangeRow> {};

TEST_P(RepairInputChangeTest, RefusesTheCopyAndLeavesNothing)
{
    const ChangeRow& row = GetParam();
    MemoryFileSystem disk;
    disk.AddFile("in.wav", kCutFile);
    WalkListener none;
    // The inspection is taken first. The change then lands between it and the copy: either at
    // once, or through WhenRead when the copy first reads the original.
    const Inspection inspection = WalkWaveFile("in.wav", disk, none);
    if (row.whileCopying)
        disk.WhenRead("in.wav", [&] { row.change(disk); });
    else
        row.change(disk);

    // No ExistingTarget is passed, so the call's default applies; out.wav does not exist here in
    // any case.
    const RepairResult result = RepairInspectedFile(inspection, "out.wav", disk);

    EXPECT_EQ(result.problem, row.problem);
    // Only the unchanged reread expects a copy. Every change, even one that leaves the same bytes,
    // must give CannotRepair and leave the original alone on the disk.
    if (row.problem == RepairProblem::None) {
        EXPECT_EQ(result.status, RepairStatus::Repaired);
        EXPECT_EQ(disk.Paths(), (std::vector<std::string>{"in.wav", "out.wav"}));
    } else {
        EXPECT_EQ(result.status, RepairStatus::CannotRepair);
        EXPECT_EQ(disk.Paths(), std::vector<std::string>{"in.wav"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RepairInputChangeTest,
    testing::Values(ChangeRow{"read_again_unchanged", true, [](MemoryFileSystem&) {}, RepairProblem::None},
                    ChangeRow{"swapped_for_the_same_bytes", false,
                              [](MemoryFileSystem& d) { d.AddFile("in.wav", kCutFile); }},
                    ChangeRow{"written_again_with_the_same_bytes", false,
                              [](MemoryFileSystem& d) { d.Overwrite("in.wav", kCutFile); }},
                    ChangeRow{"samples_written_over_at_the_same_size", false,
                              [](MemoryFileSystem& d) { d.Overwrite("in.wav", ChangedAt(kCutFile, 50, 0x7F)); }},
                    ChangeRow{"samples_written_over_while_copied", true,
                              [](MemoryFileSystem& d) { d.Overwrite("in.wav", ChangedAt(kCutFile, 50, 0x7F)); }},
                    ChangeRow{"swapped_while_copied", true,
                              [](MemoryFileSystem& d) { d.AddFile("in.wav", ChangedAt(kCutFile, 50, 0x7F)); }},
                    ChangeRow{"grown_while_copied", true,
                              [](MemoryFileSystem& d) { d.Overwrite("in.wav", Join(kCutFile, Count(8))); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RepairLinesTest, TellEachChangeAndWhereTheCopyWent)
{
    MemoryFileSystem disk;
    disk.AddFile("in.wav", kCutFile);

    // The three lines say, in Japanese, that the data length went from 16 to 8 bytes, that the
    // RIFF size went from 52 to 44, and that the copy was saved from in.wav to out.wav.
    EXPECT_EQ(RepairLines(RepairIntoCopy("in.wav", "out.wav", disk)),
              (std::vector<std::string>{"修復: データ長を 16 から 8バイトにしました。",
                                        "修復: RIFFのサイズを 52 から 44バイトにしました。",
                                        "修復したコピーを保存しました: in.wav → out.wav"}));
    // The second run finds the out.wav the first one wrote, so it gives a single line saying
    // out.wav already exists.
    EXPECT_EQ(RepairLines(RepairIntoCopy("in.wav", "out.wav", disk)),
              std::vector<std::string>{"修復したコピーを保存できません: out.wav はすでにあります。"});
}

// The sample counts that follow the data are changes too: each has its line.
TEST(RepairLinesTest, TellTheSampleCountsSet)
{
    MemoryFileSystem disk;
    disk.AddFile("fact.wav", WaveBuilder()
                                 .Header(kStereo16At8000)
                                 .Chunk("fact", pieces::Le32(4))
                                 .Chunk("data", 16, Count(10))
                                 .RiffSize(64)
                                 .Build());
    // This RF64 file declares a sample count of zero in ds64; the repair sets it to 2, one for
    // each of the two frames it keeps.
    disk.AddFile("rf64.wav", Rf64Start(1000, 800).Format(kStereo16At8000).Chunk("data", -1, Count(10)).Build());

    const std::vector<std::string> fact = RepairLines(RepairIntoCopy("fact.wav", "fact-out.wav", disk));
    const std::vector<std::string> rf64 = RepairLines(RepairIntoCopy("rf64.wav", "rf64-out.wav", disk));

    // Lines follow the order of the steps. The data cut comes first, so the sample count line is
    // always the second.
    ASSERT_GE(fact.size(), 2u);
    EXPECT_EQ(fact[1], "修復: factチャンクのサンプル数を 4 から 2にしました。");
    ASSERT_GE(rf64.size(), 2u);
    EXPECT_EQ(rf64[1], "修復: ds64チャンクのサンプル数を 0 から 2にしました。");
}

// Each row checks both naming functions on one input: the target placed in a chosen folder, and
// the suggested path beside the input.
struct NameRow {
    const char* name;
    std::string input;
    std::string folder;
    std::string target;     // RepairTargetIn(folder, input)
    std::string suggested;  // SuggestedRepairPath(input)
};

void PrintTo(const NameRow& row, std::ostream* os) { *os << row.name; }

class RepairNameTest : public testing::TestWithParam<NameRow> {};

// A folder given without a separator at its end gets the system's own.
#ifdef _WIN32
const std::string kSeparator = "\\";
#else
// A folder given without a separator at its end is joined to the file name with this separator; a
// folder that already ends in "/" is used as it is.
const std::string kSeparator = "/";
#endif

TEST_P(RepairNameTest, KeepsTheFileNameAndItsFolder)
{
    const NameRow& row = GetParam();
    // The input's own folders are dropped and its file name is kept exactly, including the case of
    // its extension.
    EXPECT_EQ(RepairTargetIn(row.folder, row.input), row.target);
    // The suggestion stays beside the input and always ends in "-repaired.wav". A ".WAV" extension
    // is replaced, a name without an extension gains one, a dot in a folder is not taken as an
    // extension, and a leading dot stays part of a hidden name.
    EXPECT_EQ(SuggestedRepairPath(row.input), row.suggested);
}

INSTANTIATE_TEST_SUITE_P(
    Names, RepairNameTest,
    testing::Values(
        NameRow{"bare_name", "take.wav", "out", "out" + kSeparator + "take.wav", "take-repaired.wav"},
        NameRow{"folder_with_slash", "rec/day 1/take.WAV", "out/", "out/take.WAV", "rec/day 1/take-repaired.wav"},
        NameRow{"dot_in_folder_only", "rec.d/take", "o", "o" + kSeparator + "take", "rec.d/take-repaired.wav"},
        NameRow{"hidden_file", "rec/.take", "o", "o" + kSeparator + ".take", "rec/.take-repaired.wav"}),
    [](const auto& info) { return std::string(info.param.name); });

// The hidden name a copy is written under, for a final name of any length:
// never longer than the folder takes, cut at a character's start.
struct TemporaryNameRow {
    const char* name;
    std::string final;
    NameMeasure measure;
    std::string expected;  // with the tail ".12-0.part", in at most 255
};

void PrintTo(const TemporaryNameRow& row, std::ostream* os) { *os << row.name; }

class TemporaryNameTest : public testing::TestWithParam<TemporaryNameRow> {};

TEST_P(TemporaryNameTest, StaysWithinTheLongestName)
{
    const TemporaryNameRow& row = GetParam();
    // The leading dot and the ten-unit tail both count against the 255 limit. That leaves 255 − 1
    // − 10 = 244 units for the final name, counted in bytes or in UTF-16 units as the row says.
    EXPECT_EQ(TemporaryNameFor(row.final, ".12-0.part", 255, row.measure), row.expected);
}

// Repeats text n times; an n of zero gives an empty string.
std::string Times(int n, const std::string& text)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += text;
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Names, TemporaryNameTest,
    testing::Values(TemporaryNameRow{"short_name_whole", "take.wav", NameMeasure::Bytes, ".take.wav.12-0.part"},
                    TemporaryNameRow{"longest_name_cut", Times(251, "x") + ".wav", NameMeasure::Bytes,
                                     "." + Times(244, "x") + ".12-0.part"},
                    TemporaryNameRow{"cut_at_a_character", Times(85, "\u97F3"), NameMeasure::Bytes,
                                     "." + Times(81, "\u97F3") + ".12-0.part"},
                    TemporaryNameRow{"utf16_units_count_characters", Times(85, "\u97F3"), NameMeasure::Utf16Units,
                                     "." + Times(85, "\u97F3") + ".12-0.part"},
                    TemporaryNameRow{"pairs_beyond_the_basic_plane", Times(130, "\U0001F600"), NameMeasure::Utf16Units,
                                     "." + Times(122, "\U0001F600") + ".12-0.part"}),
    [](const auto& info) { return std::string(info.param.name); });

// --repair-dir's names: one an input, in input order, never two alike, an
// input's own name left to it.
struct FolderNamesRow {
    const char* name;
    std::vector<std::string> inputs;
    std::vector<std::string> targets;  // in the folder "out/"
};

void PrintTo(const FolderNamesRow& row, std::ostream* os) { *os << row.name; }

class RepairFolderNamesTest : public testing::TestWithParam<FolderNamesRow> {};

TEST_P(RepairFolderNamesTest, NumbersANameMetAgain)
{
    // The namer is given every input before any name is asked for, so it can hold an input's own
    // name free for it even when that input comes later.
    RepairNamesInFolder names("out/", GetParam().inputs);
    std::vector<std::string> targets;
    for (const std::string& input : GetParam().inputs)
        targets.push_back(names.Next(input));
    EXPECT_EQ(targets, GetParam().targets);
}

// Names compare as the file system compares them.
#ifdef _WIN32
const FolderNamesRow kCaseRow{"case_is_one_name_on_windows", {"a/T.WAV", "b\\t.wav"}, {"out/T.WAV", "out/t-2.wav"}};
#else
// Outside Windows, T.WAV and t.wav are two names and each keeps its own. On Windows they clash,
// and the second becomes t-2.wav in its own case.
const FolderNamesRow kCaseRow{"case_tells_names_apart", {"a/T.WAV", "b/t.wav"}, {"out/T.WAV", "out/t.wav"}};
#endif

// A name met again gets -2, -3 and so on, before its extension or at its end when it has none. A
// numbered name that belongs to another input is skipped, so b/t.wav takes t-3.wav whenever an
// input, earlier or later, owns t-2.wav.
INSTANTIATE_TEST_SUITE_P(
    Names, RepairFolderNamesTest,
    testing::Values(FolderNamesRow{"first_of_each_name_keeps_it", {"a/x.wav", "b/y.wav"}, {"out/x.wav", "out/y.wav"}},
                    FolderNamesRow{"name_met_again",
                                   {"a/t.wav", "b/t.wav", "c/t.wav"},
                                   {"out/t.wav", "out/t-2.wav", "out/t-3.wav"}},
                    FolderNamesRow{"hidden_and_bare_names",
                                   {"a/.take", "b/.take", "a/take", "b/take"},
                                   {"out/.take", "out/.take-2", "out/take", "out/take-2"}},
                    FolderNamesRow{"numbered_name_held_by_an_earlier_input",
                                   {"t-2.wav", "a/t.wav", "b/t.wav"},
                                   {"out/t-2.wav", "out/t.wav", "out/t-3.wav"}},
                    FolderNamesRow{"numbered_name_left_to_a_later_input_of_it",
                                   {"a/t.wav", "b/t.wav", "t-2.wav"},
                                   {"out/t.wav", "out/t-3.wav", "out/t-2.wav"}},
                    kCaseRow),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvorin
