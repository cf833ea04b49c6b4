#pragma once

#include "ConsoleOutput.h"
#include "toolkit/ListControl.h"

#include <cstdio>

namespace kelvorin {

// The report as text: each line followed by a newline, in UTF-8 or, on a
// Windows console, through the console's UTF-16 interface.
class StdoutList final : public ListControl {
public:
    explicit StdoutList(std::FILE* out) : out_(out) {}
    void AppendItem(std::string_view text) override
    {
        out_.Write(text);
        out_.Write("\n");
    }
    // Printed lines cannot be taken back; the report program inspects one
    // file and never clears.
    void Clear() override {}

private:
    TextOutput out_;
};

}  // namespace kelvorin
