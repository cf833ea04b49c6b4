/*
 * Finds the format chunk of a RIFF WAVE file and presents the file with the record's
 * bytes-per-second and block-size fields replaced by values recomputed from channels, sample width
 * and rate. FindFormatChunk gives the record's offset, StreamFieldsOf gives the two values, and
 * WithStreamFields wraps the file so that every read covering those six bytes returns the new
 * ones. The file itself is not written.
 */
#include "StreamFields.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace kelvorin {

namespace {

std::uint32_t StreamLittleEndian32(const std::uint8_t* bytes)
{
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

// A player looks no further: a format chunk past this many chunks is none.
constexpr int kMostChunksBeforeStreamFormat = 4096;
constexpr std::uint32_t kStreamRecordBytes = 16;

class StreamFieldsView final : public InputFile {
public:
    StreamFieldsView(std::unique_ptr<InputFile> file, std::int64_t recordOffset, const StreamFields& fields)
        : file_(std::move(file)), recordOffset_(recordOffset)
    {
        // Bytes per second at 8 of the record, the block size at 12, both
        // little-endian.
        const auto rate = static_cast<std::uint32_t>(fields.bytesPerSecond);
        const auto block = static_cast<std::uint16_t>(fields.blockAlign);
        patch_ = {static_cast<std::uint8_t>(rate), static_cast<std::uint8_t>(rate >> 8),
                  static_cast<std::uint8_t>(rate >> 16), static_cast<std::uint8_t>(rate >> 24),
                  static_cast<std::uint8_t>(block), static_cast<std::uint8_t>(block >> 8)};
    }

    std::int64_t Length() const override { return file_->Length(); }

    std::size_t ReadAt(std::int64_t offset, std::uint8_t* out, std::size_t size) override
    {
        const std::size_t read = file_->ReadAt(offset, out, size);
        const std::int64_t patchAt = recordOffset_ + 8;
        const std::int64_t end = offset + static_cast<std::int64_t>(read);
        // Only the overlap between the bytes actually read and the six patched bytes is replaced.
        // For example, a 10-byte read starting 2 bytes into the patch puts patch_[2] through
        // patch_[5] into out[0] through out[3]. A short read near the file's end never patches a
        // byte it did not return.
        for (std::int64_t at = std::max(offset, patchAt); at < std::min<std::int64_t>(end, patchAt + 6); ++at)
            out[at - offset] = patch_[static_cast<std::size_t>(at - patchAt)];
        return read;
    }

    std::optional<FileFacts> Facts() const override { return file_->Facts(); }

private:
    std::unique_ptr<InputFile> file_;
    std::int64_t recordOffset_;
    std::array<std::uint8_t, 6> patch_{};
};

}  // namespace

std::optional<FormatChunkPlace> FindFormatChunk(InputFile& file)
{
    std::uint8_t head[12];
    if (file.ReadAt(0, head, sizeof head) != sizeof head || std::memcmp(head + 8, "WAVE", 4) != 0)
        return std::nullopt;
    const std::int64_t length = file.Length();
    std::int64_t at = 12;
    // The condition at <= length - 8 keeps a whole chunk header inside the file, and the count
    // bound stops the walk after 4096 chunks.
    for (int chunk = 0; chunk < kMostChunksBeforeStreamFormat && at <= length - 8; ++chunk) {
        std::uint8_t header[8];
        if (file.ReadAt(at, header, sizeof header) != sizeof header)
            return std::nullopt;
        const std::uint32_t size = StreamLittleEndian32(header + 4);
        if (std::memcmp(header, "fmt ", 4) == 0) {
            // The record must hold at least the 16 bytes whose fields get patched, and its
            // declared body must fit in what remains of the file.
            if (size < kStreamRecordBytes || size > length - at - 8)
                return std::nullopt;
            return FormatChunkPlace{at + 8, size};
        }
        // Chunk bodies are padded to an even length, so a chunk of size 25 at offset 12 puts the
        // next header at 12 + 8 + 25 + 1 = 46.
        at += 8 + std::int64_t{size} + (size & 1);
    }
    return std::nullopt;
}

std::optional<StreamFields> StreamFieldsOf(const WaveFormatRecord& format, Encoding encoding)
{
    if (IsCompressed(encoding) || format.Channels <= 0 || format.SamplesPerSec <= 0 || format.BitsPerSample <= 0)
        return std::nullopt;
    // The block is one whole-byte container per channel. For example, 2 channels of 24 bits give 6
    // bytes, and at 48000 frames a second that is 288000 bytes per second. Values too large for
    // the record's 16-bit and 32-bit fields yield nothing.
    const std::int64_t block = std::int64_t{format.Channels} * ((format.BitsPerSample + 7) / 8);
    const std::int64_t perSecond = block * format.SamplesPerSec;
    if (block > INT16_MAX || perSecond > INT32_MAX)
        return std::nullopt;
    return StreamFields{static_cast<std::int32_t>(perSecond), static_cast<std::int16_t>(block)};
}

std::unique_ptr<InputFile> WithStreamFields(std::unique_ptr<InputFile> file, const FormatChunkPlace& format,
                                            const StreamFields& fields)
{
    return std::make_unique<StreamFieldsView>(std::move(file), format.bodyOffset, fields);
}

}  // namespace kelvorin
