#pragma once

#include "BlockDecoding.h"
#include "InspectionTypes.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kelvorin {

// Where the samples of the last data chunk lie in the file.
struct SampleSpan {
    std::int64_t offset = 0;        // of the data chunk's body
    std::int64_t presentBytes = 0;  // of the bytes its samples take, those the file held
};

// What the window keeps of an inspection for drawing and playing: the
// facts, never the file. CheckWaveHeader is its only writer.
struct WaveState {
    std::string WavePath;  // the path taken from the argument string, UTF-8
    // Declared size of the last data chunk: bytes for 8-bit data, 16-bit values
    // (half the bytes, truncated) for any other width.
    std::int64_t DataLength = 0;
    WaveFormatRecord WaveFormat;
    Encoding SampleEncoding = Encoding::Other;
    // The last data chunk's bytes that the samples are spread over.
    std::int64_t DataBytes = 0;
    // Compressed samples that decode block by block, and the frames of the
    // last data chunk in that layout (its fact count where that fits).
    std::optional<BlockLayout> Blocks;
    std::int64_t DataFrames = 0;
    bool HeaderOK = false;  // true only when the inspection ran to its end
    // The report warns of damage (a cut chunk, a size never filled in, a
    // wrong RIFF size, ...): the window offers a repaired copy.
    bool Damaged = false;
    SampleSpan Samples;
    // The file's size and date when it was inspected: samples are read, and
    // a sound played, only while the file is still that one.
    std::optional<FileFacts> File;
};

WaveState StateOf(const Inspection& inspection);

}  // namespace kelvorin
