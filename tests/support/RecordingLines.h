#pragma once

#include "present/ReportFormatter.h"

#include <string>
#include <vector>

namespace kelvorin {

// Keeps every report line, for comparing with the expected report.
class RecordingLines final : public LineSink {
public:
    void AppendLine(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

}  // namespace kelvorin
