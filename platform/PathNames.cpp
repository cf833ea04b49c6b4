#include "PathNames.h"

#include <string_view>

namespace kelvorin {

namespace {

#ifdef _WIN32
constexpr std::string_view kSeparators = "/\\";
constexpr char kSeparator = '\\';
#else
constexpr std::string_view kSeparators = "/";
constexpr char kSeparator = '/';
#endif

}  // namespace

std::string RepairTargetIn(const std::string& folder, const std::string& inputPath)
{
    const std::size_t slash = inputPath.find_last_of(kSeparators);
    const std::string name = slash == std::string::npos ? inputPath : inputPath.substr(slash + 1);
    if (folder.empty())
        return name;
    if (kSeparators.find(folder.back()) != std::string_view::npos)
        return folder + name;
    return folder + kSeparator + name;
}

std::string SuggestedRepairPath(const std::string& inputPath)
{
    const std::size_t slash = inputPath.find_last_of(kSeparators);
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = inputPath.rfind('.');
    const std::size_t stemEnd = dot != std::string::npos && dot > nameStart ? dot : inputPath.size();
    return inputPath.substr(0, stemEnd) + "-repaired.wav";
}

}  // namespace kelvorin
