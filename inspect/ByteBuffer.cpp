#include "ByteBuffer.h"

#include <cstdlib>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace kelvorin {

namespace {
constexpr std::size_t kMapThreshold = std::size_t{1} << 21;  // one huge page
}

ByteBuffer::ByteBuffer(std::size_t size) : size_(size)
{
    if (size == 0)
        return;
    if (size >= kMapThreshold) {
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        madvise(p, size, MADV_HUGEPAGE);  // advice only: ignored where unsupported
#endif
        data_ = static_cast<std::uint8_t*>(p);
        mapped_ = true;
        return;
    }
    data_ = static_cast<std::uint8_t*>(std::malloc(size));
    if (data_ == nullptr)
        throw std::bad_alloc();
}

ByteBuffer::~ByteBuffer() { Release(); }

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false))
{
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept
{
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, false);
    }
    return *this;
}

void ByteBuffer::Release()
{
    if (data_ == nullptr)
        return;
    if (mapped_)
        munmap(data_, size_);
    else
        std::free(data_);
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
}

}  // namespace kelvorin
