/*
 * Appends a RIFF WAVE file's bytes in the order calls are chained on one WaveBuilder, every
 * integer little-endian. Start leaves the RIFF size as 0, and Build fills it from the final length
 * unless RiffSize was called. ConsistentFormat and ToneSamples give a matching PCM record and its
 * samples, and pieces makes standalone byte strings to be joined.
 */
#include "WaveBuilder.h"

#include <cmath>
#include <numbers>

namespace kelvorin {

namespace {

// Lowest byte first, for 1 to 4 bytes: 0x1234 with 2 bytes gives 34 12.
void PutLE(WaveBuilder::Bytes& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

PcmFormat ConsistentFormat(int channels, int samplesPerSec, int bitsPerSample)
{
    // Bytes per frame, rounded down: 2 channels of 16 bits give 4, and at 44100 Hz 176400 bytes
    // per second.
    const int block = channels * bitsPerSample / 8;
    return {1,
            static_cast<std::int16_t>(channels),
            samplesPerSec,
            samplesPerSec * block,
            static_cast<std::int16_t>(block),
            static_cast<std::int16_t>(bitsPerSample)};
}

WaveBuilder& WaveBuilder::Header(const PcmFormat& f, std::int32_t fmtSize) { return Start().Format(f, fmtSize); }

// The 0 is a placeholder for the RIFF size, at offset 4.
WaveBuilder& WaveBuilder::Start(std::string_view riffTag) { return Tag(riffTag).Int32(0).Tag("WAVE"); }

WaveBuilder& WaveBuilder::Format(const PcmFormat& f, std::int32_t fmtSize)
{
    Tag("fmt ").Int32(fmtSize);
    return Int16(f.formatTag)
        .Int16(f.channels)
        .Int32(f.samplesPerSec)
        .Int32(f.avgBytesPerSec)
        .Int16(f.blockAlign)
        .Int16(f.bitsPerSample);
}

WaveBuilder& WaveBuilder::Chunk(std::string_view id, const Bytes& body)
{
    return Chunk(id, static_cast<std::int32_t>(body.size()), body);
}

WaveBuilder& WaveBuilder::Chunk(std::string_view id, std::int32_t declaredSize, const Bytes& body)
{
    return Tag(id).Int32(declaredSize).Raw(body);
}

// A shorter id is padded with zero bytes and a longer one is cut to four.
WaveBuilder& WaveBuilder::Tag(std::string_view fourBytes)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes_.push_back(i < fourBytes.size() ? static_cast<std::uint8_t>(fourBytes[i]) : 0);
    return *this;
}

WaveBuilder& WaveBuilder::Int16(std::int16_t value)
{
    PutLE(bytes_, static_cast<std::uint16_t>(value), 2);
    return *this;
}

WaveBuilder& WaveBuilder::Int32(std::int32_t value)
{
    PutLE(bytes_, static_cast<std::uint32_t>(value), 4);
    return *this;
}

// Low 32 bits first, then high, which together make the 64-bit little-endian order.
WaveBuilder& WaveBuilder::Int64(std::int64_t value)
{
    const auto u = static_cast<std::uint64_t>(value);
    PutLE(bytes_, static_cast<std::uint32_t>(u), 4);
    PutLE(bytes_, static_cast<std::uint32_t>(u >> 32), 4);
    return *this;
}

WaveBuilder& WaveBuilder::Raw(const Bytes& bytes)
{
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

// With fewer than 8 bytes written nothing is patched, yet the flag still keeps Build from filling
// the size.
WaveBuilder& WaveBuilder::RiffSize(std::int32_t value)
{
    riffSizeGiven_ = true;
    if (bytes_.size() >= 8)
        PatchLe32(bytes_, 4, static_cast<std::uint32_t>(value));
    return *this;
}

WaveBuilder::Bytes WaveBuilder::Build() const
{
    Bytes out = bytes_;
    // The size counts what follows the size field: a 44-byte header and 100 data bytes give 136. A
    // file not starting with "RIFF" keeps what was written.
    if (!riffSizeGiven_ && out.size() >= 8 && out[0] == 'R' && out[1] == 'I' && out[2] == 'F' && out[3] == 'F')
        PatchLe32(out, 4, static_cast<std::uint32_t>(out.size() - 8));
    return out;
}

WaveBuilder::Bytes Int16Samples(const std::vector<std::int16_t>& samples)
{
    WaveBuilder::Bytes out;
    out.reserve(samples.size() * 2);
    for (const std::int16_t s : samples)
        PutLE(out, static_cast<std::uint16_t>(s), 2);
    return out;
}

WaveBuilder::Bytes ToneSamples(double hertz, double seconds, int samplesPerSec, int channels, int bitsPerSample)
{
    // Frames, each holding the same value for every channel; 2 s at 44100 Hz is 88200.
    const auto frames = static_cast<long>(std::lround(seconds * samplesPerSec));
    const int width = bitsPerSample / 8;
    WaveBuilder::Bytes out;
    out.reserve(static_cast<std::size_t>(frames) * channels * width);
    for (long i = 0; i < frames; ++i) {
        const double level = 0.5 * std::sin(2 * std::numbers::pi * hertz * i / samplesPerSec);
        for (int c = 0; c < channels; ++c) {
            if (bitsPerSample == 8) {
                // Unsigned around 128: a level of 0.5 gives 191.5, rounded to 192.
                out.push_back(static_cast<std::uint8_t>(std::lround(128 + 127 * level)));
            } else {
                // 2^(bits-1)-1, 32767 for 16 bits; the signed value's low `width` bytes are
                // written, so -1 in 24 bits is FF FF FF.
                const double full = std::ldexp(1.0, bitsPerSample - 1) - 1;
                PutLE(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(full * level))), width);
            }
        }
    }
    return out;
}

// No bounds check: `at` + 4 must not pass the end of `bytes`.
void PatchLe32(WaveBuilder::Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

namespace pieces {

WaveBuilder::Bytes Le16(std::int16_t value) { return WaveBuilder().Int16(value).Written(); }

WaveBuilder::Bytes Le32(std::uint32_t value) { return WaveBuilder().Int32(static_cast<std::int32_t>(value)).Written(); }

WaveBuilder::Bytes Text(std::string_view text) { return WaveBuilder::Bytes(text.begin(), text.end()); }

// Cut to `width` or padded with zero bytes up to it.
WaveBuilder::Bytes Fixed(std::string_view text, std::size_t width)
{
    WaveBuilder::Bytes bytes = Text(text.substr(0, width));
    bytes.resize(width, 0);
    return bytes;
}

WaveBuilder::Bytes Join(std::initializer_list<WaveBuilder::Bytes> parts)
{
    WaveBuilder::Bytes all;
    for (const WaveBuilder::Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

WaveBuilder::Bytes Chunk(std::string_view id, const WaveBuilder::Bytes& body)
{
    WaveBuilder chunk;
    chunk.Chunk(id, body);
    // The declared size stays the body's own length; only the chunk's bytes are padded after an
    // odd-sized body.
    if (body.size() % 2 == 1)
        chunk.Pad();
    return chunk.Written();
}

}  // namespace pieces

}  // namespace kelvorin
