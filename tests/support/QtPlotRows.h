#pragma once

// The rows check of PlotRows.h on what a Qt widget shows.
#include "PlotRows.h"

#include <QImage>

namespace kelvorin {

inline std::string CompareRows(const QImage& image, const std::map<int, Colour>& rows)
{
    const auto colourAt = [&](int x, int y) {
        const QRgb p = image.pixel(x, y);
        return static_cast<Colour>(qRed(p) | (qGreen(p) << 8) | (qBlue(p) << 16));
    };
    return CompareRows(image.width(), image.height(), colourAt, rows);
}

}  // namespace kelvorin
