#pragma once

#include <string_view>

namespace kelvorin {

// A list of text lines that only grows: lines keep the order they were
// appended in and are never removed. Text is UTF-8.
class ListControl {
public:
    virtual ~ListControl() = default;
    virtual void AppendItem(std::string_view text) = 0;
};

}  // namespace kelvorin
