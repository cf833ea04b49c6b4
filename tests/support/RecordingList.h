#pragma once

#include "toolkit/ListControl.h"

#include <string>
#include <vector>

namespace kelvorin {

// Keeps every appended line, for comparing with the expected report.
class RecordingList final : public ListControl {
public:
    void AppendItem(std::string_view text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

}  // namespace kelvorin
