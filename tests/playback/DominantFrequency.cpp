// dominant-frequency RECORDING.raw [RATE]
// Reads a mono s16le recording (as parec writes it) and prints
//   active=SECONDS rms=LEVEL hz=FREQUENCY
// where ACTIVE is the time from the first to the last sample above 1 % of full
// scale, RMS is the level over that stretch (1.0 is full scale) and HZ is the
// strongest whole frequency from 50 to 4000 Hz in up to one second from its
// middle. A silent recording prints active=0 rms=0 hz=0.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace {

std::vector<double> ReadSamples(std::FILE* in)
{
    std::vector<double> samples;
    unsigned char pair[2];
    while (std::fread(pair, 1, 2, in) == 2)
        samples.push_back(static_cast<std::int16_t>(pair[0] | (pair[1] << 8)) / 32768.0);
    return samples;
}

// Goertzel: the power of one frequency in a windowed block.
double PowerAt(const std::vector<double>& block, double hertz, int rate)
{
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * hertz / rate);
    double previous = 0;
    double beforePrevious = 0;
    for (double sample : block) {
        const double current = sample + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    return previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: dominant-frequency RECORDING.raw [RATE]\n", stderr);
        return 2;
    }
    const int rate = argc > 2 ? std::atoi(argv[2]) : 44100;
    std::FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr || rate <= 0) {
        std::perror(argv[1]);
        return 2;
    }
    const std::vector<double> samples = ReadSamples(in);
    std::fclose(in);

    const auto loud = [](double s) { return std::fabs(s) > 0.01; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    if (first == samples.end()) {
        std::puts("active=0 rms=0 hz=0");
        return 0;
    }
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
    const std::size_t begin = static_cast<std::size_t>(first - samples.begin());
    const std::size_t end = static_cast<std::size_t>(last - samples.begin());

    double energy = 0;
    for (std::size_t i = begin; i < end; ++i)
        energy += samples[i] * samples[i];
    const double rms = std::sqrt(energy / static_cast<double>(end - begin));

    // A Hann window keeps a neighbouring bin from winning on leakage.
    const std::size_t length = std::min(end - begin, static_cast<std::size_t>(rate));
    const std::size_t start = begin + (end - begin - length) / 2;
    std::vector<double> block(length);
    for (std::size_t i = 0; i < length; ++i)
        block[i] = samples[start + i] * (0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / length));
    int best = 0;
    double bestPower = -1;
    for (int hertz = 50; hertz <= 4000; ++hertz) {
        const double power = PowerAt(block, hertz, rate);
        if (power > bestPower) {
            bestPower = power;
            best = hertz;
        }
    }
    std::printf("active=%.3f rms=%.4f hz=%d\n", static_cast<double>(end - begin) / rate, rms, best);
    return 0;
}
