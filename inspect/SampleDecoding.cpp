#include "SampleDecoding.h"

#include <algorithm>
#include <cmath>
#include <bit>
#include <cstring>
#include <limits>

namespace kelvorin {

namespace {

// The sample's container: its width in whole bytes, or for a width that is
// not (20 bits, 12 bits) the block size over the channels.
int ContainerBytes(const WaveFormatRecord& f)
{
    if (f.BitsPerSample <= 0)
        return 0;  // no width at all
    if (f.BitsPerSample % 8 == 0)
        return f.BitsPerSample / 8;
    return f.Channels > 0 && f.BlockAlign > 0 ? f.BlockAlign / f.Channels : 0;
}

// A float sample scaled to the 16-bit range; NaN sits on the centre line.
std::int16_t ScaleFloat(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<std::int16_t>(std::clamp(value * 32768.0, -32768.0, 32767.0));
}

double DecodeFloat(const std::uint8_t* b, int bytes)
{
    std::uint64_t bits = 0;
    for (int i = bytes - 1; i >= 0; --i)
        bits = (bits << 8) | b[i];
    if (bytes == 4) {
        float value = 0;
        const auto narrow = static_cast<std::uint32_t>(bits);
        std::memcpy(&value, &narrow, sizeof value);
        return value;
    }
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Four bytes read as one word, as a little-endian number on any host.
std::uint32_t LittleEndianWord(std::uint32_t word)
{
    if constexpr (std::endian::native == std::endian::big)
        return ((word & 0xFF) << 24) | ((word & 0xFF00) << 8) | ((word >> 8) & 0xFF00) | (word >> 24);
    return word;
}

// A little-endian signed integer of 2 to 4 bytes, as a fraction of full scale.
template <int Bytes>
float DecodeSignedFraction(const std::uint8_t* b)
{
    std::uint32_t bits = 0;
    for (int i = Bytes - 1; i >= 0; --i)
        bits = (bits << 8) | b[i];
    bits <<= 8 * (4 - Bytes);  // the sign bit to the top
    // In float: the integer rounds once, as through double, and the scale is
    // a power of two, so the bits are those of the double path.
    return static_cast<float>(static_cast<std::int32_t>(bits)) * (1.0f / 2147483648.0f);
}

template <int Bytes>
void DecodeSignedFrames(const std::uint8_t* bytes, std::size_t frames, const FrameLayout& layout, float* out)
{
    const auto step = static_cast<std::size_t>(layout.frameBytes);
    const auto channels = static_cast<std::size_t>(layout.channels);
    if (step == channels * Bytes) {
        // Frames without padding: one run of samples, which vectorises.
        const std::size_t count = frames * channels;
        std::size_t i = 0;
        if constexpr (Bytes == 3) {
            // Four bytes read at once, the fourth (the next sample's) shifted
            // out; the last sample is read alone, as nothing follows it.
            for (; i + 1 < count; ++i) {
                std::uint32_t word = 0;
                std::memcpy(&word, bytes + i * 3, sizeof word);
                word = LittleEndianWord(word) << 8;
                out[i] = static_cast<float>(static_cast<std::int32_t>(word)) * (1.0f / 2147483648.0f);
            }
        }
        for (; i < count; ++i)
            out[i] = DecodeSignedFraction<Bytes>(bytes + i * Bytes);
        return;
    }
    for (std::size_t f = 0; f < frames; ++f, bytes += step)
        for (std::size_t c = 0; c < channels; ++c)
            *out++ = DecodeSignedFraction<Bytes>(bytes + c * Bytes);
}

float DecodeFraction(const std::uint8_t* b, const FrameLayout& layout)
{
    switch (layout.kind) {
    case SampleKind::Unsigned8: return static_cast<float>((b[0] - 128) / 128.0);
    case SampleKind::ALaw: return static_cast<float>(ExpandALaw(b[0]) / 32768.0);
    case SampleKind::MuLaw: return static_cast<float>(ExpandMuLaw(b[0]) / 32768.0);
    case SampleKind::Float: {
        // A value that is no sound (NaN, an infinity, or past 2^64 times
        // full scale: bits that are not sound) reads as NaN, for the scan
        // to count apart rather than take as a level or as silence.
        const double value = DecodeFloat(b, layout.sampleBytes);
        if (!(std::fabs(value) <= 18446744073709551616.0))
            return std::numeric_limits<float>::quiet_NaN();
        return static_cast<float>(value);
    }
    case SampleKind::Signed: break;
    }
    switch (layout.sampleBytes) {
    case 2: return DecodeSignedFraction<2>(b);
    case 3: return DecodeSignedFraction<3>(b);
    case 4: return DecodeSignedFraction<4>(b);
    default: return DecodeSignedFraction<1>(b);
    }
}

}  // namespace

std::optional<FrameLayout> ChooseFrameLayout(const WaveFormatRecord& f, Encoding encoding)
{
    FrameLayout layout;
    layout.channels = f.Channels;
    layout.sampleBytes = ContainerBytes(f);
    switch (encoding) {
    case Encoding::Pcm:
        layout.kind = layout.sampleBytes == 1 ? SampleKind::Unsigned8 : SampleKind::Signed;
        if (layout.sampleBytes < 1 || layout.sampleBytes > 4)
            return std::nullopt;
        break;
    case Encoding::Float:
        layout.kind = SampleKind::Float;
        if (layout.sampleBytes != 4 && layout.sampleBytes != 8)
            return std::nullopt;
        break;
    case Encoding::ALaw:
    case Encoding::MuLaw:
        layout.kind = encoding == Encoding::ALaw ? SampleKind::ALaw : SampleKind::MuLaw;
        if (layout.sampleBytes != 1)
            return std::nullopt;
        break;
    default: return std::nullopt;
    }
    if (layout.channels < 1)
        return std::nullopt;
    const std::int64_t packed = std::int64_t{layout.sampleBytes} * layout.channels;
    layout.frameBytes = std::max<std::int64_t>(f.BlockAlign, packed);
    return layout;
}

std::optional<FrameLayout> ChooseFrameLayout(const FormatChunk& format)
{
    std::optional<FrameLayout> layout = ChooseFrameLayout(format.record, format.encoding);
    if (!layout || layout->kind != SampleKind::Signed)
        return layout;
    const int container = 8 * layout->sampleBytes;
    int bits = format.record.BitsPerSample;
    if (format.extension && format.extension->validBits > 0)
        bits = format.extension->validBits;
    if (bits > 0 && bits < container)
        layout->soundBits = bits;
    return layout;
}

std::int16_t ExpandMuLaw(std::uint8_t byte)
{
    const int u = ~byte & 0xFF;
    const int magnitude = (((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4);
    return static_cast<std::int16_t>((u & 0x80) ? 0x84 - magnitude : magnitude - 0x84);
}

std::int16_t ExpandALaw(std::uint8_t byte)
{
    const int a = byte ^ 0x55;
    const int exponent = (a & 0x70) >> 4;
    int magnitude = (a & 0x0F) << 4;
    magnitude += exponent == 0 ? 8 : 0x108;
    if (exponent > 1)
        magnitude <<= exponent - 1;
    return static_cast<std::int16_t>((a & 0x80) ? magnitude : -magnitude);
}

std::int16_t DecodeSample(const std::uint8_t* b, const FrameLayout& layout)
{
    switch (layout.kind) {
    case SampleKind::Unsigned8: return static_cast<std::int16_t>((b[0] - 128) << 8);
    case SampleKind::ALaw: return ExpandALaw(b[0]);
    case SampleKind::MuLaw: return ExpandMuLaw(b[0]);
    case SampleKind::Float: return ScaleFloat(DecodeFloat(b, layout.sampleBytes));
    case SampleKind::Signed: break;
    }
    const int top = layout.sampleBytes - 1;
    const std::uint8_t low = layout.sampleBytes >= 2 ? b[top - 1] : 0;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (b[top] << 8)));
}

FullScale FullScaleOf(const FrameLayout& layout)
{
    // Symmetric: converters clip at the positive maximum on both sides
    // (-32767 as well as -32768).
    switch (layout.kind) {
    case SampleKind::Unsigned8: return {127.0 / 128.0, -127.0 / 128.0};
    case SampleKind::ALaw: return {32256.0 / 32768.0, -32256.0 / 32768.0};
    case SampleKind::MuLaw: return {32124.0 / 32768.0, -32124.0 / 32768.0};
    case SampleKind::Float: return {1.0, -1.0};
    case SampleKind::Signed: break;
    }
    // At the sound's own resolution: the largest code of its bits, which in
    // a wider container stands that many steps below the container's top.
    // sox and ffmpeg write 24-bit sound into 32 bits with a largest code of
    // 0x7FFFFF00, so a 32-bit sample within one 24-bit step counts too.
    const int container = 8 * layout.sampleBytes;
    const int bits = layout.soundBits > 0 ? layout.soundBits : container == 32 ? 24 : container;
    const double top = std::ldexp(1.0, container - 1);
    const double step = std::ldexp(1.0, container - bits);
    const double positive = (top - step) / top;
    return {positive, -positive};
}

void DecodeFrames(const std::uint8_t* bytes, std::size_t frames, const FrameLayout& layout, float* out)
{
    // The common widths get loops of their own, free of the choice per sample.
    if (layout.kind == SampleKind::Signed) {
        switch (layout.sampleBytes) {
        case 2: DecodeSignedFrames<2>(bytes, frames, layout, out); return;
        case 3: DecodeSignedFrames<3>(bytes, frames, layout, out); return;
        case 4: DecodeSignedFrames<4>(bytes, frames, layout, out); return;
        default: break;
        }
    }
    const auto step = static_cast<std::size_t>(layout.frameBytes);
    const auto width = static_cast<std::size_t>(layout.sampleBytes);
    for (std::size_t f = 0; f < frames; ++f, bytes += step)
        for (int c = 0; c < layout.channels; ++c)
            *out++ = DecodeFraction(bytes + std::size_t(c) * width, layout);
}

}  // namespace kelvorin
