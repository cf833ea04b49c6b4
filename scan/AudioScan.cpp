#include "AudioScan.h"

#include "LoudnessMeter.h"
#include "TruePeak.h"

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


namespace kelvorin {

namespace {

// Bytes per read; a measuring reader also holds the block decoded, at most
// kBlockSamples floats, and the true peak one channel of it twice. A few
// readers at most, so a scan stays near 10 MiB whatever the file's size.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
constexpr std::size_t kBlockSamples = std::size_t{1} << 18;
// A file smaller than this is measured by one thread: threads cost more
// than they save.
constexpr std::int64_t kSplitBytes = std::int64_t{1} << 20;
// Sums of levels are kept per this many frames, and stretches start on
// such a boundary, so that the sums are added in the same order however the
// file is split.
constexpr std::int64_t kSumFrames = std::int64_t{1} << 16;
// The stretches of levels and true peak beside the loudness meter: each
// reader holds a few MiB, and the meter, which runs in order, sets the pace.
constexpr int kMostLevelParts = 3;

constexpr std::array<std::uint8_t, 4> kMd5Id{'M', 'D', '5', ' '};
constexpr std::array<std::uint8_t, 4> kBextId{'b', 'e', 'x', 't'};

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
    double sum = 0;         // of the current kSumFrames
    double sumSquares = 0;
    std::vector<double> sums, squares;  // of each kSumFrames before
    std::int64_t invalid = 0;           // samples that are no sound
    std::optional<std::int64_t> firstInvalid;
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
        while (frames > 0) {
            const auto n = static_cast<std::size_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(frames), kSumFrames - position_ % kSumFrames));
            for (std::size_t c = 0; c < count; ++c)
                AddChannel(samples + c, count, n, channels_[c]);
            position_ += static_cast<std::int64_t>(n);
            if (position_ % kSumFrames == 0)
                CloseSums();
            samples += n * count;
            frames -= n;
        }
    }

    void Finish()
    {
        if (position_ % kSumFrames != 0)
            CloseSums();
        for (ChannelMeter& m : channels_)
            for (Runs* runs : {&m.zero, &m.high, &m.low})
                runs->Finish(position_);
    }

    std::vector<ChannelMeter>& Channels() { return channels_; }

private:
    void CloseSums()
    {
        for (ChannelMeter& m : channels_) {
            m.sums.push_back(m.sum);
            m.squares.push_back(m.sumSquares);
            m.sum = m.sumSquares = 0;
        }
    }

    void AddChannel(const float* x, std::size_t stride, std::size_t frames, ChannelMeter& m)
    {
        double peak = m.peak, sum = m.sum, squares = m.sumSquares;
        const float high = limits_.high, low = limits_.low, silence = limits_.silence;
        for (std::size_t f = 0; f < frames; ++f, x += stride) {
            const float v = *x;
            if (std::isnan(v)) {
                // Decoded from a sample that is no sound: neither a level
                // nor silence, and it ends every run.
                const std::int64_t at = position_ + static_cast<std::int64_t>(f);
                ++m.invalid;
                if (!m.firstInvalid)
                    m.firstInvalid = at;
                m.zero.Step(false, at, limits_.dropoutFrames);
                m.high.Step(false, at, limits_.clipRun);
                m.low.Step(false, at, limits_.clipRun);
                continue;
            }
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
        m.sum = sum;
        m.sumSquares = squares;
    }

    std::vector<ChannelMeter> channels_;
    Limits limits_;
    std::int64_t position_ = 0;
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
    std::vector<double> weights;  // of each channel in the loudness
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
Limits LimitsOf(const FrameLayout& layout, std::int32_t rate, const ScanSettings& settings)
{
    const FullScale full = FullScaleOf(layout);
    Limits limits;
    limits.high = static_cast<float>(full.positive);
    limits.low = static_cast<float>(full.negative);
    // A-law has no code for zero: its two smallest codes are its silence.
    limits.silence = layout.kind == SampleKind::ALaw ? static_cast<float>(8.0 / 32768.0) : 0.0f;
    if (settings.silenceBelowDbfs) {
        // Silence is every magnitude below the level asked for.
        const double below = std::pow(10.0, *settings.silenceBelowDbfs / 20);
        float quiet = static_cast<float>(below);
        if (static_cast<double>(quiet) >= below)
            quiet = std::nextafter(quiet, 0.0f);
        limits.silence = std::max(limits.silence, quiet);
    }
    limits.clipRun = std::max(1, settings.clipRun);
    limits.dropoutFrames =
        std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(settings.dropoutSeconds * rate - 1e-9)));
    return limits;
}

// One job's part of the scan, over frames [first, end) of the data.
struct Job {
    std::int64_t first = 0;
    std::int64_t end = 0;
    bool levels = false;    // levels, clipping and silence
    bool loudness = false;  // the loudness meter, over the whole sound in order
    bool md5 = false;       // every byte of the body, through its end
    bool truePeak = false;  // with the levels
};

struct JobResult {
    bool ok = true;
    std::vector<ChannelMeter> channels;
    std::optional<EnvelopeMeter> envelope;
    std::vector<float> truePeaks;
    std::optional<LoudnessReading> loudness;
    std::optional<Md5Digest> md5;
};

// What is measured of the decoded samples of one job: every decoded block
// passes through Add, the one place a further measure would join.
class Measures {
public:
    Measures(const Source& source, const Limits& limits, const Job& job, int envelopeColumns)
        : levels_(source.layout.channels, limits)
    {
        if (job.levels && envelopeColumns > 0)
            envelope_.emplace(source.layout.channels, source.frames, envelopeColumns, job.first);
        if (job.levels && job.truePeak)
            truePeak_ = std::make_unique<TruePeakMeter>(source.layout.channels, source.rate);
        if (job.loudness)
            loudness_ = std::make_unique<LoudnessMeter>(source.rate, source.weights);
        measureLevels_ = job.levels;
    }

    bool Decodes() const { return measureLevels_ || loudness_; }
    TruePeakMeter* TruePeak() const { return truePeak_.get(); }

    void Add(const float* samples, std::size_t frames)
    {
        if (measureLevels_)
            levels_.Add(samples, frames);
        if (truePeak_)
            truePeak_->Add(samples, frames);
        if (loudness_)
            loudness_->Add(samples, frames);
        if (envelope_)
            envelope_->Add(samples, frames);
    }

    void Finish(JobResult& result)
    {
        if (measureLevels_) {
            levels_.Finish();
            result.channels = std::move(levels_.Channels());
        }
        if (truePeak_)
            result.truePeaks = truePeak_->Peaks();
        if (loudness_)
            result.loudness = loudness_->Read();
        result.envelope = std::move(envelope_);
    }

private:
    LevelMeter levels_;
    bool measureLevels_ = false;
    std::unique_ptr<TruePeakMeter> truePeak_;
    std::unique_ptr<LoudnessMeter> loudness_;
    std::optional<EnvelopeMeter> envelope_;
};

class Scanner {
public:
    Scanner(InputFile& file, const Source& source, const ScanSettings& settings, ScanProgress& progress)
        : file_(file), source_(source), progress_(progress), limits_(LimitsOf(source.layout, source.rate, settings)),
          envelopeColumns_(settings.envelopeColumns)
    {}

    JobResult Run(const Job& job)
    {
        JobResult result;
        const FrameLayout& layout = source_.layout;
        const std::size_t block = MeasureBlockBytes(layout);
        std::vector<std::uint8_t> bytes;
        Measures measures(source_, limits_, job, envelopeColumns_);
        std::vector<float> samples;
        if (measures.Decodes())
            samples.resize(static_cast<std::size_t>(std::min<std::int64_t>(
                               static_cast<std::int64_t>(block) / layout.frameBytes,
                               std::max<std::int64_t>(1, job.end - job.first))) *
                           static_cast<std::size_t>(layout.channels));
        if (measures.TruePeak() && job.first > 0)
            result.ok = Prime(job.first, *measures.TruePeak());
        Md5 md5;
        const std::int64_t from = job.first * layout.frameBytes;
        const std::int64_t to = job.md5 ? source_.bytes : job.end * layout.frameBytes;
        const std::int64_t measuredEnd = job.end * layout.frameBytes;
        std::int64_t at = from;
        result.ok = result.ok &&
                    ReadStretch(file_, source_, from, to, block, progress_, true, bytes,
                                [&](const std::uint8_t* data, std::size_t size) {
                                    if (job.md5)
                                        md5.Update(data, size);
                                    const std::int64_t wanted = std::clamp<std::int64_t>(
                                        measuredEnd - at, 0, static_cast<std::int64_t>(size));
                                    const auto frames = static_cast<std::size_t>(wanted / layout.frameBytes);
                                    at += static_cast<std::int64_t>(size);
                                    if (frames == 0 || !measures.Decodes())
                                        return;
                                    DecodeFrames(data, frames, layout, samples.data());
                                    measures.Add(samples.data(), frames);
                                });
        measures.Finish(result);
        if (job.md5)
            result.md5 = md5.Finish();
        return result;
    }

private:
    // The frames just before a stretch, for the oversampling filter alone.
    bool Prime(std::int64_t first, TruePeakMeter& meter)
    {
        const FrameLayout& layout = source_.layout;
        const std::int64_t begin = std::max<std::int64_t>(0, first - static_cast<std::int64_t>(meter.Overlap()));
        const std::size_t block = MeasureBlockBytes(layout);
        std::vector<std::uint8_t> bytes;
        std::vector<float> samples(static_cast<std::size_t>(first - begin) * static_cast<std::size_t>(layout.channels));
        return ReadStretch(file_, source_, begin * layout.frameBytes, first * layout.frameBytes, block, progress_,
                           false, bytes, [&](const std::uint8_t* data, std::size_t size) {
                               const auto frames = size / static_cast<std::size_t>(layout.frameBytes);
                               DecodeFrames(data, frames, layout, samples.data());
                               meter.Prime(samples.data(), frames);
                           });
    }

    InputFile& file_;
    const Source& source_;
    ScanProgress& progress_;
    Limits limits_;
    int envelopeColumns_;
};

double Decibels(double level) { return 20 * std::log10(level); }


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
    // In order, block by block: the same sum however the file was split.
    double sum = 0, squares = 0;
    for (const double s : m.sums)
        sum += s;
    for (const double s : m.squares)
        squares += s;
    const std::int64_t sound = frames - m.invalid;
    levels.rms = sound > 0 ? std::sqrt(squares / static_cast<double>(sound)) : 0;
    levels.dcOffset = sound > 0 ? sum / static_cast<double>(sound) : 0;
    levels.invalidSamples = m.invalid;
    if (m.firstInvalid)
        levels.firstInvalidSeconds = static_cast<double>(*m.firstInvalid) / rate;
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
std::vector<ChannelMeter> JoinChannels(std::vector<const JobResult*>& parts, const Limits& limits)
{
    std::vector<ChannelMeter> joined = parts.front()->channels;
    for (std::size_t p = 1; p < parts.size(); ++p)
        for (std::size_t c = 0; c < joined.size(); ++c) {
            ChannelMeter& into = joined[c];
            const ChannelMeter& next = parts[p]->channels[c];
            if (!into.firstInvalid && next.firstInvalid)
                into.firstInvalid = into.zero.length + *next.firstInvalid;
            into.invalid += next.invalid;
            into.peak = std::max(into.peak, next.peak);
            into.sums.insert(into.sums.end(), next.sums.begin(), next.sums.end());
            into.squares.insert(into.squares.end(), next.squares.begin(), next.squares.end());
            into.zero = JoinRuns(into.zero, next.zero, limits.dropoutFrames);
            into.high = JoinRuns(into.high, next.high, limits.clipRun);
            into.low = JoinRuns(into.low, next.low, limits.clipRun);
        }
    return joined;
}

std::optional<WaveEnvelope> JoinEnvelopes(const std::vector<const JobResult*>& parts)
{
    if (parts.empty() || !parts.front()->envelope)
        return std::nullopt;
    EnvelopeMeter joined = *parts.front()->envelope;
    for (std::size_t p = 1; p < parts.size(); ++p)
        joined.Join(*parts[p]->envelope);
    return joined.Envelope();
}

// The meter's reading and each channel's true peak, which is never below the
// samples' own peak (and is only that from 192 kHz on).
LoudnessFigures LoudnessOf(const LoudnessReading& reading, const std::vector<const JobResult*>& parts,
                           std::vector<ChannelLevels>& channels)
{
    LoudnessFigures figures;
    figures.integratedLufs = reading.integratedLufs;
    figures.rangeLu = reading.rangeLu;
    figures.maxMomentaryLufs = reading.maxMomentaryLufs;
    figures.maxShortTermLufs = reading.maxShortTermLufs;
    double highest = 0;
    for (std::size_t c = 0; c < channels.size(); ++c) {
        double peak = channels[c].peak;
        for (const JobResult* part : parts)
            peak = std::max(peak, static_cast<double>(part->truePeaks[c]));
        channels[c].truePeak = peak;
        highest = std::max(highest, peak);
    }
    figures.truePeakDbtp = highest > 0 ? std::optional<double>(Decibels(highest)) : std::nullopt;
    return figures;
}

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

// The jobs one file is measured in. On one thread, one job does all; on
// more, one job runs the loudness meter and the MD5 over the whole file in
// order, and the levels and true peak, which split exactly, are measured
// in stretches by the other threads. Every way gives the same figures.
// Whether the file is still the one the walk saw: the same file, size and
// modification time, through this handle and under its name, as the repair
// checks it.
bool IsAsInspected(const Inspection& inspection, const InputFile& input, FileSystem& files)
{
    const std::optional<FileFacts> open = input.Facts();
    if (open ? *open != *inspection.file : input.Length() != inspection.file->size)
        return false;
    return files.QueryFile(inspection.path) == inspection.file;
}

// The data read as bytes alone, for its MD5.
FrameLayout BytesOnly()
{
    FrameLayout layout;
    layout.kind = SampleKind::Unsigned8;
    layout.sampleBytes = 1;
    layout.frameBytes = 1;
    layout.channels = 1;
    return layout;
}

std::vector<Job> PlanJobs(const Source& source, const ScanSettings& settings, bool loudness)
{
    // The true peak is part of the loudness.
    if (settings.threads < 2 || source.bytes < kSplitBytes)
        return {{0, source.frames, true, loudness, true, loudness}};
    // The MD5 and the loudness meter's filters each run over the whole
    // sound in order, as jobs of their own, so that neither waits on the
    // other and the processors share out the work more evenly.
    std::vector<Job> jobs{{0, source.frames, false, false, true, false}};
    if (loudness)
        jobs.push_back({0, source.frames, false, true, false, false});
    const std::int64_t parts = std::clamp(settings.threads - 1, 1, kMostLevelParts);
    const std::int64_t sums = (source.frames + kSumFrames - 1) / kSumFrames;
    std::int64_t first = 0;
    for (std::int64_t p = 1; p <= parts; ++p) {
        const std::int64_t end = p == parts ? source.frames : std::min(source.frames, sums * p / parts * kSumFrames);
        if (end > first)
            jobs.push_back({first, end, true, false, false, loudness});
        first = std::max(first, end);
    }
    return jobs;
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
    report.silenceBelowDbfs = settings.silenceBelowDbfs;
    if (!inspection.ok() || !inspection.format || !inspection.file) {
        report.skip = ScanSkip::Rejected;
        return report;
    }
    if (!inspection.data) {
        report.skip = ScanSkip::NoData;
        return report;
    }
    const FormatChunk& format = *inspection.format;
    // Data that cannot be read sample by sample is still hashed.
    std::optional<FrameLayout> layout;
    ScanSkip hashOnly = ScanSkip::None;
    if (IsCompressed(format.encoding)) {
        hashOnly = ScanSkip::Compressed;
    } else {
        layout = ChooseFrameLayout(format);
        if (!layout || format.record.SamplesPerSec <= 0) {
            hashOnly = ScanSkip::NoLayout;
            layout.reset();
        }
    }
    std::string whyNot;
    const std::unique_ptr<InputFile> file = files.OpenForReading(inspection.path, &whyNot);
    if (!file) {
        report.skip = ScanSkip::Unreadable;
        report.reason = whyNot;
        return report;
    }
    if (!IsAsInspected(inspection, *file, files)) {
        report.skip = ScanSkip::Changed;
        return report;
    }
    const DataChunk& data = *inspection.data;
    Source source;
    source.offset = data.bodyOffset;
    source.bytes = std::clamp<std::int64_t>(file->Length() - data.bodyOffset, 0, data.sampleBytes);
    source.layout = layout ? *layout : BytesOnly();
    source.rate = layout ? format.record.SamplesPerSec : 0;
    source.frames = layout ? source.bytes / layout->frameBytes : 0;
    if (layout)
        source.weights = LoudnessWeights(layout->channels, format.extension ? format.extension->channelMask : 0);
    report.bytes = source.bytes;
    report.frames = source.frames;
    report.seconds = layout ? static_cast<double>(source.frames) / source.rate : 0;
    if (targets.md5)
        report.storedMd5 = ReadStoredMd5(*file, *targets.md5);
    if (targets.bext && layout)
        report.stored = ReadStoredLoudness(*file, *targets.bext);

    const bool loudness = layout && settings.loudness && MeasuresLoudnessAt(source.rate);
    const std::vector<Job> jobs =
        layout ? PlanJobs(source, settings, loudness) : std::vector<Job>{{0, 0, false, false, true, false}};
    // Each byte is read once by each whole pass: the MD5's, the loudness
    // meter's, and the stretches' together.
    const int passes = jobs.size() == 1 ? 1 : static_cast<int>(std::count_if(jobs.begin(), jobs.end(), [](const Job& job) {
                                                  return job.md5 || job.loudness;
                                              })) + 1;
    ScanProgress progress(settings, passes, source.bytes);
    std::vector<JobResult> results(jobs.size());
    std::atomic<bool> changed{false};
    {
        // The first job on this thread, the others beside it, each through
        // a handle of its own to the same file as inspected.
        std::vector<std::thread> helpers;
        for (std::size_t j = 1; j < jobs.size(); ++j)
            helpers.emplace_back([&, j] {
                std::unique_ptr<InputFile> own = files.OpenForReading(inspection.path);
                if (!own || !IsAsInspected(inspection, *own, files)) {
                    results[j].ok = false;
                    changed = changed || own != nullptr;
                    return;
                }
                results[j] = Scanner(*own, source, settings, progress).Run(jobs[j]);
            });
        results[0] = Scanner(*file, source, settings, progress).Run(jobs[0]);
        for (std::thread& helper : helpers)
            helper.join();
    }
    // Bytes read from a file written meanwhile belong to no one state of it.
    if (changed || !IsAsInspected(inspection, *file, files)) {
        report.skip = ScanSkip::Changed;
        return report;
    }
    const bool whole = std::all_of(results.begin(), results.end(), [](const JobResult& r) { return r.ok; });
    if (!whole) {
        report.skip = progress.Cancelled() ? ScanSkip::Cancelled : ScanSkip::ReadFailed;
        return report;
    }
    report.md5 = results[0].md5;
    if (!report.md5) {
        report.skip = ScanSkip::NoMd5;
        return report;
    }
    if (!layout) {
        report.skip = hashOnly;
        return report;
    }
    std::vector<const JobResult*> levelParts;
    for (std::size_t j = 0; j < jobs.size(); ++j)
        if (jobs[j].levels)
            levelParts.push_back(&results[j]);
    const Limits limits = LimitsOf(source.layout, source.rate, settings);
    for (const ChannelMeter& meter : JoinChannels(levelParts, limits))
        report.channels.push_back(LevelsOf(meter, limits, source.rate, source.frames));
    for (const JobResult& result : results)
        if (result.loudness)
            report.loudness = LoudnessOf(*result.loudness, levelParts, report.channels);
    report.envelope = JoinEnvelopes(levelParts);
    return report;
}

}  // namespace kelvorin
