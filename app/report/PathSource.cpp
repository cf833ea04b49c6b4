#include "PathSource.h"

#include "platform/Text.h"

#ifdef _WIN32
#include "platform/WideText.h"

#include <algorithm>
#endif

namespace kelvorin {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// A line that is not UTF-8 comes from the ANSI code page on Windows; on
// other systems a path is bytes, and stays as it is.
std::string FromListBytes(std::string line)
{
#ifdef _WIN32
    if (!IsUtf8(line))
        return win32::ToUtf8(win32::DecodeToWide(CP_ACP, line));
#endif
    return line;
}

}  // namespace

PathSource::PathSource(const std::vector<std::string>& paths, std::istream* list, bool nulSeparated, Expand expand)
    : paths_(paths), list_(list), separator_(nulSeparated ? '\0' : '\n'), expand_(std::move(expand))
{}

std::optional<std::string> PathSource::Next()
{
    if (nextExpanded_ < expanded_.size())
        return std::move(expanded_[nextExpanded_++]);
    while (next_ < paths_.size()) {
        const std::string& path = paths_[next_++];
        if (!expand_)
            return path;
        expanded_ = expand_(path);
        nextExpanded_ = 0;
        if (!expanded_.empty())
            return std::move(expanded_[nextExpanded_++]);
    }
    return NextFromList();
}

// The byte-order mark, if any, tells the encoding; it is not part of a path.
// Bytes read that turn out to be no mark are kept for the first line.
void PathSource::DetectEncoding()
{
    encodingKnown_ = true;
    const int first = list_->peek();
    if (first != 0xEF && first != 0xFF)
        return;
    char mark[3] = {};
    list_->read(mark, first == 0xEF ? 3 : 2);
    pending_.assign(mark, static_cast<std::size_t>(list_->gcount()));
    utf16_ = pending_ == "\xFF\xFE";
    if (utf16_ || pending_ == "\xEF\xBB\xBF")
        pending_.clear();
    list_->clear(list_->rdstate() & ~std::ios::failbit);
}

// One line of the list's bytes; false at the end of the list.
bool PathSource::ReadByteLine(std::string& path)
{
    if (!pending_.empty()) {
        const std::size_t end = pending_.find(separator_);
        path = pending_.substr(0, end);
        pending_ = end == std::string::npos ? std::string() : pending_.substr(end + 1);
        if (end != std::string::npos)
            return true;
        std::string rest;
        if (std::getline(*list_, rest, separator_))
            path += rest;
        return true;
    }
    return static_cast<bool>(std::getline(*list_, path, separator_));
}

// One line of UTF-16 LE text, as UTF-8; false at the end of the list.
bool PathSource::ReadUtf16Line(std::string& path)
{
    const char32_t end = separator_ == '\0' ? 0 : U'\n';
    bool any = false;
    char32_t high = 0;  // a lead surrogate waiting for its trail
    for (;;) {
        char bytes[2];
        if (!list_->read(bytes, 2))
            break;
        any = true;
        const char32_t unit = static_cast<unsigned char>(bytes[0]) | (static_cast<unsigned char>(bytes[1]) << 8);
        const bool trail = unit >= 0xDC00 && unit <= 0xDFFF;
        if (high != 0 && !trail) {
            AppendUtf8(path, kReplacement);
            high = 0;
        }
        if (unit == end)
            return true;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            high = unit;
        } else if (trail) {
            AppendUtf8(path, high != 0 ? 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00) : kReplacement);
            high = 0;
        } else {
            AppendUtf8(path, unit);
        }
    }
    if (high != 0)
        AppendUtf8(path, kReplacement);
    return any;
}

std::optional<std::string> PathSource::NextFromList()
{
    if (list_ == nullptr)
        return std::nullopt;
    if (!encodingKnown_)
        DetectEncoding();
    std::string path;
    const bool read = utf16_ ? ReadUtf16Line(path) : ReadByteLine(path);
    if (!read) {
        readFailed_ = readFailed_ || list_->bad();
        list_ = nullptr;
        return std::nullopt;
    }
    // A list written on Windows ends its lines with CR LF.
    if (separator_ == '\n' && !path.empty() && path.back() == '\r')
        path.pop_back();
    return utf16_ ? path : FromListBytes(std::move(path));
}

#ifdef _WIN32
std::vector<std::string> ExpandPathPattern(const std::string& path)
{
    const std::size_t slash = path.find_last_of("\\/:");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (path.find_first_of("*?", nameStart) == std::string::npos)
        return {path};
    const std::optional<std::wstring> pattern = win32::ToWidePath(path);
    if (!pattern)
        return {path};
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(pattern->c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return {path};
    std::vector<std::string> names;
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(path.substr(0, nameStart) + win32::ToUtf8(name));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    if (names.empty())
        return {path};
    return names;
}
#else
std::vector<std::string> ExpandPathPattern(const std::string& path) { return {path}; }
#endif

}  // namespace kelvorin
