#pragma once

#include <cstddef>
#include <istream>
#include <memory>

namespace kelvorin {

// Bytes read once from start to end: a file, a pipe, a device.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to size bytes; 0 at the end, -1 when reading failed.
    virtual std::ptrdiff_t ReadSome(char* buffer, std::size_t size) = 0;
};

// An input stream over the source, which it owns; a failed read sets the
// stream's badbit.
std::unique_ptr<std::istream> StreamOf(std::unique_ptr<ByteSource> source);

}  // namespace kelvorin
