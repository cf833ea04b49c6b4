#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace kelvorin {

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
// threads make the copies. The first input of a file name gets FOLDER/NAME,
// the k-th input of that name FOLDER/STEM-k.EXT; every input counts, damaged
// or not. Names compare as the file system compares them: byte for byte, on
// Windows without regard to case. A name that an earlier input holds, or
// that was handed out already, is passed over for the next k, so that no two
// inputs ever share a target.
class RepairNamesInFolder {
public:
    explicit RepairNamesInFolder(std::string folder) : folder_(std::move(folder)) {}
    std::string Next(const std::string& inputPath);

private:
    bool IsTaken(const std::string& key) const { return seen_.count(key) != 0 || handedOut_.count(key) != 0; }

    std::string folder_;
    std::unordered_map<std::string, std::uint64_t> seen_;  // inputs of each name so far, by key
    std::unordered_set<std::string> handedOut_;            // the keys of the STEM-k.EXT names given
};

}  // namespace kelvorin
