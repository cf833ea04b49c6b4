// The picture's bitmap: its size, the OR mix and what a line covers.
#include "toolkit/win32/Win32PlotImage.h"

#include <gtest/gtest.h>

namespace kelvorin {
namespace {

TEST(Win32PlotImageTest, StartsBlackAtItsOwnSize)
{
    // A width of 437 comes back as 437.0 from PlotWidth; (436, 99) is the last pixel on each axis.
    Win32PlotImage image(437, 100);
    EXPECT_EQ(image.PlotWidth(), 437.0F);
    EXPECT_EQ(image.PlotHeight(), 100.0F);
    EXPECT_EQ(image.PixelAt(0, 0), kBlack);
    EXPECT_EQ(image.PixelAt(436, 99), kBlack);
}

TEST(Win32PlotImageTest, PixelsAreOredIntoWhatIsThere)
{
    Win32PlotImage image(20, 10);
    // OR with white stays white, so red crossing the white line at (3, 5) and at (8, 5) leaves
    // white; only where blue was does red show as kRed | kBlue.
    image.DrawSegment(0, 5, 19, 5, kWhite);
    image.DrawSegment(3, 0, 3, 9, kRed);  // crosses the white line
    image.SetPen(8, 0);
    image.DrawTo(8, 9, kBlue);
    image.DrawSegment(8, 2, 8, 7, kRed);  // over the blue one
    EXPECT_EQ(image.PixelAt(3, 5), kWhite);
    EXPECT_EQ(image.PixelAt(3, 2), kRed);
    EXPECT_EQ(image.PixelAt(8, 1), kBlue);
    EXPECT_EQ(image.PixelAt(8, 4), kRed | kBlue);
    EXPECT_EQ(image.PixelAt(8, 5), kWhite);
}

TEST(Win32PlotImageTest, LinesIncludeBothEndsAndThePenFollows)
{
    Win32PlotImage image(20, 10);
    image.SetPen(2, 2);
    // DrawTo starts at the pen and leaves it at the line's end, so the second line begins on (6,
    // 2), which both lines colour; (7, 6), one past the end, stays black.
    image.DrawTo(6, 2, kRed);
    image.DrawTo(6, 6, kBlue);
    image.DrawSegment(10, 8, 10, 8, kWhite);  // a point
    EXPECT_EQ(image.PixelAt(2, 2), kRed);
    EXPECT_EQ(image.PixelAt(6, 2), kRed | kBlue);
    EXPECT_EQ(image.PixelAt(6, 6), kBlue);
    EXPECT_EQ(image.PixelAt(7, 6), kBlack);
    EXPECT_EQ(image.PixelAt(10, 8), kWhite);
}

TEST(Win32PlotImageTest, ClearPlotLeavesOnlyTheBackground)
{
    Win32PlotImage image(20, 10);
    image.DrawSegment(0, 0, 19, 9, kWhite);
    image.ClearPlot();
    // x / 2 samples close to the diagonal's slope of 9/19.
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(image.PixelAt(x, x / 2), kBlack) << x;
}

}  // namespace
}  // namespace kelvorin
