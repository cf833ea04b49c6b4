#pragma once

#include "toolkit/WindowToolkit.h"

// windows.h names CreateWindow as a macro, and the toolkit's method has that
// name: whatever the order of the includes, the method keeps it.
#ifdef CreateWindow
#undef CreateWindow
#endif

namespace kelvorin {

// The window toolkit on plain Win32: USER's LISTBOX and BUTTON classes, a
// picture window of our own over a GDI bitmap, and a dialog-style message
// loop (IsDialogMessage) for Enter and Tab.
class Win32Toolkit final : public WindowToolkit {
public:
    Win32Toolkit();
    std::unique_ptr<Window> CreateWindow(const WindowSettings& settings) override;
    int RunEventLoop() override;
};

}  // namespace kelvorin
