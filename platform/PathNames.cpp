#include "PathNames.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

#ifdef _WIN32
#include "WideText.h"
#endif

namespace kelvorin {

namespace {

#ifdef _WIN32
constexpr std::string_view kSeparators = "/\\";
constexpr char kSeparator = '\\';
#else
constexpr std::string_view kSeparators = "/";
constexpr char kSeparator = '/';
#endif

std::string FileNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of(kSeparators);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string InFolder(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    if (kSeparators.find(folder.back()) != std::string_view::npos)
        return folder + name;
    return folder + kSeparator + name;
}

// A file name as the file system tells names apart: NTFS and FAT take
// upper and lower case as one; elsewhere every byte counts.
std::string NameKey(const std::string& name)
{
#ifdef _WIN32
    // Through kernel32 (LCMapStringW), not user32's CharUpper: the command
    // line links no window library.
    const std::optional<std::wstring> wide = win32::ToWide(name);
    if (!wide || wide->empty())
        return name;
    std::wstring upper(wide->size(), L'\0');
    const int length = LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, wide->data(), static_cast<int>(wide->size()),
                                    upper.data(), static_cast<int>(upper.size()));
    if (length <= 0)
        return name;
    upper.resize(static_cast<std::size_t>(length));
    return win32::ToUtf8(upper);
#else
    return name;
#endif
}

// NAME with "-k" before its extension; a name whose only dot leads it (a
// hidden file) has no extension.
std::string NumberedName(const std::string& name, std::uint64_t k)
{
    const std::size_t dot = name.rfind('.');
    const std::size_t stemEnd = dot != std::string::npos && dot > 0 ? dot : name.size();
    return name.substr(0, stemEnd) + "-" + std::to_string(k) + name.substr(stemEnd);
}

// What one character (from its first byte) counts against a name's limit.
std::size_t CharacterLength(unsigned char first, std::size_t bytes, NameMeasure measure)
{
    if (measure == NameMeasure::Bytes)
        return bytes;
    return first >= 0xF0 ? 2 : 1;  // beyond the basic plane: a surrogate pair
}

std::size_t BytesOfCharacter(unsigned char first)
{
    if (first >= 0xF0)
        return 4;
    if (first >= 0xE0)
        return 3;
    return first >= 0xC0 ? 2 : 1;
}

}  // namespace

std::string TemporaryNameFor(const std::string& name, const std::string& tail, std::size_t longest, NameMeasure measure)
{
    std::string kept = ".";
    std::size_t length = 1 + tail.size();  // the tail is ASCII: a byte is a unit
    for (std::size_t at = 0; at < name.size();) {
        const auto first = static_cast<unsigned char>(name[at]);
        const std::size_t bytes = std::min(BytesOfCharacter(first), name.size() - at);
        const std::size_t counts = CharacterLength(first, bytes, measure);
        if (length + counts > longest)
            break;
        kept.append(name, at, bytes);
        length += counts;
        at += bytes;
    }
    return kept + tail;
}

std::string RepairTargetIn(const std::string& folder, const std::string& inputPath)
{
    return InFolder(folder, FileNameOf(inputPath));
}

std::string SuggestedRepairPath(const std::string& inputPath)
{
    const std::size_t slash = inputPath.find_last_of(kSeparators);
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = inputPath.rfind('.');
    const std::size_t stemEnd = dot != std::string::npos && dot > nameStart ? dot : inputPath.size();
    return inputPath.substr(0, stemEnd) + "-repaired.wav";
}

std::string SuggestedRepairPath(const std::string& inputPath, const std::function<bool(const std::string&)>& isTaken)
{
    const std::string first = SuggestedRepairPath(inputPath);
    std::string path = first;
    for (std::uint64_t k = 2; k <= 1000 && isTaken(path); ++k)
        path = NumberedName(first, k);
    return path;
}

RepairNamesInFolder::RepairNamesInFolder(std::string folder, const std::vector<std::string>& inputPaths)
    : folder_(std::move(folder))
{
    // A later input keeps its own name: no numbered name may take it first.
    for (const std::string& path : inputPaths)
        seen_.try_emplace(NameKey(FileNameOf(path)), 0);
}

std::string RepairNamesInFolder::Next(const std::string& inputPath)
{
    const std::string name = FileNameOf(inputPath);
    const std::string key = NameKey(name);
    const std::uint64_t count = ++seen_[key];
    if (count == 1 && handedOut_.count(key) == 0)
        return InFolder(folder_, name);
    for (std::uint64_t k = std::max<std::uint64_t>(count, 2);; ++k) {
        const std::string numbered = NumberedName(name, k);
        const std::string numberedKey = NameKey(numbered);
        if (IsTaken(numberedKey))
            continue;
        handedOut_.insert(numberedKey);
        return InFolder(folder_, numbered);
    }
}

std::optional<std::string> UserConfigFolder()
{
#ifdef _WIN32
    const wchar_t* appData = _wgetenv(L"APPDATA");
    if (appData == nullptr || *appData == L'\0')
        return std::nullopt;
    return win32::ToUtf8(appData);
#else
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return std::string(xdg);
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return std::nullopt;
    return std::string(home) + "/.config";
#endif
}

}  // namespace kelvorin
