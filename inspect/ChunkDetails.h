#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvorin {

// Longest text a detail holds (bytes of UTF-8, "…" added when cut), and most
// entries a list holds; the rest of a list is only counted. A hostile chunk
// therefore costs a bounded amount of memory however large it claims to be.
inline constexpr std::size_t kMaxDetailTextBytes = 64 * 1024;
inline constexpr std::size_t kMaxDetailEntries = 1000;

// One field of what a chunk says. `key` names it in the chunk's own terms,
// as JSON shows it ("originatorReference", "timeReference"); the report's
// Japanese name for it is present/'s. A field holds text, a whole number, or
// a list of entries that each hold fields of their own (cue points, loops,
// INFO items, whose key is the item's id).
struct DetailField {
    enum class Kind { Text, Integer, Entries };

    std::string key;
    Kind kind = Kind::Text;
    std::string text;                               // Text: UTF-8, line ends kept, other controls U+FFFD, capped
    std::string raw;                                // Text: the bytes read, when some became U+FFFD
    std::int64_t integer = 0;                       // Integer
    std::vector<std::vector<DetailField>> entries;  // Entries: at most kMaxDetailEntries
    std::uint64_t entriesLeftOut = 0;               // Entries past the cap
};

// What one chunk's body says, for the chunks people read (LIST/INFO,
// LIST/adtl, bext, iXML, cue, smpl, fact). Empty for any other.
struct ChunkDetails {
    std::vector<DetailField> fields;
    // Set when the body is too short for the fields its kind holds (or for
    // the count of entries it declares): the fields are what fits, and this
    // says what is missing, in English (the JSON's words; the text report
    // has its own Japanese line, made from the two figures).
    std::string damage;
    std::uint64_t neededBytes = 0;   // what the fields take
    std::uint64_t presentBytes = 0;  // what the body holds in the file

    bool empty() const { return fields.empty() && damage.empty(); }
};

}  // namespace kelvorin
