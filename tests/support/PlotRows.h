#pragma once

// Pictures of files whose channels each hold one value throughout, so that
// each trace is a flat line at a known row, and the check of such a picture,
// in memory (PlotRaster) or as a toolkit shows it (QtPlotRows.h adds QImage).
#include "WaveBuilder.h"
#include "plot/Colour.h"
#include "plot/PlotRaster.h"

#include <cmath>
#include <functional>
#include <map>
#include <string>

namespace kelvorin {

// A file of 1000 frames at 8000 Hz whose first channel is `first` throughout
// and whose second, if any, is `second`.
inline WaveBuilder::Bytes ConstantWave(int bits, int channels, int first, int second)
{
    WaveBuilder::Bytes data;
    for (int frame = 0; frame < 1000; ++frame) {
        for (int c = 0; c < channels; ++c) {
            const int value = c == 0 ? first : second;
            if (bits == 8) {
                data.push_back(static_cast<std::uint8_t>(value));
            } else {
                const WaveBuilder::Bytes sample = Int16Samples({static_cast<std::int16_t>(value)});
                data.insert(data.end(), sample.begin(), sample.end());
            }
        }
    }
    return WaveBuilder().Header(ConsistentFormat(channels, 8000, bits)).Data(data).Build();
}

// Every pixel of the columns clear of the traces' first and last segments
// (`margin` device columns at each end): the listed rows in their colours,
// black elsewhere. Empty when all match, else the first mismatching points.
inline std::string CompareRows(int width, int height, const std::function<Colour(int x, int y)>& colourAt,
                               const std::map<int, Colour>& rows, int margin = 2)
{
    std::string mismatches;
    for (int y = 0; y < height; ++y) {
        const auto it = rows.find(y);
        const Colour expected = it == rows.end() ? kBlack : it->second;
        for (int x = margin; x < width - margin; ++x) {
            if (colourAt(x, y) != expected && mismatches.size() < 400)
                mismatches += "(" + std::to_string(x) + "," + std::to_string(y) + ") ";
        }
    }
    return mismatches;
}

inline std::string CompareRows(const PlotRaster& raster, const std::map<int, Colour>& rows)
{
    // Two logical columns at each end, in device pixels.
    const int margin = static_cast<int>(std::ceil(2 * raster.Ratio()));
    return CompareRows(
        raster.Width(), raster.Height(), [&](int x, int y) { return raster.PixelAt(x, y); }, rows, margin);
}

}  // namespace kelvorin
