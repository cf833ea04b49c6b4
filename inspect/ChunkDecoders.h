#pragma once

#include "ChunkDetails.h"
#include "FileCursor.h"
#include "InspectionTypes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelvorin {

// The most of an iXML body read and parsed; a longer document is parsed
// from this prefix, and its details say so.
inline constexpr std::size_t kMaxXmlBytes = 1024 * 1024;

// What the chunks before one tell the chunks after it.
struct DetailsContext {
    // The format's sample rate, when known (and above zero): times are
    // given at it, and without it only in samples.
    std::optional<std::uint32_t> sampleRate;
    // Cue ids and their positions in frames, from the last cue chunk, for
    // the LIST/adtl chunk that names them; at most kMaxDetailEntries.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> cuePositions;
};

// Whether the walk reads a body with this id for its details: the chunks
// of the decoder table in ChunkDecoders.cpp (LIST, bext, iXML, cue, smpl,
// fact).
bool HasDetails(const std::array<std::uint8_t, 4>& id);

// What a chunk's body says. The cursor stands at the body, of which
// `present` bytes lie in the file; where it is left is the caller's concern.
// Reads a bounded prefix of any body, and keeps a bounded amount however
// many entries it claims.
ChunkDetails DecodeChunkBody(const ChunkHeader& chunk, std::int64_t present, FileCursor& in, DetailsContext& context);

// A text field as decoded, and the bytes it was decoded from when some of
// them became U+FFFD (empty otherwise), so that nothing written is lost.
struct DecodedText {
    std::string text;
    std::string raw;
};

// A text field's bytes as UTF-8 (DecodeChunkText: UTF-8, CP932 or
// Windows-1252, line ends kept, other controls shown as U+FFFD): cut at the
// first NUL, trailing blanks and line ends trimmed, and at most
// kMaxDetailTextBytes long, "…" added when cut (or when `cut` says the bytes
// were only the start of the text).
DecodedText DetailText(const std::uint8_t* bytes, std::size_t size, bool cut = false);

// "hh:mm:ss.mmm" for a count of frames at a rate above zero, the
// milliseconds truncated; the hours take as many digits as they need.
std::string FramesAsTime(std::uint64_t frames, std::uint32_t rate);

}  // namespace kelvorin
