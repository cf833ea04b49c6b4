/*
 * Backs an owner-drawn, no-data listbox with one UTF-8 string, text_, plus ends_, the offset where
 * each line ends, so line i spans ends_[i-1] to ends_[i]. The constructor subclasses the window
 * and stores this object in a window property. Procedure reads that property and hands each
 * message to Handle before the stock procedure. AppendItem and InsertItem update the store and the
 * guess at the widest line. Sync passes only the count to the control, which then asks for each
 * visible row to be drawn. ShowItem parks a scroll in pendingShow_ until Sync can perform it.
 * Copying, the context menu, the tooltip and opening a line all run through Handle.
 */
#include "Win32ListBox.h"

#include "Win32Common.h"
#include "toolkit/MenuText.h"
#include "toolkit/TextWidth.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cstring>

namespace kelvorin {

namespace {

// Dark red: it reads as trouble on the list's white and stays apart from the
// selection's highlight, which draws the selected lines in its own colour.
constexpr COLORREF kMarkedColour = RGB(0xB0, 0x00, 0x00);

}  // namespace

// Each caption carries its shortcut after a tab, as a menu shows it.
ListBox::ListBox(HWND hwnd, const ListSettings& settings)
    : hwnd_(hwnd), copyCaption_(win32::Wide(WithAccessKey(settings.copyCaption, 'C')) + L"\tCtrl+C"),
      selectAllCaption_(win32::Wide(WithAccessKey(settings.selectAllCaption, 'A')) + L"\tCtrl+A"),
      commands_(settings.commands), canOpenLine_(settings.canOpenLine), openLine_(settings.openLine)
{
    // With a null handle the object only stores lines; the calls that touch the window check hwnd_
    // first.
    if (hwnd_ == nullptr)
        return;
    // The property must exist before the procedure is swapped, because Procedure finds the object
    // through it and falls back to DefWindowProcW without it.
    SetPropW(hwnd_, kListProperty, this);
    // SetWindowLongPtrW returns the stock procedure, which is kept so unhandled messages still
    // reach it.
    listProcedure_ =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Procedure)));
    MakeTooltip();
}

ListBox::~ListBox()
{
    if (hwnd_ != nullptr && IsWindow(hwnd_))
        RemovePropW(hwnd_, kListProperty);
    if (tooltip_ != nullptr && IsWindow(tooltip_))
        DestroyWindow(tooltip_);
}

void ListBox::MakeTooltip()
{
    // The tooltip is owned by the list and topmost; the destructor destroys it if it still exists.
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    if (tooltip_ == nullptr)
        return;
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    // TTF_IDISHWND makes the whole list one tool, identified by its handle. TTF_SUBCLASS lets the
    // tooltip watch the list's mouse messages itself.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = hwnd_;
    tool.uId = reinterpret_cast<UINT_PTR>(hwnd_);
    // With the callback text, the tooltip asks for its text each time through TTN_GETDISPINFOW,
    // which Handle answers.
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // A long path wraps at its separators rather than running off the screen.
    SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 800);
}

void ListBox::AppendItem(std::string_view text)
{
    const std::size_t width = EstimatedWidth(text);
    // The first line always becomes the widest; after that only a strictly wider one replaces it,
    // so a tie keeps the earlier row.
    if (ends_.empty() || width > widestWidth_) {
        widestRow_ = ends_.size();
        widestWidth_ = width;
    }
    text_.append(text);
    // The ends are cumulative: appending "ab" and then "cde" gives text_ "abcde" and ends_ {2,5}.
    ends_.push_back(text_.size());
    // A hidden list is not told; a later Sync brings the control's count up to date.
    if (hwnd_ != nullptr && IsWindowVisible(hwnd_))
        Sync();
}

// Rare and short (a scan's lines before the other files' list): the text
// after the line moves along in its one block.
void ListBox::InsertItem(std::size_t before, std::string_view text)
{
    if (before >= ends_.size()) {
        AppendItem(text);
        return;
    }
    // Example: with ends_ {2,5}, inserting "xy" before row 1 gives begin 2, text_ "abxycde" and,
    // after the loop, ends_ {2,4,7}.
    const std::size_t begin = before == 0 ? 0 : ends_[before - 1];
    text_.insert(begin, text);
    ends_.insert(ends_.begin() + static_cast<std::ptrdiff_t>(before), begin + text.size());
    for (std::size_t i = before + 1; i < ends_.size(); ++i)
        ends_[i] += text.size();
    // marked_ reaches only the last marked line, and missing entries read as unmarked, so an
    // insert beyond it needs no entry.
    if (before < marked_.size())
        marked_.insert(marked_.begin() + static_cast<std::ptrdiff_t>(before), false);
    // A widest row at or after the insertion point moves down one.
    if (widestRow_ >= before)
        ++widestRow_;
    if (const std::size_t width = EstimatedWidth(text); width > widestWidth_) {
        widestRow_ = before;
        widestWidth_ = width;
    }
    if (hwnd_ != nullptr && IsWindowVisible(hwnd_)) {
        // Sync changes only the count. The rows after the insert show new text under their old
        // indices, so the whole client area is redrawn. FALSE skips erasing, since Draw fills each
        // row itself.
        Sync();
        InvalidateRect(hwnd_, nullptr, FALSE);
    }
}

void ListBox::Clear()
{
    text_.clear();
    ends_.clear();
    marked_.clear();
    // A pending scroll would point into the old content.
    pendingShow_.reset();
    widestRow_ = 0;
    widestWidth_ = 0;
    if (hwnd_ != nullptr) {
        // LB_RESETCONTENT empties the control's count, and an extent of 0 removes the sideways
        // scroll range.
        SendMessageW(hwnd_, LB_RESETCONTENT, 0, 0);
        SendMessageW(hwnd_, LB_SETHORIZONTALEXTENT, 0, 0);
    }
}

std::optional<std::size_t> ListBox::CurrentItem() const
{
    if (hwnd_ == nullptr || ends_.empty())
        return std::nullopt;
    const LRESULT caret = SendMessageW(hwnd_, LB_GETCARETINDEX, 0, 0);
    // LB_ERR (-1) and any index beyond the stored lines give no item.
    if (caret < 0 || static_cast<std::size_t>(caret) >= ends_.size())
        return std::nullopt;
    return static_cast<std::size_t>(caret);
}

void ListBox::MarkItem(std::size_t line)
{
    if (line >= ends_.size())
        return;
    if (marked_.size() <= line)
        marked_.resize(line + 1, false);
    marked_[line] = true;
    RECT r{};
    // Only that row is repainted. A row the control does not count yet returns LB_ERR and gets its
    // colour when it is first drawn.
    if (hwnd_ != nullptr && SendMessageW(hwnd_, LB_GETITEMRECT, line, reinterpret_cast<LPARAM>(&r)) != LB_ERR)
        InvalidateRect(hwnd_, &r, FALSE);
}

void ListBox::ShowItem(std::size_t line)
{
    if (line >= ends_.size())
        return;
    // Before the first Sync the control holds no lines to scroll to.
    if (hwnd_ == nullptr || static_cast<std::size_t>(SendMessageW(hwnd_, LB_GETCOUNT, 0, 0)) <= line) {
        // Sync performs the scroll once the count reaches the line; a later ShowItem replaces this
        // one.
        pendingShow_ = line;
        return;
    }
    ScrollIntoView(line);
}

void ListBox::ScrollIntoView(std::size_t line)
{
    // Cleared first, so a deferred show happens only once.
    pendingShow_.reset();
    RECT client{};
    GetClientRect(hwnd_, &client);
    const LRESULT height = SendMessageW(hwnd_, LB_GETITEMHEIGHT, 0, 0);
    const LRESULT top = SendMessageW(hwnd_, LB_GETTOPINDEX, 0, 0);
    if (height <= 0 || top < 0)
        return;
    // The number of rows that fit whole, at least 1; a 100-pixel client with 16-pixel rows shows
    // 6.
    const auto shown = static_cast<std::size_t>(std::max<LRESULT>(1, client.bottom / height));
    const auto first = static_cast<std::size_t>(top);
    if (line < first)
        SendMessageW(hwnd_, LB_SETTOPINDEX, line, 0);
    else if (line >= first + shown)
        SendMessageW(hwnd_, LB_SETTOPINDEX, line + 1 - shown, 0);
}

bool ListBox::FitsInView(std::size_t line) const
{
    RECT client{};
    GetClientRect(hwnd_, &client);
    // Any sideways scroll counts as not fitting, because part of the line's start is hidden.
    const int scrolled = GetScrollPos(hwnd_, SB_HORZ);
    // The text starts 2 pixels in, as Draw puts it.
    return scrolled <= 0 && 2 + TextWidth(WideLine(line)) <= client.right;
}

int ListBox::TextWidth(const std::wstring& text) const
{
    int width = 0;
    if (const HDC dc = GetDC(hwnd_)) {
        // Without a font set, the DC's default font measures the text. The old font is put back
        // before the DC is released.
        const HGDIOBJ previous = font_ != nullptr ? SelectObject(dc, font_) : nullptr;
        SIZE size{};
        // The width stays 0 when no DC is obtained or measuring fails.
        if (GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size))
            width = size.cx;
        if (previous != nullptr)
            SelectObject(dc, previous);
        ReleaseDC(hwnd_, dc);
    }
    return width;
}

bool ListBox::RunKey(CommandKey key) const
{
    for (const ListCommand& command : commands_) {
        // The first command in order with this key and a run function wins. A command with no
        // isOffered test counts as offered here.
        if (command.key == key && command.run && (!command.isOffered || command.isOffered())) {
            command.run();
            return true;
        }
    }
    return false;
}

std::optional<std::size_t> ListBox::LineAt(POINT client) const
{
    const LRESULT hit = SendMessageW(hwnd_, LB_ITEMFROMPOINT, 0, MAKELPARAM(client.x, client.y));
    // A nonzero high word means the point lies below the last row, so there is no line.
    if (HIWORD(hit) != 0 || LOWORD(hit) >= ends_.size())
        return std::nullopt;
    return static_cast<std::size_t>(LOWORD(hit));
}

bool ListBox::CanOpen(std::optional<std::size_t> line) const
{
    // Opening needs a line, both callbacks, and the predicate's yes for that line.
    return line && canOpenLine_ && openLine_ && canOpenLine_(*line);
}

void ListBox::FitHorizontalExtent()
{
    // Only widestRow_ is measured, so setting the extent costs one measurement however many lines
    // there are.
    if (hwnd_ == nullptr || ends_.empty())
        return;
    // The text's left margin on both sides.
    SendMessageW(hwnd_, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(TextWidth(WideLine(widestRow_)) + 4), 0);
}

void ListBox::ShowLastItem()
{
    // As far down as the list scrolls: the last line at the lower edge.
    if (hwnd_ != nullptr && !ends_.empty())
        SendMessageW(hwnd_, LB_SETTOPINDEX, ends_.size() - 1, 0);
}

void ListBox::Sync()
{
    if (hwnd_ == nullptr)
        return;
    // With LBS_NODATA this sets the row count and stores no strings.
    SendMessageW(hwnd_, LB_SETCOUNT, ends_.size(), 0);
    FitHorizontalExtent();
    // A pending line still beyond the count stays pending.
    if (pendingShow_ && *pendingShow_ < ends_.size())
        ScrollIntoView(*pendingShow_);
}

void ListBox::SetFont(HFONT font)
{
    if (hwnd_ == nullptr)
        return;
    // FALSE: no redraw now.
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (const HDC dc = GetDC(hwnd_)) {
        const HGDIOBJ previous = SelectObject(dc, font);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        const wchar_t micro = L'\u00B5';
        WORD glyph = 0;
        // GGI_MARK_NONEXISTING_GLYPHS reports a missing glyph as 0xFFFF. The flag is set only when
        // the font lacks the micro sign, and Draw then swaps in mu.
        greekMu_ = GetGlyphIndicesW(dc, &micro, 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS) == 1 && glyph == 0xFFFF;
        SelectObject(dc, previous);
        ReleaseDC(hwnd_, dc);
        // Rows take the font's cell height; if the metrics fail, the height stays as it was.
        if (metrics.tmHeight > 0)
            SendMessageW(hwnd_, LB_SETITEMHEIGHT, 0, metrics.tmHeight);
    }
    font_ = font;
    if (tooltip_ != nullptr)
        SendMessageW(tooltip_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // The widest line is measured again in the new font.
    FitHorizontalExtent();
}

void ListBox::Draw(const DRAWITEMSTRUCT& item) const
{
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    // Owner drawing paints everything, so the background of each row is filled first, in the
    // highlight colour when the row is selected.
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // A row outside the store gets only its background and the focus rectangle.
    if (item.itemID < ends_.size()) {
        const std::size_t begin = item.itemID == 0 ? 0 : ends_[item.itemID - 1];
        std::wstring line =
            win32::ToWide(std::string_view(text_).substr(begin, ends_[item.itemID] - begin)).value_or(L"\uFFFD");
        if (greekMu_)
            std::replace(line.begin(), line.end(), L'\u00B5', L'\u03BC');
        const HGDIOBJ previousFont = font_ != nullptr ? SelectObject(item.hDC, font_) : nullptr;
        SetBkMode(item.hDC, TRANSPARENT);
        // Selection wins over marking: a marked row shows dark red only while it is not selected.
        const COLORREF normal = IsMarked(item.itemID) ? kMarkedColour : GetSysColor(COLOR_WINDOWTEXT);
        SetTextColor(item.hDC, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : normal);
        RECT r = item.rcItem;
        // The 2-pixel inset that FitsInView and the extent's extra 4 pixels allow for.
        r.left += 2;
        DrawTextW(item.hDC, line.c_str(), static_cast<int>(line.size()), &r,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS);
        if (previousFont != nullptr)
            SelectObject(item.hDC, previousFont);
    }
    if ((item.itemState & ODS_FOCUS) != 0)
        DrawFocusRect(item.hDC, &item.rcItem);
}

std::string_view ListBox::Line(std::size_t row) const
{
    // The row must be below ends_.size(); there is no check here.
    const std::size_t begin = row == 0 ? 0 : ends_[row - 1];
    return std::string_view(text_).substr(begin, ends_[row] - begin);
}

std::wstring ListBox::WideLine(WPARAM row) const
{
    return win32::ToWide(Line(static_cast<std::size_t>(row))).value_or(L"\uFFFD");
}

std::vector<int> ListBox::RowsToCopy() const
{
    const LRESULT count = SendMessageW(hwnd_, LB_GETSELCOUNT, 0, 0);
    // LB_GETSELCOUNT returns LB_ERR (negative) on a single-selection list, and the count > 0 test
    // treats that as none.
    std::vector<int> rows(count > 0 ? static_cast<std::size_t>(count) : 0);
    if (!rows.empty())
        SendMessageW(hwnd_, LB_GETSELITEMS, rows.size(), reinterpret_cast<LPARAM>(rows.data()));
    // Sorted so the lines paste in list order.
    std::sort(rows.begin(), rows.end());
    if (rows.empty()) {
        rows.resize(ends_.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i] = static_cast<int>(i);
    }
    return rows;
}

void ListBox::CopyLines() const
{
    std::string joined;
    bool first = true;
    for (const int row : RowsToCopy()) {
        // Rows outside the store are skipped. Breaks go only between lines, so rows 2 and 4 give
        // "line2\r\nline4" with no trailing break.
        if (row < 0 || static_cast<std::size_t>(row) >= ends_.size())
            continue;
        if (!first)
            joined += "\r\n";
        first = false;
        joined += Line(static_cast<std::size_t>(row));
    }
    // If conversion fails, an empty string goes to the clipboard.
    const std::wstring text = win32::ToWide(joined).value_or(L"");
    PutOnClipboard(text);
}

void ListBox::PutOnClipboard(const std::wstring& text) const
{
    // The size includes the terminating null that CF_UNICODETEXT requires.
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    if (memory == nullptr)
        return;
    if (void* bytes = GlobalLock(memory)) {
        std::memcpy(bytes, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        GlobalUnlock(memory);
    }
    // If the clipboard cannot be opened, nothing else holds the memory, so it is freed.
    if (!OpenClipboard(hwnd_)) {
        GlobalFree(memory);
        return;
    }
    // This empties every format and makes the list the clipboard's owner.
    EmptyClipboard();
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr)
        GlobalFree(memory);  // the clipboard owns it only once it took it
    CloseClipboard();
}

void ListBox::ShowContextMenu(LPARAM at) const
{
    POINT point = {GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    // The point (-1,-1) marks a keyboard request. With no caret row, the anchor is the client
    // area's lower-left corner, converted to the screen coordinates TrackPopupMenu takes.
    if (point.x == -1 && point.y == -1) {
        RECT line{};
        const LRESULT caret = SendMessageW(hwnd_, LB_GETCARETINDEX, 0, 0);
        if (caret == LB_ERR || SendMessageW(hwnd_, LB_GETITEMRECT, caret, reinterpret_cast<LPARAM>(&line)) == LB_ERR)
            GetClientRect(hwnd_, &line);
        point = {line.left, line.bottom};
        ClientToScreen(hwnd_, &point);
    }
    const HMENU menu = MakeContextMenu();
    if (menu == nullptr)
        return;
    // TPM_RETURNCMD returns the chosen id instead of posting WM_COMMAND; a dismissed menu gives 0,
    // which matches no command.
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, point.x, point.y, 0, hwnd_, nullptr));
    DestroyMenu(menu);
    // Run once the menu is gone: a command may open a dialog of its own.
    RunCommand(chosen);
}

HMENU ListBox::MakeContextMenu() const
{
    const HMENU menu = CreatePopupMenu();
    if (menu == nullptr)
        return nullptr;
    AppendMenuW(menu, MF_STRING, kCopy, copyCaption_.c_str());
    AppendMenuW(menu, MF_STRING, kSelectAll, selectAllCaption_.c_str());

    // Exactly one separator, and only when at least one command is offered.
    bool separated = false;
    for (std::size_t i = 0; i < commands_.size(); ++i) {
        const ListCommand& command = commands_[i];
        // A command without an isOffered test stays off the menu.
        if (!command.isOffered || !command.isOffered())
            continue;
        if (!separated)
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        separated = true;
        // The key at the right of the caption, after a tab, as menus show it.
        std::wstring caption = win32::Wide(WithAccessKey(command.caption, command.accessKey));
        if (command.key == CommandKey::Space)
            caption += L"\tSpace";
        else if (command.key == CommandKey::CtrlO)
            caption += L"\tCtrl+O";
        // The id is 100 plus the command's index in commands_, so the third command gets 102 even
        // when earlier ones are skipped.
        AppendMenuW(menu, MF_STRING, kFirstListCommand + i, caption.c_str());
    }
    return menu;
}

void ListBox::RunCommand(UINT chosen) const
{
    if (chosen == kCopy) {
        CopyLines();
    } else if (chosen == kSelectAll) {
        SelectAll();
    } else if (chosen >= kFirstListCommand && chosen - kFirstListCommand < commands_.size()) {
        if (const std::function<void()>& run = commands_[chosen - kFirstListCommand].run)
            run();
    }
}

bool ListBox::Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (message) {
    case WM_GETDLGCODE: {
        // Enter on a line that opens is the list's own; on any other it goes
        // to the dialog keys, which press the default button.
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && CanOpen(CurrentItem())) {
            // The stock codes are kept and DLGC_WANTMESSAGE added, so the dialog keys pass Enter
            // to the list, whose WM_KEYDOWN opens the line.
            result = CallWindowProcW(listProcedure_, hwnd_, message, wParam, lParam) | DLGC_WANTMESSAGE;
            return true;
        }
        return false;
    }
    case WM_LBUTTONDBLCLK: {
        const POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const std::optional<std::size_t> line = LineAt(at);
        if (!CanOpen(line))
            return false;
        // The stock procedure handles the click first, then the line is opened.
        result = CallWindowProcW(listProcedure_, hwnd_, message, wParam, lParam);
        openLine_(*line);
        return true;
    }
    case WM_RBUTTONDOWN: {
        // The menu is about the line clicked: it gets the focus, and the
        // selection unless it is already part of it.
        const POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (const std::optional<std::size_t> line = LineAt(at)) {
            // LB_GETSEL is positive for a selected row. Otherwise the selection (-1 meaning every
            // row) is cleared and this row alone selected.
            if (SendMessageW(hwnd_, LB_GETSEL, *line, 0) <= 0) {
                SendMessageW(hwnd_, LB_SETSEL, FALSE, -1);
                SendMessageW(hwnd_, LB_SETSEL, TRUE, static_cast<LPARAM>(*line));
            }
            SendMessageW(hwnd_, LB_SETCARETINDEX, *line, FALSE);
        }
        SetFocus(hwnd_);
        // Returning false lets the stock procedure still see the click.
        return false;
    }
    case WM_MOUSEMOVE: {
        // A new line under the mouse: the tooltip asks for its text again.
        const POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const std::optional<std::size_t> line = LineAt(at);
        // tipLine_ also becomes empty when the mouse is over no row.
        if (line != tipLine_ && tooltip_ != nullptr) {
            // Coming onto the list, the tooltip's own timer is left to run;
            // from one line to another, the old line's tip goes.
            const bool fromAnotherLine = tipLine_.has_value();
            tipLine_ = line;
            if (!fromAnotherLine)
                return false;
            // TTM_POP hides the current tip; sending the callback text again makes the tooltip ask
            // for the new line's text.
            SendMessageW(tooltip_, TTM_POP, 0, 0);
            TTTOOLINFOW tool{};
            tool.cbSize = sizeof(tool);
            tool.uFlags = TTF_IDISHWND;
            tool.hwnd = hwnd_;
            tool.uId = reinterpret_cast<UINT_PTR>(hwnd_);
            tool.lpszText = LPSTR_TEXTCALLBACKW;
            SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
        }
        return false;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header == nullptr || header->hwndFrom != tooltip_ || header->code != TTN_GETDISPINFOW)
            return false;
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
        // An empty text shows no tip: a line that fits needs none.
        tipText_ = tipLine_ && !FitsInView(*tipLine_) ? WideLine(*tipLine_) : std::wstring();
        // tipText_ is a member because the tooltip reads this pointer after the handler returns.
        info->lpszText = tipText_.data();
        result = 0;
        return true;
    }
    case LB_GETTEXTLEN:
        // The length in UTF-16 units without the terminator, the same text LB_GETTEXT copies.
        result = wParam < ends_.size() ? static_cast<LRESULT>(WideLine(wParam).size()) : LB_ERR;
        return true;
    case LB_GETTEXT: {
        if (wParam >= ends_.size() || lParam == 0) {
            result = LB_ERR;
            return true;
        }
        const std::wstring line = WideLine(wParam);
        // The caller's buffer must hold the line plus its terminator, sized from LB_GETTEXTLEN.
        std::memcpy(reinterpret_cast<wchar_t*>(lParam), line.c_str(), (line.size() + 1) * sizeof(wchar_t));
        result = static_cast<LRESULT>(line.size());
        return true;
    }
    case WM_COPY: CopyLines(); return true;
    case WM_KEYDOWN: {
        const bool ctrl = GetKeyState(VK_CONTROL) < 0;
        // Ctrl+Insert copies as well as Ctrl+C.
        if (ctrl && (wParam == 'C' || wParam == VK_INSERT)) {
            CopyLines();
            return true;
        }
        if (ctrl && wParam == 'A') {
            SelectAll();
            return true;
        }
        // Plain means no Ctrl, Shift or Alt; GetKeyState is negative while a key is down.
        const bool plain = !ctrl && GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_MENU) >= 0;
        if (plain && wParam == VK_RETURN && CanOpen(CurrentItem())) {
            openLine_(*CurrentItem());
            return true;
        }
        // Space goes to the stock procedure unless a command claims it.
        if (plain && wParam == VK_SPACE && RunKey(CommandKey::Space))
            return true;
        return false;
    }
    case WM_CONTEXTMENU: ShowContextMenu(lParam); return true;
    default: return false;
    }
}

LRESULT CALLBACK ListBox::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = static_cast<ListBox*>(GetPropW(hwnd, kListProperty));
    // Messages before the property is set, or after it is removed, go straight to DefWindowProcW.
    if (self == nullptr)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    const WNDPROC next = self->listProcedure_;
    LRESULT result = 0;
    if (self->Handle(message, wParam, lParam, result))
        return result;
    // WM_NCDESTROY is the window's last message; removing the property here means no later lookup
    // finds the object.
    if (message == WM_NCDESTROY)
        RemovePropW(hwnd, kListProperty);
    return CallWindowProcW(next, hwnd, message, wParam, lParam);
}

}  // namespace kelvorin
