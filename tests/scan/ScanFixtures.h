/*
 * Builds test signals as vectors of full-scale fractions, turns them into little-endian 16-bit,
 * 24-bit or float sample bytes, wraps those in a WAVE file through WaveBuilder, and scans that
 * file from a MemoryFileSystem. Encode keeps each sample's decoded value next to its bytes, so a
 * reference meter can be fed exactly what the scan reads back rather than the unquantised signal.
 * Scan and ScanIn walk the file with a listener that gathers scan targets, then pass the
 * inspection and those targets to ScanInspectedFile.
 */
#pragma once

// Made signals and files for the scan's tests, and the scan of a file held
// in memory.

#include "MemoryFileSystem.h"
#include "WaveBuilder.h"
#include "inspect/WaveWalk.h"
#include "scan/AudioScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace kelvorin::scantest {

using Bytes = std::vector<std::uint8_t>;
using Signal = std::vector<float>;  // mono, fractions of full scale

inline constexpr int kRate = 48000;
inline const double kPi = std::acos(-1.0);

inline Signal Sine(double seconds, double amplitude, double hz = 997, int rate = kRate)
{
    // The sample count truncates, so 0.1 s at 48000 gives 4800 samples and any fraction of a
    // sample is dropped.
    Signal s(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<float>(amplitude * std::sin(2 * kPi * hz * static_cast<double>(i) / rate));
    return s;
}

inline Signal Constant(double seconds, float value, int rate = kRate)
{
    return Signal(static_cast<std::size_t>(seconds * rate), value);
}

inline Signal Then(Signal a, const Signal& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A square wave at full scale: 16-bit codes 32767 and -32768.
inline Signal Square(double seconds, double hz)
{
    Signal s(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = std::fmod(static_cast<double>(i) * hz / kRate, 1.0) < 0.5 ? 32767 / 32768.0f : -1.0f;
    return s;
}

inline Bytes Float32Samples(const Signal& s)
{
    Bytes bytes(s.size() * 4);
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::uint32_t bits = 0;
        // Copying the float's bits and writing them low byte first gives the little-endian order
        // WAVE stores, whatever the host's byte order.
        std::memcpy(&bits, &s[i], 4);
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
    }
    return bytes;
}

inline Bytes Int16Samples(const Signal& s)
{
    Bytes bytes;
    for (const float v : s) {
        // Rounding v * 32768 turns 1.0 into 32768, which the clamp brings down to 32767, while
        // -1.0 lands exactly on -32768.
        const auto code = static_cast<std::int16_t>(std::clamp(std::lround(v * 32768.0), -32768L, 32767L));
        bytes.push_back(static_cast<std::uint8_t>(code & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((code >> 8) & 0xFF));
    }
    return bytes;
}

inline Bytes MonoFile(const Signal& s, bool asFloat, int rate = kRate, const Bytes& before = {})
{
    PcmFormat format = ConsistentFormat(1, rate, asFloat ? 32 : 16);
    // Format tag 3 marks IEEE float samples and 1 integer PCM.
    format.formatTag = asFloat ? 3 : 1;
    WaveBuilder builder;
    builder.Header(format);
    // Bytes in before go between the header and the data chunk, so a test can place other chunks
    // ahead of the samples.
    if (!before.empty())
        builder.Raw(before);
    return builder.Data(asFloat ? Float32Samples(s) : Int16Samples(s)).Build();
}

// Scans a file already added to files as "a.wav", unlike Scan, which builds its own file system.
inline ScanReport ScanIn(MemoryFileSystem& files, const ScanSettings& settings)
{
    WalkListener none;
    ScanTargetListener targets(none);
    const Inspection inspection = WalkWaveFile("a.wav", files, targets);
    return ScanInspectedFile(inspection, targets.targets, files, settings);
}

inline ScanReport Scan(const Bytes& file, ScanSettings settings = {})
{
    MemoryFileSystem files;
    files.AddFile("a.wav", file);
    WalkListener none;
    ScanTargetListener targets(none);
    const Inspection inspection = WalkWaveFile("a.wav", files, targets);
    return ScanInspectedFile(inspection, targets.targets, files, settings);
}

inline double Db(double level) { return 20 * std::log10(level); }


inline void ExpectNear(double expected, std::optional<double> actual, double tolerance, const char* what)
{
    // A NaN expectation (kNone) means the scan must report no figure at all.
    if (std::isnan(expected)) {
        EXPECT_FALSE(actual) << what;
        return;
    }
    // ASSERT_TRUE returns only from this helper, so the calling test goes on after a missing
    // figure.
    ASSERT_TRUE(actual) << what;
    EXPECT_NEAR(expected, *actual, tolerance) << what;
}

inline const double kNone = std::nan("");
inline const double kSilent = -HUGE_VAL;

enum class Width { Int16, Int24, Float };

// Interleaved frames as the file stores them, and as the scan decodes them.
struct Made {
    Bytes data;
    Signal decoded;
};

inline Made Encode(const Signal& frames, Width width)
{
    Made made;
    made.decoded.reserve(frames.size());
    for (const float v : frames) {
        if (width == Width::Float) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &v, 4);
            for (int b = 0; b < 4; ++b)
                made.data.push_back(static_cast<std::uint8_t>(bits >> (8 * b)));
            made.decoded.push_back(v);
            continue;
        }
        const int bytes = width == Width::Int16 ? 2 : 3;
        const double scale = width == Width::Int16 ? 32768.0 : 8388608.0;
        // The clamp keeps full scale in range: at 24 bits 1.0 gives 8388608, clamped to 8388607; a
        // negative code cast to unsigned keeps its two's-complement sign in the top stored byte.
        const auto code = static_cast<std::int32_t>(std::clamp<double>(std::lround(v * scale), -scale, scale - 1));
        for (int b = 0; b < bytes; ++b)
            made.data.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(code) >> (8 * b)));
        // The decoded value is the quantised code over the scale, the value the scan will see, not
        // the input float.
        made.decoded.push_back(static_cast<float>(code / scale));
    }
    return made;
}

inline Bytes FileOf(const Made& made, int channels, int rate, Width width)
{
    // The width picks the bit depth: 16, 24, or 32 for float.
    PcmFormat format = ConsistentFormat(channels, rate, width == Width::Int16 ? 16 : width == Width::Int24 ? 24 : 32);
    if (width == Width::Float)
        format.formatTag = 3;
    return WaveBuilder().Header(format).Data(made.data).Build();
}

// A signal whose loudness moves, so that the range means something.
inline Signal Programme(double seconds, int rate)
{
    Signal s(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // The level swings between 0.05 and 0.45 over a 17 s period; a second partial at 5311 Hz
        // rides at a fifth of that level.
        const double level = 0.05 + 0.4 * (0.5 + 0.5 * std::sin(2 * kPi * t / 17));
        s[i] = static_cast<float>(level * std::sin(2 * kPi * 440 * t) + 0.2 * level * std::sin(2 * kPi * 5311 * t));
    }
    return s;
}

}  // namespace kelvorin::scantest
