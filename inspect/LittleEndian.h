#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvorin {

// Fields are decoded from bytes, never by casting a buffer to a wider type,
// so the result does not depend on the host's byte order or alignment.
inline std::int16_t ReadInt16LE(const std::uint8_t* p)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

inline std::int32_t ReadInt32LE(const std::uint8_t* p)
{
    const std::uint32_t u = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                            (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    return static_cast<std::int32_t>(u);
}

inline std::uint32_t ReadUint32LE(const std::uint8_t* p) { return static_cast<std::uint32_t>(ReadInt32LE(p)); }

inline std::uint64_t ReadUint64LE(const std::uint8_t* p)
{
    return ReadUint32LE(p) | (std::uint64_t{ReadUint32LE(p + 4)} << 32);
}

// Appends the `width` low bytes of `value`, least significant first: the
// fields a header written for a copy or a decoder holds.
inline void AppendLE(std::vector<std::uint8_t>& out, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace kelvorin
