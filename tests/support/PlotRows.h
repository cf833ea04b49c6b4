#pragma once

// Pictures of files whose channels each hold one value throughout, so that
// each trace is a flat line at a known row, and the check of such a picture.
// For the Qt tests only.
#include "WaveBuilder.h"
#include "toolkit/Colour.h"

#include <QImage>

#include <map>
#include <string>

namespace kelvorin {

inline QRgb Rgb(Colour colour) { return qRgb(RedOf(colour), GreenOf(colour), BlueOf(colour)); }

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

// Every pixel of the columns clear of the traces' first and last segments:
// the listed rows in their colours, black elsewhere. Empty when all match,
// else the first mismatching points.
inline std::string CompareRows(const QImage& image, const std::map<int, Colour>& rows)
{
    std::string mismatches;
    for (int y = 0; y < image.height(); ++y) {
        const auto it = rows.find(y);
        const QRgb expected = Rgb(it == rows.end() ? kBlack : it->second);
        for (int x = 2; x < image.width() - 2; ++x) {
            if (image.pixel(x, y) != expected && mismatches.size() < 400)
                mismatches += "(" + std::to_string(x) + "," + std::to_string(y) + ") ";
        }
    }
    return mismatches;
}

}  // namespace kelvorin
