#pragma once

// The fixed part of a bext chunk's body, field by field in file order, by
// width; the chunk details and the scan's stored loudness read it alike.
#include <cstddef>

namespace kelvorin::bext {

constexpr std::size_t kDescription = 256;
constexpr std::size_t kOriginator = 32;
constexpr std::size_t kOriginatorReference = 32;
constexpr std::size_t kOriginationDate = 10;
constexpr std::size_t kOriginationTime = 8;
constexpr std::size_t kTimeReference = 8;  // frames since midnight, 64-bit
constexpr std::size_t kVersion = 2;
constexpr std::size_t kUmid = 64;
constexpr std::size_t kLoudnessField = 2;  // each of the five, version 2 on
constexpr std::size_t kLoudnessFields = 5;
constexpr std::size_t kReserved = 180;

// Where the version and the first loudness field start in the body.
constexpr std::size_t kVersionAt =
    kDescription + kOriginator + kOriginatorReference + kOriginationDate + kOriginationTime + kTimeReference;
constexpr std::size_t kLoudnessAt = kVersionAt + kVersion + kUmid;
constexpr std::size_t kFixedBytes = kLoudnessAt + kLoudnessField * kLoudnessFields + kReserved;
static_assert(kVersionAt == 346 && kLoudnessAt == 412 && kFixedBytes == 602);

}  // namespace kelvorin::bext
