// make-demo-wave OUT.wav [BITS [CHANNELS [SECONDS [HERTZ]]]]
// Writes a PCM tone, by default the demo file: 2 s of 440 Hz, 16-bit stereo at 44100 Hz.
#include "WaveBuilder.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: make-demo-wave OUT.wav [BITS [CHANNELS [SECONDS [HERTZ]]]]\n", stderr);
        return 2;
    }
    // std::atoi and std::atof give 0 for text that is not a number, so a bad BITS or CHANNELS is
    // refused below, while a bad SECONDS passes as an empty tone of 0 s.
    const int bits = argc > 2 ? std::atoi(argv[2]) : 16;
    const int channels = argc > 3 ? std::atoi(argv[3]) : 2;
    const double seconds = argc > 4 ? std::atof(argv[4]) : 2.0;
    const double hertz = argc > 5 ? std::atof(argv[5]) : 440.0;
    if ((bits != 8 && bits != 16 && bits != 24 && bits != 32) || channels < 1 || channels > 8 || seconds < 0 ||
        seconds > 600) {
        std::fputs("make-demo-wave: BITS is 8, 16, 24 or 32; CHANNELS 1 to 8; SECONDS 0 to 600\n", stderr);
        return 2;
    }
    constexpr int kRate = 44100;
    // Header writes a RIFF size of 0 and RiffSize is never called, so Build fills it in; with the
    // defaults the data is 88200 frames of 4 bytes.
    const auto bytes = kelvorin::WaveBuilder()
                           .Header(kelvorin::ConsistentFormat(channels, kRate, bits))
                           .Data(kelvorin::ToneSamples(hertz, seconds, kRate, channels, bits))
                           .Build();
    std::FILE* out = std::fopen(argv[1], "wb");
    // Each test runs only if the one before passed, so the file is closed only after it opened and
    // its write was complete.
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
