#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace kelvorin {

// A list of text lines in the order they were appended. Text is UTF-8.
// Lines are never removed one by one; Clear empties the list when a new
// file replaces the report.
class ListControl {
public:
    virtual ~ListControl() = default;
    virtual void AppendItem(std::string_view text) = 0;
    // Puts a line before line `before` (at the end when there is none), so
    // that what belongs to the report stays above what follows it; the
    // lines after it, and their marks, move down by one.
    virtual void InsertItem(std::size_t before, std::string_view text) = 0;
    virtual void Clear() = 0;
    // Scrolls so that the last line is in view: lines appended to a report
    // already on the screen would otherwise stay below its lower edge.
    virtual void ShowLastItem() = 0;
    // The line with the focus (the one a context menu was opened on, since
    // a right-click moves the focus to its line); nothing in an empty list.
    virtual std::optional<std::size_t> CurrentItem() const = 0;
    // Draws the line in the colour of warnings and damage. Its text, and so
    // what copying gives, stays as it is.
    virtual void MarkItem(std::size_t line) = 0;
    // Scrolls so that the line is in view; a line in view already stays
    // where it is.
    virtual void ShowItem(std::size_t line) = 0;
};

}  // namespace kelvorin
