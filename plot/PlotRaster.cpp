#include "PlotRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kelvorin {

namespace {

// Device coordinates are held within ±2^29, far beyond any image, so that
// the stepping below multiplies two of them without overflow. A line that
// long is off the image anyway; a NaN coordinate is taken as 0.
constexpr double kCoordinateLimit = 536870912.0;

std::uint32_t ToWord(Colour colour)
{
    const auto c = static_cast<std::uint32_t>(colour);
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// The device pixel nearest a logical coordinate, halves up.
std::int64_t SnapToDevice(float logical, double ratio)
{
    const double device = static_cast<double>(logical) * ratio;
    if (std::isnan(device))
        return 0;
    return static_cast<std::int64_t>(std::floor(std::clamp(device, -kCoordinateLimit, kCoordinateLimit) + 0.5));
}

// Division rounding toward minus infinity; the divisor is positive.
std::int64_t FloorDivide(std::int64_t numerator, std::int64_t divisor)
{
    const std::int64_t quotient = numerator / divisor;
    return (numerator % divisor != 0 && numerator < 0) ? quotient - 1 : quotient;
}

// Whether an image of this size is neither empty nor too large to hold.
bool FitsLimit(int width, int height)
{
    return width > 0 && height > 0 && std::int64_t{width} * height <= PlotRaster::kMaxPixels;
}

int ScaleSide(int side, double ratio)
{
    const double scaled = std::round(static_cast<double>(side) * ratio);
    return scaled > 0 && scaled < 2147483647.0 ? static_cast<int>(scaled) : 0;
}

}  // namespace

PlotRaster::PlotRaster(int deviceWidth, int deviceHeight, double ratio, Colour background)
    : background_(ToWord(background))
{
    Resize(deviceWidth, deviceHeight, ratio);
}

PlotRaster PlotRaster::ForLogicalSize(int width, int height, double ratio, Colour background)
{
    return PlotRaster(ScaleSide(width, ratio), ScaleSide(height, ratio), ratio, background);
}

void PlotRaster::Resize(int deviceWidth, int deviceHeight, double ratio)
{
    const bool fits = FitsLimit(deviceWidth, deviceHeight);
    width_ = fits ? deviceWidth : 0;
    height_ = fits ? deviceHeight : 0;
    ratio_ = std::isfinite(ratio) && ratio > 0 ? ratio : 1;
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), background_);
    Changed();
}

float PlotRaster::PlotWidth() const { return static_cast<float>(width_ / ratio_); }
float PlotRaster::PlotHeight() const { return static_cast<float>(height_ / ratio_); }

void PlotRaster::ClearPlot()
{
    std::fill(pixels_.begin(), pixels_.end(), background_);
    Changed();
}

void PlotRaster::DrawSegment(float x1, float y1, float x2, float y2, Colour colour)
{
    DrawLine(x1, y1, x2, y2, colour);
}

void PlotRaster::SetPen(float x, float y)
{
    penX_ = x;
    penY_ = y;
}

void PlotRaster::DrawTo(float x, float y, Colour colour) { DrawLine(penX_, penY_, x, y, colour); }

Colour PlotRaster::PixelAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return kBlack;
    const std::uint32_t p = pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + x];
    return ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
}

void PlotRaster::OrPixel(std::int64_t x, std::int64_t y, std::uint32_t word)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] |= word;
}

// Steps along the longer axis from the end with the smaller coordinate there,
// so that a segment sets the same pixels whichever way it is drawn; only the
// steps that fall on the image are taken, so the cost is bounded by the
// image's size whatever the coordinates.
void PlotRaster::DrawLine(float x1, float y1, float x2, float y2, Colour colour)
{
    penX_ = x2;
    penY_ = y2;
    if (pixels_.empty())
        return;
    std::int64_t ax = SnapToDevice(x1, ratio_), ay = SnapToDevice(y1, ratio_);
    std::int64_t bx = SnapToDevice(x2, ratio_), by = SnapToDevice(y2, ratio_);
    const bool alongX = std::llabs(bx - ax) >= std::llabs(by - ay);
    if (!alongX) {  // walk y as if it were x
        std::swap(ax, ay);
        std::swap(bx, by);
    }
    if (bx < ax) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    const std::int64_t run = bx - ax;
    const std::int64_t rise = by - ay;
    const std::int64_t limit = (alongX ? width_ : height_) - 1;
    const std::uint32_t word = ToWord(colour);
    for (std::int64_t major = std::max<std::int64_t>(ax, 0); major <= std::min(bx, limit); ++major) {
        // The nearest pixel to the true line, halves toward larger values.
        const std::int64_t minor = run == 0 ? ay : ay + FloorDivide(2 * (major - ax) * rise + run, 2 * run);
        if (alongX)
            OrPixel(major, minor, word);
        else
            OrPixel(minor, major, word);
    }
    Changed();
}

void PlotRaster::Changed()
{
    if (onChanged_)
        onChanged_();
}

}  // namespace kelvorin
