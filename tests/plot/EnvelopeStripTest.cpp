// The strip after a scan: a burst far shorter than a column shows as a bar
// over the strip's height, where one sample per column misses it.
#include "Inspection.h"
#include "PlotRows.h"
#include "plot/DrawWave.h"
#include "plot/PlotRaster.h"
#include "scan/AudioScan.h"

#include <gtest/gtest.h>

namespace kelvorin {
namespace {

constexpr int kRate = 8000;

// A minute of digital silence with a 50 ms burst at full scale.
WaveBuilder::Bytes BurstWave(std::size_t burst)
{
    std::vector<std::int16_t> samples(60 * kRate, 0);
    for (std::size_t i = burst; i < burst + kRate / 20; ++i)
        samples[i] = i % 2 == 0 ? 32767 : -32768;
    return WaveBuilder().Header(ConsistentFormat(1, kRate, 16)).Data(Int16Samples(samples)).Build();
}

// The device columns that hold a pixel of `colour`.
std::vector<int> ColumnsWith(const PlotRaster& raster, Colour colour)
{
    std::vector<int> columns;
    for (int x = 0; x < raster.Width(); ++x)
        for (int y = 0; y < raster.Height(); ++y)
            if (raster.PixelAt(x, y) == colour) {
                columns.push_back(x);
                break;
            }
    return columns;
}

TEST(EnvelopeStripTest, ShowsABurstThePicksMiss)
{
    const std::size_t burst = 31 * kRate + 777;
    InspectedFile file(BurstWave(burst));
    ASSERT_TRUE(file.state.HeaderOK);
    PlotRaster picks(kStripWidth, kStripHeight);
    DrawFromFile(file.state, file.files, picks);
    EXPECT_EQ(ColumnsWith(picks, kRed), std::vector<int>{}) << "a pick fell in the burst";

    ScanSettings settings;
    settings.envelopeColumns = kStripWidth;
    const ScanReport scan = ScanInspectedFile(file.inspection, {}, file.files, settings);
    ASSERT_TRUE(scan.envelope);
    PlotRaster envelope(kStripWidth, kStripHeight);
    DrawEnvelope(file.state, *scan.envelope, envelope);

    // Column k (from 1) draws the frames of the envelope's column k - 1.
    const auto column = static_cast<int>(burst * kStripWidth / (60 * kRate)) + 1;
    EXPECT_EQ(ColumnsWith(envelope, kRed), std::vector<int>{column});
    EXPECT_EQ(envelope.PixelAt(column, 0), kRed);
    EXPECT_EQ(envelope.PixelAt(column, kStripHeight - 1), kRed);
    EXPECT_EQ(envelope.PixelAt(column, kStripHeight / 2), kWhite);
    EXPECT_EQ(envelope.PixelAt(column - 1, 0), kBlack);
}

}  // namespace
}  // namespace kelvorin
