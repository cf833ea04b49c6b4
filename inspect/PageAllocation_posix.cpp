#include "PageAllocation.h"

#include <new>

#include <sys/mman.h>

namespace kelvorin {

std::uint8_t* AllocatePages(std::size_t size)
{
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    // Faulting in a gigabyte on 4 KiB pages costs more than reading it; this
    // is advice only, ignored where huge pages are off.
    madvise(p, size, MADV_HUGEPAGE);
#endif
    return static_cast<std::uint8_t*>(p);
}

void FreePages(std::uint8_t* pages, std::size_t size) { munmap(pages, size); }

}  // namespace kelvorin
