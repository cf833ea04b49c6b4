#pragma once

#include <span>
#include <string_view>

namespace kelvorin {

// A key of the JSON object of a file and the manual's paragraph on it.
struct JsonFieldDoc {
    std::string_view key;
    std::string_view manual;  // troff
};

// Every key, in the order the writer writes them.
std::span<const JsonFieldDoc> JsonFieldDocs();

}  // namespace kelvorin
