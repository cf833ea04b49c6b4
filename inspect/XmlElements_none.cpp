// A build without an XML parser: documents show as their text only.
#include "XmlElements.h"

namespace kelvorin {

std::map<std::string, std::string> ReadTopLevelElements(std::string_view /*document*/,
                                                        const std::vector<std::string_view>& /*names*/,
                                                        std::size_t /*maxBytes*/)
{
    return {};
}

}  // namespace kelvorin
