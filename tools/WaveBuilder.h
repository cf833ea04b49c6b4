#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace kelvorin {

struct PcmFormat {
    std::int16_t formatTag = 1;
    std::int16_t channels = 2;
    std::int32_t samplesPerSec = 44100;
    std::int32_t avgBytesPerSec = 176400;
    std::int16_t blockAlign = 4;
    std::int16_t bitsPerSample = 16;
};

// A format whose derived fields agree with channels, rate and bits.
PcmFormat ConsistentFormat(int channels, int samplesPerSec, int bitsPerSample);

// Writes a RIFF file from front to back, so that a fixture reads like the
// bytes it makes:
//   WaveBuilder().Header(format).Chunk("fact", {0, 0, 0, 0}).Data(samples).Build()
// Everything is little-endian. Build() patches the RIFF size unless it was
// given explicitly.
class WaveBuilder {
public:
    using Bytes = std::vector<std::uint8_t>;

    // "RIFF", size, "WAVE", "fmt ", fmtSize, the 16-byte record.
    WaveBuilder& Header(const PcmFormat& format, std::int32_t fmtSize = 16);
    // The first 12 bytes: the tag ("RIFF", "RF64", "BW64"), a size, "WAVE".
    WaveBuilder& Start(std::string_view riffTag = "RIFF");
    // "fmt ", fmtSize, the 16-byte record.
    WaveBuilder& Format(const PcmFormat& format, std::int32_t fmtSize = 16);
    // An id, a declared size and a body (the size is the body's unless given).
    WaveBuilder& Chunk(std::string_view id, const Bytes& body);
    WaveBuilder& Chunk(std::string_view id, std::int32_t declaredSize, const Bytes& body);
    WaveBuilder& Data(const Bytes& body) { return Chunk("data", body); }
    // The zero byte that pads a body of odd size to an even length.
    WaveBuilder& Pad() { return Raw({0}); }

    WaveBuilder& Tag(std::string_view fourBytes);
    WaveBuilder& Int16(std::int16_t value);
    WaveBuilder& Int32(std::int32_t value);
    WaveBuilder& Int64(std::int64_t value);
    WaveBuilder& Raw(const Bytes& bytes);
    WaveBuilder& RiffSize(std::int32_t value);

    Bytes Build() const;
    // The bytes exactly as written, the RIFF size not patched.
    const Bytes& Written() const { return bytes_; }

private:
    Bytes bytes_;
    bool riffSizeGiven_ = false;
};

// Sample bodies.
WaveBuilder::Bytes Int16Samples(const std::vector<std::int16_t>& samples);
// A sine tone, every channel the same, at the given width (8, 16, 24 or 32).
WaveBuilder::Bytes ToneSamples(double hertz, double seconds, int samplesPerSec, int channels, int bitsPerSample);

// Overwrites the four bytes at `at` with `value`, little-endian: a size
// field of a file already made.
void PatchLe32(WaveBuilder::Bytes& bytes, std::size_t at, std::uint32_t value);

// Pieces of a body put together field by field, for chunks whose layout the
// builder does not know:
//   Join({Le32(2), Text("data"), Chunk("labl", Join({Le32(1), Text("Start\0"s)}))})
namespace pieces {

WaveBuilder::Bytes Le16(std::int16_t value);
WaveBuilder::Bytes Le32(std::uint32_t value);
WaveBuilder::Bytes Text(std::string_view text);
// Text in a field `width` bytes wide: cut to it, or filled with NULs.
WaveBuilder::Bytes Fixed(std::string_view text, std::size_t width);
WaveBuilder::Bytes Join(std::initializer_list<WaveBuilder::Bytes> parts);
// An id, the body's size and the body, then the pad byte after a body of
// odd size, as chunks follow one another.
WaveBuilder::Bytes Chunk(std::string_view id, const WaveBuilder::Bytes& body);

}  // namespace pieces

}  // namespace kelvorin
