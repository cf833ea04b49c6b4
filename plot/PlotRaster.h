#pragma once

#include "PictureControl.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace kelvorin {

// The strip's picture in memory: a persistent RGB image that plays the
// picture control, so that the window on every platform and a PNG of the
// strip show the same pixels, and tests read them without a display.
//
// Coordinates are logical pixels; the image holds `ratio` device pixels to
// each logical one (2 on a screen scaled by 200%, 1.5 at 144 dpi), so lines
// stay one device pixel thin while the drawing keeps its logical geometry.
//
// Which pixels a segment sets, in device pixels, where pixel (i, j) is the
// square [i, i + 1) × [j, j + 1), so that a point sets the pixel that holds
// it (integer coordinates name a pixel's top-left corner):
// - BOTH END PIXELS are set: the pixels that hold the two end points, so a
//   polyline has no gaps and a trace's peaks and valleys keep their rows;
// - between them, along the segment's longer axis (x when the two are
//   equal), one pixel in every column (row) whose centre i + 0.5 lies
//   between the ends: the pixel that holds the segment's point there.
//   A segment from (1, 1) to (4, 1) sets columns 1 to 4 of row 1;
// - a point, or a segment that passes no centre, sets the pixels of its
//   ends only;
// - the pixels do not depend on the direction the segment is drawn in;
// - every pixel is ORed into what is there (red over white stays white, red
//   and blue give magenta), and pixels outside the image are left out.
// The arithmetic is IEEE double, so every platform sets the same pixels.
class PlotRaster final : public PictureControl {
public:
    // An image of deviceWidth × deviceHeight pixels, cleared. A side below
    // 1, or more than kMaxPixels in all, gives an empty image that draws
    // nothing.
    PlotRaster(int deviceWidth, int deviceHeight, double ratio = 1, Colour background = kBlack);

    // The image for a logical size at a ratio: each side scaled and rounded,
    // as a toolkit sizes its backing store.
    static PlotRaster ForLogicalSize(int width, int height, double ratio = 1, Colour background = kBlack);

    static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;

    float PlotWidth() const override;
    float PlotHeight() const override;
    void ClearPlot() override;
    void DrawSegment(float x1, float y1, float x2, float y2, Colour colour) override;
    void SetPen(float x, float y) override;
    void DrawTo(float x, float y, Colour colour) override;

    int Width() const { return width_; }
    int Height() const { return height_; }
    double Ratio() const { return ratio_; }
    // Rows top down, each pixel one 32-bit word 0xFFRRGGBB: what Qt's RGB32
    // image and a 32-bit Windows DIB read as they are. Null when empty.
    const std::uint32_t* Pixels() const { return pixels_.empty() ? nullptr : pixels_.data(); }
    // One pixel as 0xBBGGRR; black outside the image.
    Colour PixelAt(int x, int y) const;

    // A new, cleared image of this device size and ratio: what was drawn is
    // gone.
    void Resize(int deviceWidth, int deviceHeight, double ratio);
    // Called after every change, so that a window can repaint from the image.
    void SetChangedHandler(std::function<void()> onChanged) { onChanged_ = std::move(onChanged); }

private:
    void DrawLine(float x1, float y1, float x2, float y2, Colour colour);
    void SetCentrePixels(double a1, double b1, double a2, double b2, bool alongX, std::uint32_t word);
    void OrPixel(double x, double y, std::uint32_t word);
    void Changed();

    int width_ = 0;
    int height_ = 0;
    double ratio_ = 1;
    std::uint32_t background_;
    std::vector<std::uint32_t> pixels_;
    float penX_ = 0;
    float penY_ = 0;
    std::function<void()> onChanged_;
};

}  // namespace kelvorin
