/* ebur128-alone: the loudness library's own cost on a WAVE file's samples,
 * one thread, every measure the scan asks of it (integrated, range,
 * momentary and short-term read every 100 ms, true peak), for bench/scan.sh.
 *   ebur128-alone FILE.wav      (16-, 24- or 32-bit PCM, data chunk found by
 *                                a plain walk of the chunks)
 * Prints the integrated loudness and the true peak. */
#include <ebur128.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Reads a little-endian 32-bit value. The top byte is widened before its shift, so it never shifts
   into an int's sign bit. */
static uint32_t le32(const unsigned char* b) { return b[0] | b[1] << 8 | b[2] << 16 | (uint32_t)b[3] << 24; }

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: ebur128-alone FILE.wav\n");
        return 2;
    }
    FILE* in = fopen(argv[1], "rb");
    unsigned char head[12], chunk[8], fmt[16] = {0};
    if (!in || fread(head, 1, 12, in) != 12 || memcmp(head, "RIFF", 4) || memcmp(head + 8, "WAVE", 4))
        return 1;
    uint64_t data = 0;
    /* Walks the chunk headers until it reaches the data chunk. A chunk of odd size is followed by
       one pad byte, hence the size & 1 in each skip. */
    while (fread(chunk, 1, 8, in) == 8) {
        uint32_t size = le32(chunk + 4);
        if (!memcmp(chunk, "fmt ", 4)) {
            if (size < 16 || fread(fmt, 1, 16, in) != 16)
                return 1;
            fseek(in, (long)(size - 16 + (size & 1)), SEEK_CUR);
        } else if (!memcmp(chunk, "data", 4)) {
            data = size;
            break;
        } else {
            fseek(in, (long)(size + (size & 1)), SEEK_CUR);
        }
    }
    /* Takes channels, rate and bits from the fmt body's fixed offsets. Without a fmt chunk they
       stay zero, and the file is refused below. */
    const unsigned channels = fmt[2] | fmt[3] << 8;
    const unsigned long rate = le32(fmt + 4);
    const unsigned width = (fmt[14] | fmt[15] << 8) / 8;
    if (data == 0 || channels == 0 || width < 2 || width > 4)
        return 1;
    ebur128_state* st = ebur128_init(channels, rate,
                                     EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
    /* Each read covers a tenth of a second of frames, so the momentary and short-term readings
       come every 100 ms: 4410 frames at 44100 Hz. */
    const size_t step = rate / 10, frameBytes = (size_t)channels * width;
    unsigned char* bytes = malloc(step * frameBytes);
    float* samples = malloc(step * channels * sizeof *samples);
    double value = 0, peak = 0, most = 0;
    for (uint64_t left = data / frameBytes; left > 0;) {
        const size_t n = left < step ? (size_t)left : step;
        if (fread(bytes, frameBytes, n, in) != n)
            break;
        for (size_t i = 0; i < n * channels; ++i) {
            const unsigned char* b = bytes + i * width;
            uint32_t bits = 0;
            for (unsigned k = 0; k < width; ++k)
                bits |= (uint32_t)b[k] << (8 * (4 - width + k));
            samples[i] = (float)((int32_t)bits / 2147483648.0);
        }
        ebur128_add_frames_float(st, samples, n);
        /* The readings are taken and dropped: they stand for the scan's work, not for output. */
        ebur128_loudness_momentary(st, &value);
        ebur128_loudness_shortterm(st, &value);
        left -= n;
    }
    ebur128_loudness_global(st, &value);
    /* The reported true peak is the largest over all channels, turned into dBTP when printed. */
    for (unsigned c = 0; c < channels; ++c) {
        ebur128_true_peak(st, c, &peak);
        most = peak > most ? peak : most;
    }
    printf("integrated %.2f LUFS, true peak %.2f dBTP\n", value, 20 * log10(most));
    ebur128_destroy(&st);
    free(bytes);
    free(samples);
    fclose(in);
    return 0;
}
