/*
 * Compares the scan's loudness figures on made files with libebur128 fed the same decoded samples,
 * and checks that the per-channel and loudness figures and the MD5 do not change with the thread
 * count. MakeSound builds interleaved frames for each row, Encode quantises them, and FileOf wraps
 * the bytes in a WAVE file. LibraryReference feeds those decoded values in 100 ms blocks, reading
 * the meter after each block. The test scans the file at each thread count, matches every report
 * against the reference, and requires every later report to equal the first exactly.
 */
#include "ScanFixtures.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace kelvorin::scantest {
namespace {

// --- Loudness against libebur128 fed the whole buffer in one pass -------

struct Reference {
    // The defaults stand for no figure: an infinite value means the scan must report none, and a
    // true peak of 0 becomes -inf before comparing.
    double integrated = -HUGE_VAL, range = 0, maxMomentary = -HUGE_VAL, maxShortTerm = -HUGE_VAL, truePeak = 0;
};

// One pass of the library, read every 100 ms for the momentary and
// short-term maxima as the scan reads its own meter.
Reference LibraryReference(const Signal& frames, int channels, int rate)
{
    ebur128_state* state =
        ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate),
                     EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_TRUE_PEAK);
    Reference r;
    // The step is a tenth of a second, rounded to the nearest frame: 44100 gives 4410 and 48000
    // gives 4800.
    const std::size_t step = static_cast<std::size_t>((rate + 5) / 10);
    const std::size_t total = frames.size() / static_cast<std::size_t>(channels);
    // After the n-th block, n * 100 ms of audio has been added.
    for (std::size_t at = 0, n = 1; at < total; at += step, ++n) {
        const std::size_t count = std::min(step, total - at);
        ebur128_add_frames_float(state, frames.data() + at * static_cast<std::size_t>(channels), count);
        // A short last block still counts towards the integrated, range and true-peak figures, but
        // no momentary or short-term value is read after it.
        if (count < step)
            break;
        double value = 0;
        // The 400 ms momentary window fills after 4 blocks and the 3 s short-term window after 30;
        // reading earlier would take a partly filled window as a maximum.
        if (n >= 4 && ebur128_loudness_momentary(state, &value) == EBUR128_SUCCESS)
            r.maxMomentary = std::max(r.maxMomentary, value);
        if (n >= 30 && ebur128_loudness_shortterm(state, &value) == EBUR128_SUCCESS)
            r.maxShortTerm = std::max(r.maxShortTerm, value);
    }
    ebur128_loudness_global(state, &r.integrated);
    ebur128_loudness_range(state, &r.range);
    for (int c = 0; c < channels; ++c) {
        double peak = 0;
        // Each channel's true peak is a linear amplitude; the largest across channels is kept, and
        // it stays 0 on silence.
        ebur128_true_peak(state, static_cast<unsigned>(c), &peak);
        r.truePeak = std::max(r.truePeak, peak);
    }
    ebur128_destroy(&state);
    return r;
}

// Deterministic noise in (-1, 1), each value the mean of four white ones:
// little sound is left in the top half of the band, as in recorded sound.
// (Full-band white noise tells apart how two oversampling filters differ
// near half the rate, a few tenths of a dB, which no standard decides.)
struct Noise {
    std::uint32_t state = 12345;
    float last[3] = {};
    float Next()
    {
        // The state wraps modulo 2^32, and dividing by 2^31 maps it onto [-1, 1).
        state = state * 1664525u + 1013904223u;
        const auto white = static_cast<float>(static_cast<double>(state) / 2147483648.0 - 1.0);
        // Averaging four successive white values is a short low-pass; the first three calls
        // average in zeros from last.
        const float mean = 0.25f * (white + last[0] + last[1] + last[2]);
        last[2] = last[1];
        last[1] = last[0];
        last[0] = white;
        return mean;
    }
};

enum class Sound { Silence, Tone, Noise, Programme, Burst };

struct ReferenceRow {
    const char* name;
    int channels;
    int rate;
    Width width;
    Sound sound;
    double seconds;
    double burstAt;  // Burst: where 3 s of noise start in a -40 dB tone
};

void PrintTo(const ReferenceRow& row, std::ostream* os) { *os << row.name; }

Signal MakeSound(const ReferenceRow& row)
{
    const auto frames = static_cast<std::size_t>(row.seconds * row.rate);
    const auto channels = static_cast<std::size_t>(row.channels);
    Signal s(frames * channels, 0.0f);
    // Every Noise starts from the same seed, so all channels carry one noise sequence, differing
    // only by their gain.
    std::vector<Noise> noises(channels);
    for (std::size_t f = 0; f < frames; ++f) {
        const double t = static_cast<double>(f) / row.rate;
        for (std::size_t c = 0; c < channels; ++c) {
            Noise& noise = noises[c];
            // Each channel its own level, so that the weights show.
            const double gain = 1.0 / (1.0 + 0.5 * static_cast<double>(c));
            double v = 0;
            switch (row.sound) {
            case Sound::Silence: break;
            case Sound::Tone: v = 0.3 * std::sin(2 * kPi * 1000 * t + static_cast<double>(c)); break;
            case Sound::Noise: v = 0.25 * noise.Next(); break;
            case Sound::Programme: {
                const double level = 0.05 + 0.4 * (0.5 + 0.5 * std::sin(2 * kPi * t / 17));
                v = level * std::sin(2 * kPi * 440 * t) + 0.2 * level * std::sin(2 * kPi * 5311 * t);
                break;
            }
            case Sound::Burst:
                // Noise is drawn only inside the burst, so the sequence starts fresh at burstAt.
                v = t >= row.burstAt && t < row.burstAt + 3 ? 0.5 * noise.Next()
                                                            : 0.01 * std::sin(2 * kPi * 1000 * t);
                break;
            }
            s[f * channels + c] = static_cast<float>(gain * v);
        }
    }
    return s;
}

class ReferenceTest : public testing::TestWithParam<ReferenceRow> {};

// The library's one-pass figures, and the very same figures on 1, 2 and 4
// threads: only the loudness meter runs in order, and what is split joins
// exactly.
TEST_P(ReferenceTest, GivesTheOnePassFiguresOnEveryThreadCount)
{
    const ReferenceRow& row = GetParam();
    const Made made = Encode(MakeSound(row), row.width);
    const Bytes file = FileOf(made, row.channels, row.rate, row.width);
    // The reference is given the quantised values the scan decodes, so rounding to 16 or 24 bits
    // does not count against the scan.
    const Reference expected = LibraryReference(made.decoded, row.channels, row.rate);
    std::optional<ScanReport> first;
    for (const int threads : {1, 2, 4}) {
        SCOPED_TRACE(threads);
        ScanSettings settings;
        settings.threads = threads;
        const ScanReport report = Scan(file, settings);
        ASSERT_TRUE(report.loudness);
        const LoudnessFigures& m = *report.loudness;
        const auto near = [](double reference, std::optional<double> measured, double tolerance, const char* what) {
            // An infinite reference means the library produced no figure, and the scan must then
            // report none.
            if (std::isinf(reference)) {
                EXPECT_FALSE(measured) << what;
                return;
            }
            ASSERT_TRUE(measured) << what;
            EXPECT_NEAR(reference, *measured, tolerance) << what;
        };
        near(expected.integrated, m.integratedLufs, 0.01, "integrated");
        // The silence row has no integrated loudness, and its range is not compared.
        if (m.integratedLufs)
            near(expected.range, m.rangeLu, 0.01, "range");
        near(expected.maxMomentary, m.maxMomentaryLufs, 0.01, "momentary");
        near(expected.maxShortTerm, m.maxShortTermLufs, 0.01, "short-term");
        // The linear reference peak goes to dB, e.g. 0.5 gives about -6.02 dBTP; this figure alone
        // gets a 0.1 tolerance.
        near(expected.truePeak > 0 ? Db(expected.truePeak) : -HUGE_VAL, m.truePeakDbtp, 0.1, "true peak");
        // The first thread count's report is kept, and every later one must equal it exactly, not
        // just lie within a tolerance.
        if (!first) {
            first = report;
            continue;
        }
        EXPECT_EQ(first->md5, report.md5);
        EXPECT_EQ(first->loudness->integratedLufs, m.integratedLufs);
        EXPECT_EQ(first->loudness->rangeLu, m.rangeLu);
        EXPECT_EQ(first->loudness->maxMomentaryLufs, m.maxMomentaryLufs);
        EXPECT_EQ(first->loudness->maxShortTermLufs, m.maxShortTermLufs);
        EXPECT_EQ(first->loudness->truePeakDbtp, m.truePeakDbtp);
        for (std::size_t c = 0; c < report.channels.size(); ++c) {
            EXPECT_EQ(first->channels[c].peak, report.channels[c].peak);
            EXPECT_EQ(first->channels[c].truePeak, report.channels[c].truePeak);
            EXPECT_EQ(first->channels[c].rms, report.channels[c].rms);
            EXPECT_EQ(first->channels[c].dcOffset, report.channels[c].dcOffset);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    MadeFiles, ReferenceTest,
    testing::Values(ReferenceRow{"silence_mono_48k_16", 1, 48000, Width::Int16, Sound::Silence, 5, 0},
                    ReferenceRow{"tone_stereo_44k_24", 2, 44100, Width::Int24, Sound::Tone, 8, 0},
                    ReferenceRow{"noise_51_48k_float", 6, 48000, Width::Float, Sound::Noise, 8, 0},
                    ReferenceRow{"noise_stereo_96k_16", 2, 96000, Width::Int16, Sound::Noise, 6, 0},
                    ReferenceRow{"programme_mono_44k_float", 1, 44100, Width::Float, Sound::Programme, 70, 0},
                    // A -40 dB tone with 3 s of noise around the middle of 70 s.
                    ReferenceRow{"burst_before_the_middle", 2, 48000, Width::Int24, Sound::Burst, 70, 33.5},
                    ReferenceRow{"burst_at_the_middle", 1, 48000, Width::Float, Sound::Burst, 70, 35},
                    ReferenceRow{"burst_after_the_middle", 1, 44100, Width::Int16, Sound::Burst, 70, 36.5}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvorin::scantest
