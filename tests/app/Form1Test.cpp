// Form1 through a recording toolkit: the layout it asks for, the load order
// and what a press does. No display needed.
#include "app/window/Form1.h"
#include "Inspection.h"
#include "RecordingList.h"
#include "RecordingSoundService.h"
#include "WaveBuilder.h"
#include "app/window/CheckWaveHeader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace kelvorin {
namespace {

// Logs what Form1 asks of the toolkit, in order.
class RecordingToolkit final : public WindowToolkit {
public:
    struct Control {
        std::string kind, name, caption;
        TwipsRect rect;
        bool isDefault = false;
    };

    class RecordingWindow final : public Window, public PictureControl {
    public:
        explicit RecordingWindow(RecordingToolkit& owner) : owner_(owner) {}

        ListControl& AddList(const ListSettings& s) override
        {
            owner_.controls.push_back({"list", s.name, s.copyCaption + "/" + s.selectAllCaption, s.rect});
            owner_.listCommands = s.commands;
            return owner_.list;
        }
        void AddButton(const ButtonSettings& s, std::function<void()> onClick) override
        {
            owner_.controls.push_back({"button", s.name, s.caption, s.rect, s.isDefault});
            owner_.click = std::move(onClick);
        }
        PictureControl& AddPicture(const PictureSettings& s) override
        {
            owner_.controls.push_back({"picture", s.name, "", s.rect});
            return *this;
        }
        void SetLoadHandler(std::function<void()> onLoad) override { onLoad_ = std::move(onLoad); }
        void SetPictureResizeHandler(std::function<void()> onResize) override { owner_.resize = std::move(onResize); }
        void SetDropHandler(std::function<void(const std::string&)> onDrop) override
        {
            owner_.drop = std::move(onDrop);
        }
        void Show() override
        {
            if (!loaded_ && onLoad_) {
                loaded_ = true;
                onLoad_();
            }
            owner_.events.push_back("show");
        }
        std::optional<std::string> AskSavePath(const std::string& suggested) override
        {
            owner_.askedSavePaths.push_back(suggested);
            return owner_.savePathAnswer;
        }
        void ShowMessage(const std::string& text) override { owner_.messages.push_back(text); }

        float PlotWidth() const override { return 40; }
        float PlotHeight() const override { return 10; }
        void ClearPlot() override { owner_.events.push_back("clear plot"); }
        void DrawSegment(float, float, float, float, Colour) override { owner_.events.push_back("draw"); }
        void SetPen(float, float) override {}
        void DrawTo(float, float, Colour) override { owner_.events.push_back("trace"); }

    private:
        RecordingToolkit& owner_;
        std::function<void()> onLoad_;
        bool loaded_ = false;
    };

    std::unique_ptr<Window> CreateWindow(const WindowSettings& s) override
    {
        window = s;
        return std::make_unique<RecordingWindow>(*this);
    }
    int RunEventLoop() override { return 0; }

    WindowSettings window;
    std::vector<Control> controls;
    RecordingList list;
    std::function<void()> click;
    std::function<void()> resize;
    std::function<void(const std::string&)> drop;
    std::vector<std::string> events;
    std::vector<ListCommand> listCommands;
    std::optional<std::string> savePathAnswer;  // what the save dialog gives back
    std::vector<std::string> askedSavePaths;    // what it was opened with
    std::vector<std::string> messages;

    // The captions of the list's context commands offered now.
    std::vector<std::string> OfferedCommands() const
    {
        std::vector<std::string> captions;
        for (const ListCommand& command : listCommands)
            if (command.isOffered())
                captions.push_back(command.caption);
        return captions;
    }
    void RunCommand(const std::string& caption)
    {
        for (const ListCommand& command : listCommands)
            if (command.caption == caption)
                command.run();
    }
};

TEST(Form1Test, AsksForTheLayoutInFocusOrder)
{
    RecordingToolkit toolkit;
    MemoryFileSystem files;
    RecordingSoundService sound;
    Form1 form(toolkit, files, sound, "");

    EXPECT_EQ(toolkit.window.caption, "Kelvorin");
    EXPECT_EQ((std::vector<int>{toolkit.window.clientArea.left, toolkit.window.clientArea.top,
                                toolkit.window.clientArea.width, toolkit.window.clientArea.height}),
              (std::vector<int>{1485, 1455, 6630, 5040}));
    ASSERT_EQ(toolkit.controls.size(), 3u);
    const auto describe = [](const RecordingToolkit::Control& c) {
        return c.kind + " " + c.name + " " + std::to_string(c.rect.left) + "," + std::to_string(c.rect.top) + " " +
               std::to_string(c.rect.width) + "x" + std::to_string(c.rect.height) + " " + c.caption +
               (c.isDefault ? " default" : "");
    };
    EXPECT_EQ(describe(toolkit.controls[0]), "list List1 0,0 5295x3480 コピー/すべて選択");
    EXPECT_EQ(describe(toolkit.controls[1]), "button Command1 5400,120 1095x495 再生！ default");
    EXPECT_EQ(describe(toolkit.controls[2]), "picture Picture1 0,3480 6615x1560 ");
}

TEST(Form1Test, InspectsAndDrawsOnceBeforeTheWindowAppears)
{
    RecordingToolkit toolkit;
    MemoryFileSystem files;
    files.AddFile("a.wav", WaveBuilder().Header(ConsistentFormat(1, 8000, 8)).Data({1, 2, 3, 4}).Build());
    RecordingSoundService sound;
    Form1 form(toolkit, files, sound, "a.wav");
    EXPECT_TRUE(toolkit.list.lines.empty()) << "nothing happens before the window is shown";

    form.Show();
    form.Show();

    EXPECT_EQ(files.opens, 2) << "once for the walk, once for the picks";
    EXPECT_TRUE(form.State().HeaderOK);
    EXPECT_EQ(toolkit.list.lines.front(), "ファイル名－ a.wav");
    ASSERT_FALSE(toolkit.events.empty());
    EXPECT_EQ(toolkit.events.front(), "clear plot") << "the plot is drawn before the first show";
}

TEST(Form1Test, DrawsTheSameStateAgainWhenThePictureIsMadeAnew)
{
    RecordingToolkit toolkit;
    MemoryFileSystem files;
    files.AddFile("a.wav", WaveBuilder().Header(ConsistentFormat(1, 8000, 8)).Data({1, 2, 3, 4}).Build());
    RecordingSoundService sound;
    Form1 form(toolkit, files, sound, "a.wav");
    form.Show();
    EXPECT_EQ(files.openFiles, 0) << "the window does not hold the file once it is drawn";
    const std::vector<std::string> firstDrawing = toolkit.events;
    const auto lines = toolkit.list.lines;
    toolkit.events.clear();

    ASSERT_TRUE(toolkit.resize);
    toolkit.resize();

    // The report stays; the picks are read from the file again, which is let
    // go of once they are drawn.
    EXPECT_EQ(files.opens, 3);
    EXPECT_EQ(files.openFiles, 0);
    EXPECT_EQ(toolkit.list.lines, lines);
    std::vector<std::string> drawing = firstDrawing;
    drawing.erase(std::remove(drawing.begin(), drawing.end(), "show"), drawing.end());
    EXPECT_EQ(toolkit.events, drawing);
}

// A file changed after it was inspected is not what the report describes:
// a redraw gives the centre line only, and Play inspects it again first, as
// a dropped file is, so the sound never plays under an old report.
TEST(Form1Test, ChangedFileIsNotDrawnAndIsInspectedAgainBeforeItPlays)
{
    RecordingToolkit toolkit;
    MemoryFileSystem files;
    files.AddFile("a.wav", WaveBuilder().Header(ConsistentFormat(1, 8000, 8)).Data({1, 2, 3, 4}).Build());
    RecordingSoundService sound;
    Form1 form(toolkit, files, sound, "a.wav");
    form.Show();
    const auto firstReport = toolkit.list.lines;
    files.AddFile("a.wav", WaveBuilder().Header(ConsistentFormat(2, 8000, 16)).Data({1, 2, 3, 4, 5, 6, 7, 8}).Build(),
                  {2025, 6, 7, 8, 9, 10});
    toolkit.events.clear();

    toolkit.resize();
    EXPECT_EQ(toolkit.events, (std::vector<std::string>{"clear plot", "draw"})) << "the centre line only";
    EXPECT_EQ(toolkit.list.lines, firstReport);

    toolkit.click();
    RecordingList expected;
    WaveState fresh;
    CheckWaveHeader("a.wav", fresh, expected, files);
    EXPECT_EQ(toolkit.list.lines, expected.lines);
    EXPECT_EQ(form.State().WaveFormat.Channels, 2);
    EXPECT_EQ(sound.stops, 1);
    EXPECT_EQ(sound.played, std::vector<std::string>{"a.wav"});

    toolkit.click();
    EXPECT_EQ(toolkit.list.clears, 1) << "an unchanged file is not inspected again";
}

struct PressRow {
    const char* name;
    std::string argument;
    int presses;
};

void PrintTo(const PressRow& row, std::ostream* os) { *os << row.name; }

class Command1ClickTest : public testing::TestWithParam<PressRow> {};

TEST_P(Command1ClickTest, HandsThePathUnchangedOnEveryPress)
{
    const PressRow& row = GetParam();
    RecordingToolkit toolkit;
    MemoryFileSystem files;
    files.AddFile("ok.wav", WaveBuilder().Header(ConsistentFormat(2, 44100, 16)).Data({0, 0, 0, 0}).Build());
    RecordingSoundService sound;
    Form1 form(toolkit, files, sound, row.argument);
    form.Show();
    const auto linesBefore = toolkit.list.lines;

    for (int i = 0; i < row.presses; ++i)
        toolkit.click();

    EXPECT_EQ(sound.played, std::vector<std::string>(static_cast<std::size_t>(row.presses), row.argument));
    EXPECT_EQ(toolkit.list.lines, linesBefore) << "a press leaves the report alone";
}

INSTANTIATE_TEST_SUITE_P(Rows, Command1ClickTest,
                         testing::Values(PressRow{"inspected_file", "ok.wav", 1},
                                         PressRow{"pressed_again_while_playing", "ok.wav", 3},
                                         PressRow{"rejected_file_is_still_handed_over", "missing file.wav", 2},
                                         PressRow{"no_argument", "", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DropRow {
    const char* name;
    std::string dropped;
    bool drawn;  // a centre line and traces after the black
};

void PrintTo(const DropRow& row, std::ostream* os) { *os << row.name; }

class FormDragDropTest : public testing::TestWithParam<DropRow> {};

TEST_P(FormDragDropTest, InspectsTheDroppedFileAsAtStart)
{
    const DropRow& row = GetParam();
    RecordingToolkit toolkit;
    MemoryFileSystem files;
    files.AddFile("first.wav", WaveBuilder().Header(ConsistentFormat(2, 44100, 16)).Data({1, 2, 3, 4}).Build());
    files.AddFile("dropped.wav", WaveBuilder().Header(ConsistentFormat(1, 8000, 8)).Data({9, 8, 7}).Build());
    RecordingSoundService sound;
    Form1 form(toolkit, files, sound, "first.wav");
    form.Show();
    toolkit.click();
    toolkit.events.clear();
    ASSERT_TRUE(toolkit.drop);

    toolkit.drop(row.dropped);

    // What a start with the dropped path would have given.
    RecordingList expected;
    WaveState fresh;
    CheckWaveHeader(row.dropped, fresh, expected, files);
    EXPECT_EQ(sound.stops, 1) << "the first file's sound ends";
    EXPECT_EQ(toolkit.list.clears, 1);
    EXPECT_EQ(toolkit.list.lines, expected.lines);
    EXPECT_EQ(form.State().HeaderOK, fresh.HeaderOK);
    EXPECT_EQ(form.State().DataLength, fresh.DataLength);
    EXPECT_EQ(form.State().WaveFormat.Channels, fresh.WaveFormat.Channels);
    EXPECT_EQ(form.State().Samples.offset, fresh.Samples.offset);
    EXPECT_EQ(form.State().Samples.presentBytes, fresh.Samples.presentBytes)
        << "nothing of the first file's samples is left";
    ASSERT_FALSE(toolkit.events.empty());
    EXPECT_EQ(toolkit.events.front(), "clear plot");
    EXPECT_EQ(std::count(toolkit.events.begin(), toolkit.events.end(), "draw") > 0, row.drawn);

    toolkit.click();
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
    return WaveBuilder().Header(ConsistentFormat(1, 8000, 16)).Chunk("data", 100, WaveBuilder::Bytes(11, 1)).Build();
}

constexpr char kRepairCaption[] = "修復したコピーを保存…";

struct RepairRow {
    const char* name;
    WaveBuilder::Bytes file;            // at /rec/take.wav
    std::vector<std::string> offered;   // the list's context commands
    std::optional<std::string> chosen;  // what the save dialog gives back
    std::size_t copyBytes;              // of the chosen file
};

void PrintTo(const RepairRow& row, std::ostream* os) { *os << row.name; }

class RepairCopyMenuTest : public testing::TestWithParam<RepairRow> {};

TEST_P(RepairCopyMenuTest, SavesTheCopyWhereChosenAndTellsTheOutcome)
{
    const RepairRow& row = GetParam();
    RecordingToolkit toolkit;
    MemoryFileSystem files;
    files.AddFile("/rec/take.wav", row.file);
    RecordingSoundService sound;
    Form1 form(toolkit, files, sound, "/rec/take.wav");
    form.Show();
    const std::vector<std::string> report = toolkit.list.lines;
    const std::vector<std::string> paths = files.Paths();

    ASSERT_EQ(toolkit.OfferedCommands(), row.offered);
    if (row.offered.empty())
        return;
    toolkit.savePathAnswer = row.chosen;
    toolkit.RunCommand(kRepairCaption);

    EXPECT_EQ(toolkit.askedSavePaths, std::vector<std::string>{"/rec/take-repaired.wav"});
    if (!row.chosen) {
        EXPECT_EQ(files.Paths(), paths) << "a cancelled dialog writes nothing";
        EXPECT_EQ(toolkit.list.lines, report);
        EXPECT_TRUE(toolkit.messages.empty());
        return;
    }
    EXPECT_EQ(files.BytesOf(*row.chosen).size(), row.copyBytes);
    ASSERT_GT(toolkit.list.lines.size(), report.size());
    const std::vector<std::string> added(toolkit.list.lines.begin() + static_cast<std::ptrdiff_t>(report.size()),
                                         toolkit.list.lines.end());
    EXPECT_EQ(std::vector<std::string>(toolkit.list.lines.begin(), toolkit.list.lines.end() - added.size()), report)
        << "the original's report stays above the outcome";
    EXPECT_EQ(added.back(), "修復したコピーを保存しました: " + *row.chosen);
    EXPECT_EQ(toolkit.list.linesWhenLastShown, toolkit.list.lines.size()) << "the outcome is scrolled into view";
    std::string joined;
    for (const std::string& line : added)
        joined += (joined.empty() ? "" : "\n") + line;
    EXPECT_EQ(toolkit.messages, std::vector<std::string>{joined});
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RepairCopyMenuTest,
    testing::Values(
        RepairRow{"cut_file_is_repaired_into_the_chosen_path", CutRecording(), {kRepairCaption}, "/rec/mended.wav", 54},
        RepairRow{"cancel_writes_nothing", CutRecording(), {kRepairCaption}, std::nullopt, 0},
        RepairRow{"whole_file_is_not_offered",
                  WaveBuilder().Header(ConsistentFormat(1, 8000, 16)).Data(WaveBuilder::Bytes(10, 1)).Build(),
                  {},
                  std::nullopt,
                  0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvorin
