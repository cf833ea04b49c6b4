#include "PathSource.h"

#include "platform/Text.h"

#include <limits>

#ifdef _WIN32
#include "platform/WideText.h"

#include <shlwapi.h>

#include <algorithm>
#endif

namespace kelvorin {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The bytes an entry may take: the longest path, in UTF-8 or the ANSI code
// page (at most three bytes for a UTF-16 unit), and the CR of a CR LF.
#ifdef _WIN32
constexpr std::size_t kEntryRoom = 3 * PathSource::kLongestPath + 1;
#else
constexpr std::size_t kEntryRoom = PathSource::kLongestPath + 1;
#endif

// A path's length as the system measures it: UTF-16 units on Windows,
// bytes elsewhere.
std::size_t PathLength(const std::string& utf8)
{
#ifdef _WIN32
    std::size_t units = 0;
    for (const unsigned char c : utf8)
        units += (c & 0xC0) == 0x80 ? 0 : (c >= 0xF0 ? 2 : 1);
    return units;
#else
    return utf8.size();
#endif
}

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

// Whether the first line of a list without a mark is UTF-16 LE, as
// `cmd /u /c dir /b > list.txt` writes it: the line ends in the unit LF
// (0A 00), and each of its NUL bytes is the high byte of a unit. UTF-8 or
// ANSI text holds no NUL, and a find -print0 list holds no LF unit.
bool LooksLikeUtf16Le(std::string_view line)
{
    if (line.size() < 2 || line.size() % 2 != 0 || line.substr(line.size() - 2) != std::string_view("\n\0", 2))
        return false;
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] == '\0' && i % 2 == 0)
            return false;
    return true;
}

}  // namespace

PathSource::PathSource(const std::vector<std::string>& paths, std::istream* list, bool nulSeparated, Expand expand,
                       Refuse refuse)
    : paths_(paths), list_(list), separator_(nulSeparated ? '\0' : '\n'), expand_(std::move(expand)),
      refuse_(std::move(refuse))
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
// Without one, a line list's first line is read ahead to tell UTF-16 LE.
// Bytes read that turn out to be no mark are kept for the first entry.
void PathSource::DetectEncoding()
{
    encodingKnown_ = true;
    const int first = list_->peek();
    if (first == 0xEF || first == 0xFF || first == 0xFE) {
        char mark[3] = {};
        list_->read(mark, first == 0xEF ? 3 : 2);
        pending_.assign(mark, static_cast<std::size_t>(list_->gcount()));
        list_->clear(list_->rdstate() & ~std::ios::failbit);
        if (pending_ == "\xFF\xFE")
            utf16_ = Utf16::Le;
        else if (pending_ == "\xFE\xFF")
            utf16_ = Utf16::Be;
        if (utf16_ != Utf16::None || pending_ == "\xEF\xBB\xBF") {
            pending_.clear();
            return;
        }
    }
    if (separator_ != '\n')
        return;
    // The first line, up to the room of one entry: its LF and the byte after it.
    while (pending_.size() < kEntryRoom) {
        const int c = list_->get();
        if (c == std::char_traits<char>::eof())
            break;
        pending_ += static_cast<char>(c);
        if (c != '\n')
            continue;
        if (pending_.size() % 2 == 0)
            break;  // the LF of a byte line
        // An LF in the low byte of a unit: the unit LF, or a character such
        // as U+300A whose low byte it is, and the line goes on.
        const int next = list_->get();
        if (next == std::char_traits<char>::eof())
            break;
        pending_ += static_cast<char>(next);
        if (next == '\0')
            break;
    }
    list_->clear(list_->rdstate() & ~(std::ios::failbit | std::ios::eofbit));
    if (LooksLikeUtf16Le(pending_))
        utf16_ = Utf16::Le;
}

// Bytes read ahead while looking for a mark begin the first entry; true
// when they hold its end too.
bool PathSource::TakePending(std::string& path)
{
    const std::size_t end = pending_.find(separator_);
    path = pending_.substr(0, end);
    pending_ = end == std::string::npos ? std::string() : pending_.substr(end + 1);
    return end != std::string::npos;
}

// One entry of the list's bytes, read into the room of the longest path
// and one byte more; a longer one keeps that much and is passed over to its
// separator, so that a list without separators costs no more memory.
PathSource::Entry PathSource::ReadByteEntry(std::string& path)
{
    const bool pending = !pending_.empty();
    if (pending && TakePending(path))
        return Entry::Path;
    room_.resize(kEntryRoom + 2 - path.size());  // a byte to tell a longer entry, and getline's NUL
    list_->getline(room_.data(), static_cast<std::streamsize>(room_.size()), separator_);
    const auto got = static_cast<std::size_t>(list_->gcount());
    const bool ended = list_->eof();
    const bool full = list_->fail() && !ended;  // the room filled before the separator came
    if (ended && got == 0 && !pending)
        return Entry::End;
    const std::size_t stored = ended || full ? got : got - 1;
    path.append(room_.data(), stored);
    if (full) {
        list_->clear(list_->rdstate() & ~std::ios::failbit);
        list_->ignore(std::numeric_limits<std::streamsize>::max(), separator_);
    }
    return path.size() > kEntryRoom ? Entry::TooLong : Entry::Path;
}

// The next two bytes of UTF-16 text, from those read ahead first.
bool PathSource::ReadUtf16Unit(char32_t& unit)
{
    unsigned char bytes[2];
    for (unsigned char& byte : bytes) {
        if (!pending_.empty()) {
            byte = static_cast<unsigned char>(pending_[0]);
            pending_.erase(0, 1);
            continue;
        }
        const int c = list_->get();
        if (c == std::char_traits<char>::eof())
            return false;
        byte = static_cast<unsigned char>(c);
    }
    unit = utf16_ == Utf16::Be ? (char32_t{bytes[0]} << 8) | bytes[1] : (char32_t{bytes[1]} << 8) | bytes[0];
    return true;
}

// One entry of UTF-16 text, as UTF-8, kept to the room of the longest path
// as ReadByteEntry keeps it.
PathSource::Entry PathSource::ReadUtf16Entry(std::string& path)
{
    const char32_t end = separator_ == '\0' ? 0 : U'\n';
    bool any = false;
    bool tooLong = false;
    char32_t high = 0;  // a lead surrogate waiting for its trail
    const auto append = [&](char32_t c) {
        if (path.size() > kEntryRoom)
            tooLong = true;
        else
            AppendUtf8(path, c);
    };
    for (char32_t unit = 0; ReadUtf16Unit(unit);) {
        any = true;
        const bool trail = unit >= 0xDC00 && unit <= 0xDFFF;
        if (high != 0 && !trail) {
            append(kReplacement);
            high = 0;
        }
        if (unit == end)
            return tooLong ? Entry::TooLong : Entry::Path;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            high = unit;
        } else if (trail) {
            append(high != 0 ? 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00) : kReplacement);
            high = 0;
        } else {
            append(unit);
        }
    }
    if (high != 0)
        append(kReplacement);
    if (!any)
        return Entry::End;
    return tooLong ? Entry::TooLong : Entry::Path;
}

// Why an entry names no path to inspect, if it does not.
std::optional<std::string> PathSource::WhyRefused(const std::string& path, Entry entry) const
{
    const std::string which = (separator_ == '\n' ? "line " : "entry ") + std::to_string(entries_);
    if (separator_ == '\n' && path.find('\0') != std::string::npos)
        return which + " holds a NUL byte; use -0 for a list from find -print0";
    if (entry == Entry::TooLong || PathLength(path) > kLongestPath)
        return which + " is longer than the longest path (" + std::to_string(kLongestPath) + " " + kLongestPathUnit +
               ")";
    return std::nullopt;
}

std::optional<std::string> PathSource::NextFromList()
{
    if (list_ == nullptr)
        return std::nullopt;
    if (!encodingKnown_)
        DetectEncoding();
    for (;;) {
        std::string path;
        const Entry entry = utf16_ != Utf16::None ? ReadUtf16Entry(path) : ReadByteEntry(path);
        if (entry == Entry::End) {
            readFailed_ = readFailed_ || list_->bad();
            list_ = nullptr;
            return std::nullopt;
        }
        ++entries_;
        // A list written on Windows ends its lines with CR LF.
        if (separator_ == '\n' && !path.empty() && path.back() == '\r')
            path.pop_back();
        if (utf16_ == Utf16::None)
            path = FromListBytes(std::move(path));
        if (const std::optional<std::string> why = WhyRefused(path, entry)) {
            refused_ = true;
            if (refuse_)
                refuse_(*why);
            continue;
        }
        if (separator_ == '\n' && path.empty())
            continue;  // an empty line, as an editor leaves at the end
        return path;
    }
}

#ifdef _WIN32
namespace {
// In the order Explorer and dir show names: without regard to case, and
// the digits in a name as numbers ("9.wav" before "10.wav").
bool ComesFirst(const std::wstring& a, const std::wstring& b) { return StrCmpLogicalW(a.c_str(), b.c_str()) < 0; }
}  // namespace

std::vector<std::string> ExpandPathPattern(const std::string& path)
{
    const std::size_t slash = path.find_last_of("\\/:");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (path.find_first_of("*?", nameStart) == std::string::npos)
        return {path};
    const std::optional<std::wstring> pattern = win32::ToWidePath(path);
    if (!pattern)
        return {path};
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(pattern->c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring_view name = found.cFileName;
            if (name != L"." && name != L"..")
                names.emplace_back(name);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    std::sort(names.begin(), names.end(), ComesFirst);
    std::vector<std::string> paths;
    for (const std::wstring& name : names)
        paths.push_back(path.substr(0, nameStart) + win32::ToUtf8(name));
    return paths;
}
#else
std::vector<std::string> ExpandPathPattern(const std::string& path) { return {path}; }
#endif

}  // namespace kelvorin
