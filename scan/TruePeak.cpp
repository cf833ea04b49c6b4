#include "TruePeak.h"

#include <algorithm>
#include <cmath>

namespace kelvorin {

namespace {

// The interpolator, of BS.1770's kind (a polyphase FIR, 4x or 2x): a sinc
// cut at the original half rate under a Kaiser window, 64 taps centred on a
// sample, so that one phase is the samples themselves. Each phase is scaled
// to unit gain at 0 Hz. It reads a sine's peak within 0.02 dB up to 18 kHz
// at 48 kHz; Annex 2's own 48 taps read up to 0.17 dB high at 5 kHz.
constexpr std::size_t kFilterTaps = 64;
constexpr double kKaiserBeta = 5.0;

// The bound of a block is widened a little for the filter's own rounding,
// so that a block is skipped only when no output of it could count.
constexpr float kBoundSlack = 1.001f;
// Frames filtered at a time: the tile's input and output stay in the cache.
constexpr std::size_t kTile = 1024;

double BesselI0(double x)
{
    double sum = 1, term = 1;
    for (int k = 1; k < 40; ++k) {
        const double half = x / (2.0 * k);
        term *= half * half;
        sum += term;
    }
    return sum;
}

// Phase p holds taps p, p + factor, ... of the prototype.
std::vector<float> DesignInterpolator(std::size_t factor)
{
    const double pi = std::acos(-1.0);
    const std::size_t taps = kFilterTaps / factor;
    const double centre = static_cast<double>(kFilterTaps) / 2;
    std::vector<float> filter(kFilterTaps);
    for (std::size_t p = 0; p < factor; ++p) {
        std::vector<double> phase(taps);
        double sum = 0;
        for (std::size_t k = 0; k < taps; ++k) {
            const double m = static_cast<double>(p + factor * k) - centre;
            const double x = pi * m / static_cast<double>(factor);
            const double r = m / centre;
            const double window = BesselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1 - r * r))) / BesselI0(kKaiserBeta);
            phase[k] = (m == 0 ? 1.0 : std::sin(x) / x) * window;
            sum += phase[k];
        }
        for (std::size_t k = 0; k < taps; ++k)
            filter[p * taps + k] = static_cast<float>(phase[k] / sum);
        // Phase 0 is the samples themselves (the sinc is 0 at every other
        // whole sample); the meter reads it as such rather than filtering.
    }
    return filter;
}

// On x86-64 Linux, a second copy of the loops below for AVX2 (without FMA,
// which would round differently), chosen at load time. The copy is chosen by
// a resolver that runs while the program is being loaded, before a
// sanitizer's runtime is ready: sanitized builds keep the one copy.
#if defined(__linux__) && defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) &&                       \
    !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
#define KELVORIN_AVX2_CLONE __attribute__((target_clones("avx2", "default")))
#else
#define KELVORIN_AVX2_CLONE
#endif

// The largest magnitude of `n` values, in lanes the compiler vectorises.
KELVORIN_AVX2_CLONE
float LargestMagnitude(const float* y, std::size_t n, float largest)
{
    constexpr std::size_t kLanes = 16;
    float lanes[kLanes];
    std::fill(lanes, lanes + kLanes, largest);
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes)
        for (std::size_t j = 0; j < kLanes; ++j) {
            const float a = std::fabs(y[i + j]);
            lanes[j] = a > lanes[j] ? a : lanes[j];
        }
    for (; i < n; ++i) {
        const float a = std::fabs(y[i]);
        largest = a > largest ? a : largest;
    }
    for (const float lane : lanes)
        largest = lane > largest ? lane : largest;
    return largest;
}

// One phase of the interpolator over a tile: y[i] = sum over k of
// phase[k] * x[i - k]. Each output adds its products in the same order
// whatever the vector width, so every build and every processor gives the
// same bits, the AVX2 copy too.
KELVORIN_AVX2_CLONE
void FilterPhase(const float* __restrict phase, std::size_t taps, const float* __restrict x, float* __restrict y,
                 std::size_t n)
{
    // The first tap sets the outputs rather than adding to zeros: the same
    // values, one pass fewer over the tile.
    const float first = phase[0];
    for (std::size_t i = 0; i < n; ++i)
        y[i] = first * x[i];
    for (std::size_t k = 1; k < taps; ++k) {
        const float coefficient = phase[k];
        const float* __restrict from = x - k;
        for (std::size_t i = 0; i < n; ++i)
            y[i] += coefficient * from[i];
    }
}

}  // namespace

TruePeakMeter::TruePeakMeter(int channels, std::int32_t rate)
    : channels_(static_cast<std::size_t>(std::max(channels, 0))), peaks_(channels_, 0.0f)
{
    phases_ = rate < 96000 ? 4 : rate < 192000 ? 2 : 0;
    if (phases_ > 0) {
        taps_ = kFilterTaps / phases_;
        filter_ = DesignInterpolator(phases_);
    }
    for (std::size_t p = 0; p < phases_; ++p) {
        float sum = 0;
        for (std::size_t k = 0; k < taps_; ++k)
            sum += std::fabs(filter_[p * taps_ + k]);
        gain_ = std::max(gain_, sum);
    }
    history_.assign(channels_ * Overlap(), 0.0f);
}

void TruePeakMeter::Keep(std::size_t channel, const float* x, std::size_t count)
{
    // x holds the channel's previous history followed by `count` new samples.
    const std::size_t h = Overlap();
    std::copy(x + count, x + count + h, history_.begin() + static_cast<std::ptrdiff_t>(channel * h));
}

void TruePeakMeter::Prime(const float* samples, std::size_t frames)
{
    const std::size_t h = Overlap();
    if (h == 0)
        return;
    x_.resize(h + frames);
    for (std::size_t c = 0; c < channels_; ++c) {
        std::copy_n(history_.begin() + static_cast<std::ptrdiff_t>(c * h), h, x_.begin());
        for (std::size_t i = 0; i < frames; ++i)
            x_[h + i] = samples[i * channels_ + c];
        Keep(c, x_.data(), frames);
    }
}

void TruePeakMeter::Add(const float* samples, std::size_t frames)
{
    const std::size_t h = Overlap();
    if (h == 0 || frames == 0)
        return;
    x_.resize(h + frames);
    y_.resize(std::min(frames, kTile));
    for (std::size_t c = 0; c < channels_; ++c) {
        float* __restrict x = x_.data();
        float* __restrict y = y_.data();
        std::copy_n(history_.begin() + static_cast<std::ptrdiff_t>(c * h), h, x);
        for (std::size_t i = 0; i < frames; ++i)
            x[h + i] = samples[i * channels_ + c];
        // In tiles that stay in the cache; no output of a tile can pass its
        // inputs' peak times the filter's gain, so a tile whose bound cannot
        // raise the maximum is skipped.
        float largest = peaks_[c];
        for (std::size_t at = 0; at < frames; at += kTile) {
            const std::size_t n = std::min(kTile, frames - at);
            const float inputPeak = LargestMagnitude(x + at, h + n, 0.0f);
            if (inputPeak * gain_ * kBoundSlack <= largest)
                continue;
            // Phase 0 falls on the samples themselves: its outputs are the
            // inputs, whose peak is known.
            largest = std::max(largest, inputPeak);
            for (std::size_t p = 1; p < phases_; ++p) {
                FilterPhase(filter_.data() + p * taps_, taps_, x + at + h, y, n);
                largest = LargestMagnitude(y, n, largest);
            }
        }
        peaks_[c] = largest;
        Keep(c, x, frames);
    }
}

}  // namespace kelvorin
