// VirtualAlloc hands out zero-filled pages on first touch, as an anonymous
// mapping does. Large pages would need the lock-memory privilege, which a
// user rarely holds.
#include "PageAllocation.h"

#include <new>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace kelvorin {

std::uint8_t* AllocatePages(std::size_t size)
{
    void* p = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (p == nullptr)
        throw std::bad_alloc();
    return static_cast<std::uint8_t*>(p);
}

void FreePages(std::uint8_t* pages, std::size_t) { VirtualFree(pages, 0, MEM_RELEASE); }

}  // namespace kelvorin
