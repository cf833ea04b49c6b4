#pragma once

#include "toolkit/PictureControl.h"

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
// Which pixels a segment sets:
// - each end point is scaled by the ratio and taken to the nearest device
//   pixel, halves rounding up (toward larger x and y): the pixel with index
//   k covers [k - 0.5, k + 0.5);
// - from there the segment steps one pixel along its longer axis at a time
//   and sets the pixel nearest the true line on the shorter axis, halves
//   again toward larger values; BOTH end pixels are set, so a segment of
//   length zero marks its point and a polyline has no gaps at its vertices;
// - the pixels do not depend on the direction the segment is drawn in;
// - every pixel is ORed into what is there (red over white stays white, red
//   and blue give magenta), and pixels outside the image are left out.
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
    void OrPixel(std::int64_t x, std::int64_t y, std::uint32_t word);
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
