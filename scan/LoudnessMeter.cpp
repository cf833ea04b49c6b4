#include "LoudnessMeter.h"

#include <algorithm>
#include <cmath>
#include <bit>
#include <numeric>

namespace kelvorin {

namespace {

const double kPi = std::acos(-1.0);

// Blocks quieter than -70 LUFS never count.
const double kAbsoluteGate = std::pow(10.0, (-70.0 + 0.691) / 10.0);
constexpr double kIntegratedGate = 0.1;  // -10 LU below the blocks' mean
constexpr double kRangeGate = 0.01;      // -20 LU
constexpr int kMomentarySteps = 4;       // 400 ms
constexpr int kShortTermSteps = 30;      // 3 s
constexpr int kRangeHopSteps = 10;       // a short-term block for the range every second
// Gating blocks kept one by one up to this many (about 23 hours of 400 ms
// blocks, 8 MiB); a longer programme goes into a bounded histogram, whose
// bins round the figures to a few thousandths of an LU.
constexpr std::size_t kMostBlocks = std::size_t{1} << 20;
constexpr double kHistogramFloor = -70.0;
constexpr double kHistogramBin = 0.005;  // LU
constexpr int kHistogramBins = 24000;    // up to +50 LUFS

double LoudnessOf(double energy) { return 10 * std::log10(energy) - 0.691; }

}  // namespace

namespace kweighting {

struct Biquad {
    double b0, b1, b2, a1, a2;
};

// The K-weighting's two stages. At 48 kHz the coefficients BS.1770 gives;
// at other rates the bilinear transform of the same analogue prototype.
struct KWeighting {
    Biquad shelf, highPass;
};

}  // namespace kweighting

namespace {

using kweighting::Biquad;
using kweighting::KWeighting;

KWeighting DesignKWeighting(std::int32_t rate)
{
    if (rate == 48000)
        return {{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585},
                {1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621}};
    KWeighting k{};
    {
        const double f0 = 1681.974450955533, gain = 3.999843853973347, q = 0.7071752369554196;
        const double K = std::tan(kPi * f0 / rate);
        const double vh = std::pow(10.0, gain / 20.0);
        const double vb = std::pow(vh, 0.4996667741545416);
        const double a0 = 1.0 + K / q + K * K;
        k.shelf = {(vh + vb * K / q + K * K) / a0, 2.0 * (K * K - vh) / a0, (vh - vb * K / q + K * K) / a0,
                   2.0 * (K * K - 1.0) / a0, (1.0 - K / q + K * K) / a0};
    }
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double K = std::tan(kPi * f0 / rate);
        const double a0 = 1.0 + K / q + K * K;
        k.highPass = {1.0, -2.0, 1.0, 2.0 * (K * K - 1.0) / a0, (1.0 - K / q + K * K) / a0};
    }
    return k;
}

}  // namespace

// One channel's filter state (transposed direct form II, two stages).
struct LoudnessMeter::Filter {
    KWeighting k{};
    double s1 = 0, s2 = 0, h1 = 0, h2 = 0;
};

// The mean squares of the blocks above the absolute gate, one by one, or
// past kMostBlocks in a histogram of loudness bins with each bin's count and
// sum of energy.
struct LoudnessMeter::Blocks {
    std::vector<double> energies;
    std::vector<std::int64_t> counts;  // the histogram, once used
    std::vector<double> sums;
    double total = 0;
    std::int64_t count = 0;

    void Add(double energy)
    {
        if (energy < kAbsoluteGate)
            return;
        total += energy;
        ++count;
        if (counts.empty()) {
            energies.push_back(energy);
            if (energies.size() <= kMostBlocks)
                return;
            counts.assign(kHistogramBins, 0);
            sums.assign(kHistogramBins, 0.0);
            for (const double e : energies)
                Bin(e);
            energies = {};
            return;
        }
        Bin(energy);
    }

    void Bin(double energy)
    {
        const double at = (LoudnessOf(energy) - kHistogramFloor) / kHistogramBin;
        const auto bin = static_cast<std::size_t>(std::clamp(at, 0.0, kHistogramBins - 1.0));
        ++counts[bin];
        sums[bin] += energy;
    }

    // The energies at or above `threshold`, in rising order of loudness:
    // each block's own, or each bin's mean once for every block in it.
    template <typename Visit>
    void EachAbove(double threshold, Visit visit) const
    {
        if (counts.empty()) {
            for (const double e : energies)
                if (e >= threshold)
                    visit(e, std::int64_t{1});
            return;
        }
        for (std::size_t b = 0; b < counts.size(); ++b)
            if (counts[b] > 0 && sums[b] / counts[b] >= threshold)
                visit(sums[b] / counts[b], counts[b]);
    }

    // The mean energy of the blocks no more than `gate` below the mean of all.
    std::optional<double> GatedMean(double gate) const
    {
        if (count == 0)
            return std::nullopt;
        const double threshold = total / count * gate;
        double sum = 0;
        std::int64_t n = 0;
        if (counts.empty()) {
            for (const double e : energies)
                if (e >= threshold) {
                    sum += e;
                    ++n;
                }
        } else {
            for (std::size_t b = 0; b < counts.size(); ++b)
                if (counts[b] > 0 && sums[b] / counts[b] >= threshold) {
                    sum += sums[b];
                    n += counts[b];
                }
        }
        if (n == 0)
            return std::nullopt;
        return sum / n;
    }

    // The loudness range: from the 10th to the 95th percentile of the blocks
    // that pass the relative gate.
    double Range() const
    {
        if (count == 0)
            return 0;
        const double threshold = total / count * kRangeGate;
        std::vector<std::pair<double, std::int64_t>> kept;
        if (counts.empty()) {
            for (const double e : energies)
                if (e >= threshold)
                    kept.emplace_back(e, 1);
            std::sort(kept.begin(), kept.end());
        } else {
            EachAbove(threshold, [&](double e, std::int64_t n) { kept.emplace_back(e, n); });
        }
        std::int64_t n = 0;
        for (const auto& k : kept)
            n += k.second;
        if (n == 0)
            return 0;
        const auto low = static_cast<std::int64_t>(static_cast<double>(n - 1) * 0.10 + 0.5);
        const auto high = static_cast<std::int64_t>(static_cast<double>(n - 1) * 0.95 + 0.5);
        double lowEnergy = 0, highEnergy = 0;
        std::int64_t seen = 0;
        for (const auto& [e, c] : kept) {
            if (low >= seen && low < seen + c)
                lowEnergy = e;
            if (high >= seen && high < seen + c)
                highEnergy = e;
            seen += c;
        }
        return LoudnessOf(highEnergy) - LoudnessOf(lowEnergy);
    }
};

std::vector<double> LoudnessWeights(int channels, std::uint32_t channelMask)
{
    constexpr std::uint32_t kFrontLeft = 0x1, kLfe = 0x8, kBackLeft = 0x10, kBackRight = 0x20, kSideLeft = 0x200,
                            kSideRight = 0x400;
    std::vector<double> weights(static_cast<std::size_t>(std::max(channels, 0)), 1.0);
    if (channels <= 0)
        return weights;
    if (std::popcount(channelMask) >= channels) {
        // The surrounds stand at the sides (7.1), or, with no side channels,
        // at the back (5.1's back pair); a 7.1's back pair stands behind them.
        const bool sides = (channelMask & (kSideLeft | kSideRight)) != 0;
        std::size_t c = 0;
        for (std::uint32_t bit = kFrontLeft; bit != 0 && c < weights.size(); bit <<= 1) {
            if ((channelMask & bit) == 0)
                continue;
            if (bit == kLfe)
                weights[c] = 0.0;
            else if (bit == kSideLeft || bit == kSideRight || (!sides && (bit == kBackLeft || bit == kBackRight)))
                weights[c] = 1.41;
            ++c;
        }
        return weights;
    }
    if (channels == 4) {
        weights[2] = weights[3] = 1.41;
    } else if (channels == 5) {
        weights[3] = weights[4] = 1.41;
    } else if (channels >= 6) {
        weights[3] = 0.0;
        weights[4] = weights[5] = 1.41;
    }
    return weights;
}

bool MeasuresLoudnessAt(std::int32_t rate)
{
    // Below 8 kHz the shelf stands past half the rate.
    return rate >= 8000 && rate <= 2822400;
}

LoudnessMeter::LoudnessMeter(std::int32_t rate, std::vector<double> weights)
    : channels_(static_cast<int>(weights.size())), weights_(std::move(weights)),
      filters_(weights_.size()), stepSquares_(weights_.size(), 0.0),
      stepFrames_((std::int64_t{rate} + 5) / 10), recent_(kShortTermSteps, 0.0),
      gating_(std::make_unique<Blocks>()), shortTerm_(std::make_unique<Blocks>())
{
    const KWeighting k = DesignKWeighting(rate);
    for (Filter& f : filters_)
        f.k = k;
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::Add(const float* samples, std::size_t frames)
{
    const auto stride = static_cast<std::size_t>(channels_);
    while (frames > 0) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(frames), stepFrames_ - inStep_));
        FilterSpan(samples, n);
        inStep_ += static_cast<std::int64_t>(n);
        if (inStep_ == stepFrames_)
            EndStep();
        samples += n * stride;
        frames -= n;
    }
}

namespace {

// One channel's filter state and its sum of squares, in registers.
struct Running {
    double s1, s2, h1, h2, squares;
};

inline void FilterSample(const KWeighting& k, Running& r, float sample)
{
    // A sample that is no sound (NaN) weighs as silence here, so that the
    // filters go on.
    const double in = std::isnan(sample) ? 0.0 : sample;
    const double y = k.shelf.b0 * in + r.s1;
    r.s1 = k.shelf.b1 * in - k.shelf.a1 * y + r.s2;
    r.s2 = k.shelf.b2 * in - k.shelf.a2 * y;
    const double z = k.highPass.b0 * y + r.h1;
    r.h1 = k.highPass.b1 * y - k.highPass.a1 * z + r.h2;
    r.h2 = k.highPass.b2 * y - k.highPass.a2 * z;
    r.squares += z * z;
}

}  // namespace

void LoudnessMeter::FilterSpan(const float* samples, std::size_t frames)
{
    // Two channels at a time: each sample waits on the one before it, and
    // two such chains side by side keep the processor busy.
    const auto stride = static_cast<std::size_t>(channels_);
    const auto load = [&](std::size_t c) {
        const Filter& f = filters_[c];
        return Running{f.s1, f.s2, f.h1, f.h2, stepSquares_[c]};
    };
    const auto store = [&](std::size_t c, const Running& r) {
        Filter& f = filters_[c];
        f.s1 = r.s1;
        f.s2 = r.s2;
        f.h1 = r.h1;
        f.h2 = r.h2;
        stepSquares_[c] = r.squares;
    };
    std::size_t c = 0;
    for (; c + 2 <= stride; c += 2) {
        const KWeighting& k = filters_[c].k;
        Running a = load(c), b = load(c + 1);
        const float* x = samples + c;
        for (std::size_t i = 0; i < frames; ++i, x += stride) {
            FilterSample(k, a, x[0]);
            FilterSample(k, b, x[1]);
        }
        store(c, a);
        store(c + 1, b);
    }
    if (c < stride) {
        const KWeighting& k = filters_[c].k;
        Running a = load(c);
        const float* x = samples + c;
        for (std::size_t i = 0; i < frames; ++i, x += stride)
            FilterSample(k, a, *x);
        store(c, a);
    }
}

void LoudnessMeter::EndStep()
{
    double weighted = 0;
    for (std::size_t c = 0; c < stepSquares_.size(); ++c) {
        weighted += weights_[c] * stepSquares_[c];
        stepSquares_[c] = 0;
        // A state decayed to denormals after the sound stops would slow every
        // sample after it; this happens at a step's end, the same place
        // however the blocks are cut.
        Filter& f = filters_[c];
        for (double* s : {&f.s1, &f.s2, &f.h1, &f.h2})
            if (std::fabs(*s) < 1e-30)
                *s = 0;
    }
    inStep_ = 0;
    recent_[static_cast<std::size_t>(steps_ % kShortTermSteps)] = weighted;
    ++steps_;
    const auto windowEnergy = [&](int count) {
        double sum = 0;
        for (int i = 1; i <= count; ++i)
            sum += recent_[static_cast<std::size_t>((steps_ - i) % kShortTermSteps)];
        return sum / static_cast<double>(count * stepFrames_);
    };
    if (steps_ >= kMomentarySteps) {
        const double momentary = windowEnergy(kMomentarySteps);
        gating_->Add(momentary);
        maxMomentary_ = anyMomentary_ ? std::max(maxMomentary_, momentary) : momentary;
        anyMomentary_ = true;
    }
    if (steps_ >= kShortTermSteps) {
        const double shortTerm = windowEnergy(kShortTermSteps);
        maxShortTerm_ = anyShortTerm_ ? std::max(maxShortTerm_, shortTerm) : shortTerm;
        anyShortTerm_ = true;
        if ((steps_ - kShortTermSteps) % kRangeHopSteps == 0)
            shortTerm_->Add(shortTerm);
    }
}

LoudnessReading LoudnessMeter::Read() const
{
    const auto loudness = [](double energy) {
        return energy > 0 && std::isfinite(energy) ? std::optional<double>(LoudnessOf(energy)) : std::nullopt;
    };
    LoudnessReading reading;
    if (const std::optional<double> gated = gating_->GatedMean(kIntegratedGate))
        reading.integratedLufs = loudness(*gated);
    if (reading.integratedLufs)
        reading.rangeLu = shortTerm_->Range();
    if (anyMomentary_)
        reading.maxMomentaryLufs = loudness(maxMomentary_);
    if (anyShortTerm_)
        reading.maxShortTermLufs = loudness(maxShortTerm_);
    return reading;
}

}  // namespace kelvorin
