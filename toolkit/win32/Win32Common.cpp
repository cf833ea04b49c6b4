/*
 * Shared helpers for the Win32 backend. They keep a process-wide list of open top-level windows in
 * a function-local static, turn UTF-8 into UTF-16 with failure becoming an empty string, and read
 * screen and window densities for converting twips and sizing frames. The per-monitor functions
 * are looked up in user32 once at run time and cached. Where they are missing, the code falls back
 * to the screen density and plain AdjustWindowRectEx.
 */
#include "Win32Common.h"

#include <algorithm>

namespace kelvorin::win32 {

namespace {

// The per-monitor calls came with Windows 10 1607; before it, and for a
// program that declares no per-monitor awareness, the screen's one density
// holds for every window.
template <typename Function>
Function* FindUser32(const char* name)
{
    // GetModuleHandleW only finds an already loaded module and takes no reference, so there is
    // nothing to free.
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    // Going through void* turns the FARPROC into the wanted function type; an export that does not
    // exist gives null.
    return user32 != nullptr ? reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(user32, name)))
                             : nullptr;
}

}  // namespace

std::vector<HWND>& OpenWindows()
{
    // Built on first use; one list for the whole process.
    static std::vector<HWND> windows;
    return windows;
}

void ForgetWindow(HWND window)
{
    auto& open = OpenWindows();
    // The erase-remove idiom drops every copy of the handle, and a handle not in the list leaves
    // it unchanged.
    open.erase(std::remove(open.begin(), open.end(), window), open.end());
}

std::wstring Wide(const std::string& utf8) { return win32::ToWide(utf8).value_or(std::wstring()); }

ScreenDensity QueryScreenDensity()
{
    // Starts from the 96/96 defaults, which stay when no screen DC is obtained.
    ScreenDensity density;
    if (const HDC screen = GetDC(nullptr)) {
        density = {GetDeviceCaps(screen, LOGPIXELSX), GetDeviceCaps(screen, LOGPIXELSY)};
        ReleaseDC(nullptr, screen);
    }
    // A reading that is not positive resets both axes together.
    if (density.x <= 0 || density.y <= 0)
        density = {};
    return density;
}

RECT ToPixels(const TwipsRect& twips, ScreenDensity density)
{
    // The rectangle is converted twice: left and width use the horizontal density, top and height
    // the vertical one.
    const PixelRect h = TwipsToPixels(twips, density.x);
    const PixelRect v = TwipsToPixels(twips, density.y);
    return {h.left, v.top, h.left + h.width, v.top + v.height};
}

ScreenDensity QueryWindowDensity(HWND hwnd)
{
    using GetDpiForWindowFunction = UINT WINAPI(HWND);
    // Looked up once per process.
    static const auto getDpiForWindow = FindUser32<GetDpiForWindowFunction>("GetDpiForWindow");
    if (getDpiForWindow != nullptr && hwnd != nullptr) {
        const int dpi = static_cast<int>(getDpiForWindow(hwnd));
        // GetDpiForWindow gives 0 for a handle it cannot use, which falls back to the screen
        // density.
        if (dpi > 0)
            return {dpi, dpi};
    }
    return QueryScreenDensity();
}

RECT FrameAround(RECT client, DWORD style, DWORD exStyle, ScreenDensity density)
{
    using AdjustForDpiFunction = BOOL WINAPI(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = FindUser32<AdjustForDpiFunction>("AdjustWindowRectExForDpi");
    // The vertical density serves as the one DPI. FALSE means no menu bar. If the call is missing
    // or fails, the system-DPI version computes the frame.
    if (adjustForDpi == nullptr || !adjustForDpi(&client, style, FALSE, exStyle, static_cast<UINT>(density.y)))
        AdjustWindowRectEx(&client, style, FALSE, exStyle);
    return client;
}

}  // namespace kelvorin::win32
