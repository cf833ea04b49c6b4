#include "WaveWalk.h"

#include "BlockDecoding.h"
#include "ChunkDecoders.h"
#include "ChunkId.h"
#include "ChunkReader.h"
#include "Encodings.h"
#include "FileCursor.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kelvorin {

namespace {

using Id = ChunkId;

// The RIFF header, the format chunk's header and record, and one chunk
// header: the least a file can be and hold a data chunk (an empty one).
constexpr std::int64_t kLeastFileSize = 44;
constexpr std::uint32_t kFormatRecordBytes = 16;
// A chunk header is read wherever its eight bytes are in the file, even
// in the last eight: an empty data chunk at the very end is whole.
constexpr std::int64_t kLeastRemainderToWalk = kChunkHeaderBytes;
// A size a writer meant to fill in later (and RF64's "see ds64").
constexpr std::uint64_t kUnfilledSize = 0xFFFFFFFF;
// One turn of a 32-bit size field: what a writer without RF64 loses each
// time its file passes another 4 GiB.
constexpr std::int64_t kSizeTurn = std::int64_t{1} << 32;
// The extensible layout: the record, cbSize, and 22 bytes of extension.
constexpr std::int16_t kExtensibleTag = -2;
constexpr std::uint32_t kExtensibleFormatBytes = 40;
constexpr std::uint16_t kExtensionBytes = 22;
// Bytes 2 to 15 of the sub-format GUIDs that carry a format tag in their
// first two bytes (KSDATAFORMAT_SUBTYPE_PCM and its kin).
constexpr std::uint8_t kTagGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                           0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Bytes after a stale data size more than this many times the data it
// declares may be anything: they are told, not taken in.
constexpr std::int64_t kFarLonger = 64;
// How many chunk headers are followed to the end of the file to tell
// chunks from sound after a data chunk.
constexpr int kMostHopsToTheEnd = 4096;
// How far zeros after the data are read before they count as a
// preallocated file's fill rather than silence a writer recorded.
constexpr std::int64_t kZeroScanLimit = std::int64_t{16} << 20;

// Eight zero bytes where a header would be: space a writer filled with
// zeros (a recorder's preallocated file, a sparse region), not a chunk. Read
// as chunks they would be millions of empty ones.
bool IsZeroFill(const ChunkHeader& chunk)
{
    return chunk.size == 0 && std::all_of(chunk.id.begin(), chunk.id.end(), [](std::uint8_t b) { return b == 0; });
}

// The containers of WAVE: RIFF, and the two with 64-bit sizes in a ds64
// chunk.
std::optional<Container> ContainerOf(const Id& tag)
{
    if (IsId(tag, "RIFF"))
        return Container::Riff;
    if (IsId(tag, "RF64"))
        return Container::Rf64;
    if (IsId(tag, "BW64"))
        return Container::Bw64;
    return std::nullopt;
}

Id ReadId(FileCursor& in)
{
    Id id;
    in.ReadBytes(id.data(), id.size());
    return id;
}

std::uint16_t ReadUInt16(FileCursor& in) { return static_cast<std::uint16_t>(in.ReadInt16()); }
std::uint32_t ReadUInt32(FileCursor& in) { return static_cast<std::uint32_t>(in.ReadInt32()); }

std::uint64_t ReadUInt64(FileCursor& in)
{
    const std::uint64_t low = ReadUInt32(in);
    return low | (std::uint64_t{ReadUInt32(in)} << 32);
}

// A declared size as an offset: beyond any file, but never past what an
// int64 holds.
std::int64_t AsOffset(std::uint64_t size)
{
    return static_cast<std::int64_t>(std::min<std::uint64_t>(size, std::numeric_limits<std::int64_t>::max() / 4));
}

WaveFormatRecord ReadFormatRecord(FileCursor& in)
{
    WaveFormatRecord f;
    f.FormatTag = in.ReadInt16();
    f.Channels = in.ReadInt16();
    f.SamplesPerSec = in.ReadInt32();
    f.AvgBytesPerSec = in.ReadInt32();
    f.BlockAlign = in.ReadInt16();
    f.BitsPerSample = in.ReadInt16();
    return f;
}

// Bits a sample takes in the data: widths above 8 bits sit in whole bytes
// (12-bit samples in 2 bytes, 20-bit in 3), while compressed widths below 8
// bits (4-bit ADPCM) are packed.
double StoredBitsPerSample(std::int16_t bits) { return bits > 8 ? (bits + 7) / 8 * 8.0 : bits; }

// Samples as the plot counts them: bytes for 8-bit data, 16-bit values for
// any other width.
std::int64_t CountPlotSamples(std::int64_t bytes, const WaveFormatRecord& f)
{
    return f.BitsPerSample == 8 ? bytes : bytes / 2;
}

// The sample frames of the whole blocks in `bytes` of compressed data,
// where its format says how many each block holds; with `lastPart`, a last
// short block counts as a whole one.
std::optional<std::uint64_t> BlockFrames(std::uint64_t bytes, const FormatChunk& format, bool lastPart = false)
{
    const std::int16_t block = format.record.BlockAlign;
    if (!format.samplesPerBlock || block <= 0)
        return std::nullopt;
    const std::uint64_t width = static_cast<std::uint64_t>(block);
    return (bytes / width + (lastPart && bytes % width != 0 ? 1 : 0)) * *format.samplesPerBlock;
}

// The frames of uncompressed data: whole frames of the block size.
std::optional<std::uint64_t> WholeFrames(std::uint64_t bytes, const FormatChunk& format)
{
    const std::int16_t block = format.record.BlockAlign;
    if (IsCompressed(format.encoding) || block <= 0)
        return std::nullopt;
    return bytes / static_cast<std::uint64_t>(block);
}

// A stored sample count fits the data when the data can hold it (a last
// short block included) and its whole blocks leave no more than one block
// unused.
bool CountFits(std::uint64_t count, std::uint64_t bytes, const FormatChunk& format)
{
    const bool compressed = IsCompressed(format.encoding);
    const std::optional<std::uint64_t> whole = compressed ? BlockFrames(bytes, format) : WholeFrames(bytes, format);
    const std::optional<std::uint64_t> most = compressed ? BlockFrames(bytes, format, true) : whole;
    if (!whole || !most)
        return true;  // nothing to hold it against
    const std::uint64_t perBlock = compressed ? *format.samplesPerBlock : 1;
    return count <= *most && (count >= *whole || *whole - count <= perBlock);
}

// The frames the playing time counts: the fact chunk's for compressed data,
// unless the data cannot hold it or leaves more than a block unused, when
// the data's own count serves.
std::optional<std::uint64_t> TimedFrames(std::uint64_t bytes, const FormatChunk& format,
                                         const std::optional<std::uint32_t>& factSamples)
{
    if (!IsCompressed(format.encoding))
        return WholeFrames(bytes, format);
    if (factSamples && CountFits(*factSamples, bytes, format))
        return *factSamples;
    return BlockFrames(bytes, format);
}

// Compressed data lasts its timed frames over the rate. 8-bit and 16-bit
// data count their samples as the plot does; any other width is timed from
// the bytes and the sample width, since the plot's 16-bit count is not its
// samples. Nothing when unknown.
std::optional<double> PlayingSeconds(std::uint64_t bytes, const FormatChunk& format,
                                     const std::optional<std::uint32_t>& factSamples)
{
    const WaveFormatRecord& f = format.record;
    // A channel count or rate of 0, or one that reads as negative, gives no
    // time at all.
    if (f.Channels < 0 || f.SamplesPerSec <= 0)
        return std::nullopt;
    if (IsCompressed(format.encoding)) {
        const std::optional<std::uint64_t> frames = TimedFrames(bytes, format, factSamples);
        if (frames)
            return static_cast<double>(*frames) / f.SamplesPerSec;
    }
    const bool countedAsSamples = f.BitsPerSample == 8 || f.BitsPerSample == 16;
    // A width of 0 or below gives no time at all, not a time of 0 or below.
    if (f.Channels == 0 || (!countedAsSamples && f.BitsPerSample <= 0))
        return std::nullopt;
    // Counted in 64 bits, so that the largest ds64 sizes give their time.
    if (countedAsSamples)
        return static_cast<double>(f.BitsPerSample == 8 ? bytes : bytes / 2) / f.Channels / f.SamplesPerSec;
    return static_cast<double>(bytes) * 8 / f.Channels / StoredBitsPerSample(f.BitsPerSample) / f.SamplesPerSec;
}

// One pass over an open file, from its first byte to the end of its chunks.
class Walk {
public:
    Walk(FileCursor& in, Inspection& inspection, WalkListener& listener)
        : in_(in), inspection_(inspection), listener_(listener), wantsDetails_(listener.WantsDetails())
    {}

    Rejection Run()
    {
        const std::optional<Container> container = ContainerOf(ReadId(in_));
        if (!container)
            return Rejection::NoRiff;
        rf64_ = *container != Container::Riff;
        inspection_.container = container;
        listener_.OnContainer(*container);
        riffSize_ = ReadUInt32(in_);
        riffTurns_ = CountRiffTurns();
        if (!IsId(ReadId(in_), "WAVE"))
            return Rejection::NoWave;
        if (!FindFormatChunk())
            return Rejection::NoFormatChunk;
        if (ReadFormatChunk())
            WalkChunks();
        // What the whole walk tells needs the whole walk.
        if (!inspection_.stopped)
            CheckTheWhole();
        return Rejection::None;
    }

private:
    // The chunks before the format chunk (JUNK, bext, iXML, RF64's ds64) are
    // told as any other; false when the walk ends without a format chunk.
    bool FindFormatChunk()
    {
        for (bool first = true; in_.Remaining() >= kLeastRemainderToWalk; first = false) {
            const ChunkHeader chunk = ReadChunkHeader(in_);
            if (IsZeroFill(chunk))
                return false;
            if (IsId(chunk.id, "fmt ")) {
                formatChunk_ = chunk;
                return true;
            }
            if (first && rf64_ && IsId(chunk.id, "ds64"))
                ReadDs64(chunk);
            // A data chunk before the format has no format to be read by:
            // it is listed and passed over like any other.
            if (Tell(chunk, nullptr) == Walking::Stop || !SkipBody(chunk) || StopsAtRiffEnd())
                return false;
        }
        return false;
    }

    // A writer without RF64 that goes past 4 GiB leaves its 32-bit sizes
    // taken modulo 2^32. The RIFF size went round when whole turns of 4 GiB
    // added to it reach exactly the end of the file.
    std::int64_t CountRiffTurns() const
    {
        const std::int64_t beyond = in_.Length() - kChunkHeaderBytes - std::int64_t{riffSize_};
        if (rf64_ || beyond <= 0 || beyond % kSizeTurn != 0)
            return 0;
        return beyond / kSizeTurn;
    }

    // The data chunk's true size when its 32-bit size went round: the
    // declared size plus the whole turns of 4 GiB that the file holds, where
    // that ends the file, or reaches the next chunk of a RIFF whose size
    // went round too.
    std::optional<std::uint64_t> UnwrapDataSize(const ChunkHeader& chunk)
    {
        const std::int64_t declared = AsOffset(chunk.size);
        const std::int64_t beyond = in_.Remaining() - declared;
        if (rf64_ || chunk.size == kUnfilledSize || beyond < kSizeTurn)
            return std::nullopt;
        const std::int64_t size = declared + beyond / kSizeTurn * kSizeTurn;
        const std::int64_t end = in_.Position() + size;
        const bool endsFile = end == in_.Length() || (size % 2 == 1 && end + 1 == in_.Length());
        if (endsFile || (riffTurns_ > 0 && ChunkStartsAt(end)))
            return static_cast<std::uint64_t>(size);
        return std::nullopt;
    }

    // RF64's 64-bit sizes of the RIFF body and the data chunk, for the
    // 32-bit fields that hold 0xFFFFFFFF.
    void ReadDs64(const ChunkHeader& chunk)
    {
        if (chunk.size < 16)
            return;
        riffSize64_ = ReadUInt64(in_);
        dataSize64_ = ReadUInt64(in_);
        if (chunk.size >= 24 && in_.Remaining() >= 8)
            sampleCount64_ = ReadUInt64(in_);
        in_.Seek(chunk.offset + kChunkHeaderBytes);
    }

    // Reads the record and, in the extensible layout, the sub-format, and
    // places the cursor at the first chunk after the format chunk; false
    // when there is none to walk.
    bool ReadFormatChunk()
    {
        const std::int64_t body = formatChunk_.offset + kChunkHeaderBytes;
        // A record cut by the end of the file has no values to tell.
        if (in_.Remaining() < kFormatRecordBytes) {
            ReportTruncated(formatChunk_);
            return false;
        }
        FormatChunk format;
        format.record = ReadFormatRecord(in_);
        const auto tag = static_cast<std::uint16_t>(format.record.FormatTag);
        format.encoding = EncodingOf(tag);
        format.samplesPerBlock = ReadSamplesPerBlock(format, body);
        if (format.encoding == Encoding::MsAdpcm)
            format.coefficients = ReadCoefficients(body);
        if (format.record.FormatTag == kExtensibleTag && formatChunk_.size >= kExtensibleFormatBytes &&
            in_.Length() - body >= kExtensibleFormatBytes) {
            format.extension = ReadExtension(body + kFormatRecordBytes);
            format.encoding = format.extension && format.extension->subFormat ? EncodingOf(*format.extension->subFormat)
                                                                              : Encoding::Other;
        }
        inspection_.format = format;
        if (format.record.SamplesPerSec > 0)
            details_.sampleRate = static_cast<std::uint32_t>(format.record.SamplesPerSec);
        listener_.OnFormat(format);
        CheckFormatFields(format);
        CheckSignedFields(format);

        // A format chunk of the bare record (or one claiming less) leaves
        // the walk right after the record; a longer one is passed over
        // whole, with its pad byte.
        if (formatChunk_.size <= kFormatRecordBytes) {
            in_.Seek(body + kFormatRecordBytes);
            chunksEnd_ = in_.Position();
            if (in_.Remaining() < kLeastRemainderToWalk)
                return false;
            return !StopsAtRiffEnd();
        }
        in_.Seek(body);
        if (!SkipBody(formatChunk_))
            return false;
        return in_.Remaining() >= kLeastRemainderToWalk && !StopsAtRiffEnd();
    }

    // IMA and MS ADPCM and GSM 6.10 store the samples in each block after
    // the record's extra-byte count; GSM's blocks of 65 bytes hold 320 when
    // a writer left the field out.
    std::optional<std::uint32_t> ReadSamplesPerBlock(const FormatChunk& format, std::int64_t body)
    {
        const bool blocked = format.encoding == Encoding::ImaAdpcm || format.encoding == Encoding::MsAdpcm ||
                             format.encoding == Encoding::Gsm;
        if (!blocked)
            return std::nullopt;
        std::optional<std::uint32_t> perBlock;
        if (formatChunk_.size >= kFormatRecordBytes + 4 && in_.Length() - body >= kFormatRecordBytes + 4) {
            in_.Seek(body + kFormatRecordBytes);
            const std::uint16_t extraBytes = ReadUInt16(in_);
            const std::uint16_t samples = ReadUInt16(in_);
            if (extraBytes >= 2 && samples > 0)
                perBlock = samples;
        }
        if (!perBlock && format.encoding == Encoding::Gsm && format.record.BlockAlign == 65)
            perBlock = 320;
        return perBlock;
    }

    // MS ADPCM's extra bytes after the samples per block: a pair count and
    // the pairs, all inside the extra-byte count, the chunk and the file.
    std::vector<std::array<std::int16_t, 2>> ReadCoefficients(std::int64_t body)
    {
        constexpr std::uint32_t kCountAt = kFormatRecordBytes + 4;
        if (formatChunk_.size < kCountAt + 2 || in_.Length() - body < kCountAt + 2)
            return {};
        in_.Seek(body + kFormatRecordBytes);
        const std::uint32_t extraBytes = ReadUInt16(in_);
        in_.Seek(body + kCountAt);
        const std::uint32_t count = ReadUInt16(in_);
        const std::uint32_t end = kCountAt + 2 + 4 * count;
        if (extraBytes < 4 + 4 * count || formatChunk_.size < end || in_.Length() - body < end)
            return {};
        std::vector<std::array<std::int16_t, 2>> pairs(count);
        for (auto& pair : pairs)
            pair = {in_.ReadInt16(), in_.ReadInt16()};
        return pairs;
    }

    std::optional<FormatExtension> ReadExtension(std::int64_t at)
    {
        in_.Seek(at);
        if (ReadUInt16(in_) < kExtensionBytes)
            return std::nullopt;
        FormatExtension extension;
        extension.validBits = ReadUInt16(in_);
        extension.channelMask = ReadUInt32(in_);
        std::uint8_t guid[16];
        in_.ReadBytes(guid, sizeof guid);
        if (std::memcmp(guid + 2, kTagGuidTail, sizeof kTagGuidTail) == 0)
            extension.subFormat = static_cast<std::uint16_t>(guid[0] | (guid[1] << 8));
        return extension;
    }

    // Compressed data keeps its own bytes per second and block size, which
    // this arithmetic does not describe.
    void CheckFormatFields(const FormatChunk& format)
    {
        if (LacksStreamRate(format.record, format.encoding))
            Warn(FormatWarning::NoStreamRate);
        if (IsCompressed(format.encoding))
            return;
        const WaveFormatRecord& f = format.record;
        // Bytes per second must equal channels x rate x bits / 8 as a real
        // number. Comparing product with 8 x the stored value is that
        // comparison made exactly: no truncation, and no rounding for
        // products beyond 2^53.
        const std::int64_t bitsPerSecond = std::int64_t{f.Channels} * f.SamplesPerSec * f.BitsPerSample;
        if (bitsPerSecond != std::int64_t{8} * f.AvgBytesPerSec)
            Warn(FormatWarning::BytesPerSecond);

        const std::int32_t bitsPerBlock = std::int32_t{f.BitsPerSample} * f.Channels;
        if (bitsPerBlock != std::int32_t{8} * f.BlockAlign)
            Warn(FormatWarning::BlockAlign);
    }

    // A channel count of 0x8000 or more, or a rate of 0x80000000 or more,
    // reads as negative in the signed fields the report shows: the lines
    // show them as they are, and the time is unknown.
    void CheckSignedFields(const FormatChunk& format)
    {
        if (format.record.Channels < 0 || format.record.SamplesPerSec < 0)
            Warn(FormatWarning::NegativeField);
    }

    void Warn(FormatWarning warning)
    {
        inspection_.warnings.push_back(warning);
        listener_.OnWarning(warning);
    }

    void WalkChunks()
    {
        do {
            ChunkHeader chunk = ReadChunkHeader(in_);
            if (IsZeroFill(chunk))
                return;
            const bool data = IsId(chunk.id, "data");
            if (data && inspection_.data && !firstDataOffset_)
                firstDataOffset_ = inspection_.data->header.offset;
            if (data && rf64_ && chunk.size == kUnfilledSize && dataSize64_)
                chunk.size = *dataSize64_;
            if (data && IsUnfinished(chunk)) {
                TakeUnfinishedData(chunk);
                return;
            }
            std::optional<std::uint64_t> whole;
            std::optional<SoundAfter> stale;
            if (data) {
                whole = UnwrapDataSize(chunk);
                wrappedData_ = whole ? whole : wrappedData_;
                stale = whole ? std::nullopt : FindSoundAfter(chunk);
                dataPastSize_ = stale && !stale->doubtful;
                const std::int64_t after = dataPastSize_ ? stale->bytes : 0;
                LocateData(chunk, AsOffset(whole.value_or(chunk.size)) + after);
            } else if (IsId(chunk.id, "fact") && !inspection_.data && chunk.size >= 4) {
                ReadFact();
                inspection_.factChunk = chunk;
            }
            if (Tell(chunk, data ? &*inspection_.data : nullptr) == Walking::Stop)
                return;
            if (data)
                CheckSampleCounts(*inspection_.data);
            if (stale) {
                TellSoundAfter(chunk, *stale);
                return;
            }
            // The walk goes on after the body the file really holds.
            chunk.size = whole.value_or(chunk.size);
            if (!SkipBody(chunk))
                return;
            if (data)
                CheckWholeFrames(inspection_.data->header, chunk.size);
            if (StopsAtRiffEnd())
                return;
        } while (in_.Remaining() >= kLeastRemainderToWalk);
    }

    // Tells the listener of a chunk whose header the cursor has just read,
    // with its data or its details; the cursor is left at the body.
    Walking Tell(const ChunkHeader& chunk, const DataChunk* data)
    {
        WalkedChunk walked{chunk, data, nullptr};
        const std::optional<ChunkDetails> details = data ? std::nullopt : ReadDetails(chunk);
        if (details)
            walked.details = &*details;
        if (listener_.OnChunk(walked) == Walking::GoOn)
            return Walking::GoOn;
        inspection_.stopped = true;
        return Walking::Stop;
    }

    // What the body of a chunk people read says, when the listener wants
    // it; the cursor stands at the body, and is left there.
    std::optional<ChunkDetails> ReadDetails(const ChunkHeader& chunk)
    {
        if (!wantsDetails_ || !HasDetails(chunk.id))
            return std::nullopt;
        const std::int64_t body = in_.Position();
        if (!inspection_.format && !lookedForRate_)
            LookAheadForRate(chunk);
        const std::int64_t present = std::clamp<std::int64_t>(in_.Remaining(), 0, AsOffset(chunk.size));
        ChunkDetails details = DecodeChunkBody(chunk, present, in_, details_);
        in_.Seek(body);
        if (details.empty())
            return std::nullopt;
        return details;
    }

    // Broadcast recorders write bext and iXML before the format chunk, yet
    // their times are told at the file's rate: the chunk headers after this
    // one are hopped, as the walk would, to the format chunk's rate.
    void LookAheadForRate(const ChunkHeader& chunk)
    {
        lookedForRate_ = true;
        const std::int64_t body = in_.Position();
        std::int64_t at = NextChunkOffset(in_, body + AsOffset(chunk.size), chunk.size, in_.Length());
        for (;;) {
            if (in_.Length() - at < kLeastRemainderToWalk)
                break;
            in_.Seek(at);
            const ChunkHeader next = ReadChunkHeader(in_);
            if (IsZeroFill(next))
                break;
            if (IsId(next.id, "fmt ")) {
                if (next.size >= 8 && in_.Remaining() >= 8) {
                    in_.Seek(at + kChunkHeaderBytes + 4);
                    const std::int32_t rate = in_.ReadInt32();
                    if (rate > 0)
                        details_.sampleRate = static_cast<std::uint32_t>(rate);
                }
                break;
            }
            at = NextChunkOffset(in_, at + kChunkHeaderBytes + AsOffset(next.size), next.size, in_.Length());
        }
        in_.Seek(body);
    }

    void ReadFact()
    {
        const std::int64_t at = in_.Position();
        inspection_.factSamples = ReadUInt32(in_);
        in_.Seek(at);
    }

    // A data chunk at the cursor's body: where its samples lie, and how many
    // of their bytes the file holds.
    // `sampleBytes` are the bytes the samples are spread over: the declared
    // size, or what an unfinished recording holds.
    void LocateData(const ChunkHeader& chunk, std::int64_t sampleBytes)
    {
        const FormatChunk& format = *inspection_.format;
        DataChunk data;
        data.header = chunk;
        data.bodyOffset = in_.Position();
        data.declaredSize = chunk.size;
        data.sampleBytes = sampleBytes;
        data.dataLength = CountPlotSamples(data.sampleBytes, format.record);
        // Compressed blocks are read whole, to their last byte.
        const std::int64_t used = IsCompressed(format.encoding)      ? data.sampleBytes
                                  : format.record.BitsPerSample == 8 ? data.dataLength
                                                                     : 2 * data.dataLength;
        data.presentBytes = std::clamp<std::int64_t>(in_.Remaining(), 0, used);
        const std::uint64_t timedBytes = wrappedData_ ? static_cast<std::uint64_t>(sampleBytes) : chunk.size;
        data.playingSeconds = PlayingSeconds(timedBytes, format, inspection_.factSamples);
        data.frames = TimedFrames(timedBytes, format, inspection_.factSamples);
        data.playableFrames = PlayableFrames(data, sampleBytes);
        inspection_.data = data;
    }

    // Whole frames (or whole blocks' samples) of the bytes the file holds,
    // no more than the data's own count.
    std::optional<std::uint64_t> PlayableFrames(const DataChunk& data, std::int64_t sampleBytes)
    {
        const FormatChunk& format = *inspection_.format;
        const auto present = static_cast<std::uint64_t>(std::clamp<std::int64_t>(in_.Remaining(), 0, sampleBytes));
        std::optional<std::uint64_t> frames = WholeFrames(present, format);
        if (IsCompressed(format.encoding) && format.samplesPerBlock && format.record.BlockAlign > 0)
            frames = present / static_cast<std::uint64_t>(format.record.BlockAlign) * *format.samplesPerBlock;
        // Readers play what they can read of an ADPCM block cut short.
        const std::optional<BlockLayout> blocks = BlockLayoutOf(format);
        if (blocks && present > 0)
            frames = static_cast<std::uint64_t>(FramesOfBlocks(*blocks, static_cast<std::int64_t>(present)));
        // The data's own count where all of it is there; a placeholder
        // size counts nothing, the bytes after it do. Blocks without a fact
        // chunk's count are timed in whole blocks only, but their last
        // block's readable start plays all the same: it stays counted, as
        // it is when it lies past a stale data size, so that a repaired copy
        // that takes it into its data chunk is not told to have lost it.
        const bool whole = present == static_cast<std::uint64_t>(sampleBytes);
        const bool countOfWholeBlocks = blocks && !inspection_.factSamples;
        if (data.frames && !dataPastSize_ && !countOfWholeBlocks) {
            // Compressed data without blocks of known samples (MP3, FLAC in
            // WAVE) plays its own count when whole, and nothing known if not.
            if (whole)
                frames = *data.frames;
            else if (frames)
                frames = std::min(*frames, *data.frames);
        }
        return frames;
    }

    // A fact or ds64 sample count that the data cannot hold, or that leaves
    // more than a block of it unused, is told; the time then comes from the
    // data.
    void CheckSampleCounts(const DataChunk& data)
    {
        const FormatChunk& format = *inspection_.format;
        const std::uint64_t bytes = static_cast<std::uint64_t>(data.sampleBytes);
        if (inspection_.factSamples && !CountFits(*inspection_.factSamples, bytes, format))
            Warn(FormatWarning::FactSamples);
        // Writers leave 0 where they keep the count in fact alone.
        if (rf64_ && sampleCount64_ && *sampleCount64_ != 0 && !CountFits(*sampleCount64_, bytes, format))
            Warn(FormatWarning::Ds64Samples);
    }

    // A recorder that never finished its file leaves the data size at 0 (or
    // at 0xFFFFFFFF, meant to be filled in) and the samples after it, where
    // no chunk starts. Writers to a pipe leave other placeholders just below
    // 2^31 or 2^32 (sox 0x7FFFF000): one that runs past the end of the file
    // is unfinished too, not cut.
    bool IsUnfinished(const ChunkHeader& chunk)
    {
        const bool ds64Size = rf64_ && dataSize64_;
        const bool unfilled = chunk.size == 0 || (chunk.size == kUnfilledSize && !ds64Size) ||
                              (IsPlaceholder(chunk.size) && !ds64Size && AsOffset(chunk.size) > in_.Remaining());
        return unfilled && in_.Remaining() > 0 && !ChunkStartsAt(in_.Position());
    }

    // Sizes in the last 4 KiB below 2^31 or 2^32.
    static bool IsPlaceholder(std::uint64_t size)
    {
        constexpr std::uint64_t kNear = 4096;
        const auto below = [&](std::uint64_t limit) { return size < limit && size >= limit - kNear; };
        return below(std::uint64_t{1} << 31) || below(std::uint64_t{1} << 32);
    }

    // Four printable ASCII bytes and a size that fits in what remains. The
    // cursor stays where it is.
    bool ChunkStartsAt(std::int64_t at)
    {
        const std::int64_t back = in_.Position();
        if (in_.Length() - at < kChunkHeaderBytes)
            return false;
        in_.Seek(at);
        const Id id = ReadId(in_);
        const std::uint32_t size = ReadUInt32(in_);
        const std::int64_t remaining = in_.Remaining();
        in_.Seek(back);
        return IsPrintable(id) && std::int64_t{size} <= remaining;
    }

    static bool IsPrintable(const Id& id)
    {
        return std::all_of(id.begin(), id.end(), [](std::uint8_t b) { return b >= 0x20 && b <= 0x7E; });
    }

    // Four printable ASCII bytes at `at`: a chunk's id, whether or not its
    // body is whole. The cursor stays where it is.
    bool IdStartsAt(std::int64_t at)
    {
        const std::int64_t back = in_.Position();
        if (in_.Length() - at < 4)
            return false;
        in_.Seek(at);
        const Id id = ReadId(in_);
        in_.Seek(back);
        return IsPrintable(id);
    }

    // The rest of the file is the samples: the strip draws them, and the
    // report says how long they play. The declared size stays what it is.
    void TakeUnfinishedData(const ChunkHeader& chunk)
    {
        dataPastSize_ = true;
        LocateData(chunk, in_.Remaining());
        if (Tell(chunk, &*inspection_.data) == Walking::Stop)
            return;
        Damage damage;
        damage.kind = DamageKind::Unfinished;
        damage.chunk = chunk;
        damage.bytes = in_.Remaining();
        damage.playingSeconds =
            PlayingSeconds(static_cast<std::uint64_t>(damage.bytes), *inspection_.format, std::nullopt);
        Report(damage);
        TakeTheRest();
    }

    // What follows the data's body to the end of the file was told as the
    // data's: the walk ends there, and the RIFF size and a cut header say
    // nothing more.
    void TakeTheRest()
    {
        restTaken_ = true;
        in_.Seek(in_.Length());
        chunksEnd_ = in_.Length();
    }

    // More sound after a data size a writer stopped updating: how many
    // bytes, and whether they may be something else.
    struct SoundAfter {
        std::int64_t bytes = 0;
        bool doubtful = false;
    };

    // A writer that stopped updating its header (a recorder that rewrote it
    // now and then and then died, Python's wave module writing to a pipe)
    // leaves the data size of an earlier moment, and the rest of the
    // recording after it. The bytes from the declared end to the end of the
    // file are that sound, whatever the RIFF size says, when no chunk
    // starts there, they hold at least one frame, they are not all zero (a
    // preallocated file's fill) and no tag starts them. The cursor stands at
    // the data's body and stays there.
    std::optional<SoundAfter> FindSoundAfter(const ChunkHeader& chunk)
    {
        const std::int16_t block = inspection_.format->record.BlockAlign;
        const std::int64_t declared = AsOffset(chunk.size);
        const std::int64_t bodyEnd = in_.Position() + declared;
        const std::int64_t rest = in_.Length() - bodyEnd;
        if (block <= 0 || rest < block)
            return std::nullopt;
        if (ChunkFollows(bodyEnd) || (chunk.size % 2 == 1 && ChunkFollows(bodyEnd + 1)))
            return std::nullopt;
        if (StartsWithTag(bodyEnd) || IsZeroFillFrom(bodyEnd))
            return std::nullopt;
        return SoundAfter{rest, rest / kFarLonger > declared};
    }

    // A chunk stands at `at`: a printable id, whole or cut, or any id whose
    // chunks run on whole to the end of the file (a writer's ids in its own
    // code page). Sound read as headers seldom does either.
    bool ChunkFollows(std::int64_t at)
    {
        return IdStartsAt(at) || (at < in_.Length() && WholeChunksEnd(at, Ids::Any, kMostHopsToTheEnd) == in_.Length());
    }

    // ID3 tags that a tagger appended to the file as they stand in an MP3.
    bool StartsWithTag(std::int64_t at)
    {
        const std::int64_t back = in_.Position();
        std::uint8_t head[3] = {};
        in_.Seek(at);
        in_.ReadBytes(head, sizeof head);
        in_.Seek(back);
        return std::memcmp(head, "ID3", 3) == 0 || std::memcmp(head, "TAG", 3) == 0;
    }

    // Only zeros from `at` to the end of the file, or for as far as they
    // are read.
    bool IsZeroFillFrom(std::int64_t at)
    {
        const std::int64_t back = in_.Position();
        const std::int64_t end = std::min(in_.Length(), at + kZeroScanLimit);
        std::uint8_t block[4096];
        bool zero = true;
        in_.Seek(at);
        for (std::int64_t left = end - at; zero && left > 0;) {
            const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, sizeof block));
            in_.ReadBytes(block, n);
            zero = std::all_of(block, block + n, [](std::uint8_t b) { return b == 0; });
            left -= static_cast<std::int64_t>(n);
        }
        in_.Seek(back);
        return zero;
    }

    // The sound after a stale size ends the walk: it runs to the end of
    // the file. Doubtful bytes are told, and the data keeps its declared
    // size.
    void TellSoundAfter(const ChunkHeader& chunk, const SoundAfter& stale)
    {
        Damage damage = DamageOf(DamageKind::StaleDataSize, chunk);
        damage.bytes = stale.bytes;
        damage.doubtful = stale.doubtful;
        damage.playingSeconds =
            PlayingSeconds(static_cast<std::uint64_t>(stale.bytes), *inspection_.format, std::nullopt);
        Report(damage);
        TakeTheRest();
    }

    // Moves past the body and its pad byte; false, with the damage told,
    // when the body runs past the end of the file.
    bool SkipBody(const ChunkHeader& chunk)
    {
        const std::int64_t body = in_.Position();
        if (AsOffset(chunk.size) > in_.Remaining()) {
            ReportTruncated(chunk);
            return false;
        }
        const std::int64_t bodyEnd = body + AsOffset(chunk.size);
        lastBodyOdd_ = chunk.size % 2 == 1;
        in_.Seek(NextChunkOffset(in_, bodyEnd, chunk.size, in_.Length()));
        chunksEnd_ = in_.Position();
        // A writer that did not pad leaves the next chunk one byte early,
        // where readers that count the pad cannot find it: whole, or cut by
        // the end of the file, whose repair then finds the pad missing too.
        if (lastBodyOdd_ && chunksEnd_ == bodyEnd && bodyEnd != RiffEnd() && IdStartsAt(bodyEnd)) {
            inspection_.padsLeftOut.push_back({chunk.offset, static_cast<std::uint32_t>(chunk.size), chunk.id});
            Report(DamageOf(DamageKind::MissingPad, chunk));
        }
        return true;
    }

    void ReportTruncated(const ChunkHeader& chunk)
    {
        Damage damage = DamageOf(DamageKind::Truncated, chunk);
        damage.presentBytes = std::max<std::int64_t>(in_.Remaining(), 0);
        Report(damage);
        truncated_ = true;
    }

    static Damage DamageOf(DamageKind kind, const ChunkHeader& chunk)
    {
        Damage damage;
        damage.kind = kind;
        damage.chunk = chunk;
        return damage;
    }

    // A data size past the last whole frame of PCM, float or companded
    // samples: a writer's bug, or a copy that lost its last bytes before
    // the header was written.
    void CheckWholeFrames(const ChunkHeader& chunk, std::uint64_t size)
    {
        const FormatChunk& format = *inspection_.format;
        const std::int16_t block = format.record.BlockAlign;
        if (IsCompressed(format.encoding) || block <= 0 || size % static_cast<std::uint64_t>(block) == 0)
            return;
        Damage damage = DamageOf(DamageKind::PartialFrame, chunk);
        damage.bytes = static_cast<std::int64_t>(size % static_cast<std::uint64_t>(block));
        Report(damage);
    }

    enum class Ids { Printable, Any };

    // Where the whole chunks from `at` on end: each header and body inside
    // the file, pad bytes where written, ids of printable bytes unless any
    // will do; at most `mostHops` of them. `at` itself when none starts
    // there.
    std::int64_t WholeChunksEnd(std::int64_t at, Ids ids = Ids::Printable,
                                int mostHops = std::numeric_limits<int>::max())
    {
        const std::int64_t back = in_.Position();
        for (int hops = 0; hops < mostHops && in_.Length() - at >= kChunkHeaderBytes; ++hops) {
            in_.Seek(at);
            const ChunkHeader chunk = ReadChunkHeader(in_);
            if (IsZeroFill(chunk) || (ids == Ids::Printable && !IsPrintable(chunk.id)) ||
                AsOffset(chunk.size) > in_.Remaining())
                break;
            at = NextChunkOffset(in_, at + kChunkHeaderBytes + AsOffset(chunk.size), chunk.size, in_.Length());
        }
        in_.Seek(back);
        return at;
    }

    std::int64_t RiffEnd() const
    {
        const std::uint64_t size = rf64_ && riffSize_ == kUnfilledSize && riffSize64_ ? *riffSize64_ : riffSize_;
        return kChunkHeaderBytes + AsOffset(size) + riffTurns_ * kSizeTurn;
    }

    // The walk has come exactly to the end of the RIFF body and bytes
    // follow: they are not the file's chunks, and are not read as such.
    // Whole chunks there (a tag a tagger appended, a data chunk that the
    // RIFF size leaves out) are walked as chunks, and told as damage; the
    // walk stops where they end, and only what follows is trailing.
    bool StopsAtRiffEnd()
    {
        const std::int64_t at = in_.Position();
        if (in_.Remaining() <= 0 || (at != RiffEnd() && at != trailingFrom_))
            return false;
        if (at == RiffEnd() && afterRiffBytes_ == 0) {
            const std::int64_t end = WholeChunksEnd(at);
            if (end > at) {
                afterRiffBytes_ = end - at;
                trailingFrom_ = end;
                return false;
            }
        }
        trailingFrom_ = at;
        stoppedAtRiffEnd_ = true;
        return true;
    }

    // What only the whole walk tells: sizes that went round, a missing data
    // chunk, bytes after the RIFF body, a RIFF size that fits nothing.
    void CheckTheWhole()
    {
        if (riffTurns_ > 0 || wrappedData_) {
            Damage damage;
            damage.kind = DamageKind::SizesWrapped;
            damage.bytes = wrappedData_ ? AsOffset(*wrappedData_) : 0;
            damage.declaredRiffSize = static_cast<std::uint64_t>(RiffEnd() - kChunkHeaderBytes);
            damage.fileSize = in_.Length();
            if (wrappedData_ && inspection_.data)
                damage.playingSeconds = inspection_.data->playingSeconds;
            Report(damage);
        }
        if (!inspection_.data && !truncated_) {
            Damage damage;
            damage.kind = DamageKind::NoData;
            Report(damage);
        }
        // Readers part on such a file (sox plays the first, ffmpeg the last,
        // libsndfile refuses it); the report, the strip and the scan
        // describe the last, as a second data chunk replaces the first.
        if (firstDataOffset_ && inspection_.data) {
            Damage damage = DamageOf(DamageKind::TwoDataChunks, inspection_.data->header);
            damage.firstOffset = *firstDataOffset_;
            Report(damage);
        }
        const std::int64_t length = in_.Length();
        if (afterRiffBytes_ > 0) {
            Damage damage;
            damage.kind = DamageKind::ChunksAfterRiff;
            damage.declaredRiffSize = static_cast<std::uint64_t>(RiffEnd() - kChunkHeaderBytes);
            damage.bytes = afterRiffBytes_;
            Report(damage);
        }
        // Fewer than eight bytes after the last chunk, where the RIFF size
        // says more follows: a header cut by the end of the file.
        if (!truncated_ && !restTaken_ && !stoppedAtRiffEnd_ && afterRiffBytes_ == 0 &&
            length - chunksEnd_ > 0 &&
            length - chunksEnd_ < kChunkHeaderBytes && RiffEnd() > chunksEnd_) {
            Damage damage;
            damage.kind = DamageKind::CutHeader;
            damage.chunk.offset = chunksEnd_;
            damage.presentBytes = length - chunksEnd_;
            Report(damage);
            return;
        }
        if (stoppedAtRiffEnd_) {
            Damage damage;
            damage.kind = DamageKind::TrailingBytes;
            damage.bytes = length - trailingFrom_;
            Report(damage);
            return;
        }
        if (afterRiffBytes_ > 0)
            return;
        // A cut file or an unfinished one has its own warning; a last odd
        // body whose pad byte the file lacks is whole.
        const std::int64_t end = RiffEnd();
        // A pad byte the RIFF size does not count is whole too.
        const bool missingPad = lastBodyOdd_ && chunksEnd_ == length && end == length + 1;
        const bool uncountedPad = lastBodyOdd_ && chunksEnd_ == length && end + 1 == length;
        if (truncated_ || restTaken_ || end == length || end == chunksEnd_ || missingPad || uncountedPad)
            return;
        Damage damage;
        damage.kind = DamageKind::RiffSize;
        damage.declaredRiffSize = static_cast<std::uint64_t>(end - kChunkHeaderBytes);
        damage.fileSize = length;
        Report(damage);
    }

    // Keeps and tells the first findings of a kind, and counts the rest: a
    // million chunks without their pad bytes take no more than a hundred.
    void Report(const Damage& damage)
    {
        std::uint64_t& seen = findingsOfKind_[static_cast<std::size_t>(damage.kind)];
        if (++seen > kMostFindingsOfAKind) {
            std::vector<DamageCount>& leftOut = inspection_.damageLeftOut;
            auto count = std::find_if(leftOut.begin(), leftOut.end(),
                                      [&](const DamageCount& c) { return c.kind == damage.kind; });
            if (count == leftOut.end())
                count = leftOut.insert(leftOut.end(), DamageCount{damage.kind, 0});
            ++count->count;
            return;
        }
        inspection_.damage.push_back(damage);
        listener_.OnDamage(damage);
    }

    FileCursor& in_;
    Inspection& inspection_;
    WalkListener& listener_;
    const bool wantsDetails_;
    DetailsContext details_;
    bool lookedForRate_ = false;
    bool rf64_ = false;
    std::uint32_t riffSize_ = 0;
    std::optional<std::uint64_t> riffSize64_;
    std::int64_t riffTurns_ = 0;                // turns of 4 GiB the RIFF size lost
    std::optional<std::uint64_t> wrappedData_;  // the data's true size, when it went round
    std::optional<std::uint64_t> dataSize64_;
    std::optional<std::uint64_t> sampleCount64_;  // ds64's, when it has room for it
    // The data runs on past its size (a placeholder, or one a writer
    // stopped updating): its bytes count, not the size.
    bool dataPastSize_ = false;
    ChunkHeader formatChunk_;
    std::int64_t chunksEnd_ = 0;  // after the last body walked, and its pad byte
    bool lastBodyOdd_ = false;
    bool truncated_ = false;
    bool restTaken_ = false;  // the rest of the file was told as the data's
    bool stoppedAtRiffEnd_ = false;
    std::int64_t afterRiffBytes_ = 0;  // whole chunks after the RIFF end
    std::int64_t trailingFrom_ = -1;
    std::optional<std::int64_t> firstDataOffset_;  // of the first data chunk, once a second is met
    std::array<std::uint64_t, kDamageKinds> findingsOfKind_{};   // where the whole chunks after the RIFF end end
};

// Everything from the size gate to the end of the walk; returns why it
// stopped short, if it did.
Rejection WalkFile(Inspection& inspection, FileSystem& files, WalkListener& listener)
{
    if (inspection.path.empty()) {
        return Rejection::EmptyPath;
    }
    inspection.file = files.QueryFile(inspection.path, &inspection.reason);
    if (!inspection.file) {
        inspection.unreadableFile = files.StatFile(inspection.path);
        return Rejection::Unreadable;
    }
    if (inspection.file->size < kLeastFileSize) {
        return Rejection::TooSmall;
    }
    listener.OnFile(*inspection.file);

    const std::unique_ptr<InputFile> file = files.OpenForReading(inspection.path, &inspection.reason);
    if (!file)
        return Rejection::Unreadable;
    FileCursor in(*file);
    return Walk(in, inspection, listener).Run();
}

}  // namespace

Inspection WalkWaveFile(const std::string& path, FileSystem& files, WalkListener& listener)
{
    Inspection inspection;
    inspection.path = path;
    listener.OnPath(inspection.path);
    inspection.rejection = WalkFile(inspection, files, listener);
    if (inspection.rejection != Rejection::Unreadable)
        inspection.reason.clear();
    listener.OnEnd(inspection);
    return inspection;
}

}  // namespace kelvorin
