#pragma once

#include "SampleStore.h"

#include <cstdint>
#include <string>

namespace kelvorin {

// The 16-byte format block of a WAVE file, six signed fields in file order.
struct WaveFormatRecord {
    std::int16_t FormatTag = 0;
    std::int16_t Channels = 0;
    std::int32_t SamplesPerSec = 0;
    std::int32_t AvgBytesPerSec = 0;
    std::int16_t BlockAlign = 0;
    std::int16_t BitsPerSample = 0;
};

// What the inspection learnt about the file. CheckWaveHeader is its only
// writer; the plot and playback only read it.
struct WaveState {
    std::string WavePath;  // the argument string, UTF-8
    // Declared size of the last data chunk: bytes for 8-bit data, 16-bit values
    // (half the bytes, truncated) for any other width.
    std::int32_t DataLength = 0;
    SampleStore<std::uint8_t> Wave8;
    SampleStore<std::int16_t> Wave16;
    WaveFormatRecord WaveFormat;
    bool HeaderOK = false;  // true only when the inspection ran to its end
};

// The stores read their samples from the file; this lets go of it once the
// plot is drawn, so that nothing holds the file while the window is open. A
// later drawing opens it again.
inline void CloseSampleFile(const WaveState& state)
{
    state.Wave8.CloseFile();
    state.Wave16.CloseFile();
}

}  // namespace kelvorin
