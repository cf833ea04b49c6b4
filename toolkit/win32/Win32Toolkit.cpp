#include "Win32Toolkit.h"

#include "Win32PlotImage.h"
#include "WideText.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

// windows.h names CreateWindow as a macro; the toolkit's method has that name.
#undef CreateWindow

namespace kelvorin {

namespace {

constexpr wchar_t kFormClass[] = L"KelvorinForm";
constexpr wchar_t kPictureClass[] = L"KelvorinPicture";
constexpr int kFirstControlId = 100;
constexpr int kFontPoints = 9;
// The program's icon in its resources (packaging/windows/program.rc.in).
constexpr int kProgramIconId = 1;

// Every top-level window the toolkit made and has not yet seen destroyed; the
// message loop offers each message to them for dialog keys.
std::vector<HWND>& OpenWindows()
{
    static std::vector<HWND> windows;
    return windows;
}

std::wstring Wide(const std::string& utf8) { return win32::ToWide(utf8).value_or(std::wstring()); }

struct ScreenDensity {
    int x = 96;
    int y = 96;
};

ScreenDensity QueryScreenDensity()
{
    ScreenDensity density;
    if (const HDC screen = GetDC(nullptr)) {
        density = {GetDeviceCaps(screen, LOGPIXELSX), GetDeviceCaps(screen, LOGPIXELSY)};
        ReleaseDC(nullptr, screen);
    }
    if (density.x <= 0 || density.y <= 0)
        density = {};
    return density;
}

RECT ToPixels(const TwipsRect& twips, ScreenDensity density)
{
    const PixelRect h = TwipsToPixels(twips, density.x);
    const PixelRect v = TwipsToPixels(twips, density.y);
    return {h.left, v.top, h.left + h.width, v.top + v.height};
}

// The per-monitor calls came with Windows 10 1607; before it, and for a
// program that declares no per-monitor awareness, the screen's one density
// holds for every window.
template <typename Function>
Function* FindUser32(const char* name)
{
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 != nullptr ? reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(user32, name)))
                             : nullptr;
}

ScreenDensity QueryWindowDensity(HWND hwnd)
{
    using GetDpiForWindowFunction = UINT WINAPI(HWND);
    static const auto getDpiForWindow = FindUser32<GetDpiForWindowFunction>("GetDpiForWindow");
    if (getDpiForWindow != nullptr && hwnd != nullptr) {
        const int dpi = static_cast<int>(getDpiForWindow(hwnd));
        if (dpi > 0)
            return {dpi, dpi};
    }
    return QueryScreenDensity();
}

// The frame around a client rectangle, its borders and caption as wide as
// they are drawn at that density.
RECT FrameAround(RECT client, DWORD style, DWORD exStyle, ScreenDensity density)
{
    using AdjustForDpiFunction = BOOL WINAPI(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = FindUser32<AdjustForDpiFunction>("AdjustWindowRectExForDpi");
    if (adjustForDpi == nullptr || !adjustForDpi(&client, style, FALSE, exStyle, static_cast<UINT>(density.y)))
        AdjustWindowRectEx(&client, style, FALSE, exStyle);
    return client;
}

int CALLBACK NoteFontFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found)
{
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool HasFontFamily(HDC dc, const wchar_t* family)
{
    LOGFONTW wanted{};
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
    static const wchar_t* const kFamilies[] = {L"Meiryo UI", L"MS UI Gothic", L"Yu Gothic UI", L"IPAPGothic",
                                               L"IPAGothic", L"Noto Sans CJK JP"};
    const HDC screen = GetDC(nullptr);
    HFONT font = nullptr;
    for (const wchar_t* family : kFamilies) {
        if (screen != nullptr && HasFontFamily(screen, family)) {
            LOGFONTW logFont{};
            logFont.lfHeight = -MulDiv(kFontPoints, pixelsPerInch, 72);
            logFont.lfWeight = FW_NORMAL;
            logFont.lfCharSet = SHIFTJIS_CHARSET;
            logFont.lfQuality = DEFAULT_QUALITY;
            lstrcpynW(logFont.lfFaceName, family, LF_FACESIZE);
            font = CreateFontIndirectW(&logFont);
            if (font != nullptr)
                break;
        }
    }
    if (screen != nullptr)
        ReleaseDC(nullptr, screen);
    return font;
}

// The picture control: a sunken child window that only copies the
// persistent image to the screen. Drawing happens in the image, never in
// WM_PAINT, so a covered or minimised window shows the same picture.
class PictureWindow {
public:
    PictureWindow(HWND parent, const RECT& rect, int id, Colour background, bool sunken, const std::string& name)
    {
        hwnd_ = CreateWindowExW(sunken ? WS_EX_CLIENTEDGE : 0, kPictureClass, Wide(name).c_str(),
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect.left, rect.top, rect.right - rect.left,
                                rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                GetModuleHandleW(nullptr), this);
        RECT client{};
        if (hwnd_ != nullptr)
            GetClientRect(hwnd_, &client);
        image_ = std::make_unique<Win32PlotImage>(client.right - client.left, client.bottom - client.top, background);
        image_->SetChangedHandler([this] {
            if (hwnd_ != nullptr)
                InvalidateRect(hwnd_, nullptr, FALSE);
        });
    }

    Win32PlotImage& Image() { return *image_; }
    HWND Handle() const { return hwnd_; }

    // A new place and size; the image is made anew at the new client size,
    // empty, for its owner to draw again.
    void Move(const RECT& rect)
    {
        if (hwnd_ == nullptr)
            return;
        MoveWindow(hwnd_, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
        RECT client{};
        GetClientRect(hwnd_, &client);
        image_->Resize(client.right - client.left, client.bottom - client.top);
    }

    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE) {
            auto* self = static_cast<PictureWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
        auto* self = reinterpret_cast<PictureWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        switch (message) {
        case WM_ERASEBKGND:
            return 1;  // the image covers the whole client area
        case WM_PAINT: {
            PAINTSTRUCT paint;
            const HDC dc = BeginPaint(hwnd, &paint);
            if (self != nullptr)
                self->CopyImageTo(dc);
            EndPaint(hwnd, &paint);
            return 0;
        }
        case WM_PRINTCLIENT:  // PrintWindow, and whoever wants the picture in a DC of its own
            if (self != nullptr)
                self->CopyImageTo(reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_LBUTTONDOWN:
            SetFocus(hwnd);  // a click takes the focus, as a tab stop should
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
            return 0;
        case WM_NCPAINT:
            DefWindowProcW(hwnd, message, wParam, lParam);
            if (GetFocus() == hwnd)
                DrawFocusFrame(hwnd);
            return 0;
        case WM_NCDESTROY:
            if (self != nullptr)
                self->hwnd_ = nullptr;
            break;
        default:
            break;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

private:
    void CopyImageTo(HDC dc) const
    {
        if (image_ == nullptr)
            return;
        const int w = static_cast<int>(image_->PlotWidth());
        const int h = static_cast<int>(image_->PlotHeight());
        BitBlt(dc, 0, 0, w, h, image_->Dc(), 0, 0, SRCCOPY);
    }

    // The sunken edge turns the highlight colour, so that every pixel of the
    // picture stays as drawn. The strip shows nothing else when focused.
    static void DrawFocusFrame(HWND hwnd)
    {
        RECT window{};
        RECT client{};
        GetWindowRect(hwnd, &window);
        GetClientRect(hwnd, &client);
        MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
        const int edge = client.left - window.left;  // the border's width
        if (edge <= 0)
            return;
        const HDC dc = GetWindowDC(hwnd);
        if (dc == nullptr)
            return;
        RECT frame = {0, 0, window.right - window.left, window.bottom - window.top};
        const HBRUSH highlight = GetSysColorBrush(COLOR_HIGHLIGHT);
        for (int i = 0; i < edge; ++i) {
            FrameRect(dc, &frame, highlight);
            InflateRect(&frame, -1, -1);
        }
        ReleaseDC(hwnd, dc);
    }

    HWND hwnd_ = nullptr;
    std::unique_ptr<Win32PlotImage> image_;
};

// The list control over a LISTBOX that holds no strings of its own
// (LBS_NODATA): the lines live in one block here and are drawn as they come
// into view, so a report of millions of lines costs one count, not millions
// of insertions. No sorting, a vertical scroll bar, and the exact height
// asked for rather than whole lines.
//
// The control is subclassed so that it still gives out its text: LB_GETTEXT
// and LB_GETTEXTLEN for screen readers and other programs, and Ctrl+C, Ctrl+A,
// WM_COPY and a context menu for the user.
class ListBox final : public ListControl {
public:
    static constexpr DWORD kStyle =
        WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_NODATA | LBS_EXTENDEDSEL;

    ListBox(HWND hwnd, const ListSettings& settings)
        : hwnd_(hwnd), copyCaption_(Wide(settings.copyCaption)), selectAllCaption_(Wide(settings.selectAllCaption))
    {
        if (hwnd_ == nullptr)
            return;
        SetPropW(hwnd_, kListProperty, this);
        listProcedure_ =
            reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Procedure)));
    }

    void AppendItem(std::string_view text) override
    {
        text_.append(text);
        ends_.push_back(text_.size());
        if (hwnd_ != nullptr && IsWindowVisible(hwnd_))
            Sync();
    }

    void Clear() override
    {
        text_.clear();
        ends_.clear();
        if (hwnd_ != nullptr)
            SendMessageW(hwnd_, LB_RESETCONTENT, 0, 0);
    }

    // Tells the control how many lines there are; the rest it asks for.
    void Sync()
    {
        if (hwnd_ != nullptr)
            SendMessageW(hwnd_, LB_SETCOUNT, ends_.size(), 0);
    }

    void SetFont(HFONT font)
    {
        if (hwnd_ == nullptr)
            return;
        SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (const HDC dc = GetDC(hwnd_)) {
            const HGDIOBJ previous = SelectObject(dc, font);
            TEXTMETRICW metrics{};
            GetTextMetricsW(dc, &metrics);
            SelectObject(dc, previous);
            ReleaseDC(hwnd_, dc);
            if (metrics.tmHeight > 0)
                SendMessageW(hwnd_, LB_SETITEMHEIGHT, 0, metrics.tmHeight);
        }
        font_ = font;
    }

    void Draw(const DRAWITEMSTRUCT& item) const
    {
        const bool selected = (item.itemState & ODS_SELECTED) != 0;
        FillRect(item.hDC, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        if (item.itemID < ends_.size()) {
            const std::size_t begin = item.itemID == 0 ? 0 : ends_[item.itemID - 1];
            const std::wstring line =
                win32::ToWide(std::string_view(text_).substr(begin, ends_[item.itemID] - begin)).value_or(L"\uFFFD");
            const HGDIOBJ previousFont = font_ != nullptr ? SelectObject(item.hDC, font_) : nullptr;
            SetBkMode(item.hDC, TRANSPARENT);
            SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            RECT r = item.rcItem;
            r.left += 2;
            DrawTextW(item.hDC, line.c_str(), static_cast<int>(line.size()), &r,
                      DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS);
            if (previousFont != nullptr)
                SelectObject(item.hDC, previousFont);
        }
        if ((item.itemState & ODS_FOCUS) != 0)
            DrawFocusRect(item.hDC, &item.rcItem);
    }

    HWND Handle() const { return hwnd_; }

private:
    static constexpr wchar_t kListProperty[] = L"KelvorinList";
    enum Command : UINT_PTR { kCopy = 1, kSelectAll = 2 };

    std::string_view Line(std::size_t row) const
    {
        const std::size_t begin = row == 0 ? 0 : ends_[row - 1];
        return std::string_view(text_).substr(begin, ends_[row] - begin);
    }

    std::wstring WideLine(WPARAM row) const
    {
        return win32::ToWide(Line(static_cast<std::size_t>(row))).value_or(L"\uFFFD");
    }

    // The selected rows in order, or every row when none is selected.
    std::vector<int> RowsToCopy() const
    {
        const LRESULT count = SendMessageW(hwnd_, LB_GETSELCOUNT, 0, 0);
        std::vector<int> rows(count > 0 ? static_cast<std::size_t>(count) : 0);
        if (!rows.empty())
            SendMessageW(hwnd_, LB_GETSELITEMS, rows.size(), reinterpret_cast<LPARAM>(rows.data()));
        std::sort(rows.begin(), rows.end());
        if (rows.empty()) {
            rows.resize(ends_.size());
            for (std::size_t i = 0; i < rows.size(); ++i)
                rows[i] = static_cast<int>(i);
        }
        return rows;
    }

    // Lines joined with CR LF, as Windows programs paste them.
    void CopyLines() const
    {
        std::string joined;
        bool first = true;
        for (const int row : RowsToCopy()) {
            if (row < 0 || static_cast<std::size_t>(row) >= ends_.size())
                continue;
            if (!first)
                joined += "\r\n";
            first = false;
            joined += Line(static_cast<std::size_t>(row));
        }
        const std::wstring text = win32::ToWide(joined).value_or(L"");
        PutOnClipboard(text);
    }

    void PutOnClipboard(const std::wstring& text) const
    {
        const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
        if (memory == nullptr)
            return;
        if (void* bytes = GlobalLock(memory)) {
            std::memcpy(bytes, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
            GlobalUnlock(memory);
        }
        if (!OpenClipboard(hwnd_)) {
            GlobalFree(memory);
            return;
        }
        EmptyClipboard();
        if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr)
            GlobalFree(memory);  // the clipboard owns it only once it took it
        CloseClipboard();
    }

    void SelectAll() const { SendMessageW(hwnd_, LB_SETSEL, TRUE, -1); }

    // At the mouse, or for the menu key and Shift+F10 below the focused line.
    void ShowContextMenu(LPARAM at) const
    {
        POINT point = {GET_X_LPARAM(at), GET_Y_LPARAM(at)};
        if (point.x == -1 && point.y == -1) {
            RECT line{};
            const LRESULT caret = SendMessageW(hwnd_, LB_GETCARETINDEX, 0, 0);
            if (caret == LB_ERR || SendMessageW(hwnd_, LB_GETITEMRECT, caret, reinterpret_cast<LPARAM>(&line)) == LB_ERR)
                GetClientRect(hwnd_, &line);
            point = {line.left, line.bottom};
            ClientToScreen(hwnd_, &point);
        }
        const HMENU menu = CreatePopupMenu();
        if (menu == nullptr)
            return;
        AppendMenuW(menu, MF_STRING, kCopy, copyCaption_.c_str());
        AppendMenuW(menu, MF_STRING, kSelectAll, selectAllCaption_.c_str());
        const UINT chosen = static_cast<UINT>(
            TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, point.x, point.y, 0, hwnd_, nullptr));
        DestroyMenu(menu);
        if (chosen == kCopy)
            CopyLines();
        else if (chosen == kSelectAll)
            SelectAll();
    }

    // Answers what the control cannot, having no strings; passes on the rest.
    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) const
    {
        switch (message) {
        case LB_GETTEXTLEN:
            result = wParam < ends_.size() ? static_cast<LRESULT>(WideLine(wParam).size()) : LB_ERR;
            return true;
        case LB_GETTEXT: {
            if (wParam >= ends_.size() || lParam == 0) {
                result = LB_ERR;
                return true;
            }
            const std::wstring line = WideLine(wParam);
            std::memcpy(reinterpret_cast<wchar_t*>(lParam), line.c_str(), (line.size() + 1) * sizeof(wchar_t));
            result = static_cast<LRESULT>(line.size());
            return true;
        }
        case WM_COPY:
            CopyLines();
            return true;
        case WM_KEYDOWN: {
            const bool ctrl = GetKeyState(VK_CONTROL) < 0;
            if (ctrl && (wParam == 'C' || wParam == VK_INSERT)) {
                CopyLines();
                return true;
            }
            if (ctrl && wParam == 'A') {
                SelectAll();
                return true;
            }
            return false;
        }
        case WM_CONTEXTMENU:
            ShowContextMenu(lParam);
            return true;
        default:
            return false;
        }
    }

    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        const auto* self = static_cast<const ListBox*>(GetPropW(hwnd, kListProperty));
        if (self == nullptr)
            return DefWindowProcW(hwnd, message, wParam, lParam);
        const WNDPROC next = self->listProcedure_;
        LRESULT result = 0;
        if (self->Handle(message, wParam, lParam, result))
            return result;
        if (message == WM_NCDESTROY)
            RemovePropW(hwnd, kListProperty);
        return CallWindowProcW(next, hwnd, message, wParam, lParam);
    }

    HWND hwnd_;
    WNDPROC listProcedure_ = nullptr;
    std::wstring copyCaption_;
    std::wstring selectAllCaption_;
    HFONT font_ = nullptr;
    std::string text_;
    std::vector<std::size_t> ends_;  // where each line ends in text_
};

// The first of the dropped files, as UTF-8.
std::optional<std::string> FirstDroppedFile(HDROP drop)
{
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    if (length == 0)
        return std::nullopt;
    std::wstring path(length + 1, L'\0');
    if (DragQueryFileW(drop, 0, path.data(), length + 1) == 0)
        return std::nullopt;
    path.resize(length);
    return win32::ToUtf8(path);
}

class Win32Window final : public Window {
public:
    explicit Win32Window(const WindowSettings& settings)
        : clientArea_(settings.clientArea), density_(QueryScreenDensity())
    {
        // Client area at its place on the screen; the frame goes around it.
        const RECT frame = FrameAround(ToPixels(clientArea_, density_), kStyle, kExStyle, density_);
        hwnd_ = CreateWindowExW(kExStyle, kFormClass, Wide(settings.caption).c_str(), kStyle, frame.left, frame.top,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                GetModuleHandleW(nullptr), this);
        if (hwnd_ != nullptr) {
            OpenWindows().push_back(hwnd_);
            FitToOwnDensity();
        }
        font_ = CreateReportFont(density_.y);
    }

    ~Win32Window() override
    {
        if (hwnd_ != nullptr)
            DestroyWindow(hwnd_);
        pictures_.clear();
        if (font_ != nullptr)
            DeleteObject(font_);
    }

    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    ListControl& AddList(const ListSettings& settings) override
    {
        const HWND list = AddControl(WS_EX_CLIENTEDGE, L"LISTBOX", settings.name, ListBox::kStyle, settings.rect);
        lists_.push_back(std::make_unique<ListBox>(list, settings));
        lists_.back()->SetFont(Font());
        return *lists_.back();
    }

    void AddButton(const ButtonSettings& settings, std::function<void()> onClick) override
    {
        const int id = NextId();
        AddControl(0, L"BUTTON", settings.caption, settings.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON,
                   settings.rect, id);
        if (settings.isDefault)
            defaultId_ = id;
        clicks_.push_back({id, std::move(onClick)});
    }

    PictureControl& AddPicture(const PictureSettings& settings) override
    {
        pictures_.push_back(std::make_unique<PictureWindow>(hwnd_, ToPixels(settings.rect, density_), NextId(),
                                                            settings.background, settings.sunkenBorder,
                                                            settings.name));
        pictureRects_.push_back(settings.rect);
        return pictures_.back()->Image();
    }

    void SetLoadHandler(std::function<void()> onLoad) override { onLoad_ = std::move(onLoad); }
    void SetPictureResizeHandler(std::function<void()> onResize) override { onPictureResize_ = std::move(onResize); }

    void SetDropHandler(std::function<void(const std::string& path)> onDrop) override
    {
        onDrop_ = std::move(onDrop);
        if (hwnd_ != nullptr)
            DragAcceptFiles(hwnd_, onDrop_ ? TRUE : FALSE);
    }

    void Show() override
    {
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
        if (const HWND first = GetNextDlgTabItem(hwnd_, nullptr, FALSE))
            SetFocus(first);
    }

    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE) {
            auto* self = static_cast<Win32Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
        auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self != nullptr) {
            LRESULT result = 0;
            if (self->Handle(message, wParam, lParam, result))
                return result;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

private:
    static constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    static constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;

    int NextId() { return kFirstControlId + nextId_++; }

    // Controls are made in the order they are added, which is the order Tab
    // walks them in.
    HWND AddControl(DWORD exStyle, const wchar_t* windowClass, const std::string& text, DWORD style,
                    const TwipsRect& twips, int id = 0)
    {
        if (id == 0)
            id = NextId();
        const RECT r = ToPixels(twips, density_);
        const HWND control = CreateWindowExW(exStyle, windowClass, Wide(text).c_str(),
                                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, r.left, r.top,
                                             r.right - r.left, r.bottom - r.top, hwnd_,
                                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                             GetModuleHandleW(nullptr), nullptr);
        if (control != nullptr) {
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
            controls_.push_back({control, twips});
        }
        return control;
    }

    // The window was made at the screen's density, but its monitor may have
    // another; nothing is inside it yet, so only the frame changes.
    void FitToOwnDensity()
    {
        const ScreenDensity own = QueryWindowDensity(hwnd_);
        if (own.x == density_.x && own.y == density_.y)
            return;
        density_ = own;
        const RECT frame = FrameAround(ToPixels(clientArea_, density_), kStyle, kExStyle, density_);
        SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // The window moved to a screen of another density: the system's
    // rectangle for it, every control placed again from its twips, a font
    // of the same size in points, and the pictures made anew at their new
    // size for their owner to draw again, never stretched.
    void ChangeDensity(ScreenDensity density, const RECT& suggested)
    {
        density_ = density;
        SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                     suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
        const HFONT previousFont = font_;
        font_ = CreateReportFont(density_.y);
        for (const auto& [control, twips] : controls_) {
            const RECT r = ToPixels(twips, density_);
            MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
        }
        for (const auto& list : lists_)
            list->SetFont(Font());
        for (std::size_t i = 0; i < pictures_.size(); ++i)
            pictures_[i]->Move(ToPixels(pictureRects_[i], density_));
        if (previousFont != nullptr)
            DeleteObject(previousFont);
        if (!pictures_.empty() && onPictureResize_)
            onPictureResize_();
        RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }

    HFONT Font() const { return font_ != nullptr ? font_ : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

    void Click(int id)
    {
        for (const auto& [buttonId, onClick] : clicks_) {
            if (buttonId == id && onClick)
                onClick();
        }
    }

    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
    {
        switch (message) {
        case WM_COMMAND:
            // Escape through the dialog keys, Ctrl+W through the accelerator.
            if (LOWORD(wParam) == IDCANCEL) {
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
            ChangeDensity({LOWORD(wParam), HIWORD(wParam)}, *reinterpret_cast<const RECT*>(lParam));
            result = 0;
            return true;
        case WM_DROPFILES: {
            const auto drop = reinterpret_cast<HDROP>(wParam);
            const std::optional<std::string> path = FirstDroppedFile(drop);
            DragFinish(drop);
            if (path && onDrop_)
                onDrop_(*path);
            return true;
        }
        case DM_GETDEFID:
            result = defaultId_ != 0 ? MAKELRESULT(defaultId_, DC_HASDEFID) : 0;
            return true;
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
                const HWND target = lastFocus_ != nullptr && IsWindow(lastFocus_)
                                        ? lastFocus_
                                        : GetNextDlgTabItem(hwnd_, nullptr, FALSE);
                if (target != nullptr)
                    SetFocus(target);
            }
            result = 0;
            return true;
        case WM_DESTROY: {
            auto& open = OpenWindows();
            open.erase(std::remove(open.begin(), open.end(), hwnd_), open.end());
            if (open.empty())
                PostQuitMessage(0);  // closing the last window ends the program
            return false;
        }
        case WM_NCDESTROY:
            hwnd_ = nullptr;
            return false;
        default:
            return false;
        }
    }

    struct PlacedControl {
        HWND hwnd;
        TwipsRect twips;
    };

    TwipsRect clientArea_;
    ScreenDensity density_;
    HWND hwnd_ = nullptr;
    HFONT font_ = nullptr;
    int nextId_ = 0;
    int defaultId_ = 0;
    HWND lastFocus_ = nullptr;
    std::vector<std::unique_ptr<ListBox>> lists_;
    std::vector<PlacedControl> controls_;  // made by AddControl, in their order
    std::vector<std::unique_ptr<PictureWindow>> pictures_;
    std::vector<TwipsRect> pictureRects_;  // beside pictures_
    std::vector<std::pair<int, std::function<void()>>> clicks_;
    std::function<void()> onLoad_;
    std::function<void()> onPictureResize_;
    std::function<void(const std::string&)> onDrop_;
    bool loaded_ = false;
};

// The program's own icon, at the size asked for, from the sizes it carries;
// the system's generic one for a program without (a test).
HICON LoadProgramIcon(int widthMetric, int heightMetric)
{
    const auto icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIconId),
                                                    IMAGE_ICON, GetSystemMetrics(widthMetric),
                                                    GetSystemMetrics(heightMetric), LR_SHARED));
    return icon != nullptr ? icon : LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
}

// Ctrl+W closes a window as Escape does.
HACCEL CloseKeys()
{
    static const HACCEL table = [] {
        ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'W', IDCANCEL}};
        return CreateAcceleratorTableW(keys, 1);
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
    form.lpszClassName = kFormClass;
    RegisterClassExW(&form);

    WNDCLASSEXW picture{};
    picture.cbSize = sizeof picture;
    picture.lpfnWndProc = PictureWindow::Procedure;
    picture.hInstance = instance;
    picture.hCursor = form.hCursor;
    picture.lpszClassName = kPictureClass;
    RegisterClassExW(&picture);
}

}  // namespace

Win32Toolkit::Win32Toolkit()
{
    // The programs' manifests ask for common controls 6 (visual styles) and
    // per-monitor DPI awareness: our own pixels for each screen's density,
    // not a bitmap stretched by the system. The classes of common controls 6
    // are there once its DLL is loaded.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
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
    if (OpenWindows().empty())
        return 1;
    MSG message;
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
        if (got == -1)
            return 1;
        const HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
        const auto& open = OpenWindows();
        if (root != nullptr && std::find(open.begin(), open.end(), root) != open.end() &&
            TranslateAcceleratorW(root, CloseKeys(), &message))
            continue;
        bool dialogKey = false;
        for (const HWND window : OpenWindows()) {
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
