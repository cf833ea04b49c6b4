/*
 * Shows a persistent raster in a child window by copying it pixel for pixel into whatever device
 * context paints or prints it, and sizes that raster to the client area at the window's density.
 * Drawing into the raster fires its changed handler, which only invalidates the window; the copy
 * happens later in WM_PAINT or WM_PRINTCLIENT. Procedure finds its object through win32::OwnerOf,
 * and WM_NCDESTROY clears hwnd_, after which the handler and Move leave the window alone. Focus is
 * shown by repainting the non-client border in the highlight colour, never inside the picture.
 */
#include "Win32PictureWindow.h"

#include "Win32Common.h"

namespace kelvorin {

PictureWindow::PictureWindow(HWND parent, const RECT& rect, int id, Colour background, bool sunken,
                             const std::string& name, int dpi)
{
    // This object goes in as the creation parameter; Procedure finds it again with OwnerOf from
    // the handle, message and lParam.
    hwnd_ = CreateWindowExW(sunken ? WS_EX_CLIENTEDGE : 0, win32::kPictureClass, win32::Wide(name).c_str(),
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect.left, rect.top, rect.right - rect.left,
                            rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            GetModuleHandleW(nullptr), this);
    // A 0 by 0 raster at ratio 1 until the client size is known; the next call gives it its real
    // size.
    raster_ = std::make_unique<PlotRaster>(0, 0, 1, background);
    FitRasterToClient(dpi);
    // Invalidation without erasing: WM_ERASEBKGND is skipped too, so a change repaints with no
    // flash of background.
    raster_->SetChangedHandler([this] {
        if (hwnd_ != nullptr)
            InvalidateRect(hwnd_, nullptr, FALSE);
    });
}

void PictureWindow::Move(const RECT& rect, int dpi)
{
    if (hwnd_ == nullptr)
        return;
    MoveWindow(hwnd_, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
    FitRasterToClient(dpi);
}

// The client area in device pixels; its logical size follows from the ratio.
void PictureWindow::FitRasterToClient(int dpi)
{
    RECT client{};
    // If the window could not be made, client stays all zero and the raster is resized to 0 by 0.
    if (hwnd_ != nullptr)
        GetClientRect(hwnd_, &client);
    // 96 dpi is scale 1: at 144 dpi the ratio is 1.5, and an unknown density (0 or less) falls
    // back to 1.
    const double ratio = dpi > 0 ? dpi / 96.0 : 1.0;
    raster_->Resize(client.right - client.left, client.bottom - client.top, ratio);
}

LRESULT CALLBACK PictureWindow::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = win32::OwnerOf<PictureWindow>(hwnd, message, lParam);
    switch (message) {
    case WM_ERASEBKGND: return 1;  // the image covers the whole client area
    case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = BeginPaint(hwnd, &paint);
        if (self != nullptr)
            self->CopyRasterTo(dc);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_PRINTCLIENT:  // PrintWindow, and whoever wants the picture in a DC of its own
        if (self != nullptr)
            self->CopyRasterTo(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(hwnd);  // a click takes the focus, as a tab stop should
        return 0;
    case WM_SETFOCUS:
    // RDW_FRAME brings a WM_NCPAINT, which adds or removes the focus frame.
    case WM_KILLFOCUS: RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE); return 0;
    case WM_NCPAINT:
        // The default border goes down first; the focus frame is painted over it.
        DefWindowProcW(hwnd, message, wParam, lParam);
        if (GetFocus() == hwnd)
            DrawFocusFrame(hwnd);
        return 0;
    case WM_NCDESTROY:
        if (self != nullptr)
            self->hwnd_ = nullptr;
        break;
    default: break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void PictureWindow::CopyRasterTo(HDC dc) const
{
    if (raster_ == nullptr || raster_->Pixels() == nullptr)
        return;
    // The raster's words are what a 32-bit top-down DIB holds: 0x00RRGGBB,
    // the top byte unused.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = raster_->Width();
    // A negative height makes the DIB top-down, matching the raster's row order.
    info.bmiHeader.biHeight = -raster_->Height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(raster_->Width()), static_cast<DWORD>(raster_->Height()), 0, 0, 0,
                      static_cast<UINT>(raster_->Height()), raster_->Pixels(), &info, DIB_RGB_COLORS);
}

void PictureWindow::DrawFocusFrame(HWND hwnd)
{
    RECT window{};
    RECT client{};
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    // Maps the client rectangle to screen coordinates, as the window rectangle is, so their left
    // edges differ by the border's width.
    MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
    const int edge = client.left - window.left;  // the border's width
    // A window without the sunken edge has no border to colour, so no frame is drawn.
    if (edge <= 0)
        return;
    const HDC dc = GetWindowDC(hwnd);
    if (dc == nullptr)
        return;
    // A window DC's origin is the window's top-left corner, so the frame starts at 0,0.
    RECT frame = {0, 0, window.right - window.left, window.bottom - window.top};
    const HBRUSH highlight = GetSysColorBrush(COLOR_HIGHLIGHT);
    // One nested 1-pixel frame per border pixel: a 2-pixel edge gets two, filling it completely.
    for (int i = 0; i < edge; ++i) {
        FrameRect(dc, &frame, highlight);
        InflateRect(&frame, -1, -1);
    }
    ReleaseDC(hwnd, dc);
}

}  // namespace kelvorin
