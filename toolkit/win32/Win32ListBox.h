#pragma once

#include "toolkit/ListControl.h"
#include "toolkit/WindowToolkit.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin {

// The list control over a LISTBOX that holds no strings of its own
// (LBS_NODATA): the lines live in one block here and are drawn as they come
// into view, so a report of millions of lines costs one count, not millions
// of insertions. No sorting, a vertical scroll bar, and the exact height
// asked for rather than whole lines.
//
// The control is subclassed so that it still gives out its text: LB_GETTEXT
// and LB_GETTEXTLEN for screen readers and other programs, and Ctrl+C, Ctrl+A,
// WM_COPY and a context menu for the user. The menu also holds the list's
// other commands, those offered when it opens.
class ListBox final : public ListControl {
public:
    static constexpr DWORD kStyle =
        WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_NODATA | LBS_EXTENDEDSEL;

    ListBox(HWND hwnd, const ListSettings& settings);
    ~ListBox() override;
    ListBox(const ListBox&) = delete;
    ListBox& operator=(const ListBox&) = delete;

    void AppendItem(std::string_view text) override;
    void InsertItem(std::size_t before, std::string_view text) override;
    void Clear() override;
    void ShowLastItem() override;
    std::optional<std::size_t> CurrentItem() const override;
    void MarkItem(std::size_t line) override;
    void ShowItem(std::size_t line) override;

    // Runs the list's command of this key when it is offered; false when
    // there is none.
    bool RunKey(CommandKey key) const;

    // Tells the control how many lines there are; the rest it asks for.
    void Sync();

    void SetFont(HFONT font);
    void Draw(const DRAWITEMSTRUCT& item) const;

    HWND Handle() const { return hwnd_; }

private:
    static constexpr wchar_t kListProperty[] = L"KelvorinList";
    // The list's other commands take the ids from kFirstListCommand on, in
    // their order.
    enum Command : UINT_PTR { kCopy = 1, kSelectAll = 2, kFirstListCommand = 100 };

    std::string_view Line(std::size_t row) const;
    std::wstring WideLine(WPARAM row) const;

    // The selected rows in order, or every row when none is selected.
    std::vector<int> RowsToCopy() const;

    // Lines joined with CR LF, as Windows programs paste them.
    void CopyLines() const;

    void PutOnClipboard(const std::wstring& text) const;

    void SelectAll() const { SendMessageW(hwnd_, LB_SETSEL, TRUE, -1); }

    // At the mouse, or for the menu key and Shift+F10 below the focused line.
    void ShowContextMenu(LPARAM at) const;
    // The copying commands, then the list's commands offered now.
    HMENU MakeContextMenu() const;
    void RunCommand(UINT chosen) const;

    // Answers what the control cannot, having no strings; passes on the rest.
    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    // The line at a point of the client area, if there is one there.
    std::optional<std::size_t> LineAt(POINT client) const;
    bool CanOpen(std::optional<std::size_t> line) const;
    // The tooltip that shows the whole line under the mouse.
    void MakeTooltip();
    // Whether the line lies whole inside the list as it is scrolled now.
    bool FitsInView(std::size_t line) const;
    bool IsMarked(std::size_t line) const { return line < marked_.size() && marked_[line]; }
    // Scrolls the line into view if it lies above or below what shows.
    void ScrollIntoView(std::size_t line);
    // How far the list scrolls sideways: as wide as its widest line.
    void FitHorizontalExtent();
    // The width in pixels of a line of text in the list's font.
    int TextWidth(const std::wstring& text) const;

    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND hwnd_;
    WNDPROC listProcedure_ = nullptr;
    std::wstring copyCaption_;
    std::wstring selectAllCaption_;
    std::vector<ListCommand> commands_;
    std::function<bool(std::size_t)> canOpenLine_;
    std::function<void(std::size_t)> openLine_;
    HFONT font_ = nullptr;
    bool greekMu_ = false;  // the font lacks the micro sign: the Greek mu stands in
    std::string text_;
    std::vector<std::size_t> ends_;  // where each line ends in text_
    // The line most likely the widest, by its characters (one beyond ASCII
    // counted twice); measured in the font only when the extent is set.
    std::size_t widestRow_ = 0;
    std::size_t widestWidth_ = 0;
    HWND tooltip_ = nullptr;
    std::optional<std::size_t> tipLine_;      // the line the tooltip shows
    std::wstring tipText_;                    // kept while the tooltip shows it
    std::vector<bool> marked_;                // beside ends_, as far as the last marked line
    std::optional<std::size_t> pendingShow_;  // to be shown once the control knows the count
};

}  // namespace kelvorin
