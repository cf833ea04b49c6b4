// Form1 on the real Qt backend, under the offscreen platform: geometry,
// captions, focus order, the keyboard, drops and copying.
#include "MemoryFileSystem.h"
#include "QtPlotRows.h"
#include "RecordingList.h"
#include "RecordingSoundService.h"
#include "WaveBuilder.h"
#include "app/window/CheckWaveHeader.h"
#include "app/window/Form1.h"
#include "plot/DrawWave.h"
#include "toolkit/qt/QtToolkit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFrame>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QLabel>
#include <QRegularExpression>
#include <QHeaderView>
#include <QTreeView>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QUrl>

#include <atomic>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

namespace kelvorin {
namespace {

// Each test opens a fresh Form1 on "demo file.wav", a path the in-memory file system has not been
// given, so the window starts on the report of a file that cannot be opened.
class Form1QtTest : public testing::Test {
protected:
    void SetUp() override
    {
        // form_ is declared after toolkit_, files_ and sound_, so it is destroyed before them;
        // TearDown also resets it explicitly.
        form_ = std::make_unique<Form1>(toolkit_, files_, sound_, "demo file.wav");
        form_->Show();
        // The window is found among the top-level widgets by its object name, not through Form1.
        window_ = FindWindow();
        ASSERT_NE(window_, nullptr);
        // The key tests send to QApplication::focusWidget(), which is null until the window is
        // active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
    }
    void TearDown() override
    {
        // The form goes first, then pending events are handled before the next test builds its
        // window.
        form_.reset();
        QApplication::processEvents();
    }

    static QWidget* FindWindow()
    {
        // A hidden top-level widget with the same name is passed over.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "Form1" && w->isVisible())
                return w;
        return nullptr;
    }
    template <typename T>
    T* Control(const char* name)
    {
        // Null when no child has both that name and that type.
        return window_->findChild<T*>(QString::fromLatin1(name));
    }

    // The real Qt toolkit, an in-memory file system that each test fills, and a sound service
    // whose played paths and stop count the tests read.
    QtToolkit toolkit_;
    MemoryFileSystem files_;
    RecordingSoundService sound_;
    std::unique_ptr<Form1> form_;
    QWidget* window_ = nullptr;
};

TEST_F(Form1QtTest, WindowIsFixedAndCaptioned)
{
    EXPECT_EQ(window_->windowTitle(), "Kelvorin");
    EXPECT_EQ(window_->size(), QSize(442, 336)) << "6630 x 5040 twips at 15 twips a pixel";
    EXPECT_EQ(window_->minimumSize(), window_->maximumSize()) << "the user cannot resize it";
    const Qt::WindowFlags flags = window_->windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
}

TEST_F(Form1QtTest, ControlsSitWhereTheLayoutPutsThem)
{
    auto* list = Control<QListView>("List1");
    auto* button = Control<QPushButton>("Command1");
    auto* picture = Control<QFrame>("Picture1");
    ASSERT_TRUE(list && button && picture);
    // Exact pixel rectangles: the list at the top left ends at row 232, where the picture begins
    // and runs across the window's width less one pixel; the button sits to the right of the list.
    EXPECT_EQ(list->geometry(), QRect(0, 0, 353, 232));
    EXPECT_EQ(button->geometry(), QRect(360, 8, 73, 33));
    EXPECT_EQ(picture->geometry(), QRect(0, 232, 441, 104));
    EXPECT_EQ(picture->contentsRect().size(), QSize(kStripWidth, kStripHeight))
        << "the sunken border takes two pixels a side, and kelvorin-report --plot draws at the same size";
    EXPECT_EQ(button->text(), QString::fromUtf8("再生！"));
    // This reads only the button's default flag; what Enter does from each control is checked by
    // the Enter test below.
    EXPECT_TRUE(button->isDefault());
}

TEST_F(Form1QtTest, ListShowsTheReportInOrder)
{
    const QAbstractItemModel* model = Control<QListView>("List1")->model();
    // Four lines for a file that cannot be opened: the path on the second, the system's reason on
    // the third, and the verdict last.
    ASSERT_EQ(model->rowCount(), 4);
    EXPECT_EQ(model->index(0, 0).data().toString(), QString::fromUtf8("WAVEファイルが異常です"));
    EXPECT_EQ(model->index(1, 0).data().toString(), QString::fromUtf8("ファイルを開けません－ demo file.wav"));
    EXPECT_EQ(model->index(2, 0).data().toString(), QString::fromUtf8("理由－ No such file or directory"));
    EXPECT_EQ(model->index(3, 0).data().toString(), QString::fromUtf8("判定－ 読めません"));
}

TEST_F(Form1QtTest, FocusStartsOnTheListAndTabsThroughButtonAndPicture)
{
    // A QFrame takes no focus by default, so this order holds only if Form1 gives the picture a
    // tab focus policy.
    EXPECT_EQ(QApplication::focusWidget(), Control<QListView>("List1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Control<QPushButton>("Command1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Control<QFrame>("Picture1"));
}

TEST_F(Form1QtTest, EnterAnywherePressesPlayOnce)
{
    // Return and the keypad's Enter each press Play once, from the list, the button and the
    // picture: four presses, four plays of the same path.
    QTest::keyClick(Control<QListView>("List1"), Qt::Key_Return);
    QTest::keyClick(Control<QListView>("List1"), Qt::Key_Enter);
    QTest::keyClick(Control<QPushButton>("Command1"), Qt::Key_Return);
    QTest::keyClick(Control<QFrame>("Picture1"), Qt::Key_Return);
    EXPECT_EQ(sound_.played, std::vector<std::string>(4, "demo file.wav"));
}

TEST_F(Form1QtTest, SpaceStopsOnTheListAndPressesTheFocusedButton)
{
    // On the list, Space is Stop rather than Play: one stop and nothing played.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(sound_.stops, 1);
    EXPECT_TRUE(sound_.played.empty());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Control<QPushButton>("Command1"));
    // On the button, Space presses it and the stop count stays at 1, so the list's Space handling
    // does not also run.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(sound_.played, std::vector<std::string>{"demo file.wav"});
    EXPECT_EQ(sound_.stops, 1);
}

TEST_F(Form1QtTest, ClickPressesPlay)
{
    QTest::mouseClick(Control<QPushButton>("Command1"), Qt::LeftButton);
    EXPECT_EQ(sound_.played, std::vector<std::string>{"demo file.wav"});
}

// The widget as the screen shows it, painted afresh from its state.
QImage Shot(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }

TEST_F(Form1QtTest, FocusShowsOnTheButtonAndOnTheStrip)
{
    auto* button = Control<QPushButton>("Command1");
    auto* picture = Control<QFrame>("Picture1");
    // Baselines taken before any focus moves. grab() repaints from the widget's state, so
    // comparing images shows what focus draws.
    const QImage buttonIdle = Shot(button);
    const QImage pictureIdle = Shot(picture);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(button->hasFocus());
    EXPECT_NE(Shot(button), buttonIdle);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(picture->hasFocus());
    // Once focus leaves it, the button's image returns to its idle one bit for bit.
    EXPECT_EQ(Shot(button), buttonIdle);
    const QImage focused = Shot(picture);
    // The highlight is read from the picture's own palette, so the check holds whatever colours
    // the style gives.
    const QRgb highlight = picture->palette().color(QPalette::Highlight).rgb();
    EXPECT_NE(focused, pictureIdle);
    EXPECT_EQ(focused.pixel(0, 0), highlight) << "the border shows the focus";
    EXPECT_EQ(focused.pixel(picture->width() - 1, picture->height() - 1), highlight);
    EXPECT_EQ(focused.copy(picture->contentsRect()), pictureIdle.copy(picture->contentsRect()))
        << "the picture itself is untouched";
}

// A key and its modifiers that must close the window; name labels the test instance.
struct CloseRow {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// Gives gtest a readable name for a row; without it a failing parameter prints as raw bytes.
void PrintTo(const CloseRow& row, std::ostream* os) { *os << row.name; }

class Form1QtCloseTest : public Form1QtTest, public testing::WithParamInterface<CloseRow> {};

TEST_P(Form1QtCloseTest, KeyClosesTheWindow)
{
    // Sent to whichever widget has focus, the list at the start, so the shortcut must work from
    // there.
    QTest::keyClick(QApplication::focusWidget(), GetParam().key, GetParam().modifiers);
    EXPECT_FALSE(window_->isVisible());
}

// The lambda turns each row's name into the test's suffix, for example
// Keys/Form1QtCloseTest.KeyClosesTheWindow/escape.
INSTANTIATE_TEST_SUITE_P(Keys, Form1QtCloseTest,
                         testing::Values(CloseRow{"escape", Qt::Key_Escape, Qt::NoModifier},
                                         CloseRow{"ctrl_w", Qt::Key_W, Qt::ControlModifier}),
                         [](const auto& info) { return std::string(info.param.name); });

// Drops and copies work on a real report: a 16-bit stereo file whose
// channels hold -16384 and 16384 throughout, so its traces lie on rows 25
// and 75 of the strip.
constexpr char kDroppedPath[] = "/home/user/録音 テスト.wav";

// Adds the file to be dropped before the base SetUp opens the window; the window still opens on
// the unknown default path.
class Form1QtDropTest : public Form1QtTest {
protected:
    void SetUp() override
    {
        files_.AddFile(kDroppedPath, ConstantWave(16, 2, -16384, 16384));
        Form1QtTest::SetUp();
    }

    static std::unique_ptr<QMimeData> Urls(const QList<QUrl>& urls)
    {
        auto data = std::make_unique<QMimeData>();
        data->setUrls(urls);
        return data;
    }
    bool DragEnters(const QMimeData& data)
    {
        // All three actions are offered. ignore() clears the event first, so isAccepted() tells
        // only what the window decided.
        QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        event.ignore();
        // Sent straight to the window with no drag under way, so Form1's handler alone decides.
        QApplication::sendEvent(window_, &event);
        return event.isAccepted();
    }
    // As a drag ends: entering first, then the drop itself.
    void Drop(const QMimeData& data)
    {
        DragEnters(data);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window_, &event);
        // Work the drop queued runs before the test reads the list or the strip.
        QApplication::processEvents();
    }
    // The lines the header check gives for the path, made apart through CheckWaveHeader on the
    // same in-memory files, so tests need not spell them out.
    std::vector<std::string> ExpectedReport(const std::string& path)
    {
        RecordingList list;
        WaveState state;
        CheckWaveHeader(path, state, list, files_);
        return list.lines;
    }
    std::vector<std::string> ShownReport()
    {
        const QAbstractItemModel* model = Control<QListView>("List1")->model();
        std::vector<std::string> lines;
        for (int row = 0; row < model->rowCount(); ++row)
            lines.push_back(model->index(row, 0).data().toString().toStdString());
        return lines;
    }
    // Only the contents rectangle, so the border, which changes with focus, never enters row
    // comparisons.
    QImage Strip()
    {
        auto* picture = Control<QFrame>("Picture1");
        return Shot(picture).copy(picture->contentsRect());
    }
};

TEST_F(Form1QtDropTest, DroppedFileReplacesTheReportAndThePlot)
{
    // CompareRows answers an empty string on a match; anything else is shown as the failure's
    // text.
    ASSERT_EQ(CompareRows(Strip(), {}), "") << "black before: the first file was rejected";
    // The second path was never added to the file system.
    const auto data = Urls({QUrl::fromLocalFile(QString::fromUtf8(kDroppedPath)),
                            QUrl::fromLocalFile(QStringLiteral("/home/user/second.wav"))});
    // A local file URL must be accepted on entering, unlike the refused cases further down.
    ASSERT_TRUE(DragEnters(*data));

    Drop(*data);

    std::vector<std::string> expected = ExpectedReport(kDroppedPath);
    // An empty line and a line naming the second path follow the first file's report.
    expected.insert(expected.end(), {"", "ほかのファイル－ 【異常】/home/user/second.wav"});
    EXPECT_EQ(ShownReport(), expected) << "the first of the files, the second listed under it";
    // The two channels draw on rows 25 and 75 in red and blue, and row 50 between them is white.
    EXPECT_EQ(CompareRows(Strip(), {{25, kRed}, {50, kWhite}, {75, kBlue}}), "");
    // Play now takes the dropped path, and exactly one stop is recorded over the drop and this
    // Return together.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(sound_.played, std::vector<std::string>{kDroppedPath});
    EXPECT_EQ(sound_.stops, 1);
}

// make builds the MIME data afresh for each run, since a QMimeData, being a QObject, cannot be
// copied.
struct RefusedRow {
    const char* name;
    std::function<std::unique_ptr<QMimeData>()> make;
};

void PrintTo(const RefusedRow& row, std::ostream* os) { *os << row.name; }

class Form1QtRefusedDragTest : public Form1QtDropTest, public testing::WithParamInterface<RefusedRow> {};

TEST_P(Form1QtRefusedDragTest, ShowsNoDropAndChangesNothing)
{
    const auto data = GetParam().make();
    const auto before = ShownReport();
    // The drop is still sent after the refusal, so Form1's drop handling must reject the data on
    // its own, not lean on the enter having been refused.
    EXPECT_FALSE(DragEnters(*data));
    Drop(*data);
    EXPECT_EQ(ShownReport(), before);
}

// A web address alone, a web address before a local file, and the path as plain text with no URL.
// The second row shows that one non-local URL refuses the whole drag even when a file follows it.
INSTANTIATE_TEST_SUITE_P(Drags, Form1QtRefusedDragTest,
                         testing::Values(RefusedRow{"web_address",
                                                    [] {
                                                        auto data = std::make_unique<QMimeData>();
                                                        data->setUrls(
                                                            {QUrl(QStringLiteral("https://example.org/a.wav"))});
                                                        return data;
                                                    }},
                                         RefusedRow{"web_address_before_a_file",
                                                    [] {
                                                        auto data = std::make_unique<QMimeData>();
                                                        data->setUrls(
                                                            {QUrl(QStringLiteral("https://example.org/a.wav")),
                                                             QUrl::fromLocalFile(QString::fromUtf8(kDroppedPath))});
                                                        return data;
                                                    }},
                                         RefusedRow{"plain_text",
                                                    [] {
                                                        auto data = std::make_unique<QMimeData>();
                                                        data->setText(QString::fromUtf8(kDroppedPath));
                                                        return data;
                                                    }}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CopyRow {
    const char* name;
    std::function<void(QListView&)> select;  // then copies
    std::vector<int> rows;                   // of the report; none for all of it
};

void PrintTo(const CopyRow& row, std::ostream* os) { *os << row.name; }

class Form1QtCopyTest : public Form1QtDropTest, public testing::WithParamInterface<CopyRow> {};

// Clicks the centre of the row's rectangle on the viewport, where a list view takes its mouse
// events.
void ClickRow(QListView& view, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers,
                      view.visualRect(view.model()->index(row, 0)).center());
}

// Ctrl+C goes to the view itself rather than to the focus widget.
void PressCopy(QListView& view) { QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier); }

TEST_P(Form1QtCopyTest, CopiesTheLinesJoinedWithNewlines)
{
    Drop(*Urls({QUrl::fromLocalFile(QString::fromUtf8(kDroppedPath))}));
    const std::vector<std::string> report = ShownReport();
    // More than eight lines, so every row the selections below name exists.
    ASSERT_GT(report.size(), 8u);
    // Cleared so that a copy which did nothing cannot pass on text left from an earlier test.
    QGuiApplication::clipboard()->clear();

    GetParam().select(*Control<QListView>("List1"));

    std::string expected;
    const std::vector<int>& rows = GetParam().rows;
    // The chosen rows, or every row when none are listed, joined by newlines with none at the end.
    // For example, rows {1, 2} give report[1] + "\n" + report[2].
    for (std::size_t i = 0; i < (rows.empty() ? report.size() : rows.size()); ++i)
        expected += (i > 0 ? "\n" : "") + report[rows.empty() ? i : static_cast<std::size_t>(rows[i])];
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Selections, Form1QtCopyTest,
    testing::Values(CopyRow{"nothing_selected_copies_everything", [](QListView& v) { PressCopy(v); }, {}},
                    CopyRow{"shift_and_ctrl_clicks_in_row_order",
                            [](QListView& v) {
                                // Row 6 stays selected through the later clicks, the shift range
                                // runs from 2 to 4, and the copy lists rows in report order rather
                                // than click order.
                                ClickRow(v, 6);
                                ClickRow(v, 2, Qt::ControlModifier);
                                ClickRow(v, 4, Qt::ShiftModifier);
                                PressCopy(v);
                            },
                            {2, 3, 4, 6}},
                    CopyRow{"shift_arrows",
                            [](QListView& v) {
                                // Shift+Down from row 1 adds row 2.
                                ClickRow(v, 1);
                                QTest::keyClick(&v, Qt::Key_Down, Qt::ShiftModifier);
                                PressCopy(v);
                            },
                            {1, 2}},
                    CopyRow{"ctrl_a",
                            [](QListView& v) {
                                // Ctrl+A after a single row is chosen selects all, so the copy is
                                // the whole report.
                                ClickRow(v, 3);
                                QTest::keyClick(&v, Qt::Key_A, Qt::ControlModifier);
                                PressCopy(v);
                            },
                            {}},
                    CopyRow{"context_menu_commands",
                            [](QListView& v) {
                                ClickRow(v, 5);
                                // The list's own actions are copy and select all, shown as its
                                // context menu; copy triggered after clicking row 5 copies only
                                // that row.
                                const QList<QAction*> commands = v.actions();
                                // An ASSERT inside this lambda returns from the lambda only; the
                                // clipboard comparison in the test body still runs.
                                ASSERT_EQ(commands.size(), 2);
                                EXPECT_EQ(commands[0]->text(), QString::fromUtf8("コピー(&C)"));
                                EXPECT_EQ(commands[1]->text(), QString::fromUtf8("すべて選択(&A)"));
                                EXPECT_EQ(v.contextMenuPolicy(), Qt::ActionsContextMenu);
                                commands[0]->trigger();
                            },
                            {5}}),
    [](const auto& info) { return std::string(info.param.name); });

// The captions of the menu the list opens, read while it is open ("-" for a
// separator); the mouse asks through the viewport, the menu key the view.
std::vector<std::string> OpenContextMenu(QListView& view, QContextMenuEvent::Reason reason)
{
    std::vector<std::string> captions;
    // With actions as its context menu the view runs the menu's own event loop inside sendEvent. A
    // zero timer fires within that loop to read the menu, and closing it there lets sendEvent
    // return.
    QTimer::singleShot(0, &view, [&captions] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // No popup means no menu opened; the empty list then fails the comparison.
        if (menu == nullptr)
            return;
        // A shortcut the menu shows follows its caption after a tab.
        for (const QAction* action : menu->actions()) {
            QString caption = action->text();
            if (!action->shortcut().isEmpty() && action->isShortcutVisibleInContextMenu())
                caption += QLatin1Char('\t') + action->shortcut().toString(QKeySequence::NativeText);
            captions.push_back(action->isSeparator() ? "-" : caption.toStdString());
        }
        menu->close();
    });
    const QPoint at(5, 5);
    QWidget* receiver = reason == QContextMenuEvent::Mouse ? view.viewport() : &view;
    // The position is local to the receiver, and the global one is mapped from it.
    QContextMenuEvent event(reason, at, receiver->mapToGlobal(at));
    QApplication::sendEvent(receiver, &event);
    return captions;
}

struct MenuRow {
    const char* name;
    const char* path;
    QContextMenuEvent::Reason reason;
    std::vector<std::string> menu;
};

void PrintTo(const MenuRow& row, std::ostream* os) { *os << row.name; }

constexpr char kCutPath[] = "/home/user/cut.wav";

// Adds a cut file: its data chunk is built with 4000 as its size and the short tone as its bytes.
class Form1QtContextMenuTest : public Form1QtDropTest, public testing::WithParamInterface<MenuRow> {
protected:
    void SetUp() override
    {
        files_.AddFile(kCutPath,
                       WaveBuilder().Header(ConsistentFormat(2, 44100, 16)).Chunk("data", 4000, ToneBytes()).Build());
        Form1QtDropTest::SetUp();
    }
    static WaveBuilder::Bytes ToneBytes() { return ToneSamples(440, 0.01, 44100, 2, 16); }
};

// Only the damaged file's menu ends with the repaired-copy command, and the menu key gives the
// same list as the mouse.
TEST_P(Form1QtContextMenuTest, OffersTheRepairedCopyOnlyForADamagedFile)
{
    Drop(*Urls({QUrl::fromLocalFile(QString::fromUtf8(GetParam().path))}));
    EXPECT_EQ(OpenContextMenu(*Control<QListView>("List1"), GetParam().reason), GetParam().menu);
}

// Each caption carries its mnemonic and, after a tab, its shortcut as OpenContextMenu reads it.
// The separator stands between the list's two commands and the window's.
INSTANTIATE_TEST_SUITE_P(Files, Form1QtContextMenuTest,
                         testing::Values(MenuRow{"cut_file",
                                                 kCutPath,
                                                 QContextMenuEvent::Mouse,
                                                 {"コピー(&C)\tCtrl+C", "すべて選択(&A)\tCtrl+A", "-",
                                                  "停止(&S)\tSpace", "開く(&O)…\tCtrl+O", "音を検査(&K)",
                                                  "修復したコピーを保存(&R)…"}},
                                         MenuRow{"cut_file_by_the_menu_key",
                                                 kCutPath,
                                                 QContextMenuEvent::Keyboard,
                                                 {"コピー(&C)\tCtrl+C", "すべて選択(&A)\tCtrl+A", "-",
                                                  "停止(&S)\tSpace", "開く(&O)…\tCtrl+O", "音を検査(&K)",
                                                  "修復したコピーを保存(&R)…"}},
                                         MenuRow{"whole_file",
                                                 kDroppedPath,
                                                 QContextMenuEvent::Mouse,
                                                 {"コピー(&C)\tCtrl+C", "すべて選択(&A)\tCtrl+A", "-",
                                                  "停止(&S)\tSpace", "開く(&O)…\tCtrl+O", "音を検査(&K)"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The details window: Enter on a chunk's line opens it with the chunk's
// lines, the report stays, and Escape closes it; on the file name Enter
// still presses Play.
TEST_F(Form1QtDropTest, EnterOnAChunksLineShowsItsDetailsAndEscapeClosesThem)
{
    Drop(*Urls({QUrl::fromLocalFile(QString::fromUtf8(kDroppedPath))}));
    const std::vector<std::string> report = ShownReport();
    // Row 11 names the data chunk, and the Return below goes to row 12, the line under it, which
    // counts as part of that chunk.
    ASSERT_EQ(report.at(11), "データテキスト－ data");
    auto* list = Control<QListView>("List1");
    list->setCurrentIndex(list->model()->index(12, 0));

    QTest::keyClick(list, Qt::Key_Return);

    // The details window is found as a child of the main window and waited on, since it is shown
    // as a window of its own.
    auto* details = window_->findChild<QWidget*>(QStringLiteral("TextWindow"));
    ASSERT_NE(details, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(details));
    EXPECT_EQ(details->windowTitle(), QString::fromUtf8("data の詳細 - Kelvorin"));
    const QAbstractItemModel* lines = details->findChild<QListView*>(QStringLiteral("TextList"))->model();
    // Three lines; the first repeats the chunk's name line and the second gives its position.
    ASSERT_EQ(lines->rowCount(), 3);
    EXPECT_EQ(lines->index(0, 0).data().toString(), QString::fromUtf8("データテキスト－ data"));
    EXPECT_EQ(lines->index(1, 0).data().toString(), QString::fromUtf8("位置－ 36"));
    EXPECT_EQ(ShownReport(), report);
    // The report is untouched and Enter on a chunk's line plays nothing.
    EXPECT_TRUE(sound_.played.empty());

    // Escape goes to the details list itself.
    QTest::keyClick(details->findChild<QListView*>(QStringLiteral("TextList")), Qt::Key_Escape);
    EXPECT_FALSE(details->isVisible());
    EXPECT_TRUE(window_->isVisible()) << "Escape closes the details only";

    // Back on row 0, the file's line, Return plays the dropped path.
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(sound_.played, std::vector<std::string>{kDroppedPath});
}

// A line wider than the list scrolls sideways and shows whole as a tooltip.
TEST_F(Form1QtDropTest, LongLineScrollsSidewaysAndShowsAsATooltip)
{
    // A 200-character folder makes the first line far wider than the list's 353 pixels.
    const std::string deep = "/home/user/" + std::string(200, 'x') + "/tone.wav";
    files_.AddFile(deep, ConstantWave(16, 2, -16384, 16384));
    Drop(*Urls({QUrl::fromLocalFile(QString::fromUtf8(deep))}));
    auto* list = Control<QListView>("List1");
    // Layout runs first, so the scroll bar's range takes in the long line.
    QApplication::processEvents();
    EXPECT_GT(list->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(list->model()->index(0, 0).data(Qt::ToolTipRole).toString().toStdString(), "ファイル名－ " + deep);

    // The view shows the tip over the cut line only.
    const auto tipOver = [list](int row) {
        QToolTip::hideText();
        const QPoint at = list->visualRect(list->model()->index(row, 0)).topLeft() + QPoint(4, 4);
        QHelpEvent event(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
        // A tip shown takes the event; the text stays while the tip fades.
        return event.isAccepted() && QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    };
    EXPECT_EQ(tipOver(0), "ファイル名－ " + deep);
    EXPECT_EQ(tipOver(4), "") << "a line that fits has no tip";
    // Hidden so that no tip is left showing for the next test.
    QToolTip::hideText();
}

// The damage line of a cut file is drawn apart and scrolled into view; its
// text is what copying gives.
TEST_F(Form1QtDropTest, DamageLineStandsOutAndIsScrolledIntoView)
{
    const std::string cut = "/home/user/cut.wav";
    // Two small chunks ahead of data add lines to the report, so its end lies below the list's
    // first screen and has to be scrolled to.
    files_.AddFile(cut, WaveBuilder()
                            .Header(ConsistentFormat(2, 44100, 16))
                            .Chunk("LIST", WaveBuilder::Bytes(4, 0))
                            .Chunk("junk", WaveBuilder::Bytes(4, 0))
                            .Chunk("data", 4000, ToneSamples(440, 0.01, 44100, 2, 16))
                            .Build());
    Drop(*Urls({QUrl::fromLocalFile(QString::fromStdString(cut))}));
    QApplication::processEvents();
    auto* list = Control<QListView>("List1");
    const QAbstractItemModel* model = list->model();
    // The damage line, then the verdict's as the last.
    const int last = model->rowCount() - 2;
    // rfind(text, 0) == 0 is a starts-with test: the damage line may carry more after these words.
    ASSERT_EQ(ShownReport().at(static_cast<std::size_t>(last)).rfind("チャンク data が途中で切れています", 0), 0u);
    EXPECT_EQ(ShownReport().back(), "判定－ 破損あり(問題 1 件)");

    // Only the damage line has a foreground colour of its own; the line above it has none.
    EXPECT_TRUE(model->index(last, 0).data(Qt::ForegroundRole).isValid());
    EXPECT_FALSE(model->index(last - 1, 0).data(Qt::ForegroundRole).isValid());
    EXPECT_GT(list->verticalScrollBar()->value(), 0);
    const QRect damage = list->visualRect(model->index(last, 0));
    // The whole row rectangle must lie inside the viewport, not just part of it.
    EXPECT_TRUE(damage.top() >= 0 && damage.bottom() < list->viewport()->height()) << "in view from top to bottom";
}

// Ctrl+O opens the dialog; the file chosen through its own controls is
// inspected as a dropped one.
TEST_F(Form1QtDropTest, CtrlOInspectsTheFileChosenInTheOpenDialog)
{
    // The real file exists only so the dialog can select it; the bytes inspected come from the
    // in-memory copy under the same path.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString chosen = folder.filePath(QStringLiteral("開く.wav"));
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // QFile::encodeName gives the local 8-bit form of the path, which must equal both the key in
    // files_ and the path Form1 keeps.
    const std::string path = QFile::encodeName(chosen).toStdString();
    files_.AddFile(path, ConstantWave(16, 2, -16384, 16384));
    QStringList filters;
    // The dialog is modal and runs inside the key click's handling, so a zero timer reaches it
    // from within; accept is invoked by name as a slot.
    QTimer::singleShot(0, window_, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        dialog->selectFile(chosen);
        QMetaObject::invokeMethod(dialog, "accept");
    });

    QTest::keyClick(Control<QPushButton>("Command1"), Qt::Key_O, Qt::ControlModifier);

    // WAVE extensions, .bwf and .rf64 among them, first, then all files.
    EXPECT_EQ(filters, (QStringList{QString::fromUtf8("WAVE ファイル (*.wav *.wave *.bwf *.rf64)"),
                                    QString::fromUtf8("すべてのファイル (*)")}));
    EXPECT_EQ(form_->State().WavePath, path);
    EXPECT_EQ(ShownReport(), ExpectedReport(path));
}

// The open dialog reads Japanese whatever the locale, opens in the shown
// file's folder and lists WAVE names in any case.
TEST_F(Form1QtDropTest, OpenDialogIsJapaneseAndStartsBesideTheShownFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Three WAVE names in mixed case and a text file; only the three may be listed.
    for (const char* name : {"A.WAV", "b.Wave", "c.BWF", "d.txt"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 1,100,000 bytes is 1,100,000 / 1,048,576 = 1.049 MiB, shown rounded as the 1.05 MiB
        // checked below.
        file.write(QByteArray(1100000, '\0'));
    }
    const std::string shown = QFile::encodeName(folder.filePath(QStringLiteral("shown.wav"))).toStdString();
    files_.AddFile(shown, ConstantWave(16, 2, -16384, 16384));
    // Dropping a file in the folder is what makes the dialog open there.
    Drop(*Urls({QUrl::fromLocalFile(QString::fromStdString(shown))}));
    QStringList buttons;
    QString openedIn;
    QStringList listed;
    QString sizeText;
    QString dateText;
    int sizeRoom = -1;
    QTimer::singleShot(0, window_, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Only push buttons' texts are gathered, which is where open and cancel appear.
        for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>(Qt::FindChildrenRecursively))
            if (qobject_cast<const QPushButton*>(button) != nullptr)
                buttons.append(button->text());
        openedIn = dialog->directory().absolutePath();
        auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_NE(view, nullptr);
        // The dialog's file model fills in the background; up to five seconds are allowed for at
        // least the three WAVE files to appear.
        EXPECT_TRUE(QTest::qWaitFor([view] { return view->model()->rowCount(view->rootIndex()) >= 3; }, 5000));
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            listed.append(view->model()->index(row, 0, view->rootIndex()).data().toString());
        // In the file system model, column 1 is the size and column 3 the modified date; row 0 can
        // be any of the files, as all have the same size.
        const QModelIndex size = view->model()->index(0, 1, view->rootIndex());
        sizeText = size.data().toString();
        dateText = view->model()->index(0, 3, view->rootIndex()).data().toString();
        auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(details, nullptr);
        // The size column's hinted width less the text's width; a negative room would mean the
        // size is clipped.
        sizeRoom = details->header()->sectionSizeHint(1) - details->fontMetrics().horizontalAdvance(sizeText);
        // Rejected, so no file is chosen and the report stays as it was.
        dialog->reject();
    });

    QTest::keyClick(Control<QPushButton>("Command1"), Qt::Key_O, Qt::ControlModifier);

    EXPECT_EQ(openedIn, QDir(folder.path()).absolutePath());
    EXPECT_TRUE(buttons.contains(QString::fromUtf8("開く(&O)"))) << buttons.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(buttons.contains(QString::fromUtf8("キャンセル"))) << buttons.join(QLatin1Char('|')).toStdString();
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("A.WAV"), QStringLiteral("b.Wave"), QStringLiteral("c.BWF")}))
        << "the shown file is in memory only";
    EXPECT_EQ(sizeText, QStringLiteral("1.05 MiB")) << "Japanese figures, whatever the locale";
    // Four-digit year first, then month, day, hours and minutes, whatever the locale.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}$")).match(dateText).hasMatch())
        << dateText.toStdString();
    EXPECT_GE(sizeRoom, 0) << "the size column fits its text";
}

// The scan on the real backend: a progress window beside the main one
// while it runs, its lines after the report, Cancel and closing at once.
class Form1QtScanTest : public Form1QtDropTest {
protected:
    void SetUp() override
    {
        // Long enough that the scan is still reading when the test acts.
        files_.AddFile(kLongPath, WaveBuilder()
                                      .Header(ConsistentFormat(2, 44100, 16))
                                      .Data(WaveBuilder::Bytes(std::size_t{16} << 20, 1))
                                      .Build());
        Form1QtDropTest::SetUp();
    }
    void StartScan()
    {
        // Started through the list's action found by its caption, as from its menu; every action
        // with that caption is triggered.
        for (QAction* action : Control<QListView>("List1")->findChildren<QAction*>())
            if (action->text() == QString::fromUtf8("音を検査(&K)"))
                action->trigger();
    }
    // Null once the progress window is no longer found, which the waits below take as the end of
    // the scan.
    QWidget* Progress() { return window_->findChild<QWidget*>(QStringLiteral("TaskProgress")); }
    // Whether the scan's thread still runs: it holds the file open.
    bool Reading() const { return files_.openFiles > 0; }

    static constexpr char kLongPath[] = "/home/user/long.wav";
};

TEST_F(Form1QtScanTest, RunsBesideTheWindowAndAppendsItsLines)
{
    // This scan runs on the short dropped file and is left to finish.
    Drop(*Urls({QUrl::fromLocalFile(QString::fromUtf8(kDroppedPath))}));
    const std::vector<std::string> report = ShownReport();

    StartScan();
    ASSERT_NE(Progress(), nullptr);
    EXPECT_TRUE(Progress()->isVisible());
    EXPECT_NE(Progress()->findChild<QProgressBar*>(QStringLiteral("TaskBar")), nullptr);
    EXPECT_TRUE(Control<QListView>("List1")->isEnabled()) << "the window stays in use";
    const auto* subject = Progress()->findChild<QLabel*>(QStringLiteral("TaskSubject"));
    ASSERT_NE(subject, nullptr);
    EXPECT_EQ(subject->toolTip(), QString::fromUtf8(kDroppedPath)) << "it names the file";
    EXPECT_FALSE(Progress()->frameGeometry().intersects(window_->frameGeometry())) << "not over the report";

    // Up to 20 seconds for the progress window to go.
    ASSERT_TRUE(QTest::qWaitFor([this] { return Progress() == nullptr; }, 20000)) << "the scan ends";
    const std::vector<std::string> shown = ShownReport();
    // At least an empty line and the MD5 line follow the report, which is kept unchanged at the
    // top.
    ASSERT_GT(shown.size(), report.size() + 2);
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(report.size())),
              report);
    EXPECT_EQ(shown.at(report.size()), "");
    EXPECT_EQ(shown.at(report.size() + 1), "音声データのMD5－");
}

TEST_F(Form1QtScanTest, CancelAppendsTheCancelledLine)
{
    Drop(*Urls({QUrl::fromLocalFile(QString::fromUtf8(kLongPath))}));
    const std::vector<std::string> report = ShownReport();
    // The scan's first read waits for Cancel to be pressed.
    std::atomic<bool> pressed{false};
    // pressed is atomic because the hook runs on the scan's thread while the test sets it on the
    // main thread.
    files_.WhenRead(kLongPath, [&pressed] {
        while (!pressed)
            std::this_thread::yield();
    });

    StartScan();
    ASSERT_NE(Progress(), nullptr);
    QTest::mouseClick(Progress()->findChild<QPushButton*>(QStringLiteral("TaskCancel")), Qt::LeftButton);
    // Set only after the click, so the cancel is already in place when the read returns.
    pressed = true;

    std::vector<std::string> expected = report;
    expected.insert(expected.end(), {"", "音声データは検査していません(取り消されました)。"});
    ASSERT_TRUE(QTest::qWaitFor([this] { return Progress() == nullptr; }, 20000)) << "the scan ends";
    EXPECT_EQ(ShownReport(), expected);
}

TEST_F(Form1QtScanTest, ClosingWhileItRunsEndsItAtOnce)
{
    Drop(*Urls({QUrl::fromLocalFile(QString::fromUtf8(kLongPath))}));
    const std::vector<std::string> report = ShownReport();
    StartScan();
    ASSERT_NE(Progress(), nullptr);

    // No events are processed between close and the check, so the scan's thread must have released
    // the file by the time close returns.
    window_->close();

    EXPECT_FALSE(Reading()) << "the scan's thread has ended with the window";
    QApplication::processEvents();
    // Events the thread queued before it ended are handled now, and none of them may add lines.
    EXPECT_EQ(ShownReport(), report) << "nothing appended after closing";
}

}  // namespace
}  // namespace kelvorin

int main(int argc, char** argv)
{
    // Set before QApplication is constructed, which reads it to choose the platform; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Loaded once for every test; the open dialog test expects Qt's own dialog texts in Japanese.
    kelvorin::LoadJapaneseTranslations(application);
    // Runs after QApplication, which has already taken Qt's own arguments out of argv.
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
