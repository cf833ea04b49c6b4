#include "AudioScan.h"

#include "inspect/BextFields.h"
#include "inspect/ChunkId.h"
#include "inspect/LittleEndian.h"
#include "inspect/SampleDecoding.h"
#include "platform/Text.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#ifdef KELVORIN_HAVE_EBUR128
#include <ebur128.h>
#endif

namespace kelvorin {

namespace {

// Bytes per read; a measuring reader also holds the block decoded, at most
// kBlockSamples floats. Three readers at most, so a scan stays near 6 MiB
// whatever the file's size.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
constexpr std::size_t kBlockSamples = std::size_t{1} << 18;
// A file shorter than this is measured by one thread: splitting costs more
// than it saves.
constexpr double kSplitSeconds = 60;
// Frames fed to the second half's meter before its first, so that the
// oversampling filter starts full; longer than its taps at every rate.
constexpr std::int64_t kWarmUpFrames = 64;
// The loudness library holds the last 3 s of every channel in doubles, so
// its memory follows the rate times the channels a header declares: up to
// eight channels at 48 kHz (or two at 192 kHz) it stays near 10 MiB a
// meter; beyond, no loudness is measured. The split, which holds two meters
// and the seam's, stops at half that.
constexpr std::int64_t kMostLoudnessSamplesPerSecond = 8 * 48000;
constexpr std::int64_t kMostSplitSamplesPerSecond = kMostLoudnessSamplesPerSecond / 2;
// The short-term window, and how much of it the second half re-reads before
// its start so that no window across the split is missed.
constexpr double kShortTermSeconds = 3.0;
// Longer sound is measured in the loudness library's bounded histogram.
constexpr double kExactLoudnessSeconds = 4 * 3600.0;

constexpr std::array<std::uint8_t, 4> kMd5Id{'M', 'D', '5', ' '};
constexpr std::array<std::uint8_t, 4> kBextId{'b', 'e', 'x', 't'};

// Runs of samples that meet a condition (exact zero, full scale) in one
// stretch of a channel: the run at its start, the run at its end, and the
// runs of at least `minimum` between, which are bounded on both sides.
// Two stretches side by side join into the runs of both.
struct Runs {
    std::int64_t length = 0;  // samples in the stretch
    std::int64_t prefix = 0;
    std::int64_t suffix = 0;
    std::int64_t inner = 0;   // inner runs of at least the minimum
    std::optional<std::int64_t> firstInner;
    // While counting:
    std::int64_t current = 0;
    bool broken = false;  // a sample outside any run was met

    void Step(bool hit, std::int64_t position, std::int64_t minimum)
    {
        if (hit) {
            ++current;
            return;
        }
        if (!broken) {
            prefix = current;
            broken = true;
        } else if (current >= minimum) {
            ++inner;
            if (!firstInner)
                firstInner = position - current;
        }
        current = 0;
    }

    bool Settled() const { return broken && current == 0; }

    void Finish(std::int64_t samples)
    {
        length = samples;
        if (!broken)
            prefix = samples;
        suffix = !broken ? samples : current;
    }

    bool Whole() const { return prefix == length; }
};

Runs JoinRuns(const Runs& a, const Runs& b, std::int64_t minimum)
{
    Runs joined;
    joined.length = a.length + b.length;
    joined.prefix = a.Whole() ? a.length + b.prefix : a.prefix;
    joined.suffix = b.Whole() ? b.length + a.suffix : b.suffix;
    joined.inner = a.inner + b.inner;
    joined.firstInner = a.firstInner;
    if (!a.Whole() && !b.Whole() && a.suffix + b.prefix >= minimum) {
        ++joined.inner;
        if (!joined.firstInner)
            joined.firstInner = a.length - a.suffix;
    }
    if (!joined.firstInner && b.firstInner)
        joined.firstInner = a.length + *b.firstInner;
    joined.broken = true;
    return joined;
}

// One channel's sums and runs over a stretch.
struct ChannelMeter {
    double peak = 0;
    double sum = 0;
    double sumSquares = 0;
    Runs zero, high, low;  // exact silence, positive and negative full scale
    bool settled = false;
};

struct Limits {
    float high = 1;
    float low = -1;
    float silence = 0;  // magnitudes up to this are digital silence
    std::int64_t clipRun = 3;
    std::int64_t dropoutFrames = 1;
};

// Levels, clipping and silence of interleaved samples, channel by channel.
class LevelMeter {
public:
    LevelMeter(int channels, const Limits& limits) : channels_(static_cast<std::size_t>(channels)), limits_(limits) {}

    void Add(const float* samples, std::size_t frames)
    {
        const std::size_t count = channels_.size();
        for (std::size_t c = 0; c < count; ++c)
            AddChannel(samples + c, count, frames, channels_[c]);
        position_ += static_cast<std::int64_t>(frames);
    }

    void Finish()
    {
        for (ChannelMeter& m : channels_)
            for (Runs* runs : {&m.zero, &m.high, &m.low})
                runs->Finish(position_);
    }

    std::vector<ChannelMeter>& Channels() { return channels_; }

private:
    void AddChannel(const float* x, std::size_t stride, std::size_t frames, ChannelMeter& m)
    {
        double peak = m.peak, sum = 0, squares = 0;
        const float high = limits_.high, low = limits_.low, silence = limits_.silence;
        for (std::size_t f = 0; f < frames; ++f, x += stride) {
            const float v = *x;
            const double d = v;
            sum += d;
            squares += d * d;
            peak = std::max(peak, std::fabs(d));
            const bool quiet = std::fabs(v) <= silence;
            const bool top = v >= high;
            const bool bottom = v <= low;
            // Most samples are none of these, and every run is closed.
            if (m.settled && !quiet && !top && !bottom)
                continue;
            const std::int64_t at = position_ + static_cast<std::int64_t>(f);
            m.zero.Step(quiet, at, limits_.dropoutFrames);
            m.high.Step(top, at, limits_.clipRun);
            m.low.Step(bottom, at, limits_.clipRun);
            m.settled = m.zero.Settled() && m.high.Settled() && m.low.Settled();
        }
        m.peak = peak;
        m.sum += sum;
        m.sumSquares += squares;
    }

    std::vector<ChannelMeter> channels_;
    Limits limits_;
    std::int64_t position_ = 0;
};

#ifdef KELVORIN_HAVE_EBUR128
struct StateDeleter {
    void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};
using LoudnessState = std::unique_ptr<ebur128_state, StateDeleter>;
#else
using LoudnessState = std::unique_ptr<int>;
#endif

// EBU R128 through the loudness library, fed 100 ms at a time so that the
// momentary and short-term values are read at every step, as meters show
// them.
class LoudnessMeter {
public:
    LoudnessMeter(int channels, std::int32_t rate, bool whole, bool histogram) : channels_(channels)
    {
#ifdef KELVORIN_HAVE_EBUR128
        // The library keeps every gating block (about 1 MiB an hour) unless
        // asked for its histogram, which is bounded but rounds the integrated
        // value to its bins (a few hundredths of an LU): exact up to a length
        // that fits the memory allowed, bounded beyond.
        const int mode = whole ? EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK |
                                     (histogram ? EBUR128_MODE_HISTOGRAM : 0)
                               : EBUR128_MODE_S;
        state_.reset(ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate), mode));
        step_ = rate / 10;
        truePeaks_.assign(static_cast<std::size_t>(channels), 0.0);
#else
        (void)rate;
        (void)whole;
        (void)histogram;
#endif
    }

    bool Ready() const { return state_ != nullptr && step_ > 0; }

    // Frames before the stretch, only to fill the filters.
    void WarmUp(const float* samples, std::size_t frames)
    {
#ifdef KELVORIN_HAVE_EBUR128
        ebur128_add_frames_float(state_.get(), samples, frames);
#else
        (void)samples;
        (void)frames;
#endif
    }

    void Add(const float* samples, std::size_t frames)
    {
#ifdef KELVORIN_HAVE_EBUR128
        while (frames > 0) {
            const std::size_t n = std::min<std::size_t>(frames, static_cast<std::size_t>(step_ - inStep_));
            ebur128_add_frames_float(state_.get(), samples, n);
            ReadTruePeaks();
            inStep_ += static_cast<std::int64_t>(n);
            fed_ += static_cast<std::int64_t>(n);
            if (inStep_ == step_) {
                inStep_ = 0;
                ReadWindows();
            }
            samples += n * static_cast<std::size_t>(channels_);
            frames -= n;
        }
#else
        (void)samples;
        (void)frames;
#endif
    }

    ebur128_state* State() const
    {
#ifdef KELVORIN_HAVE_EBUR128
        return state_.get();
#else
        return nullptr;
#endif
    }
    double maxMomentary = -std::numeric_limits<double>::infinity();
    double maxShortTerm = -std::numeric_limits<double>::infinity();
    const std::vector<double>& TruePeaks() const { return truePeaks_; }

private:
#ifdef KELVORIN_HAVE_EBUR128
    void ReadTruePeaks()
    {
        double peak = 0;
        for (int c = 0; c < channels_; ++c)
            if (ebur128_prev_true_peak(state_.get(), static_cast<unsigned>(c), &peak) == EBUR128_SUCCESS)
                truePeaks_[static_cast<std::size_t>(c)] = std::max(truePeaks_[static_cast<std::size_t>(c)], peak);
    }

    // A window counts once it is full: 400 ms, 3 s.
    void ReadWindows()
    {
        double value = 0;
        if (fed_ >= 4 * step_ && ebur128_loudness_momentary(state_.get(), &value) == EBUR128_SUCCESS)
            maxMomentary = std::max(maxMomentary, value);
        if (fed_ >= 30 * step_ && ebur128_loudness_shortterm(state_.get(), &value) == EBUR128_SUCCESS)
            maxShortTerm = std::max(maxShortTerm, value);
    }
#endif

    int channels_;
    LoudnessState state_;
    std::int64_t step_ = 0;
    std::int64_t inStep_ = 0;
    std::int64_t fed_ = 0;
    std::vector<double> truePeaks_;
};

// What all readers of one scan share: the bytes done, and whether to stop.
class ScanProgress {
public:
    ScanProgress(const ScanSettings& settings, int passes, std::int64_t total)
        : settings_(settings), passes_(passes), total_(total)
    {}

    // False once the scan is cancelled.
    bool Advance(std::int64_t bytes)
    {
        const std::int64_t done = done_ += bytes;
        if (settings_.progress) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!cancelled_ && !settings_.progress(done / passes_, total_))
                cancelled_ = true;
        }
        return !cancelled_;
    }

    bool Cancelled() const { return cancelled_; }

private:
    const ScanSettings& settings_;
    int passes_;
    std::int64_t total_;
    std::atomic<std::int64_t> done_{0};
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
};

// Where the sound lies and how it is read.
struct Source {
    std::int64_t offset = 0;  // of the data chunk's body
    std::int64_t bytes = 0;   // of the body present in the file
    FrameLayout layout;
    std::int32_t rate = 0;
    std::int64_t frames = 0;  // whole frames in those bytes
};

// Reads [from, to) of the body in blocks of at most `block` bytes and hands
// each to `use`. False when the file stops short or the scan is cancelled.
template <typename Use>
bool ReadStretch(InputFile& file, const Source& source, std::int64_t from, std::int64_t to, std::size_t block,
                 ScanProgress& progress, bool counts, std::vector<std::uint8_t>& buffer, Use use)
{
    // A small file gets a small buffer: thousands of them cost no more
    // than their bytes.
    block = static_cast<std::size_t>(std::clamp<std::int64_t>(to - from, 1, static_cast<std::int64_t>(block)));
    buffer.resize(block);
    for (std::int64_t at = from; at < to;) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(block), to - at));
        const std::size_t got = file.ReadAt(source.offset + at, buffer.data(), want);
        if (got != want)
            return false;
        use(buffer.data(), got);
        at += static_cast<std::int64_t>(got);
        if (!progress.Advance(counts ? static_cast<std::int64_t>(got) : 0))
            return false;
    }
    return true;
}

// A block of whole frames that fits both the read and the decoded limit.
std::size_t MeasureBlockBytes(const FrameLayout& layout)
{
    const auto frameBytes = static_cast<std::size_t>(layout.frameBytes);
    const std::size_t frames =
        std::max<std::size_t>(1, std::min(kBlockBytes / frameBytes, kBlockSamples / static_cast<std::size_t>(layout.channels)));
    return frames * frameBytes;
}

// One stretch of frames measured by one thread.
struct Stretch {
    std::int64_t first = 0;  // frame
    std::int64_t end = 0;
    bool warmUp = false;     // the frames just before it fill the loudness filters
    bool md5 = false;        // this reader also hashes every byte of the body
};

struct StretchResult {
    bool ok = true;
    std::vector<ChannelMeter> channels;
    std::unique_ptr<LoudnessMeter> loudness;
    std::unique_ptr<LoudnessMeter> seam;  // the windows across the split
    std::optional<Md5Digest> md5;
};

Limits LimitsOf(const FrameLayout& layout, std::int32_t rate, const ScanSettings& settings)
{
    const FullScale full = FullScaleOf(layout);
    Limits limits;
    limits.high = static_cast<float>(full.positive);
    limits.low = static_cast<float>(full.negative);
    // A-law has no code for zero: its two smallest codes are its silence.
    limits.silence = layout.kind == SampleKind::ALaw ? static_cast<float>(8.0 / 32768.0) : 0.0f;
    limits.clipRun = std::max(1, settings.clipRun);
    limits.dropoutFrames =
        std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(settings.dropoutSeconds * rate - 1e-9)));
    return limits;
}

class Scanner {
public:
    Scanner(InputFile& file, const Source& source, const ScanSettings& settings, ScanProgress& progress)
        : file_(file), source_(source), settings_(settings), progress_(progress),
          limits_(LimitsOf(source.layout, source.rate, settings))
    {}

    StretchResult Measure(const Stretch& stretch)
    {
        StretchResult result;
        const FrameLayout& layout = source_.layout;
        const std::size_t block = MeasureBlockBytes(layout);
        std::vector<std::uint8_t> bytes;
        const std::int64_t blockFrames = std::min<std::int64_t>(
            static_cast<std::int64_t>(block) / layout.frameBytes, std::max<std::int64_t>(1, stretch.end - stretch.first));
        std::vector<float> samples(static_cast<std::size_t>(blockFrames) * static_cast<std::size_t>(layout.channels));
        LevelMeter levels(layout.channels, limits_);
        if (settings_.loudness &&
            std::int64_t{layout.channels} * source_.rate <= kMostLoudnessSamplesPerSecond) {
            result.loudness = std::make_unique<LoudnessMeter>(layout.channels, source_.rate, true, Histogram());
            if (!result.loudness->Ready())
                result.loudness.reset();
        }
        if (result.loudness && stretch.warmUp)
            result.ok = MeasureSeam(stretch, result) && WarmUp(stretch, *result.loudness);
        Md5 md5;
        const std::int64_t from = stretch.first * layout.frameBytes;
        const std::int64_t to = stretch.md5 ? source_.bytes : stretch.end * layout.frameBytes;
        const std::int64_t measuredEnd = stretch.end * layout.frameBytes;
        std::int64_t at = from;
        result.ok = result.ok &&
                    ReadStretch(file_, source_, from, to, block, progress_, true, bytes,
                                [&](const std::uint8_t* data, std::size_t size) {
                                    if (stretch.md5)
                                        md5.Update(data, size);
                                    const std::int64_t wanted = std::clamp<std::int64_t>(measuredEnd - at, 0,
                                                                                         static_cast<std::int64_t>(size));
                                    const auto frames = static_cast<std::size_t>(wanted / layout.frameBytes);
                                    at += static_cast<std::int64_t>(size);
                                    if (frames == 0)
                                        return;
                                    DecodeFrames(data, frames, layout, samples.data());
                                    levels.Add(samples.data(), frames);
                                    if (result.loudness)
                                        result.loudness->Add(samples.data(), frames);
                                    if (result.seam && seamLeft_ > 0) {
                                        const auto n = static_cast<std::size_t>(
                                            std::min<std::int64_t>(seamLeft_, static_cast<std::int64_t>(frames)));
                                        result.seam->Add(samples.data(), n);
                                        seamLeft_ -= static_cast<std::int64_t>(n);
                                    }
                                });
        levels.Finish();
        result.channels = std::move(levels.Channels());
        if (stretch.md5)
            result.md5 = md5.Finish();
        return result;
    }

    // The MD5 alone, beside the measures, over every byte of the body.
    std::optional<Md5Digest> Hash()
    {
        Md5 md5;
        std::vector<std::uint8_t> bytes;
        if (!ReadStretch(file_, source_, 0, source_.bytes, kBlockBytes, progress_, true, bytes,
                         [&](const std::uint8_t* data, std::size_t size) { md5.Update(data, size); }))
            return std::nullopt;
        return md5.Finish();
    }

private:
    // Every stretch of one file measures alike, so that they can be joined.
    bool Histogram() const { return static_cast<double>(source_.frames) > kExactLoudnessSeconds * source_.rate; }

    // The momentary and short-term windows that end in the first seconds of
    // the second half reach back into the first: a meter of those windows
    // alone reads the short-term span before the split and as much after.
    bool MeasureSeam(const Stretch& stretch, StretchResult& result)
    {
        const auto span = static_cast<std::int64_t>(std::ceil(kShortTermSeconds * source_.rate));
        const std::int64_t step = std::max<std::int32_t>(1, source_.rate / 10);
        const std::int64_t back = std::min(stretch.first, (span + step - 1) / step * step);
        result.seam = std::make_unique<LoudnessMeter>(source_.layout.channels, source_.rate, false, false);
        if (!result.seam->Ready())
            return true;
        seamLeft_ = span;
        return FeedBefore(stretch.first - back, stretch.first, *result.seam, false);
    }

    bool WarmUp(const Stretch& stretch, LoudnessMeter& meter)
    {
        return FeedBefore(std::max<std::int64_t>(0, stretch.first - kWarmUpFrames), stretch.first, meter, true);
    }

    bool FeedBefore(std::int64_t first, std::int64_t end, LoudnessMeter& meter, bool warmUp)
    {
        const FrameLayout& layout = source_.layout;
        const std::size_t block = MeasureBlockBytes(layout);
        std::vector<std::uint8_t> bytes;
        std::vector<float> samples(block / static_cast<std::size_t>(layout.frameBytes) *
                                   static_cast<std::size_t>(layout.channels));
        return ReadStretch(file_, source_, first * layout.frameBytes, end * layout.frameBytes, block, progress_, false,
                           bytes, [&](const std::uint8_t* data, std::size_t size) {
                               const auto frames = size / static_cast<std::size_t>(layout.frameBytes);
                               DecodeFrames(data, frames, layout, samples.data());
                               if (warmUp)
                                   meter.WarmUp(samples.data(), frames);
                               else
                                   meter.Add(samples.data(), frames);
                           });
    }

    InputFile& file_;
    const Source& source_;
    const ScanSettings& settings_;
    ScanProgress& progress_;
    Limits limits_;
    std::int64_t seamLeft_ = 0;
};

double Decibels(double level) { return 20 * std::log10(level); }

std::optional<double> Finite(double value)
{
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

std::optional<double> RunTime(const Runs& runs, std::int64_t minimum, std::int32_t rate, std::int64_t* count)
{
    *count = runs.inner;
    std::optional<std::int64_t> first = runs.firstInner;
    if (runs.prefix >= minimum) {
        ++*count;
        first = 0;
    }
    if (!runs.Whole() && runs.suffix >= minimum) {
        ++*count;
        if (!first)
            first = runs.length - runs.suffix;
    }
    if (!first)
        return std::nullopt;
    return static_cast<double>(*first) / rate;
}

ChannelLevels LevelsOf(const ChannelMeter& m, const Limits& limits, std::int32_t rate, std::int64_t frames)
{
    ChannelLevels levels;
    levels.peak = m.peak;
    levels.rms = frames > 0 ? std::sqrt(m.sumSquares / static_cast<double>(frames)) : 0;
    levels.dcOffset = frames > 0 ? m.sum / static_cast<double>(frames) : 0;
    std::int64_t high = 0, low = 0;
    const std::optional<double> firstHigh = RunTime(m.high, limits.clipRun, rate, &high);
    const std::optional<double> firstLow = RunTime(m.low, limits.clipRun, rate, &low);
    levels.clippedRuns = high + low;
    if (firstHigh || firstLow)
        levels.firstClipSeconds = std::min(firstHigh.value_or(HUGE_VAL), firstLow.value_or(HUGE_VAL));
    levels.leadingSilenceSeconds = static_cast<double>(m.zero.prefix) / rate;
    levels.trailingSilenceSeconds = static_cast<double>(m.zero.suffix) / rate;
    levels.dropouts = m.zero.inner;
    if (m.zero.firstInner)
        levels.firstDropoutSeconds = static_cast<double>(*m.zero.firstInner) / rate;
    return levels;
}

// Each channel's meters of the stretches, joined in order.
std::vector<ChannelMeter> JoinChannels(std::vector<StretchResult>& parts, const Limits& limits)
{
    std::vector<ChannelMeter> joined = std::move(parts.front().channels);
    for (std::size_t p = 1; p < parts.size(); ++p)
        for (std::size_t c = 0; c < joined.size(); ++c) {
            ChannelMeter& into = joined[c];
            const ChannelMeter& next = parts[p].channels[c];
            into.peak = std::max(into.peak, next.peak);
            into.sum += next.sum;
            into.sumSquares += next.sumSquares;
            into.zero = JoinRuns(into.zero, next.zero, limits.dropoutFrames);
            into.high = JoinRuns(into.high, next.high, limits.clipRun);
            into.low = JoinRuns(into.low, next.low, limits.clipRun);
        }
    return joined;
}

#ifdef KELVORIN_HAVE_EBUR128
// Integrated loudness and range over the halves' gating blocks together:
// only the few blocks that straddle the split are missing.
LoudnessFigures JoinLoudness(std::vector<StretchResult>& parts, std::vector<ChannelLevels>& channels)
{
    std::vector<ebur128_state*> states;
    LoudnessFigures figures;
    double maxMomentary = -HUGE_VAL, maxShortTerm = -HUGE_VAL;
    std::vector<double> truePeaks(channels.size(), 0.0);
    for (StretchResult& part : parts) {
        states.push_back(part.loudness->State());
        for (const LoudnessMeter* meter : {part.loudness.get(), part.seam.get()})
            if (meter != nullptr) {
                maxMomentary = std::max(maxMomentary, meter->maxMomentary);
                maxShortTerm = std::max(maxShortTerm, meter->maxShortTerm);
            }
        for (std::size_t c = 0; c < truePeaks.size(); ++c)
            truePeaks[c] = std::max(truePeaks[c], part.loudness->TruePeaks()[c]);
    }
    double value = 0;
    if (ebur128_loudness_global_multiple(states.data(), states.size(), &value) == EBUR128_SUCCESS)
        figures.integratedLufs = Finite(value);
    if (figures.integratedLufs &&
        ebur128_loudness_range_multiple(states.data(), states.size(), &value) == EBUR128_SUCCESS)
        figures.rangeLu = Finite(value);
    figures.maxMomentaryLufs = Finite(maxMomentary);
    figures.maxShortTermLufs = Finite(maxShortTerm);
    double highest = 0;
    for (std::size_t c = 0; c < truePeaks.size(); ++c) {
        // The oversampled peak is never below the samples' own.
        const double peak = std::max(truePeaks[c], channels[c].peak);
        channels[c].truePeak = peak;
        highest = std::max(highest, peak);
    }
    figures.truePeakDbtp = highest > 0 ? std::optional<double>(Decibels(highest)) : std::nullopt;
    return figures;
}
#endif

std::optional<double> StoredValue(const std::uint8_t* field)
{
    const std::int16_t value = ReadInt16LE(field);
    if (value == 0x7FFF)
        return std::nullopt;
    return value / 100.0;
}

// The five loudness fields of a bext chunk of version 2 on.
std::optional<LoudnessFigures> ReadStoredLoudness(InputFile& file, const ChunkHeader& chunk)
{
    constexpr std::size_t kEnd = bext::kLoudnessAt + bext::kLoudnessField * bext::kLoudnessFields;
    if (chunk.size < kEnd)
        return std::nullopt;
    std::uint8_t bytes[kEnd - bext::kVersionAt] = {};
    if (file.ReadAt(chunk.offset + 8 + static_cast<std::int64_t>(bext::kVersionAt), bytes, sizeof bytes) !=
        sizeof bytes)
        return std::nullopt;
    if (static_cast<std::uint16_t>(ReadInt16LE(bytes)) < 2)
        return std::nullopt;
    const std::uint8_t* loudness = bytes + (bext::kLoudnessAt - bext::kVersionAt);
    LoudnessFigures stored;
    // Writers that fill in no loudness leave all five fields 0 (libsndfile's
    // version 2): not set, as 0x7FFF is. One 0 among set fields is a value.
    if (std::all_of(loudness, loudness + bext::kLoudnessField * bext::kLoudnessFields,
                    [](std::uint8_t b) { return b == 0; }))
        return stored;
    stored.integratedLufs = StoredValue(loudness);
    stored.rangeLu = StoredValue(loudness + 2);
    stored.truePeakDbtp = StoredValue(loudness + 4);
    stored.maxMomentaryLufs = StoredValue(loudness + 6);
    stored.maxShortTermLufs = StoredValue(loudness + 8);
    return stored;
}

std::optional<Md5Digest> ReadStoredMd5(InputFile& file, const ChunkHeader& chunk)
{
    Md5Digest digest{};
    if (chunk.size != digest.size() || file.ReadAt(chunk.offset + 8, digest.data(), digest.size()) != digest.size())
        return std::nullopt;
    return digest;
}

// The stretches one file is measured in: one, or for a long file on two
// threads with loudness, two halves. The hash rides along with the first
// stretch when the scan has one thread, and runs beside it otherwise.
std::vector<Stretch> PlanStretches(const Source& source, const ScanSettings& settings)
{
    const bool split = settings.threads >= 2 && settings.loudness &&
                       static_cast<double>(source.frames) >= kSplitSeconds * source.rate &&
                       std::int64_t{source.layout.channels} * source.rate <= kMostSplitSamplesPerSecond;
    if (!split)
        return {{0, source.frames, false, settings.threads < 2}};
    // The split falls on a 100 ms step, so that the halves' windows fall
    // where one pass would put them.
    const std::int64_t step = std::max<std::int32_t>(1, source.rate / 10);
    const std::int64_t middle = source.frames / 2 / step * step;
    return {{0, middle, false, false}, {middle, source.frames, true, false}};
}

}  // namespace

Walking ScanTargetListener::OnChunk(const WalkedChunk& chunk)
{
    if (chunk.header.id == kMd5Id)
        targets.md5 = chunk.header;
    else if (chunk.header.id == kBextId)
        targets.bext = chunk.header;
    return ForwardingListener::OnChunk(chunk);
}

ScanReport ScanInspectedFile(const Inspection& inspection, const ScanTargets& targets, FileSystem& files,
                             const ScanSettings& settings)
{
    ScanReport report;
    report.md5Chunk = targets.md5;
    if (!inspection.ok() || !inspection.format || !inspection.file) {
        report.skip = ScanSkip::Rejected;
        return report;
    }
    if (!inspection.data) {
        report.skip = ScanSkip::NoData;
        return report;
    }
    const FormatChunk& format = *inspection.format;
    if (IsCompressed(format.encoding)) {
        report.skip = ScanSkip::Compressed;
        return report;
    }
    const std::optional<FrameLayout> layout = ChooseFrameLayout(format);
    if (!layout || format.record.SamplesPerSec <= 0) {
        report.skip = ScanSkip::NoLayout;
        return report;
    }
    std::string whyNot;
    const std::unique_ptr<InputFile> file = files.OpenForReading(inspection.path, &whyNot);
    if (!file) {
        report.skip = ScanSkip::Unreadable;
        report.reason = whyNot;
        return report;
    }
    const DataChunk& data = *inspection.data;
    Source source;
    source.offset = data.bodyOffset;
    source.bytes = std::clamp<std::int64_t>(file->Length() - data.bodyOffset, 0, data.sampleBytes);
    source.layout = *layout;
    source.rate = format.record.SamplesPerSec;
    source.frames = source.bytes / layout->frameBytes;
    report.bytes = source.bytes;
    report.frames = source.frames;
    report.seconds = static_cast<double>(source.frames) / source.rate;
    if (targets.md5)
        report.storedMd5 = ReadStoredMd5(*file, *targets.md5);
    if (targets.bext)
        report.stored = ReadStoredLoudness(*file, *targets.bext);

    const std::vector<Stretch> stretches = PlanStretches(source, settings);
    const bool hashApart = !stretches.front().md5;
    ScanProgress progress(settings, hashApart ? 2 : 1, source.bytes);
    Scanner scanner(*file, source, settings, progress);
    std::vector<StretchResult> parts(stretches.size());
    std::optional<Md5Digest> hash;
    {
        // The first stretch on this thread, the others and the hash beside it.
        std::vector<std::thread> helpers;
        for (std::size_t s = 1; s < stretches.size(); ++s)
            helpers.emplace_back([&, s] {
                std::unique_ptr<InputFile> own = files.OpenForReading(inspection.path);
                if (!own) {
                    parts[s].ok = false;
                    return;
                }
                Scanner apart(*own, source, settings, progress);
                parts[s] = apart.Measure(stretches[s]);
            });
        if (hashApart)
            helpers.emplace_back([&] {
                std::unique_ptr<InputFile> own = files.OpenForReading(inspection.path);
                if (own)
                    hash = Scanner(*own, source, settings, progress).Hash();
            });
        parts[0] = scanner.Measure(stretches[0]);
        for (std::thread& helper : helpers)
            helper.join();
    }
    if (!hashApart)
        hash = parts[0].md5;
    const bool whole = std::all_of(parts.begin(), parts.end(), [](const StretchResult& p) { return p.ok; }) && hash;
    if (!whole) {
        report.skip = progress.Cancelled() ? ScanSkip::Cancelled : ScanSkip::Unreadable;
        if (!progress.Cancelled())
            report.reason = "the file ended before its data did";
        return report;
    }
    report.md5 = hash;
    const Limits limits = LimitsOf(source.layout, source.rate, settings);
    for (const ChannelMeter& meter : JoinChannels(parts, limits))
        report.channels.push_back(LevelsOf(meter, limits, source.rate, source.frames));
#ifdef KELVORIN_HAVE_EBUR128
    if (std::all_of(parts.begin(), parts.end(), [](const StretchResult& p) { return p.loudness != nullptr; }))
        report.loudness = JoinLoudness(parts, report.channels);
#endif
    return report;
}

int CountScanWarnings(const ScanReport& report)
{
    int warnings = report.Md5Mismatch() ? 1 : 0;
    for (const ChannelLevels& channel : report.channels)
        warnings += (channel.clippedRuns > 0 ? 1 : 0) + (channel.dropouts > 0 ? 1 : 0);
    if (report.stored && report.loudness) {
        const LoudnessFigures& s = *report.stored;
        const LoudnessFigures& m = *report.loudness;
        const std::pair<const std::optional<double>*, const std::optional<double>*> pairs[] = {
            {&s.integratedLufs, &m.integratedLufs},
            {&s.rangeLu, &m.rangeLu},
            {&s.truePeakDbtp, &m.truePeakDbtp},
            {&s.maxMomentaryLufs, &m.maxMomentaryLufs},
            {&s.maxShortTermLufs, &m.maxShortTermLufs}};
        for (const auto& [stored, measured] : pairs)
            if (*stored && *measured && std::fabs(**stored - **measured) > kLoudnessTolerance)
                ++warnings;
    }
    return warnings;
}

std::string Md5Hex(const Md5Digest& digest) { return HexOfBytes(digest.data(), digest.size()); }

}  // namespace kelvorin
