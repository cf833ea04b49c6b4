#pragma once

#include "InspectionTypes.h"
#include "platform/FileSystem.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace kelvorin {

// Where the first format chunk's body lies in a RIFF, RF64 or BW64 file,
// found by stepping over chunk headers from the start as a player does.
struct FormatChunkPlace {
    std::int64_t bodyOffset = 0;
    std::uint32_t size = 0;
};
std::optional<FormatChunkPlace> FindFormatChunk(InputFile& file);

// Bytes per second and block size as an uncompressed format gives them
// (whole bytes per sample, as a player lays samples out); nothing for a
// compressed one, whose fields follow from no arithmetic, or for a format
// with no channels, rate or bits.
struct StreamFields {
    std::int32_t bytesPerSecond = 0;
    std::int16_t blockAlign = 0;
};
std::optional<StreamFields> StreamFieldsOf(const WaveFormatRecord& format, Encoding encoding);

// `file` as read with the format chunk's bytes per second and block size
// replaced; every other byte as it is. Nothing is written anywhere.
std::unique_ptr<InputFile> WithStreamFields(std::unique_ptr<InputFile> file, const FormatChunkPlace& format,
                                            const StreamFields& fields);

}  // namespace kelvorin
