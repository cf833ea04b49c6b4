#pragma once

#include <array>
#include <cstdint>

namespace kelvorin {

using Md5Digest = std::array<std::uint8_t, 16>;

}  // namespace kelvorin
