#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvorin {

// Whole pages straight from the system, for blocks too big for malloc to be
// the fast way: zero-filled on first touch, returned whole. Throws
// std::bad_alloc when the system has none to give.
std::uint8_t* AllocatePages(std::size_t size);
void FreePages(std::uint8_t* pages, std::size_t size);

}  // namespace kelvorin
