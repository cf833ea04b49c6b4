// Form1 through a recording toolkit: the layout it asks for, the load order
// and what a press does. No display needed.
#include "app/window/Form1.h"
#include "Inspection.h"
#include "RecordingList.h"
#include "RecordingSoundService.h"
#include "RecordingToolkit.h"
#include "WaveBuilder.h"
#include "app/window/CheckWaveHeader.h"
#include "scan/AudioScan.h"
#include "present/DetailLines.h"
#include "present/ScanLines.h"
#include "present/ScanWindowLines.h"
#include "present/Verdicts.h"
#include "toolkit/TextWidth.h"
#include "inspect/WaveWalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvorin {
namespace {

// A Form1 over the recording toolkit, files in memory and the recording
// sound service. A test adds its files, then starts the window.
class Form1Test : public testing::Test {
protected:
    // The window as the program makes it for ARGUMENT, not shown yet.
    Form1& StartForm(const std::string& argument)
    {
        // emplace destroys any Form1 left from an earlier call before building the new one.
        // Building only asks the toolkit for the window and its controls; nothing is read from the
        // files until Show, so a test may still add files after this call as long as it does so
        // before showing.
        form_.emplace(toolkit, files, sound, argument);
        return *form_;
    }
    // Made and shown: the report is in the list and the plot drawn.
    Form1& ShowForm(const std::string& argument)
    {
        // Show is where the file is inspected, the report filled and the strip drawn. ShowForm
        // returns only after all three, so tests that use it can snapshot the list and events at
        // once.
        StartForm(argument).Show();
        return *form_;
    }

    // The three fakes keep what the window asks of them in public fields, such as events, lines,
    // opens and played, which the tests read and clear directly.
    RecordingToolkit toolkit;
    MemoryFileSystem files;
    RecordingSoundService sound;

    std::optional<Form1> form_;  // last: it ends before what it uses
};

// Only the constructor runs here: the caption, the client area and the three controls must already
// be set before any Show.
TEST_F(Form1Test, AsksForTheLayoutInFocusOrder)
{
    StartForm("");

    EXPECT_EQ(toolkit.window.caption, "Kelvorin");
    // Packing the four numbers into vectors makes a failure print the whole rectangle at once
    // rather than only the first field that differs.
    EXPECT_EQ((std::vector<int>{toolkit.window.clientArea.left, toolkit.window.clientArea.top,
                                toolkit.window.clientArea.width, toolkit.window.clientArea.height}),
              (std::vector<int>{1485, 1455, 6630, 5040}));
    // ASSERT rather than EXPECT, so the indexing below never reads past a shorter controls vector.
    ASSERT_EQ(toolkit.controls.size(), 3u);
    // Flattens a control to "kind name left,top widthxheight caption", with " default" appended
    // when it is the default button. For example, the button becomes "button Command1 5400,120
    // 1095x495 再生！ default", so one string comparison checks every field.
    const auto describe = [](const RecordingToolkit::Control& c) {
        return c.kind + " " + c.name + " " + std::to_string(c.rect.left) + "," + std::to_string(c.rect.top) + " " +
               std::to_string(c.rect.width) + "x" + std::to_string(c.rect.height) + " " + c.caption +
               (c.isDefault ? " default" : "");
    };
    // The controls are compared in the order they were created, which is the focus order the test
    // name refers to.
    EXPECT_EQ(describe(toolkit.controls[0]), "list List1 0,0 5295x3480 コピー/すべて選択");
    EXPECT_EQ(describe(toolkit.controls[1]), "button Command1 5400,120 1095x495 再生！ default");
    // The picture has an empty caption, so its string ends with the space that follows the size.
    EXPECT_EQ(describe(toolkit.controls[2]), "picture Picture1 0,3480 6615x1560 ");
}

TEST_F(Form1Test, InspectsAndDrawsOnceBeforeTheWindowAppears)
{
    files.AddFile("a.wav", WaveBuilder().Header(ConsistentFormat(1, 8000, 8)).Data({1, 2, 3, 4}).Build());
    Form1& form = StartForm("a.wav");
    // The list is still empty after construction, which proves the constructor neither reads the
    // file nor writes the report.
    EXPECT_TRUE(toolkit.list.lines.empty()) << "nothing happens before the window is shown";

    // The second Show must do nothing more. The open count below is what proves this.
    form.Show();
    form.Show();

    // Each showing opens the file twice, once for the walk and once for the sample picks. A total
    // of 2 therefore means the second Show read nothing.
    EXPECT_EQ(files.opens, 2) << "once for the walk, once for the picks";
    EXPECT_TRUE(form.State().HeaderOK);
    EXPECT_EQ(toolkit.list.lines.front(), "ファイル名－ a.wav");
    ASSERT_FALSE(toolkit.events.empty());
    // The events also hold a "show" entry. Finding "clear plot" first means the strip is drawn
    // before the window appears.
    EXPECT_EQ(toolkit.events.front(), "clear plot") << "the plot is drawn before the first show";
}

TEST_F(Form1Test, DrawsTheSameStateAgainWhenThePictureIsMadeAnew)
{
    files.AddFile("a.wav", WaveBuilder().Header(ConsistentFormat(1, 8000, 8)).Data({1, 2, 3, 4}).Build());
    ShowForm("a.wav");
    // openFiles counts handles still open. Zero means both reads closed the file once they were
    // done.
    EXPECT_EQ(files.openFiles, 0) << "the window does not hold the file once it is drawn";
    const std::vector<std::string> firstDrawing = toolkit.events;
    const auto lines = toolkit.list.lines;
    toolkit.events.clear();

    // resize is a callback the window registered with the toolkit. ASSERT first, because calling
    // an empty std::function throws.
    ASSERT_TRUE(toolkit.resize);
    toolkit.resize();

    // The report stays; the picks are read from the file again, which is let
    // go of once they are drawn.
    EXPECT_EQ(files.opens, 3);
    EXPECT_EQ(files.openFiles, 0);
    EXPECT_EQ(toolkit.list.lines, lines);
    std::vector<std::string> drawing = firstDrawing;
    // The first drawing held the "show" event as well. A redraw must repeat every other event in
    // the same order.
    drawing.erase(std::remove(drawing.begin(), drawing.end(), "show"), drawing.end());
    EXPECT_EQ(toolkit.events, drawing);
}

// A file changed after it was inspected is not what the report describes:
// a redraw gives the centre line only, and Play inspects it again first, as
// a dropped file is, so the sound never plays under an old report.
TEST_F(Form1Test, ChangedFileIsNotDrawnAndIsInspectedAgainBeforeItPlays)
{
    files.AddFile("a.wav", WaveBuilder().Header(ConsistentFormat(1, 8000, 8)).Data({1, 2, 3, 4}).Build());
    Form1& form = ShowForm("a.wav");
    const auto firstReport = toolkit.list.lines;
    // Puts a two-channel 16-bit file at the same path, so the file no longer matches the report
    // the window holds.
    files.AddFile("a.wav", WaveBuilder().Header(ConsistentFormat(2, 8000, 16)).Data({1, 2, 3, 4, 5, 6, 7, 8}).Build(),
                  {2025, 6, 7, 8, 9, 10});
    toolkit.events.clear();

    toolkit.resize();
    // With the file changed, the redraw clears the strip and draws only the centre line. No traces
    // from the new bytes are drawn.
    EXPECT_EQ(toolkit.events, (std::vector<std::string>{"clear plot", "draw"})) << "the centre line only";
    EXPECT_EQ(toolkit.list.lines, firstReport);

    toolkit.click();
    // The expected report comes from running the same inspection, CheckWaveHeader, on a fresh
    // state and list. The window's list must equal it line for line.
    RecordingList expected;
    WaveState fresh;
    CheckWaveHeader("a.wav", fresh, expected, files);
    EXPECT_EQ(toolkit.list.lines, expected.lines);
    // Two channels shows the window's state now describes the new file rather than the old report.
    EXPECT_EQ(form.State().WaveFormat.Channels, 2);
    // One stop is recorded before the path is handed over, as when a file is dropped.
    EXPECT_EQ(sound.stops, 1);
    EXPECT_EQ(sound.played, std::vector<std::string>{"a.wav"});

    toolkit.click();
    // A second press finds the file unchanged since the new inspection. The list is not cleared
    // again, so the single clear is the one made by the first press.
    EXPECT_EQ(toolkit.list.clears, 1) << "an unchanged file is not inspected again";
}

// One row per case: the argument the window starts with and how many times Play is pressed.
struct PressRow {
    const char* name;
    std::string argument;
    int presses;
};

// gtest finds this overload through argument-dependent lookup and uses it in failure messages. The
// row then prints as its name instead of as raw bytes.
void PrintTo(const PressRow& row, std::ostream* os) { *os << row.name; }

// Adds the row parameter to the Form1Test fixture, so each row gets fresh fakes.
class Command1ClickTest : public Form1Test, public testing::WithParamInterface<PressRow> {};

TEST_P(Command1ClickTest, HandsThePathUnchangedOnEveryPress)
{
    const PressRow& row = GetParam();
    // Only ok.wav exists. The other rows start with a missing file or with no argument at all.
    files.AddFile("ok.wav", WaveBuilder().Header(ConsistentFormat(2, 44100, 16)).Data({0, 0, 0, 0}).Build());
    ShowForm(row.argument);
    const auto linesBefore = toolkit.list.lines;

    for (int i = 0; i < row.presses; ++i)
        toolkit.click();

    // Each press hands over the argument exactly as given, even when the file was rejected or the
    // argument is empty. For 3 presses, played is three copies of "ok.wav".
    EXPECT_EQ(sound.played, std::vector<std::string>(static_cast<std::size_t>(row.presses), row.argument));
    EXPECT_EQ(toolkit.list.lines, linesBefore) << "a press leaves the report alone";
}

// The last argument names each instance after row.name. gtest accepts only letters, digits and
// underscores there, so the names are written in that form.
INSTANTIATE_TEST_SUITE_P(Rows, Command1ClickTest,
                         testing::Values(PressRow{"inspected_file", "ok.wav", 1},
                                         PressRow{"pressed_again_while_playing", "ok.wav", 3},
                                         PressRow{"rejected_file_is_still_handed_over", "missing file.wav", 2},
                                         PressRow{"no_argument", "", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// One dropped path per row, and whether the strip is drawn after it is cleared.
struct DropRow {
    const char* name;
    std::string dropped;
    bool drawn;  // a centre line and traces after the black
};

void PrintTo(const DropRow& row, std::ostream* os) { *os << row.name; }

class FormDragDropTest : public Form1Test, public testing::WithParamInterface<DropRow> {};

TEST_P(FormDragDropTest, InspectsTheDroppedFileAsAtStart)
{
    const DropRow& row = GetParam();
    files.AddFile("first.wav", WaveBuilder().Header(ConsistentFormat(2, 44100, 16)).Data({1, 2, 3, 4}).Build());
    files.AddFile("dropped.wav", WaveBuilder().Header(ConsistentFormat(1, 8000, 8)).Data({9, 8, 7}).Build());
    // Show the first file and press Play so a sound is running. Then clear the events, so only the
    // drop's drawing is checked.
    Form1& form = ShowForm("first.wav");
    toolkit.click();
    toolkit.events.clear();
    // The drop callback is registered by the window. Without it the call below would throw.
    ASSERT_TRUE(toolkit.drop);

    toolkit.drop(row.dropped);

    // What a start with the dropped path would have given.
    RecordingList expected;
    WaveState fresh;
    CheckWaveHeader(row.dropped, fresh, expected, files);
    EXPECT_EQ(sound.stops, 1) << "the first file's sound ends";
    // Show fills the list without counting a clear, as PlayTest's count of 0 shows. The single
    // clear here is therefore the drop's.
    EXPECT_EQ(toolkit.list.clears, 1);
    EXPECT_EQ(toolkit.list.lines, expected.lines);
    EXPECT_EQ(form.State().HeaderOK, fresh.HeaderOK);
    EXPECT_EQ(form.State().DataLength, fresh.DataLength);
    EXPECT_EQ(form.State().WaveFormat.Channels, fresh.WaveFormat.Channels);
    // Offset and presentBytes matching a fresh inspection means the sample view was rebuilt rather
    // than carried over from first.wav.
    EXPECT_EQ(form.State().Samples.offset, fresh.Samples.offset);
    EXPECT_EQ(form.State().Samples.presentBytes, fresh.Samples.presentBytes)
        << "nothing of the first file's samples is left";
    ASSERT_FALSE(toolkit.events.empty());
    EXPECT_EQ(toolkit.events.front(), "clear plot");
    // A missing file leaves the strip cleared to black with no "draw" at all. A readable one adds
    // at least the centre line.
    EXPECT_EQ(std::count(toolkit.events.begin(), toolkit.events.end(), "draw") > 0, row.drawn);

    toolkit.click();
    // The press after the drop hands over the dropped path, even when that path is missing.
    EXPECT_EQ(sound.played, (std::vector<std::string>{"first.wav", row.dropped}));
}

INSTANTIATE_TEST_SUITE_P(Rows, FormDragDropTest,
                         testing::Values(DropRow{"good_file_after_good_file", "dropped.wav", true},
                                         DropRow{"missing_file_leaves_the_strip_black", "missing.wav", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A 16-bit mono file whose data chunk promises 100 bytes and holds 11: the
// copy keeps the 5 whole frames, 44 + 10 bytes.
WaveBuilder::Bytes CutRecording()
{
    // Mono 16-bit frames are 2 bytes, so the 11 bytes present give 5 whole frames, that is 10
    // bytes. With the 44-byte header that makes 54, the copyBytes of the first repair row. The
    // data chunk declares 100 bytes.
    return WaveBuilder().Header(ConsistentFormat(1, 8000, 16)).Chunk("data", 100, WaveBuilder::Bytes(11, 1)).Build();
}

// The same caption is used to look the command up among the offered ones and to run it.
constexpr char kRepairCaption[] = "修復したコピーを保存…";

struct RepairRow {
    const char* name;
    WaveBuilder::Bytes file;            // at /rec/take.wav
    std::vector<std::string> offered;   // the list's context commands
    std::optional<std::string> chosen;  // what the save dialog gives back
    std::size_t copyBytes;              // of the chosen file
};

void PrintTo(const RepairRow& row, std::ostream* os) { *os << row.name; }

class RepairCopyMenuTest : public Form1Test, public testing::WithParamInterface<RepairRow> {};

TEST_P(RepairCopyMenuTest, SavesTheCopyWhereChosenAndTellsTheOutcome)
{
    const RepairRow& row = GetParam();
    files.AddFile("/rec/take.wav", row.file);
    ShowForm("/rec/take.wav");
    // Snapshots of the report and of every path on disk, to show afterwards that a cancel changed
    // neither.
    const std::vector<std::string> report = toolkit.list.lines;
    const std::vector<std::string> paths = files.Paths();

    ASSERT_EQ(toolkit.OfferedCommands(), row.offered);
    // Rows where the repair is not offered check only the menu and end here.
    if (row.offered.back() != kRepairCaption)
        return;
    // savePathAnswer is what the fake save dialog returns. nullopt plays the part of a cancel.
    toolkit.savePathAnswer = row.chosen;
    toolkit.RunCommand(kRepairCaption);

    // The dialog is asked once, with the original's name plus "-repaired" in the same folder as
    // the suggestion.
    EXPECT_EQ(toolkit.askedSavePaths, std::vector<std::string>{"/rec/take-repaired.wav"});
    if (!row.chosen) {
        EXPECT_EQ(files.Paths(), paths) << "a cancelled dialog writes nothing";
        EXPECT_EQ(toolkit.list.lines, report);
        EXPECT_TRUE(toolkit.messages.empty());
        return;
    }
    EXPECT_EQ(files.BytesOf(*row.chosen).size(), row.copyBytes);
    ASSERT_GT(toolkit.list.lines.size(), report.size());
    // The lines the repair added are those after the report's original length.
    const std::vector<std::string> added(toolkit.list.lines.begin() + static_cast<std::ptrdiff_t>(report.size()),
                                         toolkit.list.lines.end());
    // Everything before the added lines must still be the original report, so the outcome is
    // appended and nothing is replaced.
    EXPECT_EQ(std::vector<std::string>(toolkit.list.lines.begin(), toolkit.list.lines.end() - added.size()), report)
        << "the original's report stays above the outcome";
    EXPECT_EQ(added.back(), "修復したコピーを保存しました: /rec/take.wav → " + *row.chosen);
    // linesWhenLastShown is the list size when the fake was last asked to scroll. Equality means
    // the final added line was brought into view.
    EXPECT_EQ(toolkit.list.linesWhenLastShown, toolkit.list.lines.size()) << "the outcome is scrolled into view";
    // The message box shows the added lines joined with newlines. Exactly one message is expected.
    std::string joined;
    for (const std::string& line : added)
        joined += (joined.empty() ? "" : "\n") + line;
    EXPECT_EQ(toolkit.messages, std::vector<std::string>{joined});
}

// The whole file holds 10 data bytes in 16-bit mono, which is 5 complete frames with nothing cut.
// No repair command is offered for it.
INSTANTIATE_TEST_SUITE_P(
    Rows, RepairCopyMenuTest,
    testing::Values(
        RepairRow{"cut_file_is_repaired_into_the_chosen_path",
                  CutRecording(),
                  {"停止", "開く…", "音を検査", kRepairCaption},
                  "/rec/mended.wav",
                  54},
        RepairRow{"cancel_writes_nothing", CutRecording(), {"停止", "開く…", "音を検査", kRepairCaption}, std::nullopt, 0},
        RepairRow{"whole_file_is_not_offered",
                  WaveBuilder().Header(ConsistentFormat(1, 8000, 16)).Data(WaveBuilder::Bytes(10, 1)).Build(),
                  {"停止", "開く…", "音を検査"},
                  std::nullopt,
                  0}),
    [](const auto& info) { return std::string(info.param.name); });

// A fact chunk at 36 and a data chunk at 48: the report's lines 11 and 12
// tell of the fact chunk, 14 to 16 of the data chunk (with its playing time).
WaveBuilder::Bytes FactAndData()
{
    // The fact body 4,0,0,0 is a little-endian count of 4, matching four 8-bit mono samples. The
    // RIFF header takes 12 bytes and the fmt chunk 24, which puts fact at 36. Fact's 8-byte header
    // plus its 4-byte body puts data at 48.
    return WaveBuilder().Header(ConsistentFormat(1, 8000, 8)).Chunk("fact", {4, 0, 0, 0}).Data({1, 2, 3, 4}).Build();
}

// The two ways a row asks for the details of the current item.
enum class Opening { Enter, ContextMenu };

struct DetailsRow {
    const char* name;
    Opening how;
    // Index of the list item made current before opening. The rows depend on the 18-item report of
    // FactAndData.
    std::size_t line;
    // The details window's caption and lines; none when the line tells of
    // no chunk, where Enter presses Play instead and the menu offers nothing.
    std::optional<std::string> caption;
    std::vector<std::string> details;
};

void PrintTo(const DetailsRow& row, std::ostream* os) { *os << row.name; }

class Form1DetailsTest : public Form1Test, public testing::WithParamInterface<DetailsRow> {};

TEST_P(Form1DetailsTest, OpensTheDetailsOfTheLinesChunkOnly)
{
    const DetailsRow& row = GetParam();
    files.AddFile("a.wav", FactAndData());
    ShowForm("a.wav");
    const std::vector<std::string> report = toolkit.list.lines;
    // ASSERT, because every row's index assumes this exact layout of the report.
    ASSERT_EQ(report.size(), 18u);
    // The context command acts on the current item, so the item is set for both ways of opening.
    toolkit.list.current = row.line;

    if (row.how == Opening::Enter) {
        toolkit.Activate(row.line);
    } else {
        const std::vector<std::string> offered = toolkit.OfferedCommands();
        // "詳細…" is offered once on an item that tells of a chunk, and not at all elsewhere.
        ASSERT_EQ(std::count(offered.begin(), offered.end(), "詳細…"), row.caption ? 1 : 0);
        // Run even when not offered, so a row without a chunk also checks that nothing opens.
        toolkit.RunCommand("詳細…");
    }

    EXPECT_EQ(toolkit.list.lines, report) << "the report is unchanged";
    if (!row.caption) {
        EXPECT_TRUE(toolkit.textWindows.empty());
        // Enter on an item without a chunk presses Play, so one path is handed over. The menu path
        // plays nothing.
        EXPECT_EQ(sound.played.size(), row.how == Opening::Enter ? 1u : 0u) << "Enter elsewhere presses Play";
        return;
    }
    ASSERT_EQ(toolkit.textWindows.size(), 1u);
    EXPECT_EQ(toolkit.textWindows[0].caption, *row.caption);
    EXPECT_EQ(toolkit.textWindows[0].lines, row.details);
    // Opening details never starts the sound.
    EXPECT_TRUE(sound.played.empty());
}

// The header lines, then what the body says: a fact chunk its sample count,
// a data chunk nothing.
const std::vector<std::string> kFactDetails = {"データテキスト－ fact", "位置－ 36", "データ長－ 4", "  サンプル数－ 4"};
// A data chunk's body adds no line, so its details are only the three header lines.
const std::vector<std::string> kDataDetails = {"データテキスト－ data", "位置－ 48", "データ長－ 4"};

// Items 11 and 12 tell of the fact chunk, and 15 and 16 of the data chunk. Item 13 is the blank
// line before data, item 0 the file name and item 5 a format line; none of these three opens a
// window.
INSTANTIATE_TEST_SUITE_P(
    Rows, Form1DetailsTest,
    testing::Values(DetailsRow{"enter_on_a_chunk_id", Opening::Enter, 11, "fact の詳細 - Kelvorin", kFactDetails},
                    DetailsRow{"enter_on_a_chunk_length", Opening::Enter, 12, "fact の詳細 - Kelvorin", kFactDetails},
                    DetailsRow{"enter_on_the_playing_time", Opening::Enter, 16, "data の詳細 - Kelvorin", kDataDetails},
                    DetailsRow{"enter_on_the_file_name_plays", Opening::Enter, 0, std::nullopt, {}},
                    DetailsRow{"enter_on_the_empty_line_before_a_chunk_plays", Opening::Enter, 13, std::nullopt, {}},
                    DetailsRow{"menu_on_a_chunk", Opening::ContextMenu, 15, "data の詳細 - Kelvorin", kDataDetails},
                    DetailsRow{"menu_on_a_format_line_offers_nothing", Opening::ContextMenu, 5, std::nullopt, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A file changed since its report may hold no chunk where the report saw
// one: the window still shows what the report knew of it.
// How the window's argument string becomes the path: Windows wraps a path
// with spaces in quotation marks.
struct PathRow {
    // One row per way the argument string is written.
    const char* name;
    std::string argument;
    std::string storedAs;  // where the canonical file lies; empty for nowhere
    // What state.WavePath must hold after the inspection.
    std::string wavePath;
    // The first line of the report, which is either the file-name line or the rejection line.
    std::string firstLine;
};

void PrintTo(const PathRow& row, std::ostream* os) { *os << row.name; }

// No window here: CheckWaveHeader is called directly with its own list, state and files.
class WavePathTest : public testing::TestWithParam<PathRow> {};

TEST_P(WavePathTest, TakesAndShowsThePath)
{
    const PathRow& row = GetParam();
    MemoryFileSystem files;
    // An empty storedAs adds no file at all, so the row also tests a path that names nothing.
    if (!row.storedAs.empty())
        files.AddFile(row.storedAs, WaveBuilder().Header(ConsistentFormat(2, 44100, 16)).Data(std::vector<std::uint8_t>(8, 0)).Build());
    RecordingList list;
    WaveState state;
    CheckWaveHeader(row.argument, state, list, files);
    EXPECT_EQ(state.WavePath, row.wavePath);
    ASSERT_FALSE(list.lines.empty());
    EXPECT_EQ(list.lines[0], row.firstLine);
    // The header is accepted only when a file is stored and the path resolved to it. In the
    // inner-quote row the argument is kept as given, so te"st.wav is never found and HeaderOK
    // stays false.
    EXPECT_EQ(state.HeaderOK, !row.storedAs.empty() && row.wavePath == row.storedAs);
}

// A name that really holds quotes, "q.wav", opens as given rather than unquoted. Empty quotes
// become the empty path, which is rejected.
INSTANTIATE_TEST_SUITE_P(
    Rows, WavePathTest,
    testing::Values(
        // Windows wraps a path with spaces in quotation marks.
        PathRow{"quoted_path_names_what_lies_inside", "\"C:\\dir with space\\a.wav\"", "C:\\dir with space\\a.wav",
                "C:\\dir with space\\a.wav", "ファイル名－ C:\\dir with space\\a.wav"},
        PathRow{"blanks_around_the_quotes", " \t\"test.wav\"  ", "test.wav", "test.wav", "ファイル名－ test.wav"},
        PathRow{"a_name_with_quotes_opens_as_given", "\"q.wav\"", "\"q.wav\"", "\"q.wav\"", "ファイル名－ \"q.wav\""},
        PathRow{"empty_quotes_are_the_empty_path", "\"\"", "", "", "WAVEファイルが異常です"},
        PathRow{"a_quote_inside_is_not_unquoted", "\"te\"st.wav\"", "te\"st.wav", "\"te\"st.wav\"",
                "WAVEファイルが異常です"}),
    [](const auto& info) { return std::string(info.param.name); });

// FactAndData is 60 bytes long, so offset 1000 lies past its end.
TEST(ChunkDetailLinesTest, ChunkNoLongerThereGivesItsHeaderLines)
{
    MemoryFileSystem files;
    files.AddFile("a.wav", FactAndData());
    ChunkHeader gone;
    gone.id = {'L', 'I', 'S', 'T'};
    gone.offset = 1000;
    gone.size = 7;
    // A chunk the file no longer holds still yields the three header lines, built from the
    // ChunkHeader's own id, offset and size.
    EXPECT_EQ(ChunkDetailLines("a.wav", gone, files),
              (std::vector<std::string>{"データテキスト－ LIST", "位置－ 1000", "データ長－ 7"}));
}

// One row per way the open dialog comes up, or does not.
struct OpenRow {
    const char* name;
    std::string argument;                        // what the program was started with
    std::function<void(RecordingToolkit&)> ask;  // how the dialog is asked for, after showing
    std::optional<std::string> chosen;           // what the dialog gives back
    // The number of open dialogs the fake counted.
    int dialogs;                                 // how many were shown
    // The path whose fresh inspection the list must equal at the end.
    std::string reportOf;                        // whose report the list ends with
};

void PrintTo(const OpenRow& row, std::ostream* os) { *os << row.name; }

class OpenFileTest : public Form1Test, public testing::WithParamInterface<OpenRow> {};

TEST_P(OpenFileTest, InspectsTheChosenFileAsADroppedOne)
{
    const OpenRow& row = GetParam();
    files.AddFile("a.wav", WaveBuilder().Header(ConsistentFormat(2, 44100, 16)).Data({1, 2, 3, 4}).Build());
    files.AddFile("/music/b.wav", FactAndData());
    // openPathAnswer is set before Show, so a dialog offered at start already has its answer.
    Form1& form = StartForm(row.argument);
    toolkit.openPathAnswer = row.chosen;
    form.Show();
    // The dialog is never opened from inside Show itself.
    EXPECT_EQ(toolkit.openDialogs, 0) << "no dialog before the window is on the screen";

    // Runs work queued for once the window is on screen. With no argument, this is where the
    // dialog comes up.
    toolkit.RunWhenShownTasks();
    row.ask(toolkit);

    EXPECT_EQ(toolkit.openDialogs, row.dialogs);
    // The dialog is opened near the path that was shown. When no dialog was shown, openNear keeps
    // its empty value.
    EXPECT_EQ(toolkit.openNear, row.dialogs > 0 ? row.argument : "") << "it opens in the shown file's folder";
    if (row.dialogs > 0) {
        // Two filters: the wave extensions first, then every file.
        ASSERT_EQ(toolkit.openFilters.size(), 2u);
        EXPECT_EQ(toolkit.openFilters[0].patterns, "*.wav;*.wave;*.bwf;*.rf64");
        EXPECT_EQ(toolkit.openFilters[1].patterns, "*") << "all files";
    }
    RecordingList expected;
    WaveState fresh;
    // For a cancel with no argument, reportOf is "", so the expected report is the empty path's
    // rejection.
    CheckWaveHeader(row.reportOf, fresh, expected, files);
    EXPECT_EQ(toolkit.list.lines, expected.lines);
    EXPECT_EQ(form.State().WavePath, row.reportOf);
    toolkit.click();
    // Play hands over the path the last report is about.
    EXPECT_EQ(sound.played, std::vector<std::string>{row.reportOf});
}

// kNothing relies on the start-up dialog alone. The other two ask for a dialog by Ctrl+O or by the
// menu.
const auto kNothing = [](RecordingToolkit&) {};
const auto kCtrlO = [](RecordingToolkit& t) { t.PressKey(CommandKey::CtrlO); };
const auto kOpenMenu = [](RecordingToolkit& t) { t.RunCommand("開く…"); };

// A chosen path that is not on disk still becomes WavePath, and its report is the rejection a drop
// would give.
INSTANTIATE_TEST_SUITE_P(
    Rows, OpenFileTest,
    testing::Values(OpenRow{"no_argument_offers_the_dialog_once_shown", "", kNothing, "/music/b.wav", 1,
                            "/music/b.wav"},
                    OpenRow{"no_argument_cancel_leaves_the_rejection_line", "", kNothing, std::nullopt, 1, ""},
                    OpenRow{"a_file_given_shows_no_dialog", "a.wav", kNothing, "/music/b.wav", 0, "a.wav"},
                    OpenRow{"ctrl_o", "a.wav", kCtrlO, "/music/b.wav", 1, "/music/b.wav"},
                    OpenRow{"open_in_the_menu", "a.wav", kOpenMenu, "/music/b.wav", 1, "/music/b.wav"},
                    OpenRow{"cancel_keeps_the_report", "a.wav", kOpenMenu, std::nullopt, 1, "a.wav"},
                    OpenRow{"a_missing_file_is_reported_as_when_dropped", "a.wav", kCtrlO, "/music/gone.wav", 1,
                            "/music/gone.wav"}),
    [](const auto& info) { return std::string(info.param.name); });

// One row per way the sound is ended after a press of Play.
struct StopRow {
    const char* name;
    std::function<void(RecordingToolkit&)> act;  // after one press of Play
    // Stops the sound service recorded.
    int stops;
    int plays;  // with the presses of Play the action made
};

void PrintTo(const StopRow& row, std::ostream* os) { *os << row.name; }

class StopSoundTest : public Form1Test, public testing::WithParamInterface<StopRow> {};

TEST_P(StopSoundTest, EndsTheSound)
{
    const StopRow& row = GetParam();
    files.AddFile("a.wav", WaveBuilder().Header(ConsistentFormat(2, 44100, 16)).Data({1, 2, 3, 4}).Build());
    ShowForm("a.wav");
    const std::vector<std::string> report = toolkit.list.lines;
    // One press first, so there is a sound to end.
    toolkit.click();

    row.act(toolkit);

    EXPECT_EQ(sound.stops, row.stops);
    EXPECT_EQ(sound.played, std::vector<std::string>(static_cast<std::size_t>(row.plays), "a.wav"));
    // Stopping never changes the report.
    EXPECT_EQ(toolkit.list.lines, report);
}

// The menu's stop command, Space on the list, stop followed by Play, and closing the window. Each
// gives one stop.
INSTANTIATE_TEST_SUITE_P(
    Rows, StopSoundTest,
    testing::Values(StopRow{"stop_in_the_menu", [](RecordingToolkit& t) { t.RunCommand("停止"); }, 1, 1},
                    StopRow{"space_on_the_list", [](RecordingToolkit& t) { t.PressKey(CommandKey::Space); }, 1, 1},
                    StopRow{"play_after_stop_plays_again",
                            [](RecordingToolkit& t) {
                                // Stop, then press Play again. This gives a second "a.wav" in
                                // played, but still one stop.
                                t.RunCommand("停止");
                                t.click();
                            },
                            1, 2},
                    StopRow{"closing_the_window", [](RecordingToolkit& t) { t.close(); }, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// One row per kind of unreadable start, and the whole report it must give.
struct ReasonRow {
    const char* name;
    std::function<void(MemoryFileSystem&)> make;  // what stands at "x.wav"
    std::vector<std::string> report;
    // Every row but the last starts with x.wav. The last starts with no path.
    std::string argument = "x.wav";
};

void PrintTo(const ReasonRow& row, std::ostream* os) { *os << row.name; }

class ReasonLineTest : public Form1Test, public testing::WithParamInterface<ReasonRow> {};

TEST_P(ReasonLineTest, TheSystemsReasonFollowsTheRejection)
{
    // make decides what stands at x.wav: nothing, an unreadable entry with a system reason, or too
    // few bytes.
    GetParam().make(files);
    // With no argument the start-up dialog comes up. Answering it with nullopt cancels it.
    toolkit.openPathAnswer = std::nullopt;
    ShowForm(GetParam().argument);
    // Runs that dialog, so the no-path row sees its report after the cancel.
    toolkit.RunWhenShownTasks();
    EXPECT_EQ(toolkit.list.lines, GetParam().report);
}

// The reason text after "理由－ " is the file system's own message, passed through unchanged. 43
// bytes is one fewer than the 44-byte header.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReasonLineTest,
    testing::Values(ReasonRow{"missing",
                              [](MemoryFileSystem&) {},
                              {"WAVEファイルが異常です", "ファイルを開けません－ x.wav",
                               "理由－ No such file or directory", "判定－ 読めません"}},
                    ReasonRow{"a_folder",
                              [](MemoryFileSystem& f) { f.AddUnreadable("x.wav", "Is a directory"); },
                              {"WAVEファイルが異常です", "ファイルを開けません－ x.wav", "理由－ Is a directory",
                               "判定－ 読めません"}},
                    ReasonRow{"too_short_says_its_name_and_size",
                              [](MemoryFileSystem& f) { f.AddFile("x.wav", WaveBuilder::Bytes(43, 0)); },
                              {"WAVEファイルが異常です", "ファイル名－ x.wav",
                               "理由－ 43バイトしかなく、WAVEファイルのヘッダーに足りません。", "判定－ 読めません"}},
                    // Started from a menu, the dialog cancelled: how to open a file.
                    ReasonRow{"no_path_hints_how_to_open_a_file",
                              [](MemoryFileSystem&) {},
                              {"WAVEファイルが異常です", "ファイルを開くには Ctrl+O を押すか、",
                               "ここにファイルをドロップしてください。"},
                              ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The report's last line is the verdict; the user's policy, when there is
// one, adds a line per broken rule before it, and one that cannot be used
// says so after it.
struct PolicyLinesRow {
    // One row per policy file state.
    const char* name;
    std::optional<std::string> policy;  // the file's text; nothing: no file
    // The report's last lines, compared from its end.
    std::vector<std::string> tail;      // the report's last lines
};

void PrintTo(const PolicyLinesRow& row, std::ostream* os) { *os << row.name; }

class Form1PolicyTest : public Form1Test, public testing::WithParamInterface<PolicyLinesRow> {};

TEST_P(Form1PolicyTest, EndsTheReportWithTheVerdict)
{
    const PolicyLinesRow& row = GetParam();
    files.AddFile("a.wav", WaveBuilder().Header(ConsistentFormat(1, 8000, 8)).Data({1, 2, 3, 4}).Build());
    if (row.policy)
        files.AddFile("config/kelvorin/policy.toml", WaveBuilder::Bytes(row.policy->begin(), row.policy->end()));
    // The policy is set before Show, so the very first report already applies it.
    StartForm("a.wav").UsePolicyFile("config/kelvorin/policy.toml");
    form_->Show();
    const std::vector<std::string>& lines = toolkit.list.lines;
    ASSERT_GE(lines.size(), row.tail.size());
    // Only the tail is compared, so the rest of the report may vary between rows.
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(row.tail.size()), lines.end()),
              row.tail);
}

// The broken row has two rules: the 48000 Hz rate fails against 8000 Hz, while bit depth 8 is met,
// giving 1 problem. The unknown key 'rates' on the file's second line makes the policy unusable.
// That line then follows a plain verdict.
INSTANTIATE_TEST_SUITE_P(
    Rows, Form1PolicyTest,
    testing::Values(PolicyLinesRow{"no_policy", std::nullopt, {"再生時間 － 0.00秒", "判定－ 正常"}},
                    PolicyLinesRow{"policy_met", "[format]\nsample_rates = [8000]\n",
                                   {"再生時間 － 0.00秒", "判定－ 正常、規定に合格"}},
                    PolicyLinesRow{"policy_broken", "[format]\nsample_rates = [48000]\nbit_depths = [8]\n",
                                   {"規定に反します－ サンプリングレート 8000Hz(規定は 48000Hz)。",
                                    "判定－ 正常、規定に不合格(問題 1 件)"}},
                    PolicyLinesRow{"policy_unusable", "[format]\nrates = [48000]\n",
                                   {"判定－ 正常", "規定ファイルを使えません－ config/kelvorin/policy.toml:2: no rule "
                                                  "'rates' in [format]"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Several paths at once: the first is shown and the others are listed
// under its report; Enter on a listed line shows that file, the others
// listed under it in turn.
struct SeveralRow {
    // One row per argument string and the words it splits into.
    const char* name;
    std::string argument;                // the argument string
    std::vector<std::string> arguments;  // its words
    std::vector<std::string> dropped;    // dropped after the start, when any
    // The path that ends up shown.
    std::string shown;
    // The other paths listed under the report, in order.
    std::vector<std::string> listed;
};

void PrintTo(const SeveralRow& row, std::ostream* os) { *os << row.name; }

class SeveralPathsTest : public Form1Test, public testing::WithParamInterface<SeveralRow> {
protected:
    // The report of PATH with the listed files under it.
    std::vector<std::string> ReportListing(const std::string& path, const std::vector<std::string>& listed)
    {
        RecordingList expected;
        WaveState fresh;
        CheckWaveHeader(path, fresh, expected, files);
        if (!listed.empty())
            expected.lines.emplace_back();
        // Each listed line carries one tag for a path that exists and another for one that does
        // not. Every existing file in these rows is whole, so existence alone decides the tag.
        for (const std::string& other : listed)
            expected.lines.push_back(std::string("ほかのファイル－ ") + (files.Exists(other) ? "【正常】" : "【異常】") +
                                     other);
        return expected.lines;
    }
};

TEST_P(SeveralPathsTest, ShowsTheFirstAndListsTheRest)
{
    const SeveralRow& row = GetParam();
    const auto wave = WaveBuilder().Header(ConsistentFormat(1, 8000, 8)).Data({1, 2, 3, 4}).Build();
    // The same whole file is stored at four paths, so "my file.wav" and "file.wav" both exist.
    for (const char* path : {"a.wav", "b.wav", "my file.wav", "file.wav"})
        files.AddFile(path, wave);
    // This constructor takes the argument string and also its split words.
    form_.emplace(toolkit, files, sound, row.argument, row.arguments);
    form_->Show();
    if (!row.dropped.empty())
        toolkit.dropFiles(row.dropped);

    EXPECT_EQ(form_->State().WavePath, row.shown);
    EXPECT_EQ(toolkit.list.lines, ReportListing(row.shown, row.listed));
    if (row.listed.empty())
        return;

    // The listed lines are the last ones in the list, so the first of them sits at the list size
    // minus their count.
    const std::size_t firstListed = toolkit.list.lines.size() - row.listed.size();
    // Enter on the first listed line.
    toolkit.Activate(firstListed);

    // The set stays the same but rotates. For the drop of three, b.wav with gone.wav and a.wav
    // listed becomes gone.wav with b.wav and a.wav listed.
    std::vector<std::string> others = {row.shown};
    others.insert(others.end(), row.listed.begin() + 1, row.listed.end());
    EXPECT_EQ(form_->State().WavePath, row.listed.front());
    EXPECT_EQ(toolkit.list.lines, ReportListing(row.listed.front(), others)) << "the set stays";
    // Opening a listed file hands nothing to the sound service.
    EXPECT_TRUE(sound.played.empty()) << "Enter on a listed file opens it, not Play";
}

// Here the words become separate paths only when each of them names a file. "my" names none, so
// "my file.wav" opens whole; x and y name none, so "x y" stays one path. A drop shows its first
// path and lists the rest in drop order, missing ones included.
INSTANTIATE_TEST_SUITE_P(
    Rows, SeveralPathsTest,
    testing::Values(SeveralRow{"words_naming_files", "a.wav b.wav", {"a.wav", "b.wav"}, {}, "a.wav", {"b.wav"}},
                    SeveralRow{"one_path_with_spaces_opens_whole", "my file.wav", {"my", "file.wav"}, {},
                               "my file.wav", {}},
                    SeveralRow{"words_naming_nothing_stay_one_path", "x y", {"x", "y"}, {}, "x y", {}},
                    SeveralRow{"a_drop_of_three", "a.wav", {"a.wav"}, {"b.wav", "gone.wav", "a.wav"}, "b.wav",
                               {"gone.wav", "a.wav"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Warnings, damage and rejections are drawn apart, and the first of them
// is scrolled into view.
struct MarkRow {
    // One row per file, with the texts of the lines that must be marked.
    const char* name;
    WaveBuilder::Bytes file;
    std::vector<std::string> marked;  // the texts of the marked lines
};

void PrintTo(const MarkRow& row, std::ostream* os) { *os << row.name; }

class MarkedLinesTest : public Form1Test, public testing::WithParamInterface<MarkRow> {};

TEST_P(MarkedLinesTest, MarksTroubleAndShowsTheFirst)
{
    files.AddFile("x.wav", GetParam().file);
    ShowForm("x.wav");

    // Turns the marked indices back into texts. at() throws if an index lies past the list.
    std::vector<std::string> marked;
    for (const std::size_t line : toolkit.list.marked)
        marked.push_back(toolkit.list.lines.at(line));
    EXPECT_EQ(marked, GetParam().marked);
    // shownItems records the items scrolled into view. Only the first marked item is scrolled to,
    // and nothing at all when no line is marked.
    if (GetParam().marked.empty())
        EXPECT_TRUE(toolkit.list.shownItems.empty());
    else
        EXPECT_EQ(toolkit.list.shownItems, std::vector<std::size_t>{toolkit.list.marked.front()});
}

// At 8000 Hz with 2-byte mono frames, the consistent value is 16000 bytes a second. Setting 1
// makes the header contradict itself.
PcmFormat WrongRate()
{
    PcmFormat format = ConsistentFormat(1, 8000, 16);
    format.avgBytesPerSec = 1;
    return format;
}

// Sixty bytes of 'x' lack the RIFF tag, which is a rejection. CutRecording gives the damage line
// with its 100 and 11 bytes.
INSTANTIATE_TEST_SUITE_P(
    Rows, MarkedLinesTest,
    testing::Values(
        MarkRow{"whole_file", WaveBuilder().Header(ConsistentFormat(1, 8000, 16)).Data({1, 2}).Build(), {}},
        MarkRow{"warning", WaveBuilder().Header(WrongRate()).Data({1, 2}).Build(),
                {"サンプリングレート・ビット、１秒あたりのバイト数が矛盾してます。"}},
        MarkRow{"damage", CutRecording(), {"チャンク data が途中で切れています(100バイト中 11バイト)。"}},
        MarkRow{"not_riff", WaveBuilder::Bytes(60, 'x'), {"ヘッダーが \"RIFF\" になっていません"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A second copy is not offered the first one's name; a copy that cannot be
// made is told with the warning icon.
struct SuggestRow {
    // One row per state of the folder beside take.wav.
    const char* name;
    std::vector<std::string> taken;  // beside /rec/take.wav
    // When set, the fake file system refuses to create any new file.
    bool refused;                    // the folder takes no new file
    std::string suggested;
    MessageKind kind;
};

void PrintTo(const SuggestRow& row, std::ostream* os) { *os << row.name; }

class RepairDialogTest : public Form1Test, public testing::WithParamInterface<SuggestRow> {};

TEST_P(RepairDialogTest, SuggestsAFreeNameAndTellsWithTheRightIcon)
{
    const SuggestRow& row = GetParam();
    files.AddFile("/rec/take.wav", CutRecording());
    for (const std::string& path : row.taken)
        files.AddFile(path, {1});
    if (row.refused)
        files.RefuseNewFiles("refused");
    ShowForm("/rec/take.wav");
    // The dialog answers with the suggested path, so the copy is attempted there.
    toolkit.savePathAnswer = row.suggested;

    toolkit.RunCommand(kRepairCaption);

    // The suggestion skips names already taken: -repaired, then -repaired-2, then -repaired-3.
    EXPECT_EQ(toolkit.askedSavePaths, std::vector<std::string>{row.suggested});
    EXPECT_EQ(toolkit.saveType.patterns, "*.wav");
    // One message: the information icon when the copy was written, the warning icon when the
    // folder refused it.
    EXPECT_EQ(toolkit.messageKinds, std::vector<MessageKind>{row.kind});
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RepairDialogTest,
    testing::Values(SuggestRow{"first_copy", {}, false, "/rec/take-repaired.wav", MessageKind::Information},
                    SuggestRow{"second_copy", {"/rec/take-repaired.wav"}, false, "/rec/take-repaired-2.wav",
                               MessageKind::Information},
                    SuggestRow{"third_copy", {"/rec/take-repaired.wav", "/rec/take-repaired-2.wav"}, false,
                               "/rec/take-repaired-3.wav", MessageKind::Information},
                    SuggestRow{"refused_copy_warns", {}, true, "/rec/take-repaired.wav", MessageKind::Warning}),
    [](const auto& info) { return std::string(info.param.name); });

using Bytes = WaveBuilder::Bytes;

// Bytes 1 to n, so any slice of handed-over data can be recognised by its values.
Bytes Count(int n)
{
    Bytes bytes;
    for (int i = 0; i < n; ++i)
        bytes.push_back(static_cast<std::uint8_t>(i + 1));
    return bytes;
}

// Two 16-bit channels make 4-byte frames.
const PcmFormat kStereo16 = ConsistentFormat(2, 8000, 16);

struct PlayRow {
    const char* name;
    std::string argument;
    Bytes file;                                    // at "x.wav"; none when empty
    std::function<void(MemoryFileSystem&)> after;  // between the showing and the press
    PlayProblem answer;                            // what the sound service says
    std::vector<std::string> played;               // paths handed over
    std::vector<Bytes> sounds;                     // bytes handed over through a reader
    std::vector<std::string> added;                // lines after the report
};

void PrintTo(const PlayRow& row, std::ostream* os) { *os << row.name; }

class PlayTest : public Form1Test, public testing::WithParamInterface<PlayRow> {};

// A damaged file plays as its repaired copy would hold it, with no size the
// file cannot hold; a press that makes no sound says why in one line, and
// nothing else of the report changes.
TEST_P(PlayTest, HandsOverTheSoundOrSaysWhyNot)
{
    const PlayRow& row = GetParam();
    // An empty file adds nothing. Only the no-argument row uses this.
    if (!row.file.empty())
        files.AddFile("x.wav", row.file);
    ShowForm(row.argument);
    std::vector<std::string> lines = toolkit.list.lines;
    // The change between showing and pressing, such as removing x.wav.
    row.after(files);
    // The service's answer is set after Show, so it only affects the press.
    sound.answer = row.answer;

    toolkit.click();

    EXPECT_EQ(sound.played, row.played);
    // played holds paths handed over directly. sounds holds the bytes read through a reader the
    // window handed over instead.
    EXPECT_EQ(sound.sounds, row.sounds);
    lines.insert(lines.end(), row.added.begin(), row.added.end());
    EXPECT_EQ(toolkit.list.lines, lines);
    // A press never clears or rebuilds the report; it only appends.
    EXPECT_EQ(toolkit.list.clears, 0);
    EXPECT_EQ(files.openFiles, 0) << "the service was handed its reader; nothing else stays open";
}

const auto kLeaveAlone = [](MemoryFileSystem&) {};
const Bytes kWhole = WaveBuilder().Header(kStereo16).Data(Count(8)).Build();
// Both sizes are written as -1, as a writer that never finished leaves them. Count(12) is three
// whole frames.
const Bytes kUnfinished = WaveBuilder().Header(kStereo16).Chunk("data", -1, Count(12)).RiffSize(-1).Build();
// As played, the sizes are filled in: data 12, and RIFF 48, which is 44 + 12 minus the 8 bytes of
// the RIFF header itself.
const Bytes kUnfinishedAsPlayed = WaveBuilder().Header(kStereo16).Chunk("data", 12, Count(12)).RiffSize(48).Build();
// Declares 400 data bytes and holds 10, which is two whole 4-byte frames and 2 stray bytes.
const Bytes kCut = WaveBuilder().Header(kStereo16).Chunk("data", 400, Count(10)).RiffSize(436).Build();
// Plays the first 8 bytes, with data 8 and RIFF 44, which is 36 + 8.
const Bytes kCutAsPlayed = WaveBuilder().Header(kStereo16).Chunk("data", 8, Count(8)).RiffSize(44).Build();

// Whole and RF64 files go by path; cut and unfinished ones go through a reader holding the
// repaired view. A stale data size of 8 followed by 12 raw bytes plays as data 20. Bytes per
// second of 0 or 1000 at 44100 Hz with 4-byte frames plays as 176400. A refused answer still hands
// the sound over, then adds one line.
INSTANTIATE_TEST_SUITE_P(
    Rows, PlayTest,
    testing::Values(
        PlayRow{"whole_file_goes_by_its_path", "x.wav", kWhole, kLeaveAlone, PlayProblem::None, {"x.wav"}, {}, {}},
        PlayRow{"unfinished_plays_the_samples_present", "x.wav", kUnfinished, kLeaveAlone, PlayProblem::None,
                {}, {kUnfinishedAsPlayed}, {}},
        PlayRow{"cut_plays_the_whole_frames_present", "x.wav", kCut, kLeaveAlone, PlayProblem::None, {},
                {kCutAsPlayed}, {}},
        PlayRow{"rf64_goes_by_its_path", "x.wav",
                WaveBuilder().Start("RF64").RiffSize(-1)
                    .Tag("ds64").Int32(28).Int64(80).Int64(8).Int64(2).Int32(0)
                    .Format(kStereo16).Chunk("data", -1, Count(8)).Build(),
                kLeaveAlone, PlayProblem::None, {"x.wav"}, {}, {}},
        PlayRow{"no_device", "x.wav", kWhole, kLeaveAlone, PlayProblem::NoDevice, {"x.wav"}, {},
                {"再生できません－ 音を出す装置が見つかりません。"}},
        PlayRow{"no_device_for_a_cut_file", "x.wav", kCut, kLeaveAlone, PlayProblem::NoDevice, {}, {kCutAsPlayed},
                {"再生できません－ 音を出す装置が見つかりません。"}},
        PlayRow{"format_the_service_cannot_play", "x.wav", kWhole, kLeaveAlone, PlayProblem::Unplayable, {"x.wav"},
                {}, {"再生できません－ この形式の音はこのシステムでは再生できません。"}},
        PlayRow{"file_gone_keeps_the_report", "x.wav", kCut, [](MemoryFileSystem& f) { f.Remove("x.wav"); },
                PlayProblem::None, {}, {}, {"再生できません－ ファイルが見つかりません。"}},
        // The sound after a data size a writer stopped updating plays too.
        PlayRow{"stale_size_plays_the_sound_after_it", "x.wav",
                WaveBuilder().Header(kStereo16).Data(Count(8)).Raw(Count(12)).Build(), kLeaveAlone, PlayProblem::None,
                {}, {WaveBuilder().Header(kStereo16).Chunk("data", 20, Count(8)).Raw(Count(12)).Build()}, {}},
        PlayRow{"two_data_chunks", "x.wav",
                WaveBuilder().Header(kStereo16).Data(Count(8)).Chunk("LIST", Count(4)).Data(Count(4)).Build(),
                kLeaveAlone, PlayProblem::None, {}, {},
                {"再生できません－ データチャンクが2つ以上あり、どれを再生するか決められません。"}},
        // ffmpeg's MP3 in WAVE says 0 bytes a second: never handed over.
        PlayRow{"compressed_without_bytes_per_second", "x.wav",
                WaveBuilder().Header({0x55, 1, 8000, 0, 1, 0}).Data(Count(8)).Build(), kLeaveAlone, PlayProblem::None,
                {}, {}, {"再生できません－ 圧縮された音の１秒あたりのバイト数か最小データ長が0です。"}},
        // Fields that contradict the format play from a view with those it
        // gives; the file stays as it is.
        PlayRow{"bytes_per_second_0_plays_with_the_formats_own", "x.wav",
                WaveBuilder().Header({1, 2, 44100, 0, 4, 16}).Data(Count(8)).Build(), kLeaveAlone,
                PlayProblem::None, {}, {WaveBuilder().Header({1, 2, 44100, 176400, 4, 16}).Data(Count(8)).Build()},
                {}},
        PlayRow{"wrong_bytes_per_second_of_a_cut_file", "x.wav",
                WaveBuilder().Header({1, 2, 44100, 1000, 4, 16}).Chunk("data", 400, Count(10)).RiffSize(436).Build(),
                kLeaveAlone, PlayProblem::None, {},
                {WaveBuilder().Header({1, 2, 44100, 176400, 4, 16}).Chunk("data", 8, Count(8)).RiffSize(44).Build()},
                {}},
        PlayRow{"format_the_device_refuses", "x.wav", kWhole, kLeaveAlone, PlayProblem::DeviceRefuses, {"x.wav"},
                {}, {"再生できません－ 音を出す装置がこの形式を受け付けません。"}},
        PlayRow{"no_data_chunk", "x.wav", WaveBuilder().Header(kStereo16).Chunk("LIST", Count(12)).Build(),
                kLeaveAlone, PlayProblem::None, {}, {}, {"再生できません－ 再生できる音のデータがありません。"}},
        // Started with no path, Play stays as silent as before.
        PlayRow{"no_argument_says_nothing", "", {}, kLeaveAlone, PlayProblem::FileGone, {""}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Form1Test, APlayThatSoundsAfterOneThatDidNotAddsNothing)
{
    files.AddFile("x.wav", kUnfinished);
    ShowForm("x.wav");
    // The first press fails with no device and adds its one line.
    sound.answer = PlayProblem::NoDevice;
    toolkit.click();
    const std::vector<std::string> lines = toolkit.list.lines;

    sound.answer = PlayProblem::None;
    toolkit.click();

    // A later press that sounds adds nothing and removes nothing.
    EXPECT_EQ(toolkit.list.lines, lines);
    // Both presses hand over the same repaired view of the unfinished file.
    EXPECT_EQ(sound.sounds, (std::vector<Bytes>{kUnfinishedAsPlayed, kUnfinishedAsPlayed}));
}

// The scan's lines as the command line prints them after the report.
std::vector<std::string> ReportScanLines(const Bytes& file)
{
    // Builds the expected scan apart from any window. The walk records the scan targets through
    // the listener, the scan uses default settings, and the lines are laid out as the window lays
    // them out.
    MemoryFileSystem disk;
    disk.AddFile("x.wav", file);
    WalkListener none;
    ScanTargetListener targets(none);
    const Inspection inspection = WalkWaveFile("x.wav", disk, targets);
    return ScanLinesForWindow(ScanInspectedFile(inspection, targets.targets, disk, ScanSettings())).lines;
}

// Caption of the scan command, used both to run it and to look for it among the offered commands.
constexpr char kScanCaption[] = "音を検査";

struct ScanRow {
    const char* name;
    std::function<void(MemoryFileSystem&)> before;  // after the showing, before the command
    std::function<void(RecordingToolkit&)> run;     // the command and what the user does with it
    std::vector<std::string> added;                 // lines after the report
};

void PrintTo(const ScanRow& row, std::ostream* os) { *os << row.name; }

class ScanCommandTest : public Form1Test, public testing::WithParamInterface<ScanRow> {};

TEST_P(ScanCommandTest, AppendsTheScansLinesToTheReport)
{
    const ScanRow& row = GetParam();
    files.AddFile("x.wav", kWhole);
    ShowForm("x.wav");
    std::vector<std::string> lines = toolkit.list.lines;
    // before changes the file after the report was made, such as overwriting it or removing it.
    row.before(files);

    row.run(toolkit);

    lines.insert(lines.end(), row.added.begin(), row.added.end());
    EXPECT_EQ(toolkit.list.lines, lines);
    // task holds the fake's running task. It is empty once every scan has finished.
    EXPECT_FALSE(toolkit.task) << "no scan left running";
    EXPECT_EQ(files.openFiles, 0);
}

// Runs the scan command and lets the task run to its end.
const auto kScanToEnd = [](RecordingToolkit& t) {
    t.RunCommand(kScanCaption);
    t.FinishTask();
};
// Computed at start-up from kWhole. kWhole is defined earlier in this file, so it is already
// built, since namespace-scope objects in one file are initialised in order.
const std::vector<std::string> kScanOfWhole = ReportScanLines(kWhole);
// A blank line, then the single cancel line.
const std::vector<std::string> kCancelledScan = {"", "音声データは検査していません(取り消されました)。"};

INSTANTIATE_TEST_SUITE_P(
    Rows, ScanCommandTest,
    testing::Values(
        ScanRow{"appends_the_lines_laid_out_for_the_window", kLeaveAlone, kScanToEnd, kScanOfWhole},
        ScanRow{"a_second_scan_appends_them_again", kLeaveAlone,
                [](RecordingToolkit& t) {
                    kScanToEnd(t);
                    kScanToEnd(t);
                },
                [] {
                    std::vector<std::string> twice = kScanOfWhole;
                    twice.insert(twice.end(), kScanOfWhole.begin(), kScanOfWhole.end());
                    return twice;
                }()},
        ScanRow{"cancel_appends_one_line", kLeaveAlone,
                [](RecordingToolkit& t) {
                    t.RunCommand(kScanCaption);
                    // FinishTask(0) is the run the row calls a cancel. Its expected lines are
                    // kCancelledScan.
                    t.FinishTask(0);
                },
                kCancelledScan},
        ScanRow{"changed_file_says_so_and_reads_no_sound",
                [](MemoryFileSystem& f) { f.Overwrite("x.wav", kCut); }, kScanToEnd,
                {"", "音声データは検査していません(ファイルが調べた後で変わりました)。"}},
        ScanRow{"gone_file_says_so", [](MemoryFileSystem& f) { f.Remove("x.wav"); }, kScanToEnd,
                {"", "音声データは検査していません(ファイルが見つかりません)。"}}),
    [](const auto& info) { return std::string(info.param.name); });

// After a scan the strip shows what it saw of every sample: bars, not a
// trace of picks. The menu switches between the two, and a new file starts
// with its picks and without the switch.
TEST_F(Form1Test, ScanDrawsTheEnvelopeAndTheMenuSwitchesBack)
{
    const std::string toEnvelope = "波形を包絡線で表示";
    const std::string toPicks = "波形を1列1サンプルで表示";
    // Counts traces and bars among the events since the last clear, then clears them, so each call
    // sees only the latest drawing.
    const auto drawn = [this] {
        std::vector<std::string> events(toolkit.events.begin(), toolkit.events.end());
        toolkit.events.clear();
        const auto traces = std::count(events.begin(), events.end(), "trace");
        const auto bars = std::count(events.begin(), events.end(), "draw");
        return std::to_string(traces) + " traces, " + std::to_string(bars) + " bars";
    };
    const auto offers = [this](const std::string& caption) {
        const std::vector<std::string> offered = toolkit.OfferedCommands();
        return std::find(offered.begin(), offered.end(), caption) != offered.end();
    };
    files.AddFile("x.wav", kWhole);
    files.AddFile("y.wav", kWhole);
    ShowForm("x.wav");
    // Before any scan, neither switch is offered.
    EXPECT_FALSE(offers(toEnvelope) || offers(toPicks));
    toolkit.events.clear();

    kScanToEnd(toolkit);
    // The centre line and a bar in each column that holds a frame: two
    // frames, each channel drawn.
    EXPECT_EQ(drawn(), "0 traces, 5 bars");
    // After a scan, only the switch back to picks is offered.
    EXPECT_TRUE(offers(toPicks));
    EXPECT_FALSE(offers(toEnvelope));

    toolkit.RunCommand(toPicks);
    // The picks draw 80 traces and only the centre line as a bar.
    EXPECT_EQ(drawn(), "80 traces, 1 bars");
    toolkit.RunCommand(toEnvelope);
    EXPECT_EQ(drawn(), "0 traces, 5 bars");

    toolkit.drop("y.wav");
    // A new file starts with its picks, and the switch is gone.
    EXPECT_EQ(drawn(), "80 traces, 1 bars");
    EXPECT_FALSE(offers(toEnvelope) || offers(toPicks));
}

TEST(ScanLinesOfTheWindowTest, AreTheDataChunksMd5AndLevels)
{
    // ASSERT first, so the indexing below cannot run past a short vector.
    ASSERT_GE(kScanOfWhole.size(), 4u);
    EXPECT_EQ(kScanOfWhole[1], "音声データのMD5－");
    EXPECT_EQ(kScanOfWhole[2], "　0ee0646c1c77d8131cc8f4ee65c7673b") << "md5sum of bytes 1 to 8";
}

// A scan with every finding that fails a file: each figure on a line that
// fits the fixed list (about 50 half-width characters), and the failing
// lines marked.
TEST(ScanLinesOfTheWindowTest, FitTheListAndMarkWhatFails)
{
    // A report built by hand with every failing finding. The two MD5s differ, one channel clips
    // and the other has dropouts and invalid samples, and the stored integrated loudness is 7 away
    // from the measured one.
    ScanReport scan;
    scan.md5 = Md5Digest{1};
    scan.storedMd5 = Md5Digest{2};
    scan.md5Chunk = ChunkHeader{};
    ChannelLevels loud;
    loud.peak = 1.0;
    loud.truePeak = 1.2;
    loud.rms = 0.5;
    // A tiny negative DC offset that rounds to zero. It must print without a minus sign.
    loud.dcOffset = -1e-9;
    loud.clippedRuns = 12345;
    loud.firstClipSeconds = 3600.25;
    loud.leadingSilenceSeconds = 1234.5;
    loud.trailingSilenceSeconds = 1234.5;
    ChannelLevels gappy = loud;
    gappy.clippedRuns = 0;
    gappy.dropouts = 7;
    gappy.firstDropoutSeconds = 12.5;
    gappy.invalidSamples = 3;
    gappy.firstInvalidSeconds = 1.5;
    scan.channels = {loud, gappy};
    scan.loudness = LoudnessFigures{-23.0, 12.5, -10.25, -12.75, 1.5};
    scan.stored = LoudnessFigures{-16.0, 12.5, -10.25, -12.75, 1.5};

    const WindowScanLines shown = ScanLinesForWindow(scan);

    std::vector<std::string> marked;
    for (const std::size_t line : shown.marked)
        marked.push_back(shown.lines.at(line));
    // The MD5 line reuses the damage text made for a mismatch on the same chunk.
    Damage md5;
    md5.kind = DamageKind::Md5Mismatch;
    md5.chunk = *scan.md5Chunk;
    // Six marked lines, in order: the MD5 damage, clipping, dropouts, invalid samples, the
    // integrated loudness with its measured value, and the stored-loudness mismatch.
    EXPECT_EQ(marked, (std::vector<std::string>{DamageLine(md5), "　クリップ 12345か所(最初 3600.25秒)",
                                                "　途切れ 7か所(最初 12.50秒)", "　無効なサンプル 3個(最初 1.50秒)",
                                                "　統合 -16.00LUFS(測定 -23.00LUFS)",
                                                "bextのラウドネスが測定値と0.50より大きく違います。"}));
    for (const std::string& line : shown.lines) {
        // EstimatedWidth measures in half-width characters, so each line must fit within 50.
        EXPECT_LE(EstimatedWidth(line), 50u) << line;
        EXPECT_EQ(line.find("-0.0"), std::string::npos) << line;
    }
    // The -1e-9 offset shows as plain 0.000000.
    EXPECT_NE(std::find(shown.lines.begin(), shown.lines.end(), "　直流成分 0.000000"), shown.lines.end());
}

// Lines of the shown file go right under its report, above the other files'
// list; each listed file says whether it is whole, damaged or rejected, and
// the last two are marked.
TEST_F(Form1Test, ScanAndPlayLinesGoBeforeTheOtherFilesWhichSayHowTheyAre)
{
    files.AddFile("x.wav", kWhole);
    files.AddFile("y.wav", kCut);
    // Four bytes of junk, which is rejected outright.
    files.AddFile("z.wav", Bytes{'j', 'u', 'n', 'k'});
    ShowForm("");
    // Dropping three shows x.wav and lists y.wav and z.wav under it.
    toolkit.dropFiles({"x.wav", "y.wav", "z.wav"});
    const std::vector<std::string> report(toolkit.list.lines.begin(), toolkit.list.lines.end() - 3);
    // A blank line, then y.wav tagged as damaged and z.wav tagged as rejected.
    const std::vector<std::string> others = {"", "ほかのファイル－ 【破損あり】y.wav", "ほかのファイル－ 【異常】z.wav"};
    ASSERT_EQ(std::vector<std::string>(toolkit.list.lines.end() - 3, toolkit.list.lines.end()), others);
    // The blank line comes first, so y.wav sits one past the report.
    const std::size_t otherY = report.size() + 1;
    EXPECT_EQ(std::count(toolkit.list.marked.begin(), toolkit.list.marked.end(), otherY), 1);
    EXPECT_EQ(std::count(toolkit.list.marked.begin(), toolkit.list.marked.end(), otherY + 1), 1);

    // The scan is of the shown file, and the progress window is named after it.
    toolkit.RunCommand(kScanCaption);
    ASSERT_TRUE(toolkit.task);
    EXPECT_EQ(toolkit.task->subject, "x.wav") << "the progress window names the file";
    toolkit.FinishTask();
    // A failing press appends one more line after the scan lines.
    sound.answer = PlayProblem::NoDevice;
    toolkit.click();

    std::vector<std::string> expected = report;
    expected.insert(expected.end(), kScanOfWhole.begin(), kScanOfWhole.end());
    expected.push_back("再生できません－ 音を出す装置が見つかりません。");
    // New lines go between the report and the list of other files.
    expected.insert(expected.end(), others.begin(), others.end());
    EXPECT_EQ(toolkit.list.lines, expected);
    // y.wav's line moves down by the scan lines plus the one play line. Its mark moves with it.
    const std::size_t movedY = otherY + kScanOfWhole.size() + 1;
    EXPECT_EQ(std::count(toolkit.list.marked.begin(), toolkit.list.marked.end(), movedY), 1) << "marks move along";
    ASSERT_TRUE(toolkit.canOpenLine(movedY));
    toolkit.Activate(movedY);
    // Enter on the moved line still opens y.wav.
    EXPECT_EQ(form_->State().WavePath, "y.wav") << "the listed file still opens from its moved line";
}

// One scan at a time, of a file that was read; a new report drops the
// scan of the old one, whose lines would tell of another file.
TEST_F(Form1Test, ScanIsOfferedWhileNoneRunsAndEndsWithItsReport)
{
    files.AddFile("x.wav", kWhole);
    files.AddFile("y.wav", kCut);
    ShowForm("");
    // True while the scan command is offered.
    const auto offered = [this] {
        const std::vector<std::string> commands = toolkit.OfferedCommands();
        return std::find(commands.begin(), commands.end(), kScanCaption) != commands.end();
    };
    EXPECT_FALSE(offered()) << "no file";
    toolkit.drop("x.wav");
    EXPECT_TRUE(offered());

    toolkit.RunCommand(kScanCaption);
    EXPECT_FALSE(offered()) << "while it runs";
    // A new file dropped while the scan of x.wav still runs.
    toolkit.drop("y.wav");
    const std::vector<std::string> report = toolkit.list.lines;
    // Finishing the old scan adds nothing, since its lines would describe x.wav.
    toolkit.FinishTask();

    EXPECT_EQ(toolkit.list.lines, report) << "the old file's scan adds nothing";
    // With no scan running, the command is offered again.
    EXPECT_TRUE(offered());
}

// What a closing window does with a task still running: told to stop, it
// ends at its next report of progress, and the worker is joined at once.
TEST(BackgroundWorkerTest, CancellingEndsTheWorkAndJoinsItsThread)
{
    std::atomic<int> reports{0};
    {
        // The worker reports 250 out of 1000 over and over until Advance returns false.
        BackgroundWorker worker([&reports](TaskProgress& progress) {
            while (progress.Advance(250, 1000))
                ++reports;
        });
        // Spin until the first report, so the worker is known to have started.
        while (reports == 0)
            std::this_thread::yield();
        // 250 of 1000 reads back as 250 per mille.
        EXPECT_EQ(worker.Permille(), 250);
        EXPECT_FALSE(worker.Done());
    }  // cancels and joins: a worker that ignored it would hang here

    // A worker that reports 1000 of 1000 once and returns.
    BackgroundWorker finished([](TaskProgress& progress) { progress.Advance(1000, 1000); });
    finished.Join();
    // After Join it is done, was never cancelled, and reads 1000 per mille.
    EXPECT_TRUE(finished.Done());
    EXPECT_FALSE(finished.Cancelled());
    EXPECT_EQ(finished.Permille(), 1000);
}

}  // namespace
}  // namespace kelvorin
