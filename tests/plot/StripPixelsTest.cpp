// DrawWave's strip in memory, pixel by pixel, with no display: the traces at
// their rows over black, the white centre row, OR where they meet, and the
// same geometry at a device pixel ratio of 2.
#include "Inspection.h"
#include "PlotRows.h"
#include "plot/DrawWave.h"
#include "plot/PlotRaster.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace kelvorin {
namespace {

// A file whose channels each hold one value throughout, inspected.
struct ConstantFile {
    ConstantFile(int bits, int channels, int first, int second) : run(ConstantWave(bits, channels, first, second)) {}
    void Into(PictureControl& picture) { DrawFromFile(run.state, run.files, picture); }
    InspectedFile run;
};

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
    ConstantFile file(row.bits, row.channels, row.first, row.second);
    ASSERT_TRUE(file.run.state.HeaderOK);
    PlotRaster raster(kStripWidth, kStripHeight);

    file.Into(raster);

    EXPECT_EQ(CompareRows(raster, row.rows), "");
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
TEST(StripPixelsTest, ScaledScreenDrawsTheSameGeometryAtDeviceResolution)
{
    ConstantFile file(16, 2, -16384, 16384);
    PlotRaster raster = PlotRaster::ForLogicalSize(kStripWidth, kStripHeight, 2.0);

    file.Into(raster);

    EXPECT_EQ(raster.PlotWidth(), 437.0F);
    EXPECT_EQ(raster.PlotHeight(), 100.0F);
    EXPECT_EQ(raster.Width(), 874);
    EXPECT_EQ(raster.Height(), 200);
    EXPECT_EQ(CompareRows(raster, {{50, kRed}, {100, kWhite}, {150, kBlue}}), "");
}

// The row check leaves the edge columns out; the centre row reaches them.
TEST(StripPixelsTest, CentreRowIsWhiteFromEdgeToEdge)
{
    ConstantFile file(16, 1, 0, 0);
    PlotRaster raster(kStripWidth, kStripHeight);

    file.Into(raster);

    for (int x = 0; x < raster.Width(); ++x)
        ASSERT_EQ(raster.PixelAt(x, 50), kWhite) << x;
}

}  // namespace
}  // namespace kelvorin
