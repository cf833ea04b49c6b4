#include "Win32PlotImage.h"

#include <algorithm>
#include <cmath>

namespace kelvorin {

namespace {

// GDI takes whole pixels; the picture's coordinates are pixel positions, so
// the nearest one is meant. Far-off values are held where GDI still works.
int ToDevice(float v)
{
    if (!std::isfinite(v))
        return 0;
    return static_cast<int>(std::lround(std::clamp(v, -1.0e6F, 1.0e6F)));
}

}  // namespace

Win32PlotImage::Win32PlotImage(int width, int height, Colour background) : background_(background)
{
    dc_ = CreateCompatibleDC(nullptr);
    if (dc_ != nullptr)
        SetROP2(dc_, R2_MERGEPEN);
    CreateBitmap(width, height);
}

Win32PlotImage::~Win32PlotImage()
{
    ReleaseBitmap();
    if (dc_ != nullptr)
        DeleteDC(dc_);
}

void Win32PlotImage::Resize(int width, int height)
{
    ReleaseBitmap();
    CreateBitmap(width, height);
}

void Win32PlotImage::CreateBitmap(int width, int height)
{
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    // A 32-bit top-down section, so that a pixel can be read back exactly
    // whatever the screen's depth.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = std::max(width_, 1);
    info.bmiHeader.biHeight = -std::max(height_, 1);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dc_ != nullptr && bitmap_ != nullptr) {
        pixels_ = static_cast<std::uint32_t*>(bits);
        previousBitmap_ = SelectObject(dc_, bitmap_);
    }
    ClearPlot();
}

void Win32PlotImage::ReleaseBitmap()
{
    if (previousBitmap_ != nullptr)
        SelectObject(dc_, previousBitmap_);
    if (bitmap_ != nullptr)
        DeleteObject(bitmap_);
    previousBitmap_ = nullptr;
    bitmap_ = nullptr;
    pixels_ = nullptr;
}

float Win32PlotImage::PlotWidth() const { return static_cast<float>(width_); }
float Win32PlotImage::PlotHeight() const { return static_cast<float>(height_); }

void Win32PlotImage::ClearPlot()
{
    if (pixels_ != nullptr) {
        const RECT all = {0, 0, width_, height_};
        const HBRUSH brush = CreateSolidBrush(background_);
        FillRect(dc_, &all, brush);
        DeleteObject(brush);
    }
    Changed();
}

void Win32PlotImage::DrawSegment(float x1, float y1, float x2, float y2, Colour colour)
{
    DrawLine(x1, y1, x2, y2, colour);
}

void Win32PlotImage::SetPen(float x, float y)
{
    penX_ = x;
    penY_ = y;
}

void Win32PlotImage::DrawTo(float x, float y, Colour colour) { DrawLine(penX_, penY_, x, y, colour); }

void Win32PlotImage::DrawLine(float x1, float y1, float x2, float y2, Colour colour)
{
    if (pixels_ != nullptr) {
        const HPEN pen = CreatePen(PS_SOLID, 1, colour & 0xFFFFFF);  // COLORREF is 0x00BBGGRR too
        const HGDIOBJ previous = SelectObject(dc_, pen);
        const int fromX = ToDevice(x1), fromY = ToDevice(y1), toX = ToDevice(x2), toY = ToDevice(y2);
        MoveToEx(dc_, fromX, fromY, nullptr);
        LineTo(dc_, toX, toY);
        // LineTo leaves out its last pixel; set it too, so that a line of
        // length zero still marks its point and traces meet without gaps.
        // The OR mix applies to it like to the rest of the line.
        MoveToEx(dc_, toX, toY, nullptr);
        LineTo(dc_, toX + 1, toY);
        SelectObject(dc_, previous);
        DeleteObject(pen);
    }
    penX_ = x2;
    penY_ = y2;
    Changed();
}

Colour Win32PlotImage::PixelAt(int x, int y) const
{
    if (pixels_ == nullptr || x < 0 || y < 0 || x >= width_ || y >= height_)
        return kBlack;
    GdiFlush();
    const std::uint32_t p = pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + x];
    return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
}

const std::uint32_t* Win32PlotImage::Pixels() const
{
    if (width_ == 0 || height_ == 0)
        return nullptr;
    GdiFlush();  // GDI may still hold drawing back from the section's memory
    return pixels_;
}

void Win32PlotImage::Changed()
{
    if (onChanged_)
        onChanged_();
}

}  // namespace kelvorin
