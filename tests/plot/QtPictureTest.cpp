// The plot on the real Qt image and the real picture widget: OR combination,
// the traces' pixels, and a drawing that outlives hiding and showing.
#include "Inspection.h"
#include "MemoryFileSystem.h"
#include "PlotRows.h"
#include "app/window/Form1Layout.h"
#include "plot/DrawWave.h"
#include "toolkit/qt/QtPlotImage.h"
#include "toolkit/qt/QtToolkit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QScreen>
#include <QTest>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kelvorin {
namespace {

// The widget tests need an application; the offscreen platform gives them a
// screen and a backing store without any display.
class QtApplicationEnvironment final : public testing::Environment {
public:
    void SetUp() override
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { application_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "plot_qt_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

[[maybe_unused]] testing::Environment* const kQtEnvironment =
    testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

constexpr Colour kMagenta = 0xFF00FF;

struct CrossingRow {
    std::string name;
    Colour first;
    Colour second;
    Colour crossing;
};

void PrintTo(const CrossingRow& row, std::ostream* out) { *out << row.name; }

class CrossingTest : public testing::TestWithParam<CrossingRow> {};

TEST_P(CrossingTest, CombinesPixelsByOr)
{
    const CrossingRow& row = GetParam();
    QtPlotImage image(QSize(11, 11));

    image.DrawSegment(0, 5, 10, 5, row.first);
    image.SetPen(5, 0);
    image.DrawTo(5, 10, row.second);

    EXPECT_EQ(image.Image().pixel(5, 5), Rgb(row.crossing));
    EXPECT_EQ(image.Image().pixel(2, 5), Rgb(row.first));
    EXPECT_EQ(image.Image().pixel(5, 2), Rgb(row.second));
    EXPECT_EQ(image.Image().pixel(2, 2), Rgb(kBlack));
}

INSTANTIATE_TEST_SUITE_P(Colours, CrossingTest,
                         testing::Values(CrossingRow{"RedOverWhiteStaysWhite", kWhite, kRed, kWhite},
                                         CrossingRow{"WhiteOverRedIsWhite", kRed, kWhite, kWhite},
                                         CrossingRow{"RedAndBlueGiveMagenta", kRed, kBlue, kMagenta},
                                         CrossingRow{"BlueAndRedGiveMagenta", kBlue, kRed, kMagenta}),
                         [](const testing::TestParamInfo<CrossingRow>& info) { return info.param.name; });

// A file whose channels each hold one value throughout, inspected.
struct ConstantFile {
    ConstantFile(int bits, int channels, int first, int second) : run(ConstantWave(bits, channels, first, second)) {}
    void Into(PictureControl& picture) { DrawFromFile(run.state, run.files, picture); }
    InspectedFile run;
    const WaveState& state = run.state;
};

constexpr QSize kStrip(437, 100);

struct TraceRow {
    std::string name;
    int bits;
    int channels;
    int first;
    int second;
    std::map<int, Colour> rows;  // at a height of 100
};

void PrintTo(const TraceRow& row, std::ostream* out) { *out << row.name; }

class TraceTest : public testing::TestWithParam<TraceRow> {};

TEST_P(TraceTest, DrawsTracesAtTheirRowsOverBlack)
{
    const TraceRow& row = GetParam();
    ConstantFile state(row.bits, row.channels, row.first, row.second);
    ASSERT_TRUE(state.state.HeaderOK);
    QtPlotImage image(kStrip);

    state.Into(image);

    EXPECT_EQ(CompareRows(image.Image(), row.rows), "");
}

// 8-bit 51 and 204 lie at 20 and 80; 16-bit -16384 and 16384 at 25 and 75.
INSTANTIATE_TEST_SUITE_P(
    Layouts, TraceTest,
    testing::Values(TraceRow{"Mono8Red", 8, 1, 51, 0, {{20, kRed}, {50, kWhite}}},
                    TraceRow{"Mono16Red", 16, 1, -16384, 0, {{25, kRed}, {50, kWhite}}},
                    TraceRow{"Mono16OnCentreStaysWhite", 16, 1, 0, 0, {{50, kWhite}}},
                    TraceRow{"Stereo8BothRed", 8, 2, 51, 204, {{20, kRed}, {50, kWhite}, {80, kRed}}},
                    TraceRow{"Stereo16RedAndBlue", 16, 2, -16384, 16384, {{25, kRed}, {50, kWhite}, {75, kBlue}}},
                    TraceRow{"Stereo16OverlapIsMagenta", 16, 2, 16384, 16384, {{50, kWhite}, {75, kMagenta}}}),
    [](const testing::TestParamInfo<TraceRow>& info) { return info.param.name; });

// On a screen scaled by 2 the image has twice the pixels each way, the picks
// stay one per logical column, and each line is one device pixel thin.
TEST(QtPlotImageTest, ScaledScreenDrawsTheSameGeometryAtDeviceResolution)
{
    ConstantFile state(16, 2, -16384, 16384);
    QtPlotImage image(kStrip, kBlack, 2.0);

    state.Into(image);

    EXPECT_EQ(image.PlotWidth(), 437.0f);
    EXPECT_EQ(image.PlotHeight(), 100.0f);
    EXPECT_EQ(image.Image().size(), kStrip * 2);
    EXPECT_EQ(CompareRows(image.Image(), {{50, kRed}, {100, kWhite}, {150, kBlue}}), "");
}

QWidget* FindTopLevel(const char* name)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String(name))
            return widget;
    }
    return nullptr;
}

// What the platform last received for the picture's drawable area, read back
// from the window's backing store rather than painted afresh.
QImage GrabDrawableArea(QWidget* form, QFrame* picture)
{
    QTest::qWait(50);
    const QRect area(picture->mapTo(form, picture->contentsRect().topLeft()), picture->contentsRect().size());
    return form->screen()->grabWindow(form->winId(), area.x(), area.y(), area.width(), area.height()).toImage();
}

TEST(QtPictureWidgetTest, DrawingMadeBeforeShowingSurvivesHideAndShow)
{
    ConstantFile state(16, 2, -16384, 16384);
    QtToolkit toolkit;
    auto window = toolkit.CreateWindow({"Form1", "Kelvorin", form1::kForm1});
    PictureControl& picture = window->AddPicture({"Picture1", form1::kPicture1, kBlack, true});
    window->SetLoadHandler([&] { state.Into(picture); });
    window->Show();
    QWidget* form = FindTopLevel("Form1");
    ASSERT_NE(form, nullptr);
    auto* frame = form->findChild<QFrame*>("Picture1");
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    ASSERT_EQ(frame->contentsRect().size(), kStrip);
    const std::map<int, Colour> rows = {{25, kRed}, {50, kWhite}, {75, kBlue}};

    const QImage shown = GrabDrawableArea(form, frame).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(CompareRows(shown, rows), "") << "on first showing";

    form->hide();
    QTest::qWait(50);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    frame->repaint();

    const QImage reshown = GrabDrawableArea(form, frame).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(CompareRows(reshown, rows), "") << "after hiding and showing";
}

}  // namespace
}  // namespace kelvorin
