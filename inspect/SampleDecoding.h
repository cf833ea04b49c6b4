#pragma once

#include "InspectionTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kelvorin {

// How the bytes of one uncompressed sample are read.
enum class SampleKind { Unsigned8, Signed, Float, ALaw, MuLaw };

// Where the samples of one frame lie and how each is read.
struct FrameLayout {
    SampleKind kind = SampleKind::Signed;
    int sampleBytes = 0;  // the container: 1 to 4 bytes, 8 for a double
    std::int64_t frameBytes = 0;
    int channels = 0;
    // Integer samples whose sound has fewer bits than their container (an
    // extensible layout's valid bits, 20 bits in 3 bytes): those bits; 0
    // when the container's.
    int soundBits = 0;
};

// How to read the samples frame by frame, or nothing when they cannot be
// read one by one (compressed data, an unknown tag, a width that fits no
// container, no channel).
std::optional<FrameLayout> ChooseFrameLayout(const WaveFormatRecord& format, Encoding encoding);
// The same, with the sound's own bits from the extensible layout.
std::optional<FrameLayout> ChooseFrameLayout(const FormatChunk& format);

// One sample as a 16-bit level: the top 16 bits of a wider integer, a float
// scaled and clamped, a G.711 byte expanded. `bytes` holds layout.sampleBytes.
std::int16_t DecodeSample(const std::uint8_t* bytes, const FrameLayout& layout);

// The G.711 expansions to 16 bits.
std::int16_t ExpandMuLaw(std::uint8_t byte);
std::int16_t ExpandALaw(std::uint8_t byte);

// The widest level each kind reaches, as a fraction of full scale, and
// whether a decoded sample stands there.
struct FullScale {
    double positive = 1.0;
    double negative = -1.0;
};
FullScale FullScaleOf(const FrameLayout& layout);

// Decodes `frames` whole frames from `bytes` into `out`, interleaved as in
// the file, each sample as a fraction of full scale: integers over 2^(bits-1)
// (so the most negative code reads -1.0), floats as stored (NaN for a value
// that is no sound: NaN, an infinity, a magnitude past 2^64), G.711
// expanded over 32768. `out` holds frames * layout.channels values.
void DecodeFrames(const std::uint8_t* bytes, std::size_t frames, const FrameLayout& layout, float* out);

}  // namespace kelvorin
