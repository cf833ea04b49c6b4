#pragma once

#include "toolkit/ListControl.h"

#include <cstdio>

namespace kelvorin {

// The report as text: each line in UTF-8 followed by a newline.
class StdoutList final : public ListControl {
public:
    explicit StdoutList(std::FILE* out) : out_(out) {}
    void AppendItem(std::string_view text) override
    {
        std::fwrite(text.data(), 1, text.size(), out_);
        std::fputc('\n', out_);
    }
    // Printed lines cannot be taken back; the report program inspects one
    // file and never clears.
    void Clear() override {}

private:
    std::FILE* out_;
};

}  // namespace kelvorin
