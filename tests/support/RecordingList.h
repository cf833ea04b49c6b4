#pragma once

#include "toolkit/ListControl.h"

#include <string>
#include <vector>

namespace kelvorin {

// Keeps every appended line, for comparing with the expected report.
class RecordingList final : public ListControl {
public:
    void AppendItem(std::string_view text) override { lines.emplace_back(text); }
    void Clear() override
    {
        lines.clear();
        ++clears;
    }
    void ShowLastItem() override { linesWhenLastShown = lines.size(); }
    std::vector<std::string> lines;
    int clears = 0;
    std::size_t linesWhenLastShown = 0;  // how many lines there were when last scrolled to the end
};

}  // namespace kelvorin
