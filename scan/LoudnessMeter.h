#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kelvorin {

// What a loudness meter reads of a whole programme; nothing where the sound
// is too short or too quiet to have a value.
struct LoudnessReading {
    std::optional<double> integratedLufs;
    std::optional<double> rangeLu;
    std::optional<double> maxMomentaryLufs;
    std::optional<double> maxShortTermLufs;
};

// Each channel's weight in the sum of mean squares: surround channels 1.41,
// the LFE left out, the others 1. From the extensible layout's channel mask
// when it names every channel, else by position as 5.1 is laid out (L R C
// LFE Ls Rs; four channels L R Ls Rs, five L R C Ls Rs).
std::vector<double> LoudnessWeights(int channels, std::uint32_t channelMask);

// Whether the meter has filters for this rate.
bool MeasuresLoudnessAt(std::int32_t rate);

// Integrated loudness, loudness range and the largest momentary and
// short-term loudness of interleaved samples fed in order, one pass: the
// K-weighting filters run sample by sample, so the figures depend only on
// the samples, never on how the blocks they come in are cut.
class LoudnessMeter {
public:
    LoudnessMeter(std::int32_t rate, std::vector<double> weights);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    void Add(const float* samples, std::size_t frames);
    LoudnessReading Read() const;

private:
    void FilterSpan(const float* samples, std::size_t frames);
    void EndStep();

    struct Filter;
    struct Blocks;
    int channels_;
    std::vector<double> weights_;
    std::vector<Filter> filters_;
    std::vector<double> stepSquares_;  // per channel, in the step so far
    std::int64_t stepFrames_ = 0;      // frames in a 100 ms step
    std::int64_t inStep_ = 0;
    std::int64_t steps_ = 0;
    std::vector<double> recent_;       // the last 30 steps' weighted sums, a ring
    double maxMomentary_ = 0;          // mean squares, 0 while none
    double maxShortTerm_ = 0;
    bool anyMomentary_ = false, anyShortTerm_ = false;
    std::unique_ptr<Blocks> gating_;   // 400 ms blocks every 100 ms
    std::unique_ptr<Blocks> shortTerm_;  // 3 s blocks every second
};

}  // namespace kelvorin
