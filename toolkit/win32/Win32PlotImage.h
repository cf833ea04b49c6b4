#pragma once

#include "toolkit/PictureControl.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <functional>

namespace kelvorin {

// The picture operations over a persistent memory bitmap. GDI draws with the
// OR pen mix (R2_MERGEPEN), so red over white stays white and red over blue
// gives magenta. Used by the picture window and, without a window, by tests.
class Win32PlotImage final : public PictureControl {
public:
    Win32PlotImage(int width, int height, Colour background = kBlack);
    ~Win32PlotImage() override;
    Win32PlotImage(const Win32PlotImage&) = delete;
    Win32PlotImage& operator=(const Win32PlotImage&) = delete;

    float PlotWidth() const override;
    float PlotHeight() const override;
    void ClearPlot() override;
    void DrawSegment(float x1, float y1, float x2, float y2, Colour colour) override;
    void SetPen(float x, float y) override;
    void DrawTo(float x, float y, Colour colour) override;

    // The bitmap's device context, for copying it to the screen.
    HDC Dc() const { return dc_; }
    // One pixel as 0xBBGGRR; black outside the image.
    Colour PixelAt(int x, int y) const;
    // All pixels, rows top down, each 0x00RRGGBB; nothing for an empty image.
    const std::uint32_t* Pixels() const;
    // A new, cleared bitmap of this size: what was drawn is gone.
    void Resize(int width, int height);
    // Called after every change, so that a window can repaint from the image.
    void SetChangedHandler(std::function<void()> onChanged) { onChanged_ = std::move(onChanged); }

private:
    void CreateBitmap(int width, int height);
    void ReleaseBitmap();
    void DrawLine(float x1, float y1, float x2, float y2, Colour colour);
    void Changed();

    int width_ = 0;
    int height_ = 0;
    Colour background_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previousBitmap_ = nullptr;
    std::uint32_t* pixels_ = nullptr;  // top-down rows of 0x00RRGGBB
    float penX_ = 0;
    float penY_ = 0;
    std::function<void()> onChanged_;
};

}  // namespace kelvorin
