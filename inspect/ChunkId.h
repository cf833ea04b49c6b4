#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace kelvorin {

// A chunk's four id bytes as they stand in the file; ids are compared as
// bytes, so one with a zero or a byte above 0x7F is no special case.
using ChunkId = std::array<std::uint8_t, 4>;

// A chunk header: the id, then the body's size as a 32-bit little-endian field.
inline constexpr std::int64_t kChunkHeaderBytes = 8;

inline bool IsId(const ChunkId& id, const char (&text)[5]) { return std::memcmp(id.data(), text, 4) == 0; }

}  // namespace kelvorin
