// The picture widget of the Qt toolkit: it shows the raster's very pixels at
// the screen's device pixel ratio, and a drawing outlives hiding and showing.
// Run at ratio 1 and, with QT_SCALE_FACTOR=2, at ratio 2.
#include "Inspection.h"
#include "MemoryFileSystem.h"
#include "QtPlotRows.h"
#include "app/window/Form1Layout.h"
#include "plot/DrawWave.h"
#include "plot/PlotRaster.h"
#include "toolkit/qt/QtToolkit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QScreen>
#include <QTest>

#include <cstdlib>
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

// A file whose channels each hold one value throughout, inspected.
struct ConstantFile {
    ConstantFile(int bits, int channels, int first, int second) : run(ConstantWave(bits, channels, first, second)) {}
    void Into(PictureControl& picture) { DrawFromFile(run.state, run.files, picture); }
    InspectedFile run;
};

constexpr QSize kStrip(kStripWidth, kStripHeight);

// The ratio the test run was started for: 1, or QT_SCALE_FACTOR.
double ExpectedRatio()
{
    const char* factor = std::getenv("QT_SCALE_FACTOR");
    return factor != nullptr ? std::atof(factor) : 1.0;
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
    ConstantFile file(16, 2, -16384, 16384);
    QtToolkit toolkit;
    auto window = toolkit.CreateWindow({"Form1", "Kelvorin", form1::kForm1});
    PictureControl& picture = window->AddPicture({"Picture1", form1::kPicture1, kBlack, true});
    window->SetLoadHandler([&] { file.Into(picture); });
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

// The widget paints the raster's pixels one to one on device pixels: what it
// renders at the screen's ratio is the raster, byte for byte.
TEST(QtPictureWidgetTest, ShowsTheRastersPixelsAtTheScreensRatio)
{
    ConstantFile file(16, 2, -16384, 16384);
    QtToolkit toolkit;
    auto window = toolkit.CreateWindow({"Form1", "Kelvorin", form1::kForm1});
    PictureControl& picture = window->AddPicture({"Picture1", form1::kPicture1, kBlack, true});
    auto* raster = dynamic_cast<PlotRaster*>(&picture);
    ASSERT_NE(raster, nullptr);
    window->SetLoadHandler([&] { file.Into(picture); });
    window->Show();
    QWidget* form = FindTopLevel("Form1");
    ASSERT_NE(form, nullptr);
    auto* frame = form->findChild<QFrame*>("Picture1");
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    const double ratio = ExpectedRatio();
    ASSERT_EQ(frame->devicePixelRatioF(), ratio);
    ASSERT_EQ(raster->Width(), qRound(kStripWidth * ratio));
    ASSERT_EQ(raster->Height(), qRound(kStripHeight * ratio));

    const QImage shown = frame->grab(frame->contentsRect()).toImage().convertToFormat(QImage::Format_RGB32);

    ASSERT_EQ(shown.width(), raster->Width());
    ASSERT_EQ(shown.height(), raster->Height());
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            differing += (shown.pixel(x, y) & 0xFFFFFF) != (raster->Pixels()[y * raster->Width() + x] & 0xFFFFFF);
    EXPECT_EQ(differing, 0);
    const int centre = raster->Height() / 2;
    EXPECT_EQ(raster->PixelAt(kStripWidth / 2, centre), kWhite) << "one device row at the centre";
    EXPECT_EQ(raster->PixelAt(kStripWidth / 2, centre + 1), kBlack);
}

}  // namespace
}  // namespace kelvorin
