#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kelvorin {

// Where the user's settings live: $XDG_CONFIG_HOME (when absolute), else
// ~/.config; on Windows %APPDATA%. Nothing when the system tells neither.
std::optional<std::string> UserConfigFolder();

// The name of a repaired copy in a folder: the input's own file name.
std::string RepairTargetIn(const std::string& folder, const std::string& inputPath);

// The name a window suggests beside the original: NAME-repaired.wav.
std::string SuggestedRepairPath(const std::string& inputPath);

// The first of NAME-repaired.wav, NAME-repaired-2.wav, NAME-repaired-3.wav,
// ... that `isTaken` does not refuse, so that a second copy is not offered
// the name of the first. After 999 names taken, the last is given.
std::string SuggestedRepairPath(const std::string& inputPath, const std::function<bool(const std::string&)>& isTaken);

// How a file system measures a name against its longest: in bytes (Linux),
// or in UTF-16 units (Windows).
enum class NameMeasure { Bytes, Utf16Units };

// The hidden name of a file being written before it takes `name`: ".",
// then `name` cut short where the whole would pass `longest` (at a
// character's start, so that the name stays UTF-8), then `tail` (which
// makes it unique). A name of the longest length a folder takes thus gets a
// temporary name the folder takes too.
std::string TemporaryNameFor(const std::string& name, const std::string& tail, std::size_t longest,
                             NameMeasure measure);

// The names of the repaired copies of many inputs in one folder, handed out
// in input order, so that they follow from the list alone however many
// threads make the copies. Every input's own name is known before the
// first is handed out: the first input of a file name keeps FOLDER/NAME,
// and a later input of that name gets the first FOLDER/STEM-k.EXT (k = its
// place among the inputs of that name, or more) that no input has as its
// own name and that was not handed out already. Every input counts, damaged
// or not. Names compare as the file system compares them: byte for byte, on
// Windows without regard to case.
class RepairNamesInFolder {
public:
    RepairNamesInFolder(std::string folder, const std::vector<std::string>& inputPaths);
    std::string Next(const std::string& inputPath);

private:
    bool IsTaken(const std::string& key) const { return seen_.count(key) != 0 || handedOut_.count(key) != 0; }

    std::string folder_;
    std::unordered_map<std::string, std::uint64_t> seen_;  // every input's name, by key: how many were named
    std::unordered_set<std::string> handedOut_;            // the keys of the STEM-k.EXT names given
};

}  // namespace kelvorin
