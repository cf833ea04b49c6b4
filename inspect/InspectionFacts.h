#pragma once

#include "FileSystem.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvorin {

// Where an inspection stopped short of its end, if it did.
enum class Rejection { None, EmptyPath, Unreadable, TooSmall, NoRiff, NoWaveFmt };

// One chunk header met on the walk.
struct ChunkFacts {
    std::array<std::uint8_t, 4> id{};  // the bytes as they stand in the file
    std::string shownId;               // the id as the report shows it
    std::int64_t offset = 0;           // where the id starts in the file
    std::int32_t size = 0;             // as declared, negative included
};

// What one inspection found, as data for scripts: filled by the same walk
// that writes the report, so the two can never disagree. The format record,
// the data length and HeaderOK stay in WaveState.
struct InspectionFacts {
    // A file of a million empty chunks would keep a million entries; callers
    // that only print the report switch the list off.
    bool listChunks = true;

    Rejection rejection = Rejection::None;
    std::string reason;             // the system's message when the file could not be read
    std::optional<FileFacts> file;  // size and date, once queried
    bool formatRead = false;
    bool rateWarning = false;   // bytes per second contradicts channels, rate and bits
    bool blockWarning = false;  // block size contradicts channels and bits
    std::vector<ChunkFacts> chunks;
    // Of the last data chunk; nothing when its time is unknown or there was
    // no data chunk.
    std::optional<double> playingSeconds;
};

}  // namespace kelvorin
