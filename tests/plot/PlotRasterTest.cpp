// The raster's segment rule: which pixels a segment sets, ORed into what is
// there, and clipped at the edges without wrapping.
#include "plot/PlotRaster.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace kelvorin {
namespace {

// A picture as rows of characters: '.' black, 'r' red, 'b' blue, 'w' white,
// 'm' magenta, '?' anything else.
std::vector<std::string> Rows(const PlotRaster& raster)
{
    std::vector<std::string> rows;
    for (int y = 0; y < raster.Height(); ++y) {
        std::string row;
        for (int x = 0; x < raster.Width(); ++x) {
            switch (raster.PixelAt(x, y)) {
            case kBlack: row += '.'; break;
            case kRed: row += 'r'; break;
            case kBlue: row += 'b'; break;
            case kWhite: row += 'w'; break;
            case kMagenta: row += 'm'; break;
            default: row += '?'; break;
            }
        }
        rows.push_back(row);
    }
    return rows;
}

struct Segment {
    float x1, y1, x2, y2;
    Colour colour;
};

struct SegmentRow {
    std::string name;
    std::vector<Segment> segments;  // drawn in order on a black 6 × 4 image
    std::vector<std::string> expected;
};

void PrintTo(const SegmentRow& row, std::ostream* out) { *out << row.name; }

class SegmentRuleTest : public testing::TestWithParam<SegmentRow> {};

TEST_P(SegmentRuleTest, SetsThePixelsOfTheRule)
{
    const SegmentRow& row = GetParam();
    PlotRaster raster(6, 4);
    for (const Segment& s : row.segments)
        raster.DrawSegment(s.x1, s.y1, s.x2, s.y2, s.colour);
    EXPECT_EQ(Rows(raster), row.expected);
}

constexpr float kHuge = 1e30F;
constexpr float kFloatNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Segments, SegmentRuleTest,
    testing::Values(
        SegmentRow{"HorizontalBothEnds", {{1, 1, 4, 1, kRed}}, {"......", ".rrrr.", "......", "......"}},
        SegmentRow{"HorizontalDrawnBackwards", {{4, 1, 1, 1, kRed}}, {"......", ".rrrr.", "......", "......"}},
        SegmentRow{"VerticalBothEnds", {{2, 0, 2, 3, kBlue}}, {"..b...", "..b...", "..b...", "..b..."}},
        SegmentRow{"DiagonalDown", {{0, 0, 3, 3, kRed}}, {"r.....", ".r....", "..r...", "...r.."}},
        // The ends (5, 0) and (2, 3) are corners: their pixels sit beside the
        // centres the line passes.
        SegmentRow{"DiagonalUp", {{5, 0, 2, 3, kRed}}, {"....rr", "...r..", "..r...", "..r..."}},
        // y = 0.5 + x / 3 at each column's centre: 0.67, 1, 1.33, 1.67, 2, 2.33.
        SegmentRow{"ShallowTakesThePixelAtEachColumnCentre",
                   {{0, 0.5F, 6, 2.5F, kRed}},
                   {"r.....", ".rrr..", "....rr", "......"}},
        SegmentRow{"ShallowDrawnBackwards", {{6, 2.5F, 0, 0.5F, kRed}}, {"r.....", ".rrr..", "....rr", "......"}},
        // x = 1.5 + y / 2 at each row's centre: 1.75, 2.25, 2.75, 3.25.
        SegmentRow{
            "SteepTakesThePixelAtEachRowCentre", {{1.5F, 0, 3.5F, 4, kRed}}, {".r....", "..r...", "..r...", "...r.."}},
        SegmentRow{"PointSetsThePixelThatHoldsIt",
                   {{3.7F, 2.2F, 3.7F, 2.2F, kWhite}},
                   {"......", "......", "...w..", "......"}},
        SegmentRow{"PassingNoCentreSetsItsEndPixels",
                   {{0.6F, 0.2F, 1.4F, 0.3F, kWhite}},
                   {"ww....", "......", "......", "......"}},
        SegmentRow{"OrOverWhiteStaysWhite",
                   {{0, 1, 6, 1, kWhite}, {2, 0, 2, 4, kRed}},
                   {"..r...", "wwwwww", "..r...", "..r..."}},
        SegmentRow{"OrOfRedAndBlueIsMagenta",
                   {{0, 2, 6, 2, kBlue}, {3, 0, 3, 4, kRed}},
                   {"...r..", "...r..", "bbbmbb", "...r.."}},
        SegmentRow{"ClippedAtEveryEdge",
                   {{-3, 1, 9, 1, kRed}, {4, -5, 4, 9, kBlue}},
                   {"....b.", "rrrrmr", "....b.", "....b."}},
        SegmentRow{"DiagonalThroughACorner", {{-2, -2, 7, 7, kRed}}, {"r.....", ".r....", "..r...", "...r.."}},
        SegmentRow{"FarOffCoordinatesDoNotWrap",
                   {{-kHuge, 2, kHuge, 2, kRed}, {kHuge, 0, kHuge, 3, kBlue}},
                   {"......", "......", "rrrrrr", "......"}},
        SegmentRow{"NaNIsTakenAsZero", {{kFloatNaN, 0, 2, 0, kRed}}, {"rrr...", "......", "......", "......"}},
        SegmentRow{"WhollyOutsideDrawsNothing",
                   {{-5, -1, 9, -1, kRed}, {7, 0, 9, 3, kRed}},
                   {"......", "......", "......", "......"}}),
    [](const testing::TestParamInfo<SegmentRow>& info) { return info.param.name; });

TEST(PlotRasterTest, DrawToStartsAtThePenAndMovesIt)
{
    PlotRaster raster(6, 4);
    raster.SetPen(0, 3);
    raster.DrawTo(2, 3, kRed);
    raster.DrawTo(2, 1, kBlue);
    EXPECT_EQ(Rows(raster), (std::vector<std::string>{"......", "..b...", "..b...", "rrm..."}));
}

TEST(PlotRasterTest, ClearPlotLeavesOnlyTheBackground)
{
    PlotRaster raster(6, 4);
    raster.DrawSegment(0, 0, 5, 3, kWhite);
    raster.ClearPlot();
    EXPECT_EQ(Rows(raster), (std::vector<std::string>{"......", "......", "......", "......"}));
}

// At ratio 2 the logical size is half the device size, a logical coordinate
// lands on twice its value, and a line is still one device pixel thin.
TEST(PlotRasterTest, RatioScalesCoordinatesNotThickness)
{
    PlotRaster raster = PlotRaster::ForLogicalSize(3, 2, 2.0);
    ASSERT_EQ(raster.Width(), 6);
    ASSERT_EQ(raster.Height(), 4);
    EXPECT_EQ(raster.PlotWidth(), 3.0F);
    EXPECT_EQ(raster.PlotHeight(), 2.0F);
    raster.DrawSegment(0, 1, 3, 1, kWhite);
    raster.DrawSegment(1, 0, 1, 2, kRed);
    EXPECT_EQ(Rows(raster), (std::vector<std::string>{"..r...", "..r...", "wwwwww", "..r..."}));
}

// A size the caller got wrong or cannot hold gives an empty image that
// draws nothing, rather than a huge allocation or a write out of bounds.
TEST(PlotRasterTest, HostileSizesGiveAnEmptyImage)
{
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{0, 10}, {-5, 10}, {10, -1}, {1 << 20, 1 << 20}}) {
        PlotRaster raster(w, h);
        raster.DrawSegment(0, 0, 10, 10, kRed);
        EXPECT_EQ(raster.Pixels(), nullptr) << w << "x" << h;
        EXPECT_EQ(raster.PlotWidth(), 0.0F);
    }
}

}  // namespace
}  // namespace kelvorin
