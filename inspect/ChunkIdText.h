#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvorin {

// The four bytes of a chunk id as UTF-8 text, decoded as the Japanese ANSI
// code page (CP932, where 0x5C is a backslash and 0x7E a tilde). Printable
// ASCII shows unchanged; control characters and bytes that do not decode show
// as U+FFFD, so no id can break a report line.
std::string DecodeChunkId(const std::array<std::uint8_t, 4>& id);

// Bytes of text in the ANSI code page, by the same rules as a chunk id.
std::string DecodeAnsiText(const std::uint8_t* bytes, std::size_t size);

}  // namespace kelvorin
