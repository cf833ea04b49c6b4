#pragma once

// What the Win32 toolkit's windows and controls share: the window classes,
// the list of open windows, UTF-16 text and the screen's density. Internal to
// the backend.

#include "toolkit/Twips.h"

#include "platform/WideText.h"

#include <string>
#include <vector>

namespace kelvorin::win32 {

// The installer and the uninstaller look for a window of this class to tell
// that Kelvorin runs: keep the two in step.
inline constexpr wchar_t kFormClass[] = L"KelvorinForm";
inline constexpr wchar_t kPictureClass[] = L"KelvorinPicture";
inline constexpr wchar_t kTextWindowClass[] = L"KelvorinText";
inline constexpr wchar_t kTaskWindowClass[] = L"KelvorinTask";

// The command Ctrl+O sends through the accelerator table.
inline constexpr WORD kOpenKeyCommand = 0x7F01;

// Every top-level window the toolkit made and has not yet seen destroyed; the
// message loop offers each message to them for dialog keys.
std::vector<HWND>& OpenWindows();
// Takes a window being destroyed out of that list.
void ForgetWindow(HWND window);

std::wstring Wide(const std::string& utf8);

struct ScreenDensity {
    int x = 96;
    int y = 96;
};

ScreenDensity QueryScreenDensity();

RECT ToPixels(const TwipsRect& twips, ScreenDensity density);

// The per-monitor calls came with Windows 10 1607; before it, and for a
// program that declares no per-monitor awareness, the screen's one density
// holds for every window.
ScreenDensity QueryWindowDensity(HWND hwnd);

// The frame around a client rectangle, its borders and caption as wide as
// they are drawn at that density.
RECT FrameAround(RECT client, DWORD style, DWORD exStyle, ScreenDensity density);

// The object behind a window created with it as the creation parameter: kept
// in the window's user data from WM_NCCREATE on, and nothing before that
// (a few messages come before it).
template <class Owner>
Owner* OwnerOf(HWND hwnd, UINT message, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* owner = static_cast<Owner*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
    }
    return reinterpret_cast<Owner*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

}  // namespace kelvorin::win32
