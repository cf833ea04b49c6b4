#include "Win32Toolkit.h"

#include "Win32Common.h"
#include "Win32PictureWindow.h"
#include "Win32Window.h"

#include <commctrl.h>

#include <algorithm>

// windows.h names CreateWindow as a macro; the toolkit's method has that name.
#undef CreateWindow

namespace kelvorin {

namespace {

// The program's icon in its resources (packaging/windows/program.rc.in).
constexpr int kProgramIconId = 1;

// The program's own icon, at the size asked for, from the sizes it carries;
// the system's generic one for a program without (a test).
HICON LoadProgramIcon(int widthMetric, int heightMetric)
{
    const auto icon =
        static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIconId), IMAGE_ICON,
                                      GetSystemMetrics(widthMetric), GetSystemMetrics(heightMetric), LR_SHARED));
    return icon != nullptr ? icon : LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
}

// Ctrl+W closes a window as Escape does; Ctrl+O runs the open command.
HACCEL WindowKeys()
{
    static const HACCEL table = [] {
        ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'W', IDCANCEL}, {FVIRTKEY | FCONTROL, 'O', win32::kOpenKeyCommand}};
        return CreateAcceleratorTableW(keys, 2);
    }();
    return table;
}

void RegisterClasses()
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW form{};
    form.cbSize = sizeof form;
    form.lpfnWndProc = Win32Window::Procedure;
    form.hInstance = instance;
    form.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    form.hIcon = LoadProgramIcon(SM_CXICON, SM_CYICON);
    form.hIconSm = LoadProgramIcon(SM_CXSMICON, SM_CYSMICON);
    form.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    form.lpszClassName = win32::kFormClass;
    RegisterClassExW(&form);

    WNDCLASSEXW picture{};
    picture.cbSize = sizeof picture;
    picture.lpfnWndProc = PictureWindow::Procedure;
    picture.hInstance = instance;
    picture.hCursor = form.hCursor;
    picture.lpszClassName = win32::kPictureClass;
    RegisterClassExW(&picture);

    WNDCLASSEXW text = form;
    text.lpfnWndProc = Win32Window::TextWindowProcedure;
    text.lpszClassName = win32::kTextWindowClass;
    RegisterClassExW(&text);

    WNDCLASSEXW task = form;
    task.lpfnWndProc = Win32Window::TaskWindowProcedure;
    task.lpszClassName = win32::kTaskWindowClass;
    RegisterClassExW(&task);
}

}  // namespace

Win32Toolkit::Win32Toolkit()
{
    // The programs' manifests ask for common controls 6 (visual styles) and
    // per-monitor DPI awareness: our own pixels for each screen's density,
    // not a bitmap stretched by the system. The classes of common controls 6
    // are there once its DLL is loaded.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    static const bool registered = (RegisterClasses(), true);
    (void)registered;
}

std::unique_ptr<Window> Win32Toolkit::CreateWindow(const WindowSettings& settings)
{
    return std::make_unique<Win32Window>(settings);
}

int Win32Toolkit::RunEventLoop()
{
    // No window could be made (no desktop to put it on): nothing would ever
    // end the loop.
    if (win32::OpenWindows().empty())
        return 1;
    MSG message;
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
        if (got == -1)
            return 1;
        const HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
        const auto& open = win32::OpenWindows();
        if (root != nullptr && std::find(open.begin(), open.end(), root) != open.end() &&
            TranslateAcceleratorW(root, WindowKeys(), &message))
            continue;
        bool dialogKey = false;
        for (const HWND window : win32::OpenWindows()) {
            if (IsDialogMessageW(window, &message)) {
                dialogKey = true;
                break;
            }
        }
        if (!dialogKey) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return static_cast<int>(message.wParam);
}

}  // namespace kelvorin
