#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvorin {

// The true peak of each channel after BS.1770's oversampling: 4x below
// 96 kHz, 2x below 192 kHz, none from there on (each then only the samples'
// own peak, which the caller keeps). A stretch of the sound is measured
// alone when the filter is first primed with the frames before it: the
// figures are then exactly those of one pass.
class TruePeakMeter {
public:
    TruePeakMeter(int channels, std::int32_t rate);

    // Frames before a stretch that the filter must have seen.
    std::size_t Overlap() const { return taps_ > 0 ? taps_ - 1 : 0; }
    void Prime(const float* samples, std::size_t frames);
    void Add(const float* samples, std::size_t frames);
    // Each channel's largest oversampled magnitude so far.
    const std::vector<float>& Peaks() const { return peaks_; }

private:
    void Keep(std::size_t channel, const float* x, std::size_t count);

    std::size_t channels_;
    std::size_t phases_ = 0;
    std::size_t taps_ = 0;          // per phase
    std::vector<float> filter_;     // phases_ * taps_, phase by phase
    float gain_ = 0;                // the largest sum of one phase's magnitudes
    std::vector<float> history_;    // per channel, the last Overlap() samples
    std::vector<float> peaks_;
    std::vector<float> x_, y_;      // one channel's block and one phase's output
};

}  // namespace kelvorin
