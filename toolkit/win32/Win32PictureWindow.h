#pragma once

#include "plot/PlotRaster.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <memory>
#include <string>

namespace kelvorin {

// The picture control: a sunken child window that only copies the
// persistent raster to the screen, one raster pixel to one device pixel.
// Drawing happens in the raster, never in WM_PAINT, so a covered or
// minimised window shows the same picture. The raster is made at the
// window's density over 96 dpi, so the picks stay one per logical column and
// lines one device pixel thin at every scaling.
class PictureWindow {
public:
    PictureWindow(HWND parent, const RECT& rect, int id, Colour background, bool sunken, const std::string& name,
                  int dpi);

    PlotRaster& Raster() { return *raster_; }
    HWND Handle() const { return hwnd_; }

    // A new place, size and density; the raster is made anew at the new
    // client size, empty, for its owner to draw again.
    void Move(const RECT& rect, int dpi);

    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    void CopyRasterTo(HDC dc) const;
    void FitRasterToClient(int dpi);

    // The sunken edge turns the highlight colour, so that every pixel of the
    // picture stays as drawn. The strip shows nothing else when focused.
    static void DrawFocusFrame(HWND hwnd);

    HWND hwnd_ = nullptr;
    std::unique_ptr<PlotRaster> raster_;
};

}  // namespace kelvorin
