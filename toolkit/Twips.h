#pragma once

namespace kelvorin {

// Layouts are written in twips (1/1440 inch). At 96 pixels per inch a pixel
// is 15 twips; a backend passes its screen's real density.
inline constexpr double kTwipsPerInch = 1440.0;
inline constexpr double kStandardPixelsPerInch = 96.0;

struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

int TwipsToPixels(int twips, double pixelsPerInch = kStandardPixelsPerInch);
PixelRect TwipsToPixels(const TwipsRect& rect, double pixelsPerInch = kStandardPixelsPerInch);

}  // namespace kelvorin
