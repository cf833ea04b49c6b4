// ByteBuffer on Windows: big blocks come from VirtualAlloc, which hands out
// zero-filled pages on first touch just as an anonymous mapping does. Large
// pages would need the lock-memory privilege, which a user rarely holds.
#include "ByteBuffer.h"

#include <cstdlib>
#include <new>
#include <utility>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace kelvorin {

namespace {
constexpr std::size_t kMapThreshold = std::size_t{1} << 21;
}

ByteBuffer::ByteBuffer(std::size_t size) : size_(size)
{
    if (size == 0)
        return;
    if (size >= kMapThreshold) {
        void* p = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (p == nullptr)
            throw std::bad_alloc();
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
        VirtualFree(data_, 0, MEM_RELEASE);
    else
        std::free(data_);
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
}

}  // namespace kelvorin
