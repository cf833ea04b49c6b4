#pragma once

#include "inspect/ChunkDetails.h"

#include <string>
#include <vector>

namespace kelvorin {

// The details as the text report's indented lines, "  NAME－ VALUE", one
// field a line (a text of many lines one line per line, indented under its
// label); an entry's fields follow its heading line, indented further,
// and an entry of a single text field (an INFO item) takes one line. A short
// body ends them with a line that says so.
std::vector<std::string> DetailLines(const ChunkDetails& details);

}  // namespace kelvorin
