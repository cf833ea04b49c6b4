/*
 * Builds the program's top-level windows on Win32: a form whose lists, buttons and pictures are
 * placed from twips rectangles, a text window for lines to read and copy, and a small task window
 * with a progress bar. Each control's twips rectangle is kept so that a change of screen density
 * can place and re-font everything again. All three window kinds route messages through
 * HandleOrDefault to their own Handle, and each registers its handle in win32::OpenWindows so the
 * message loop feeds it dialog keys and accelerators. A background task is polled by a 50 ms
 * timer; when the last window without an owner is destroyed, the program's message loop is told to
 * quit.
 */
#include "Win32Window.h"

#include "Win32ListBox.h"
#include "Win32PictureWindow.h"

#include <commctrl.h>
#include <commdlg.h>
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <optional>

namespace kelvorin {

namespace {

// Ids from 100 up never equal IDOK or IDCANCEL, which Handle treats as keys rather than controls.
constexpr int kFirstControlId = 100;
constexpr int kFontPoints = 9;

// Any match will do; returning 0 stops the enumeration at the first one.
int CALLBACK NoteFontFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found)
{
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool HasFontFamily(HDC dc, const wchar_t* family)
{
    LOGFONTW wanted{};
    // DEFAULT_CHARSET enumerates the face in every character set it has.
    wanted.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(wanted.lfFaceName, family, LF_FACESIZE);
    bool found = false;
    EnumFontFamiliesExW(dc, &wanted, NoteFontFamily, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

// A Japanese UI font where the system has one: Windows' own, then the IPA
// fonts a Linux system under Wine offers. Without any, the system's GUI font,
// which on a Japanese Windows is Japanese too.
HFONT CreateReportFont(int pixelsPerInch)
{
    static const wchar_t* const kFamilies[] = {L"Meiryo UI",  L"MS UI Gothic", L"Yu Gothic UI",
                                               L"IPAPGothic", L"IPAGothic",    L"Noto Sans CJK JP"};
    // With no screen DC, no family is found and the result is null.
    const HDC screen = GetDC(nullptr);
    HFONT font = nullptr;
    for (const wchar_t* family : kFamilies) {
        if (screen != nullptr && HasFontFamily(screen, family)) {
            LOGFONTW logFont{};
            // A negative height asks for the character height: 9 points at 96 dpi is -MulDiv(9,
            // 96, 72) = -12 pixels, at 144 dpi -18.
            logFont.lfHeight = -MulDiv(kFontPoints, pixelsPerInch, 72);
            logFont.lfWeight = FW_NORMAL;
            logFont.lfCharSet = SHIFTJIS_CHARSET;
            logFont.lfQuality = DEFAULT_QUALITY;
            lstrcpynW(logFont.lfFaceName, family, LF_FACESIZE);
            font = CreateFontIndirectW(&logFont);
            // A family that exists but fails to be created lets the next one be tried.
            if (font != nullptr)
                break;
        }
    }
    if (screen != nullptr)
        ReleaseDC(nullptr, screen);
    return font;
}

// The dropped files in the drop's order, as UTF-8.
std::vector<std::string> DroppedFiles(HDROP drop)
{
    std::vector<std::string> paths;
    // The index 0xFFFFFFFF asks only for the number of files dropped.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        if (length == 0)
            continue;
        // The length leaves out the terminating NUL, so the buffer holds one more, which resize
        // drops again.
        std::wstring path(length + 1, L'\0');
        if (DragQueryFileW(drop, i, path.data(), length + 1) == 0)
            continue;
        path.resize(length);
        paths.push_back(win32::ToUtf8(path));
    }
    return paths;
}

bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::wstring KnownFolder(REFKNOWNFOLDERID id)
{
    wchar_t* path = nullptr;
    std::wstring folder;
    // The returned string must be freed whether or not the call succeeded.
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)) && path != nullptr)
        folder = path;
    CoTaskMemFree(path);
    // A known folder that does not exist as a folder on disk counts as none.
    return IsFolder(folder) ? folder : std::wstring();
}

// The full path, so that the dialog opens in the folder a relative path
// means here rather than in one it remembers.
std::wstring FullPath(const std::wstring& path)
{
    // The first call gives the needed size including the NUL, the second the length written
    // without it; a written count not below length means the buffer was too small, and the path is
    // then left as it was.
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return path;
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length)
        return path;
    full.resize(written);
    return full;
}

// The folder the open dialog starts in: that of `beside`, or where the user
// keeps sound, or else documents; the install folder means nothing to them.
std::wstring StartFolder(const std::string& beside)
{
    if (!beside.empty()) {
        const std::wstring path = FullPath(win32::Wide(beside));
        // The folder keeps its trailing separator: "C:\sound\a.wav" gives "C:\sound\".
        const std::size_t slash = path.find_last_of(L"\\/");
        if (slash != std::wstring::npos && IsFolder(path.substr(0, slash + 1)))
            return path.substr(0, slash + 1);
    }
    const std::wstring music = KnownFolder(FOLDERID_Music);
    return music.empty() ? KnownFolder(FOLDERID_Documents) : music;
}

// A filter string as the common dialogs take it: name, then patterns, each
// ended by a NUL, and one NUL more at the end. The name shows its patterns,
// "*" as the "*.*" Windows users know.
std::wstring FilterString(const std::vector<FileFilter>& filters)
{
    std::wstring text;
    for (const FileFilter& filter : filters) {
        // With name "All files" and patterns "*" this adds "All files (*.*)", NUL, "*.*", NUL; the
        // wstring keeps the embedded NULs.
        const std::wstring patterns = filter.patterns == "*" ? L"*.*" : win32::Wide(filter.patterns);
        text += win32::Wide(filter.name) + L" (" + patterns + L")";
        text += L'\0';
        text += patterns;
        text += L'\0';
    }
    // Makes the double NUL the dialogs look for at the end of the list.
    text += L'\0';
    return text;
}

}  // namespace

// The text window: one list that fills it, read-only and copyable as the
// report is. Closing it (Escape, Ctrl+W, its close box) hides it, to be
// shown again with the next lines; it goes with its owner.
class Win32Window::TextWindow {
public:
    TextWindow(HWND owner, HFONT font, const std::string& copyCaption, const std::string& selectAllCaption,
               win32::ScreenDensity density)
    {
        // Client size in the same twips units as the controls, turned into pixels at the owner's
        // density.
        const RECT client = win32::ToPixels({0, 0, 5295, 3480}, density);
        const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
        const RECT frame = win32::FrameAround(client, style, WS_EX_CONTROLPARENT, density);
        RECT ownerRect{};
        GetWindowRect(owner, &ownerRect);
        // As an owned window it stays above its owner and is destroyed with it; it opens 40 pixels
        // right of and below the owner's corner.
        hwnd_ = CreateWindowExW(WS_EX_CONTROLPARENT, win32::kTextWindowClass, L"", style, ownerRect.left + 40,
                                ownerRect.top + 40, frame.right - frame.left, frame.bottom - frame.top, owner, nullptr,
                                GetModuleHandleW(nullptr), this);
        if (hwnd_ == nullptr)
            return;
        // Registered so the message loop gives it Escape, Tab and Ctrl+W.
        win32::OpenWindows().push_back(hwnd_);
        RECT inside{};
        GetClientRect(hwnd_, &inside);
        const HWND list = CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"TextList",
                                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | ListBox::kStyle, 0, 0, inside.right,
                                          inside.bottom, hwnd_, nullptr, GetModuleHandleW(nullptr), nullptr);
        ListSettings settings;
        settings.name = "TextList";
        settings.copyCaption = copyCaption;
        settings.selectAllCaption = selectAllCaption;
        list_ = std::make_unique<ListBox>(list, settings);
        list_->SetFont(font);
    }

    // hwnd_ is null here if the window was already destroyed, so it is never destroyed twice.
    ~TextWindow()
    {
        if (hwnd_ != nullptr)
            DestroyWindow(hwnd_);
    }

    void ShowLines(const TextWindowSettings& settings)
    {
        if (hwnd_ == nullptr)
            return;
        SetWindowTextW(hwnd_, win32::Wide(settings.caption).c_str());
        // Replaces the lines wholesale; Sync follows the appends before the caret goes back to the
        // first line.
        list_->Clear();
        for (const std::string& line : settings.lines)
            list_->AppendItem(line);
        list_->Sync();
        SendMessageW(list_->Handle(), LB_SETCARETINDEX, 0, FALSE);
        ShowWindow(hwnd_, SW_SHOW);
        SetForegroundWindow(hwnd_);
        SetFocus(list_->Handle());
    }

    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
    {
        switch (message) {
        case WM_COMMAND:
            // Escape and Ctrl+W both arrive as IDCANCEL and take the same path as the close box.
            if (LOWORD(wParam) == IDCANCEL) {
                SendMessageW(hwnd_, WM_CLOSE, 0, 0);
                return true;
            }
            return false;
        // Hidden rather than destroyed, so the next ShowLines reuses the window and its list.
        case WM_CLOSE: ShowWindow(hwnd_, SW_HIDE); return true;
        case WM_DRAWITEM:
            // Only the list's own items are drawn here; anything else goes to DefWindowProc.
            if (list_ != nullptr && reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem == list_->Handle()) {
                list_->Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
                result = TRUE;
                return true;
            }
            return false;
        case WM_ACTIVATE:
            // Handling activation here keeps DefWindowProc from moving focus elsewhere: the list
            // gets it back.
            if (LOWORD(wParam) != WA_INACTIVE && list_ != nullptr)
                SetFocus(list_->Handle());
            result = 0;
            return true;
        // Pairs with the entry added to OpenWindows at creation, so the message loop stops
        // offering it keys.
        case WM_DESTROY: win32::ForgetWindow(hwnd_); return false;
        case WM_NCDESTROY: hwnd_ = nullptr; return false;
        default: (void)lParam; return false;
        }
    }

private:
    HWND hwnd_ = nullptr;
    std::unique_ptr<ListBox> list_;
};

// A small window over the main one while a task runs: what it does, its
// progress and Cancel. Escape, Cancel and its close box all cancel; it goes
// once the task has ended.
namespace {

// Where a tool window of `width` by `height` goes: right of the owner's
// frame, else left of it, else below it, never over the report it works for
// unless the screen has no room elsewhere; always on the owner's screen.
POINT BesideOwner(HWND owner, int width, int height)
{
    RECT frame{};
    GetWindowRect(owner, &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    // If the monitor's work area cannot be had, the owner's frame is the room, and only the
    // fallback clamp applies.
    RECT room = frame;
    if (GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor))
        room = monitor.rcWork;
    constexpr int kGap = 8;
    const POINT candidates[] = {{frame.right + kGap, frame.top},
                                {frame.left - kGap - width, frame.top},
                                {frame.left, frame.bottom + kGap}};
    // First candidate that fits wholly in the work area wins: with a work area 0 to 1920, an owner
    // right edge at 1800 and width 400, the right one (x 1808) fails and the left one is tried.
    for (const POINT& at : candidates) {
        if (at.x >= room.left && at.y >= room.top && at.x + width <= room.right && at.y + height <= room.bottom)
            return at;
    }
    // No place fits: the right-hand spot is pushed back into the work area; max keeps a window
    // wider or taller than the area pinned to its left or top.
    return {std::clamp<LONG>(candidates[0].x, room.left, std::max<LONG>(room.left, room.right - width)),
            std::clamp<LONG>(candidates[0].y, room.top, std::max<LONG>(room.top, room.bottom - height))};
}

}  // namespace

class Win32Window::TaskWindow {
public:
    TaskWindow(HWND owner, HFONT font, const BackgroundTask& task, win32::ScreenDensity density,
               std::function<void()> onCancel)
        : onCancel_(std::move(onCancel))
    {
        // A line more for the file it works on.
        const int extra = task.subject.empty() ? 0 : 300;
        // The extra 300 twips make the window taller and move the bar and button down by the same
        // amount.
        const RECT client = win32::ToPixels({0, 0, 4500, 1320 + extra}, density);
        const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
        const RECT frame = win32::FrameAround(client, style, WS_EX_CONTROLPARENT, density);
        const int width = frame.right - frame.left;
        const int height = frame.bottom - frame.top;
        const POINT at = BesideOwner(owner, width, height);
        wchar_t caption[256] = {};
        // At most 255 characters of the owner's caption, leaving the array's last element as the
        // NUL.
        GetWindowTextW(owner, caption, 255);
        hwnd_ = CreateWindowExW(WS_EX_CONTROLPARENT, win32::kTaskWindowClass, caption, style, at.x, at.y, width, height,
                                owner, nullptr, GetModuleHandleW(nullptr), this);
        if (hwnd_ == nullptr)
            return;
        win32::OpenWindows().push_back(hwnd_);
        // Every control gets the same font, and its twips rectangle is turned into pixels at the
        // given density.
        const auto place = [&](const wchar_t* windowClass, const std::string& text, DWORD controlStyle,
                               const TwipsRect& twips, int id) {
            const RECT r = win32::ToPixels(twips, density);
            const HWND control = CreateWindowExW(0, windowClass, win32::Wide(text).c_str(),
                                                 WS_CHILD | WS_VISIBLE | controlStyle, r.left, r.top,
                                                 r.right - r.left, r.bottom - r.top, hwnd_,
                                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                                 GetModuleHandleW(nullptr), nullptr);
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
            return control;
        };
        place(L"STATIC", task.caption, SS_LEFT, {120, 120, 4260, 300}, 0);
        // A long path keeps its end, the file's name.
        if (!task.subject.empty())
            place(L"STATIC", task.subject, SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS, {120, 420, 4260, 300}, 0);
        bar_ = place(PROGRESS_CLASSW, "", 0, {120, 480 + extra, 4260, 240}, 0);
        // A range of 0 to 1000, so SetPermille's value is the bar's position unchanged.
        SendMessageW(bar_, PBM_SETRANGE32, 0, 1000);
        // As the default button, Cancel is what Enter presses: IsDialogMessage sends IDOK, which
        // Handle treats as cancelling.
        place(L"BUTTON", task.cancelCaption, WS_TABSTOP | BS_DEFPUSHBUTTON, {3165, 840 + extra, 1215, 375}, IDCANCEL);
        // Shown without activating, so the keyboard focus stays where the user had it.
        ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    }

    ~TaskWindow()
    {
        if (hwnd_ != nullptr)
            DestroyWindow(hwnd_);
    }
    TaskWindow(const TaskWindow&) = delete;
    TaskWindow& operator=(const TaskWindow&) = delete;

    void SetPermille(int permille) { SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(permille), 0); }

    bool Handle(UINT message, WPARAM wParam, LPARAM, LRESULT& result)
    {
        switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) {
                // Only asks for cancelling; the window stays until PollTask sees the task end and
                // EndTask destroys it.
                onCancel_();
                return true;
            }
            return false;
        // The close box cancels too, without destroying the window.
        case WM_CLOSE: onCancel_(); return true;
        case WM_DESTROY: win32::ForgetWindow(hwnd_); return false;
        case WM_NCDESTROY: hwnd_ = nullptr; return false;
        default: (void)result; return false;
        }
    }

private:
    HWND hwnd_ = nullptr;
    HWND bar_ = nullptr;
    std::function<void()> onCancel_;
};

template <class Owner>
LRESULT Win32Window::HandleOrDefault(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Until OwnerOf finds the object, every message goes to DefWindowProc; so does any that Handle
    // declines, its result then unused.
    auto* self = win32::OwnerOf<Owner>(hwnd, message, lParam);
    if (self != nullptr) {
        LRESULT result = 0;
        if (self->Handle(message, wParam, lParam, result))
            return result;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK Win32Window::TextWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return HandleOrDefault<TextWindow>(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK Win32Window::TaskWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return HandleOrDefault<TaskWindow>(hwnd, message, wParam, lParam);
}

Win32Window::Win32Window(const WindowSettings& settings)
    : caption_(win32::Wide(settings.caption)), clientArea_(settings.clientArea), density_(win32::QueryScreenDensity())
{
    // Client area at its place on the screen; the frame goes around it.
    const RECT frame = win32::FrameAround(win32::ToPixels(clientArea_, density_), kStyle, kExStyle, density_);
    hwnd_ = CreateWindowExW(kExStyle, win32::kFormClass, caption_.c_str(), kStyle, frame.left, frame.top,
                            frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                            GetModuleHandleW(nullptr), this);
    if (hwnd_ != nullptr) {
        win32::OpenWindows().push_back(hwnd_);
        FitToOwnDensity();
    }
    // Made at the density FitToOwnDensity may just have changed, so the first controls get the
    // right size of font.
    font_ = CreateReportFont(density_.y);
}

Win32Window::~Win32Window()
{
    // The task ends first, its window and timer going while the main window still exists.
    EndTask();
    // The text window goes before its owner; destroying the owner would otherwise destroy its
    // window under it.
    textWindow_.reset();
    if (hwnd_ != nullptr)
        DestroyWindow(hwnd_);
    // The picture objects outlive their windows: their hwnd_ was cleared by the children's
    // WM_NCDESTROY.
    pictures_.clear();
    if (font_ != nullptr)
        DeleteObject(font_);
}

ListControl& Win32Window::AddList(const ListSettings& settings)
{
    // The first list's captions are the ones the text window's list uses.
    if (copyCaption_.empty()) {
        copyCaption_ = settings.copyCaption;
        selectAllCaption_ = settings.selectAllCaption;
    }
    const HWND list = AddControl(WS_EX_CLIENTEDGE, L"LISTBOX", settings.name, ListBox::kStyle, settings.rect);
    lists_.push_back(std::make_unique<ListBox>(list, settings));
    lists_.back()->SetFont(Font());
    return *lists_.back();
}

void Win32Window::AddButton(const ButtonSettings& settings, std::function<void()> onClick)
{
    const int id = NextId();
    // A default button is remembered so Enter and DM_GETDEFID can find it.
    AddControl(0, L"BUTTON", settings.caption, settings.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, settings.rect,
               id);
    if (settings.isDefault)
        defaultId_ = id;
    clicks_.push_back({id, std::move(onClick)});
}

PictureControl& Win32Window::AddPicture(const PictureSettings& settings)
{
    // The twips rectangle is kept at the same index as its picture so that ChangeDensity can place
    // it again.
    pictures_.push_back(std::make_unique<PictureWindow>(hwnd_, win32::ToPixels(settings.rect, density_), NextId(),
                                                        settings.background, settings.sunkenBorder, settings.name,
                                                        density_.x));
    pictureRects_.push_back(settings.rect);
    return pictures_.back()->Raster();
}

void Win32Window::SetDropHandler(std::function<void(const std::vector<std::string>& paths)> onDrop)
{
    onDrop_ = std::move(onDrop);
    // A null handler turns dropping off again.
    if (hwnd_ != nullptr)
        DragAcceptFiles(hwnd_, onDrop_ ? TRUE : FALSE);
}

void Win32Window::Show()
{
    // onLoad_ runs once, before the first show, even when the window could not be made.
    if (!loaded_) {
        loaded_ = true;
        if (onLoad_)
            onLoad_();
    }
    if (hwnd_ == nullptr)
        return;
    for (const auto& list : lists_)
        list->Sync();
    // Focus rectangles show from the start, not only once a key is
    // pressed: the window opens for the keyboard as much as the mouse.
    SendMessageW(hwnd_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    ShowWindow(hwnd_, SW_SHOWDEFAULT);
    UpdateWindow(hwnd_);
    // Focus starts on the first tab stop, as in a dialog.
    if (const HWND first = GetNextDlgTabItem(hwnd_, nullptr, FALSE))
        SetFocus(first);
}

std::optional<std::string> Win32Window::AskSavePath(const std::string& suggested, const FileFilter& type)
{
    const std::wstring filter = FilterString({type});
    // "out\report.png" in C:\work gives folder "C:\work\", then "out\", name "report.png" and
    // extension "png"; with no slash the whole path is the name.
    const std::wstring path = FullPath(win32::Wide(suggested));
    const std::size_t slash = path.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind(L'.');
    // A name typed without an extension gets the suggested one.
    const std::wstring extension = dot == std::wstring::npos ? std::wstring() : name.substr(dot + 1);
    std::wstring chosen(32768, L'\0');  // the longest path the system takes
    // The suggested name is the dialog's starting text, cut to leave room for the final NUL.
    name.copy(chosen.data(), std::min(name.size(), chosen.size() - 1));

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = hwnd_;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = chosen.data();
    dialog.nMaxFile = static_cast<DWORD>(chosen.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    // OFN_NOCHANGEDIR keeps the process's current folder, so relative paths keep their meaning
    // after the dialog.
    dialog.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_NOREADONLYRETURN;
    if (!GetSaveFileNameW(&dialog))
        return std::nullopt;
    // The dialog writes a NUL-terminated path into the buffer; everything after it is dropped.
    chosen.resize(chosen.find(L'\0'));
    return win32::ToUtf8(chosen);
}

void Win32Window::RunWhenShown(std::function<void()> task)
{
    tasks_.push_back(std::move(task));
    // Each task posts one message; the first drains all queued tasks, later ones find none. With
    // no window, tasks stay queued.
    if (hwnd_ != nullptr)
        PostMessageW(hwnd_, kRunTasksMessage, 0, 0);
}

std::optional<std::string> Win32Window::AskOpenPath(const std::vector<FileFilter>& filters, const std::string& beside)
{
    const std::wstring filter = FilterString(filters);
    const std::wstring folder = StartFolder(beside);
    std::wstring chosen(32768, L'\0');  // the longest path the system takes
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = hwnd_;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = chosen.data();
    dialog.nMaxFile = static_cast<DWORD>(chosen.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameW(&dialog))
        return std::nullopt;
    chosen.resize(chosen.find(L'\0'));
    return win32::ToUtf8(chosen);
}

void Win32Window::ShowTextWindow(const TextWindowSettings& settings)
{
    // Made on first use and then reused, hidden between uses.
    if (textWindow_ == nullptr)
        textWindow_ = std::make_unique<TextWindow>(hwnd_, Font(), copyCaption_, selectAllCaption_, density_);
    textWindow_->ShowLines(settings);
}

void Win32Window::ShowMessage(const std::string& text, MessageKind kind)
{
    const UINT icon = kind == MessageKind::Warning ? MB_ICONWARNING : MB_ICONINFORMATION;
    MessageBoxW(hwnd_, win32::Wide(text).c_str(), caption_.c_str(), MB_OK | icon);
}

bool Win32Window::RunInBackground(BackgroundTask task)
{
    // One task at a time: a second call while one runs is refused.
    if (worker_ || hwnd_ == nullptr)
        return false;
    // Taken out before work is moved into the worker; the task window reads only its captions and
    // subject.
    taskFinished_ = std::move(task.finished);
    taskWindow_ = std::make_unique<TaskWindow>(hwnd_, Font(), task, density_, [this] {
        if (worker_)
            worker_->Cancel();
    });
    worker_ = std::make_unique<BackgroundWorker>(std::move(task.work));
    // Progress and the end are noticed by PollTask on this 50 ms timer, not by the worker calling
    // back.
    SetTimer(hwnd_, kTaskTimer, 50, nullptr);
    return true;
}

void Win32Window::PollTask()
{
    if (!worker_)
        return;
    // The bar is updated on every poll, including the last one.
    taskWindow_->SetPermille(worker_->Permille());
    if (!worker_->Done())
        return;
    worker_->Join();
    const bool cancelled = worker_->Cancelled();
    // Moved out before EndTask clears it, and called after, so that finished may start a new task:
    // worker_ is null by then.
    std::function<void(bool)> finished = std::move(taskFinished_);
    EndTask();
    if (finished)
        finished(cancelled);
}

// The scan checks for cancelling after every block it reads, so waiting for
// its thread is brief.
void Win32Window::EndTask()
{
    // With no task running, this only kills the timer and resets empty pointers.
    if (hwnd_ != nullptr)
        KillTimer(hwnd_, kTaskTimer);
    worker_.reset();
    taskFinished_ = nullptr;
    taskWindow_.reset();
}

LRESULT CALLBACK Win32Window::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return HandleOrDefault<Win32Window>(hwnd, message, wParam, lParam);
}

// Gives 100, 101, 102 and so on, one per control.
int Win32Window::NextId() { return kFirstControlId + nextId_++; }

HWND Win32Window::AddControl(DWORD exStyle, const wchar_t* windowClass, const std::string& text, DWORD style,
                             const TwipsRect& twips, int id)
{
    // An id of 0 means one is assigned.
    if (id == 0)
        id = NextId();
    const RECT r = win32::ToPixels(twips, density_);
    const HWND control =
        CreateWindowExW(exStyle, windowClass, win32::Wide(text).c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | style,
                        r.left, r.top, r.right - r.left, r.bottom - r.top, hwnd_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (control != nullptr) {
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
        // Only created controls are kept; ChangeDensity re-places and re-fonts each of them.
        controls_.push_back({control, twips});
    }
    return control;
}

void Win32Window::FitToOwnDensity()
{
    const win32::ScreenDensity own = win32::QueryWindowDensity(hwnd_);
    // Unchanged density: nothing to do. Otherwise only the window's size is redone, as no controls
    // exist yet when the constructor calls this.
    if (own.x == density_.x && own.y == density_.y)
        return;
    density_ = own;
    const RECT frame = win32::FrameAround(win32::ToPixels(clientArea_, density_), kStyle, kExStyle, density_);
    SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Window::ChangeDensity(win32::ScreenDensity density, const RECT& suggested)
{
    density_ = density;
    // The size and place the system suggests for the new density.
    SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // The new font is set on every control before the old one is deleted, so no control is left
    // with a deleted font.
    const HFONT previousFont = font_;
    font_ = CreateReportFont(density_.y);
    for (const auto& [control, twips] : controls_) {
        const RECT r = win32::ToPixels(twips, density_);
        MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
    }
    for (const auto& list : lists_)
        list->SetFont(Font());
    for (std::size_t i = 0; i < pictures_.size(); ++i)
        pictures_[i]->Move(win32::ToPixels(pictureRects_[i], density_), density_.x);
    if (previousFont != nullptr)
        DeleteObject(previousFont);
    // The owner draws the emptied pictures again.
    if (!pictures_.empty() && onPictureResize_)
        onPictureResize_();
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void Win32Window::Click(int id)
{
    // Ids are unique, so at most one handler runs; a defaultId_ of 0 matches no button.
    for (const auto& [buttonId, onClick] : clicks_) {
        if (buttonId == id && onClick)
            onClick();
    }
}

bool Win32Window::Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (message) {
    case WM_COMMAND:
        // Ctrl+O arrives from the accelerator table as this command and goes to every list.
        if (LOWORD(wParam) == win32::kOpenKeyCommand) {
            for (const auto& list : lists_)
                list->RunKey(CommandKey::CtrlO);
            return true;
        }
        // Escape through the dialog keys, Ctrl+W through the accelerator.
        if (LOWORD(wParam) == IDCANCEL) {
            // Posted, so closing happens after the current message is done.
            PostMessageW(hwnd_, WM_CLOSE, 0, 0);
            return true;
        }
        if (HIWORD(wParam) == BN_CLICKED) {
            // IsDialogMessage turns Enter into the default button's click,
            // or into IDOK when no default button is known.
            Click(LOWORD(wParam) == IDOK ? defaultId_ : LOWORD(wParam));
            return true;
        }
        return false;
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        for (const auto& list : lists_) {
            if (list->Handle() == item.hwndItem) {
                list->Draw(item);
                result = TRUE;
                return true;
            }
        }
        return false;
    }
    case WM_DPICHANGED:
        // The new density is in wParam, x low and y high; lParam points at the suggested window
        // rectangle.
        ChangeDensity({LOWORD(wParam), HIWORD(wParam)}, *reinterpret_cast<const RECT*>(lParam));
        result = 0;
        return true;
    case WM_DROPFILES: {
        const auto drop = reinterpret_cast<HDROP>(wParam);
        const std::vector<std::string> paths = DroppedFiles(drop);
        // The drop is released before the handler runs, which may take a while or open dialogs.
        DragFinish(drop);
        if (!paths.empty() && onDrop_)
            onDrop_(paths);
        return true;
    }
    // IsDialogMessage asks this to know which button Enter presses; DC_HASDEFID marks the id as
    // valid.
    case DM_GETDEFID: result = defaultId_ != 0 ? MAKELRESULT(defaultId_, DC_HASDEFID) : 0; return true;
    case DM_SETDEFID:
        defaultId_ = static_cast<int>(wParam);
        result = TRUE;
        return true;
    case WM_ACTIVATE:
        // A plain window does not keep its focused control across
        // deactivation as a dialog does; keep it here.
        if (LOWORD(wParam) == WA_INACTIVE) {
            const HWND focus = GetFocus();
            if (focus != nullptr && IsChild(hwnd_, focus))
                lastFocus_ = focus;
        } else {
            const HWND target =
                lastFocus_ != nullptr && IsWindow(lastFocus_) ? lastFocus_ : GetNextDlgTabItem(hwnd_, nullptr, FALSE);
            if (target != nullptr)
                SetFocus(target);
        }
        // Handled here so DefWindowProc does not set the focus to the window itself.
        result = 0;
        return true;
    case kRunTasksMessage: {
        // Moved out so a task that calls RunWhenShown queues for the next round instead of into
        // this one.
        std::vector<std::function<void()>> tasks = std::move(tasks_);
        tasks_.clear();
        for (const auto& task : tasks)
            task();
        return true;
    }
    case WM_TIMER:
        // Other timers are left to DefWindowProc.
        if (wParam != kTaskTimer)
            return false;
        PollTask();
        return true;
    case WM_CLOSE:
        // Before the window goes: its owner ends what must not outlive it.
        EndTask();
        if (onClose_)
            onClose_();
        // Returning false lets DefWindowProc destroy the window.
        return false;
    case WM_DESTROY: {
        win32::ForgetWindow(hwnd_);
        const auto& open = win32::OpenWindows();
        // Closing the last main window ends the program; a text window goes
        // with its owner.
        const bool mainLeft =
            std::any_of(open.begin(), open.end(), [](HWND w) { return GetWindow(w, GW_OWNER) == nullptr; });
        if (!mainLeft)
            PostQuitMessage(0);
        return false;
    }
    // From here on every method leaves the dead handle alone.
    case WM_NCDESTROY: hwnd_ = nullptr; return false;
    default: return false;
    }
}

}  // namespace kelvorin
