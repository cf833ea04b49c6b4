// XML through XmlLite, which Windows ships (and Wine implements). The DLL
// is loaded when first needed, so a report that reads no iXML chunk never
// loads it, and a system without it shows documents as text only.
#include "XmlElements.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <objidl.h>
#include <shlwapi.h>
#include <xmllite.h>

#include <algorithm>
#include <limits>

namespace kelvorin {

namespace {

using CreateReader = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

CreateReader FindCreateReader()
{
    static const CreateReader create = [] {
        HMODULE module = LoadLibraryW(L"xmllite.dll");
        return module == nullptr
                   ? nullptr
                   : reinterpret_cast<CreateReader>(reinterpret_cast<void*>(GetProcAddress(module, "CreateXmlReader")));
    }();
    return create;
}

std::string Utf8Of(const WCHAR* text, UINT length)
{
    if (length == 0 || length > static_cast<UINT>(std::numeric_limits<int>::max() / 3))
        return {};
    std::string out(static_cast<std::size_t>(length) * 3, '\0');
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(),
                                      static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

template <typename T>
struct Released {
    T* p = nullptr;
    ~Released()
    {
        if (p != nullptr)
            p->Release();
    }
};

}  // namespace

std::map<std::string, std::string>
ReadTopLevelElements(std::string_view document, const std::vector<std::string_view>& names, std::size_t maxBytes)
{
    std::map<std::string, std::string> found;
    const CreateReader create = FindCreateReader();
    if (create == nullptr || document.size() > std::numeric_limits<UINT>::max())
        return found;
    Released<IStream> stream{
        SHCreateMemStream(reinterpret_cast<const BYTE*>(document.data()), static_cast<UINT>(document.size()))};
    Released<IXmlReader> reader;
    if (stream.p == nullptr || FAILED(create(__uuidof(IXmlReader), reinterpret_cast<void**>(&reader.p), nullptr)) ||
        FAILED(reader.p->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit)) ||
        FAILED(reader.p->SetInput(stream.p)))
        return found;

    int depth = 0;
    std::string current;  // the element being collected, or empty
    std::string text;
    XmlNodeType type = XmlNodeType_None;
    // A fault ends the parse; what was found before it stays. Every node
    // takes at least one byte of the document, so a reader that keeps
    // answering at its end (Wine's does, inside an open element) is stopped
    // there too.
    for (std::size_t nodes = 0; nodes <= document.size() && reader.p->Read(&type) == S_OK && type != XmlNodeType_None;
         ++nodes) {
        switch (type) {
        case XmlNodeType_Element: {
            const bool empty = reader.p->IsEmptyElement() != FALSE;
            ++depth;
            const WCHAR* name = nullptr;
            UINT length = 0;
            if (depth == 2 && SUCCEEDED(reader.p->GetQualifiedName(&name, &length))) {
                const std::string element = Utf8Of(name, length);
                if (found.count(element) == 0 && std::find(names.begin(), names.end(), element) != names.end()) {
                    current = element;
                    text.clear();
                }
            }
            if (empty) {
                if (depth == 2 && !current.empty())
                    found.emplace(current, std::string());
                if (depth == 2)
                    current.clear();
                --depth;
            }
            break;
        }
        case XmlNodeType_EndElement:
            if (depth == 2 && !current.empty()) {
                found.emplace(current, Trimmed(text));
                current.clear();
            }
            --depth;
            break;
        case XmlNodeType_Text:
        case XmlNodeType_CDATA:
        case XmlNodeType_Whitespace: {
            const WCHAR* value = nullptr;
            UINT length = 0;
            if (!current.empty() && text.size() < maxBytes && SUCCEEDED(reader.p->GetValue(&value, &length)))
                text += Utf8Of(value, length).substr(0, maxBytes - text.size());
            break;
        }
        default: break;
        }
    }
    return found;
}

}  // namespace kelvorin
