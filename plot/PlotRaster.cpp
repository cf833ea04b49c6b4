#include "PlotRaster.h"

#include <algorithm>
#include <cmath>

namespace kelvorin {

namespace {

// Device coordinates are held within ±2^29, far beyond any image, so that
// the pixel indexes below stay exact in double and fit any integer; a line
// that long is off the image anyway. A NaN coordinate is taken as 0.
constexpr double kCoordinateLimit = 536870912.0;

std::uint32_t ToWord(Colour colour)
{
    const auto c = static_cast<std::uint32_t>(colour);
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

double ToDevice(float logical, double ratio)
{
    const double device = static_cast<double>(logical) * ratio;
    return std::isnan(device) ? 0.0 : std::clamp(device, -kCoordinateLimit, kCoordinateLimit);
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

void PlotRaster::OrPixel(double x, double y, std::uint32_t word)
{
    const double column = std::floor(x);
    const double row = std::floor(y);
    if (column < 0 || row < 0 || column >= width_ || row >= height_)
        return;
    pixels_[static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(column)] |=
        word;
}

void PlotRaster::DrawLine(float x1, float y1, float x2, float y2, Colour colour)
{
    penX_ = x2;
    penY_ = y2;
    if (pixels_.empty())
        return;
    const double ax = ToDevice(x1, ratio_), ay = ToDevice(y1, ratio_);
    const double bx = ToDevice(x2, ratio_), by = ToDevice(y2, ratio_);
    const std::uint32_t word = ToWord(colour);
    if (std::abs(bx - ax) >= std::abs(by - ay))
        SetCentrePixels(ax, ay, bx, by, true, word);
    else
        SetCentrePixels(ay, ax, by, bx, false, word);
    OrPixel(ax, ay, word);
    OrPixel(bx, by, word);
    Changed();
}

// a is the coordinate along the longer axis, b the other. The segment is
// taken from its end with the smaller a, so that either direction sets the
// same pixels; only the centres that fall on the image are visited, so the
// cost is bounded by the image's size whatever the coordinates.
void PlotRaster::SetCentrePixels(double a1, double b1, double a2, double b2, bool alongX, std::uint32_t word)
{
    if (a2 < a1) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    const double first = std::max(std::ceil(a1 - 0.5), 0.0);
    const double last = std::min(std::floor(a2 - 0.5), static_cast<double>((alongX ? width_ : height_) - 1));
    const double slope = a2 > a1 ? (b2 - b1) / (a2 - a1) : 0.0;
    for (double i = first; i <= last; ++i) {
        const double b = b1 + (i + 0.5 - a1) * slope;
        OrPixel(alongX ? i : b, alongX ? b : i, word);
    }
}

void PlotRaster::Changed()
{
    if (onChanged_)
        onChanged_();
}

}  // namespace kelvorin
