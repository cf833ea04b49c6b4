/*
 * Holds a byte block of a set size, taken from AllocatePages at 2 MiB and up and from malloc below
 * that. mapped_ records which path was used so Release hands the block back to the matching call.
 * Moves pass the pointer on and empty the source, so one object frees each block.
 */
#include "ByteBuffer.h"

#include "PageAllocation.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace kelvorin {

namespace {
// 1 << 21 is 2,097,152 bytes; a size of exactly that already takes the page path.
constexpr std::size_t kMapThreshold = std::size_t{1} << 21;  // one huge page
}

ByteBuffer::ByteBuffer(std::size_t size) : size_(size)
{
    // A size of zero allocates nothing and leaves data_ null, so Release does nothing.
    if (size == 0)
        return;
    if (size >= kMapThreshold) {
        data_ = AllocatePages(size);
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
    // Without this check, a self-move would free the block and then take back the freed pointer.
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
        FreePages(data_, size_);
    else
        std::free(data_);
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
}

}  // namespace kelvorin
