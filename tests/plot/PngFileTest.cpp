// What either PNG backend (libpng, WIC) must write: a PNG whose header says
// the raster's device size, 8-bit RGB without alpha, not interlaced, and
// nothing for an empty raster. That the pixels are the raster's is checked
// end to end: the corpus's picture checksums and the Windows check's
// comparison with the Linux picture.
#include "plot/PngFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace kelvorin {
namespace {

std::uint32_t BigEndianAt(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = at; i < at + 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

// The fields of the IHDR chunk, which a PNG must begin with.
struct PngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int interlace = 0;
    bool operator==(const PngHeader&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PngHeader& h)
{
    return out << h.width << "x" << h.height << " depth " << h.bitDepth << " colour type " << h.colourType
               << " interlace " << h.interlace;
}

std::optional<PngHeader> HeaderOf(const std::string& png)
{
    static const std::string kSignature("\x89PNG\r\n\x1a\n", 8);
    if (png.size() < 33 || png.compare(0, 8, kSignature) != 0 || BigEndianAt(png, 8) != 13 ||
        png.compare(12, 4, "IHDR") != 0)
        return std::nullopt;
    return PngHeader{BigEndianAt(png, 16), BigEndianAt(png, 20), static_cast<unsigned char>(png[24]),
                     static_cast<unsigned char>(png[25]), static_cast<unsigned char>(png[28])};
}

// The last chunk: an empty IEND and its CRC.
bool EndsWithIend(const std::string& png)
{
    return png.size() >= 12 && BigEndianAt(png, png.size() - 12) == 0 && png.compare(png.size() - 8, 4, "IEND") == 0;
}

struct RasterRow {
    std::string name;
    int logicalWidth, logicalHeight;
    double ratio;
    std::uint32_t deviceWidth, deviceHeight;
};

void PrintTo(const RasterRow& row, std::ostream* out) { *out << row.name; }

class PngFileTest : public testing::TestWithParam<RasterRow> {};

constexpr int kRgb = 2;

TEST_P(PngFileTest, WritesTheDeviceSizeAsEightBitRgb)
{
    const RasterRow& row = GetParam();
    PlotRaster raster = PlotRaster::ForLogicalSize(row.logicalWidth, row.logicalHeight, row.ratio);
    raster.DrawSegment(0, 0, static_cast<float>(row.logicalWidth), static_cast<float>(row.logicalHeight), kMagenta);
    const std::optional<std::string> png = EncodePng(raster);
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(HeaderOf(*png), (PngHeader{row.deviceWidth, row.deviceHeight, 8, kRgb, 0}));
    EXPECT_TRUE(EndsWithIend(*png));
}

INSTANTIATE_TEST_SUITE_P(
    Rasters, PngFileTest,
    testing::Values(RasterRow{"OnePixel", 1, 1, 1, 1, 1},
                    // 437 × 3 bytes a row: not a whole number of 32-bit words.
                    RasterRow{"TheStripAtStandardDensity", 437, 100, 1, 437, 100},
                    RasterRow{"TheStripAt144Dpi", 437, 100, 1.5, 656, 150}),
    [](const testing::TestParamInfo<RasterRow>& info) { return info.param.name; });

TEST(PngFileEmptyTest, AnEmptyRasterGivesNothing)
{
    EXPECT_FALSE(EncodePng(PlotRaster(0, 0)).has_value());
}

}  // namespace
}  // namespace kelvorin
