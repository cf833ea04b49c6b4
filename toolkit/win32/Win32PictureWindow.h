#pragma once

#include "Win32PlotImage.h"

#include <memory>
#include <string>

namespace kelvorin {

// The picture control: a sunken child window that only copies the
// persistent image to the screen. Drawing happens in the image, never in
// WM_PAINT, so a covered or minimised window shows the same picture.
class PictureWindow {
public:
    PictureWindow(HWND parent, const RECT& rect, int id, Colour background, bool sunken, const std::string& name);

    Win32PlotImage& Image() { return *image_; }
    HWND Handle() const { return hwnd_; }

    // A new place and size; the image is made anew at the new client size,
    // empty, for its owner to draw again.
    void Move(const RECT& rect);

    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    void CopyImageTo(HDC dc) const;

    // The sunken edge turns the highlight colour, so that every pixel of the
    // picture stays as drawn. The strip shows nothing else when focused.
    static void DrawFocusFrame(HWND hwnd);

    HWND hwnd_ = nullptr;
    std::unique_ptr<Win32PlotImage> image_;
};

}  // namespace kelvorin
