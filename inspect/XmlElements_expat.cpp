// XML through expat, the parser Debian's own tools use: small, and quick to
// load, which a report run on thousands of files feels.
#include "XmlElements.h"

#include "platform/SharedLibrary.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace kelvorin {

namespace {

struct Collector {
    const std::vector<std::string_view>* names = nullptr;
    std::size_t maxBytes = 0;
    std::map<std::string, std::string> found;
    int depth = 0;
    std::string current;  // the element being collected, or empty
    std::string text;
};

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

void XMLCALL StartElement(void* data, const XML_Char* name, const XML_Char** /*attributes*/)
{
    auto& c = *static_cast<Collector*>(data);
    ++c.depth;
    if (c.depth != 2)
        return;
    const std::string_view element(name);
    if (c.found.count(std::string(element)) == 0 &&
        std::find(c.names->begin(), c.names->end(), element) != c.names->end()) {
        c.current = element;
        c.text.clear();
    }
}

void XMLCALL EndElement(void* data, const XML_Char* /*name*/)
{
    auto& c = *static_cast<Collector*>(data);
    if (c.depth == 2 && !c.current.empty()) {
        c.found.emplace(c.current, Trimmed(c.text));
        c.current.clear();
    }
    --c.depth;
}

void XMLCALL CharacterData(void* data, const XML_Char* text, int length)
{
    auto& c = *static_cast<Collector*>(data);
    if (c.current.empty() || c.text.size() >= c.maxBytes)
        return;
    c.text.append(text, std::min<std::size_t>(static_cast<std::size_t>(length), c.maxBytes - c.text.size()));
}

// expat's calls, loaded the first time an iXML document is read: most files
// hold none.
struct ExpatCalls {
    decltype(&XML_ParserCreate) parserCreate;
    decltype(&XML_SetUserData) setUserData;
    decltype(&XML_SetElementHandler) setElementHandler;
    decltype(&XML_SetCharacterDataHandler) setCharacterDataHandler;
    decltype(&XML_Parse) parse;
    decltype(&XML_ParserFree) parserFree;
};

// The soname the package depends on.
constexpr const char* kExpatLibraryName = "libexpat.so.1";

const ExpatCalls* OpenExpatLibrary()
{
    void* library = OpenSharedLibrary(kExpatLibraryName);
    if (library == nullptr)
        return nullptr;
    static ExpatCalls calls{};
    const bool found = FindCall(library, "XML_ParserCreate", &calls.parserCreate) &&
                       FindCall(library, "XML_SetUserData", &calls.setUserData) &&
                       FindCall(library, "XML_SetElementHandler", &calls.setElementHandler) &&
                       FindCall(library, "XML_SetCharacterDataHandler", &calls.setCharacterDataHandler) &&
                       FindCall(library, "XML_Parse", &calls.parse) &&
                       FindCall(library, "XML_ParserFree", &calls.parserFree);
    return found ? &calls : nullptr;
}

const ExpatCalls* LoadExpatLibrary()
{
    static const ExpatCalls* const calls = OpenExpatLibrary();
    return calls;
}

}  // namespace

std::map<std::string, std::string>
ReadTopLevelElements(std::string_view document, const std::vector<std::string_view>& names, std::size_t maxBytes)
{
    Collector collector;
    collector.names = &names;
    collector.maxBytes = maxBytes;
    const ExpatCalls* calls = LoadExpatLibrary();
    // Without the parser a document shows as its text only.
    if (calls == nullptr || document.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return {};
    XML_Parser parser = calls->parserCreate(nullptr);
    if (parser == nullptr)
        return {};
    calls->setUserData(parser, &collector);
    calls->setElementHandler(parser, StartElement, EndElement);
    calls->setCharacterDataHandler(parser, CharacterData);
    // A fault ends the parse; what was found before it stays.
    calls->parse(parser, document.data(), static_cast<int>(document.size()), XML_TRUE);
    calls->parserFree(parser);
    return std::move(collector.found);
}

}  // namespace kelvorin
