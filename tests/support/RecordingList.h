#pragma once

#include "toolkit/ListControl.h"

#include <optional>
#include <string>
#include <vector>

namespace kelvorin {

// Keeps every appended line, for comparing with the expected report.
class RecordingList final : public ListControl {
public:
    void AppendItem(std::string_view text) override { lines.emplace_back(text); }
    void InsertItem(std::size_t before, std::string_view text) override
    {
        if (before >= lines.size()) {
            AppendItem(text);
            return;
        }
        lines.emplace(lines.begin() + static_cast<std::ptrdiff_t>(before), text);
        for (std::size_t& line : marked)
            line += line >= before ? 1 : 0;
    }
    void Clear() override
    {
        lines.clear();
        ++clears;
    }
    void ShowLastItem() override { linesWhenLastShown = lines.size(); }
    std::optional<std::size_t> CurrentItem() const override { return current; }
    void MarkItem(std::size_t line) override { marked.push_back(line); }
    void ShowItem(std::size_t line) override { shownItems.push_back(line); }
    std::vector<std::string> lines;
    std::optional<std::size_t> current;  // the line with the focus, as the test sets it
    int clears = 0;
    std::size_t linesWhenLastShown = 0;   // how many lines there were when last scrolled to the end
    std::vector<std::size_t> marked;      // in the order marked
    std::vector<std::size_t> shownItems;  // the lines scrolled into view, in order
};

}  // namespace kelvorin
