#pragma once

#include "FileCursor.h"
#include "InspectionTypes.h"

#include <cstdint>

namespace kelvorin {

// Chunk headers as every reader of them takes them: the walk, its look-ahead
// for the format's rate, and the subchunks of a LIST.

// The header at the cursor: its id, its 32-bit size, and where it stands.
// The cursor ends at the body.
ChunkHeader ReadChunkHeader(FileCursor& in);

// Where the next chunk starts: after the body and, for a body of odd size,
// after its pad byte. RIFF pads such a body with one zero byte; a writer
// that did not pad leaves the next id's first byte there, never a zero, so
// only a zero before `end` is taken as the pad.
std::int64_t NextChunkOffset(FileCursor& in, std::int64_t bodyEnd, std::uint64_t size, std::int64_t end);

}  // namespace kelvorin
