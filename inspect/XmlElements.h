#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin {

// The text of the named elements right under the root element of an XML
// document (the first of each name), read with the platform's XML parser:
// expat on Linux, XmlLite on Windows. Whitespace around each text is
// trimmed, and each is kept to at most `maxBytes` (a longer one ends there).
// A document that breaks off or is not well-formed gives what was read before
// the fault. Nothing at all where no parser is at hand.
std::map<std::string, std::string>
ReadTopLevelElements(std::string_view document, const std::vector<std::string_view>& names, std::size_t maxBytes);

}  // namespace kelvorin
