#include "RepairCopy.h"

#include "BlockDecoding.h"
#include "ChunkId.h"
#include "platform/Text.h"
#include "LittleEndian.h"
#include "WaveWalk.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace kelvorin {

namespace {

constexpr std::uint64_t kLargestRiffSize = 0xFFFFFFFF;
constexpr std::uint32_t kSeeDs64 = 0xFFFFFFFF;
// Where an RF64 file's ds64 chunk holds its 64-bit RIFF and data sizes and
// its sample count.
constexpr std::int64_t kDs64Offset = 12;
constexpr std::int64_t kDs64RiffSize = 20;
constexpr std::int64_t kDs64DataSize = 28;
constexpr std::int64_t kDs64SampleCount = 36;
// The ds64 body a copy made RF64 gets: the three sizes and an empty table.
constexpr std::uint32_t kDs64BodyBytes = 28;
constexpr std::uint32_t kDs64WithSampleCount = 24;
constexpr std::size_t kCopyBlock = std::size_t{1} << 20;


// Bytes of the copy that differ from the original's at the same offset.
struct Patch {
    std::int64_t offset = 0;
    std::vector<std::uint8_t> bytes;
};

// A size field of `width` bytes, little-endian, at `offset`.
Patch SizePatch(std::int64_t offset, std::uint64_t value, int width)
{
    Patch patch{offset, {}};
    AppendLE(patch.bytes, value, width);
    return patch;
}

const Damage* FindDamage(const Inspection& inspection, DamageKind kind)
{
    for (const Damage& damage : inspection.damage)
        if (damage.kind == kind)
            return &damage;
    return nullptr;
}

void AppendLE(std::vector<std::uint8_t>& out, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The header fields a repair may rewrite, read from the file itself.
struct SizeFields {
    bool rf64 = false;
    std::uint32_t riffSize = 0;
    bool ds64 = false;  // a ds64 chunk with room for both sizes, first after "WAVE"
    std::uint32_t ds64Size = 0;
    std::uint64_t ds64RiffSize = 0;
    std::uint64_t ds64SampleCount = 0;  // where the ds64 chunk has room for it
    std::uint32_t dataSize32 = 0;
};

bool ReadExactly(InputFile& file, std::int64_t offset, std::uint8_t* out, std::size_t size)
{
    return file.ReadAt(offset, out, size) == size;
}

std::optional<SizeFields> ReadSizeFields(InputFile& file, const ChunkHeader& data)
{
    std::uint8_t head[36] = {};
    std::uint8_t dataSize[4] = {};
    if (!ReadExactly(file, 0, head, 12) || !ReadExactly(file, data.offset + 4, dataSize, 4))
        return std::nullopt;
    SizeFields fields;
    fields.rf64 = std::memcmp(head, "RF64", 4) == 0 || std::memcmp(head, "BW64", 4) == 0;
    fields.riffSize = ReadUint32LE(head + 4);
    fields.dataSize32 = ReadUint32LE(dataSize);
    if (fields.rf64 && ReadExactly(file, kDs64Offset, head + 12, 24) && std::memcmp(head + 12, "ds64", 4) == 0 &&
        ReadUint32LE(head + 16) >= 16) {
        fields.ds64 = true;
        fields.ds64Size = ReadUint32LE(head + 16);
        fields.ds64RiffSize = ReadUint64LE(head + 20);
        std::uint8_t count[8] = {};
        if (fields.ds64Size >= kDs64WithSampleCount && ReadExactly(file, kDs64SampleCount, count, 8))
            fields.ds64SampleCount = ReadUint64LE(count);
    }
    return fields;
}

// Bytes of the original left out of the copy at `at`, and bytes put in
// their place: a pad byte a writer forgot, a ds64 chunk, the part of a
// frame past the last whole one.
struct Edit {
    std::int64_t at = 0;
    std::int64_t remove = 0;
    std::vector<std::uint8_t> insert;
};

// What the copy is: the original's first `length` bytes with some size
// fields rewritten and the edits made, in the order of their offsets.
struct CopyPlan {
    std::int64_t length = 0;
    std::vector<Edit> edits;
    std::vector<Patch> patches;
    std::vector<RepairStep> steps;
    RepairProblem problem = RepairProblem::None;
    // What a repair must not write, though a player may read the plan.
    RepairProblem refusal = RepairProblem::None;

    std::int64_t CopyLength() const
    {
        std::int64_t total = length;
        for (const Edit& edit : edits)
            total += static_cast<std::int64_t>(edit.insert.size()) - edit.remove;
        return total;
    }
};

class Planner {
public:
    Planner(const Inspection& inspection, const SizeFields& fields, InputFile& input)
        : inspection_(inspection), fields_(fields), input_(input)
    {}

    CopyPlan Make()
    {
        const DataChunk& data = *inspection_.data;
        const ChunkHeader& dataHeader = data.header;
        const std::int64_t fileSize = inspection_.file->size;
        const Damage* truncated = FindDamage(inspection_, DamageKind::Truncated);
        const Damage* wrapped = FindDamage(inspection_, DamageKind::SizesWrapped);
        const Damage* stale = FindDamage(inspection_, DamageKind::StaleDataSize);
        if (const Damage* unfinished = FindDamage(inspection_, DamageKind::Unfinished)) {
            SetDataSize(RepairKind::UnfinishedData, dataHeader, data, unfinished->bytes);
        } else if (stale && stale->doubtful) {
            // Bytes that may not be sound are neither taken in nor left out
            // of a copy; a player hears the data as declared.
            plan_.refusal = RepairProblem::DoubtfulSound;
            plan_.length = data.bodyOffset + static_cast<std::int64_t>(std::min<std::uint64_t>(
                                                dataHeader.size, static_cast<std::uint64_t>(fileSize)));
            padAfterData_ = dataHeader.size % 2 == 1;
        } else if (stale) {
            SetDataSize(RepairKind::StaleData, dataHeader, data, data.sampleBytes);
        } else if (truncated && truncated->chunk.offset == dataHeader.offset) {
            SetDataSize(RepairKind::CutData, dataHeader, data, truncated->presentBytes);
        } else if (truncated) {
            plan_.length = truncated->chunk.offset;
            RepairStep step;
            step.kind = RepairKind::DroppedChunk;
            step.chunk = truncated->chunk;
            step.from = truncated->chunk.size;
            step.to = static_cast<std::uint64_t>(truncated->presentBytes);
            plan_.steps.push_back(step);
        } else {
            plan_.length = fileSize;
        }
        if (wrapped && wrapped->bytes > 0 && !truncated)
            SetWrappedDataSize(dataHeader, static_cast<std::uint64_t>(wrapped->bytes));
        if (const Damage* trailing = FindDamage(inspection_, DamageKind::TrailingBytes)) {
            plan_.length = std::min(plan_.length, fileSize - trailing->bytes);
            RepairStep step;
            step.kind = RepairKind::TrailingBytes;
            step.to = static_cast<std::uint64_t>(trailing->bytes);
            plan_.steps.push_back(step);
        }
        if (const Damage* cut = FindDamage(inspection_, DamageKind::CutHeader)) {
            plan_.length = std::min(plan_.length, cut->chunk.offset);
            RepairStep step;
            step.kind = RepairKind::DroppedHeader;
            step.to = static_cast<std::uint64_t>(cut->presentBytes);
            plan_.steps.push_back(step);
        }
        const Damage* partial = FindDamage(inspection_, DamageKind::PartialFrame);
        if (partial != nullptr)
            DropPartialFrame(*partial, data);
        for (const PadLeftOut& pad : inspection_.padsLeftOut)
            if (!(partial && pad.offset == dataHeader.offset))
                InsertPad(pad);
        if (padsBeyondSteps_ > 0) {
            RepairStep step;
            step.kind = RepairKind::MorePadBytes;
            step.to = padsBeyondSteps_;
            plan_.steps.push_back(step);
        }
        if (padAfterData_)
            plan_.edits.push_back({plan_.length, 0, {0}});
        // A copy past 4 GiB cannot say its sizes in 32 bits: it becomes RF64.
        if (!fields_.rf64 &&
            (dataSize64_ || plan_.CopyLength() - kChunkHeaderBytes > static_cast<std::int64_t>(kLargestRiffSize)))
            MakeRf64(dataHeader);
        std::stable_sort(plan_.edits.begin(), plan_.edits.end(),
                         [](const Edit& a, const Edit& b) { return a.at < b.at; });
        if (plan_.problem == RepairProblem::None)
            SetRiffSize();
        return plan_;
    }

private:
    // Sample frames in `bytes` of data, for the ds64 sample count; nothing
    // for compressed data, whose frames the bytes do not tell.
    std::optional<std::uint64_t> FramesIn(std::uint64_t bytes) const
    {
        const FormatChunk& format = *inspection_.format;
        if (IsCompressed(format.encoding) || format.record.BlockAlign <= 0)
            return std::nullopt;
        return bytes / static_cast<std::uint64_t>(format.record.BlockAlign);
    }

    // The data chunk ends after the whole frames present; a frame cut by
    // the end of the file is not sound anyone can play. Of an ADPCM block
    // cut short, what a decoder reads stays, as readers play it.
    void SetDataSize(RepairKind kind, const ChunkHeader& header, const DataChunk& data, std::int64_t present)
    {
        const std::int64_t frame = std::max<std::int64_t>(1, inspection_.format->record.BlockAlign);
        std::uint64_t size = static_cast<std::uint64_t>(present / frame * frame);
        if (const std::optional<BlockLayout> blocks = BlockLayoutOf(*inspection_.format))
            size += static_cast<std::uint64_t>(ReadableStart(*blocks, present % frame).bytes);
        plan_.length = data.bodyOffset + static_cast<std::int64_t>(size);
        padAfterData_ = size % 2 == 1;
        RepairStep step;
        step.kind = kind;
        step.chunk = header;
        step.from = header.size;
        step.to = size;
        step.padByte = padAfterData_;
        const bool inDs64 = fields_.rf64 && fields_.ds64 && fields_.dataSize32 == kSeeDs64;
        if (inDs64) {
            step.inDs64 = true;
            plan_.patches.push_back(SizePatch(kDs64DataSize, size, 8));
        } else if (size < kSeeDs64) {
            plan_.patches.push_back(SizePatch(header.offset + 4, size, 4));
        } else if (!fields_.rf64) {
            step.inDs64 = true;
            dataSize64_ = size;
            plan_.patches.push_back(SizePatch(header.offset + 4, kSeeDs64, 4));
        } else {
            plan_.problem = RepairProblem::NeedsRf64;
        }
        plan_.steps.push_back(step);
        SetFactSampleCount(size);
        if (inDs64)
            SetDs64SampleCount(size);
    }

    // Every byte stays; the data's size is written in full, in ds64.
    void SetWrappedDataSize(const ChunkHeader& header, std::uint64_t size)
    {
        RepairStep step;
        step.kind = RepairKind::WrappedData;
        step.chunk = header;
        step.from = header.size;
        step.to = size;
        step.inDs64 = true;
        dataSize64_ = size;
        plan_.patches.push_back(SizePatch(header.offset + 4, kSeeDs64, 4));
        plan_.steps.push_back(step);
    }

    // A body of odd size gets the pad byte its writer left out, so that the
    // next chunk stands where every reader looks for it.
    // Each of the first pads is a step of its own; the rest are counted in
    // one.
    void InsertPad(const PadLeftOut& pad)
    {
        plan_.edits.push_back({pad.offset + kChunkHeaderBytes + static_cast<std::int64_t>(pad.size), 0, {0}});
        if (padSteps_ == kMostFindingsOfAKind) {
            ++padsBeyondSteps_;
            return;
        }
        ++padSteps_;
        RepairStep step;
        step.kind = RepairKind::PadByte;
        step.chunk.id = pad.id;
        step.chunk.offset = pad.offset;
        step.chunk.size = pad.size;
        plan_.steps.push_back(step);
    }

    // The bytes past the last whole frame are no sound anyone can play: the
    // data ends at the frame, padded when odd, and what follows moves up.
    void DropPartialFrame(const Damage& partial, const DataChunk& data)
    {
        const ChunkHeader& header = data.header;
        const std::uint64_t size = header.size - static_cast<std::uint64_t>(partial.bytes);
        const std::int64_t wholeEnd = data.bodyOffset + static_cast<std::int64_t>(size);
        const std::int64_t bodyEnd = data.bodyOffset + static_cast<std::int64_t>(header.size);
        // The old body's pad byte goes with it, where it was written.
        const bool hadPad = header.size % 2 == 1 && HasZeroAt(bodyEnd);
        const std::int64_t removed = bodyEnd + (hadPad ? 1 : 0) - wholeEnd;
        if (bodyEnd >= plan_.length) {
            plan_.length = std::min(plan_.length, wholeEnd);
            padAfterData_ = size % 2 == 1;
        } else {
            plan_.edits.push_back({wholeEnd, removed, size % 2 == 1 ? std::vector<std::uint8_t>{0} : std::vector<std::uint8_t>{}});
        }
        plan_.patches.push_back(SizePatch(header.offset + 4, size, 4));
        RepairStep step;
        step.kind = RepairKind::PartialFrame;
        step.chunk = header;
        step.from = header.size;
        step.to = size;
        step.padByte = size % 2 == 1;
        plan_.steps.push_back(step);
        SetFactSampleCount(size);
    }

    // A fact chunk's sample count follows the data it counts: whole frames
    // of PCM, whole blocks of compressed data at the format's samples per
    // block. Left as it is where neither is known.
    void SetFactSampleCount(std::uint64_t dataSize)
    {
        if (!inspection_.factChunk)
            return;
        const FormatChunk& format = *inspection_.format;
        const std::int16_t block = format.record.BlockAlign;
        if (block <= 0)
            return;
        std::optional<std::uint64_t> samples = FramesIn(dataSize);
        if (const std::optional<BlockLayout> blocks = BlockLayoutOf(format); !samples && blocks)
            samples = static_cast<std::uint64_t>(FramesOfBlocks(*blocks, static_cast<std::int64_t>(dataSize)));
        else if (!samples && format.samplesPerBlock)
            samples = dataSize / static_cast<std::uint64_t>(block) * *format.samplesPerBlock;
        if (!samples || *samples > kSeeDs64 || inspection_.factSamples == static_cast<std::uint32_t>(*samples))
            return;
        plan_.patches.push_back(SizePatch(inspection_.factChunk->offset + kChunkHeaderBytes, *samples, 4));
        RepairStep step;
        step.kind = RepairKind::FactCount;
        step.chunk = *inspection_.factChunk;
        step.from = inspection_.factSamples.value_or(0);
        step.to = *samples;
        plan_.steps.push_back(step);
    }

    void SetDs64SampleCount(std::uint64_t dataSize)
    {
        const std::optional<std::uint64_t> frames = FramesIn(dataSize);
        if (!frames || fields_.ds64Size < kDs64WithSampleCount || fields_.ds64SampleCount == *frames)
            return;
        plan_.patches.push_back(SizePatch(kDs64SampleCount, *frames, 8));
        RepairStep step;
        step.kind = RepairKind::Ds64Count;
        step.from = fields_.ds64SampleCount;
        step.to = *frames;
        step.inDs64 = true;
        plan_.steps.push_back(step);
    }

    // "RIFF" becomes "RF64", its size and the data's "see ds64", and a
    // ds64 chunk goes first after "WAVE". Its RIFF size is set last.
    void MakeRf64(const ChunkHeader& dataHeader)
    {
        if (!dataSize64_) {
            dataSize64_ = dataHeader.size;
            plan_.patches.push_back(SizePatch(dataHeader.offset + 4, kSeeDs64, 4));
        }
        plan_.patches.push_back(Patch{0, {'R', 'F', '6', '4'}});
        std::vector<std::uint8_t> ds64{'d', 's', '6', '4'};
        AppendLE(ds64, kDs64BodyBytes, 4);
        AppendLE(ds64, 0, 8);  // the RIFF size, set by SetRiffSize
        AppendLE(ds64, *dataSize64_, 8);
        AppendLE(ds64, FramesIn(*dataSize64_).value_or(0), 8);
        AppendLE(ds64, 0, 4);  // no table of other chunks' sizes
        plan_.edits.push_back({kDs64Offset, 0, std::move(ds64)});
        newDs64_ = true;
        RepairStep step;
        step.kind = RepairKind::ToRf64;
        plan_.steps.push_back(step);
    }

    void SetRiffSize()
    {
        const std::uint64_t size = static_cast<std::uint64_t>(plan_.CopyLength() - kChunkHeaderBytes);
        RepairStep step;
        step.kind = RepairKind::RiffSize;
        step.to = size;
        step.from = fields_.riffSize;
        if (newDs64_) {
            step.inDs64 = true;
            plan_.patches.push_back(SizePatch(4, kSeeDs64, 4));
            const std::vector<std::uint8_t> bytes = SizePatch(0, size, 8).bytes;
            for (Edit& edit : plan_.edits)
                if (edit.at == kDs64Offset && edit.insert.size() == kChunkHeaderBytes + kDs64BodyBytes)
                    std::copy(bytes.begin(), bytes.end(), edit.insert.begin() + kChunkHeaderBytes);
        } else if (fields_.rf64 && fields_.ds64 && fields_.riffSize == kSeeDs64) {
            step.inDs64 = true;
            step.from = fields_.ds64RiffSize;
            if (step.from != step.to)
                plan_.patches.push_back(SizePatch(kDs64RiffSize, size, 8));
        } else if (size <= kLargestRiffSize) {
            if (step.from != step.to)
                plan_.patches.push_back(SizePatch(4, size, 4));
        } else {
            plan_.problem = RepairProblem::NeedsRf64;
            return;
        }
        if (step.from != step.to)
            plan_.steps.push_back(step);
    }

    // Whether the original has a zero byte, a pad byte, at this offset.
    bool HasZeroAt(std::int64_t offset)
    {
        std::uint8_t pad = 0xFF;
        return input_.ReadAt(offset, &pad, 1) == 1 && pad == 0;
    }

    const Inspection& inspection_;
    const SizeFields& fields_;
    InputFile& input_;
    CopyPlan plan_;
    std::optional<std::uint64_t> dataSize64_;  // a data size past 32 bits, for a new ds64
    bool newDs64_ = false;
    bool padAfterData_ = false;  // the data ends the copy at an odd size
    std::size_t padSteps_ = 0;
    std::uint64_t padsBeyondSteps_ = 0;
};

// Why no copy can mend this file, before anything is read.
RepairProblem ProblemOf(const Inspection& inspection)
{
    if (inspection.data && FindDamage(inspection, DamageKind::TwoDataChunks))
        return RepairProblem::TwoDataChunks;
    if (inspection.data)
        return RepairProblem::None;
    const Damage* truncated = FindDamage(inspection, DamageKind::Truncated);
    return truncated && IsId(truncated->chunk.id, "fmt ") ? RepairProblem::FormatCut : RepairProblem::NoData;
}

RepairResult Fail(RepairResult result, RepairStatus status, RepairProblem problem, std::string detail = {})
{
    result.status = status;
    result.problem = problem;
    result.detail = std::move(detail);
    return result;
}

// How many bytes from `at` on are a hole of a sparse original that no patch
// touches: they are not read, and the copy gets a hole of its own.
std::int64_t HoleAt(InputFile& input, const CopyPlan& plan, std::int64_t at, std::int64_t to)
{
    std::int64_t end = std::min(input.DataFrom(at), to);
    for (const Patch& patch : plan.patches)
        if (patch.offset + static_cast<std::int64_t>(patch.bytes.size()) > at)
            end = std::min(end, std::max(at, patch.offset));
    return end - at;
}

// Lays the plan's patches over `size` bytes of the original read from `at`.
void ApplyPatches(const CopyPlan& plan, std::int64_t at, std::uint8_t* block, std::size_t size)
{
    for (const Patch& patch : plan.patches)
        for (std::size_t i = 0; i < patch.bytes.size(); ++i) {
            const std::int64_t offset = patch.offset + static_cast<std::int64_t>(i);
            if (offset >= at && offset < at + static_cast<std::int64_t>(size))
                block[static_cast<std::size_t>(offset - at)] = patch.bytes[i];
        }
}

// Copies the original's bytes [from, to) into `out` (a NewFile, or a
// CopyComparison), the patches laid over them.
template <typename Out>
bool CopyRange(InputFile& input, const CopyPlan& plan, std::int64_t from, std::int64_t to, Out& out, bool& inputShort)
{
    std::vector<std::uint8_t> block(static_cast<std::size_t>(std::clamp<std::int64_t>(to - from, 0, kCopyBlock)));
    for (std::int64_t at = from; at < to;) {
        if (const std::int64_t hole = HoleAt(input, plan, at, to); hole > 0) {
            if (!out.WriteZeros(hole))
                return false;
            at += hole;
            continue;
        }
        const std::size_t size = static_cast<std::size_t>(std::min<std::int64_t>(to - at, kCopyBlock));
        if (input.ReadAt(at, block.data(), size) != size) {
            inputShort = true;
            return false;
        }
        ApplyPatches(plan, at, block.data(), size);
        if (!out.Write(block.data(), size))
            return false;
        at += static_cast<std::int64_t>(size);
    }
    return true;
}

// One stretch of the copy, in order: the original's bytes [from, from +
// length), or bytes an edit puts in.
struct Piece {
    std::int64_t from = 0;
    std::int64_t length = 0;
    const std::vector<std::uint8_t>* inserted = nullptr;
};

// The copy as the stretches it is made of: the one reading of a plan's
// edits, for the copy written and for the view read in place.
std::vector<Piece> PiecesOf(const CopyPlan& plan)
{
    std::vector<Piece> pieces;
    std::int64_t at = 0;
    for (const Edit& edit : plan.edits) {
        const std::int64_t to = std::min(edit.at, plan.length);
        if (to > at)
            pieces.push_back({at, to - at, nullptr});
        at = std::max(at, to);
        if (!edit.insert.empty())
            pieces.push_back({0, static_cast<std::int64_t>(edit.insert.size()), &edit.insert});
        at = std::max(at, std::min(edit.at + edit.remove, plan.length));
    }
    if (plan.length > at)
        pieces.push_back({at, plan.length - at, nullptr});
    return pieces;
}

// Writes the planned copy: the original's bytes with the edits made.
template <typename Out>
bool WriteCopy(InputFile& input, const CopyPlan& plan, Out& out, bool& inputShort)
{
    for (const Piece& piece : PiecesOf(plan)) {
        if (piece.inserted != nullptr) {
            if (!out.Write(piece.inserted->data(), piece.inserted->size()))
                return false;
        } else if (!CopyRange(input, plan, piece.from, piece.from + piece.length, out, inputShort)) {
            return false;
        }
    }
    return true;
}

// Takes the planned copy's bytes as WriteCopy hands them to a new file and
// checks them against a file that may hold them already, a block at a
// time, so that no more than a block of either is held.
class CopyComparison {
public:
    explicit CopyComparison(InputFile& existing) : existing_(existing) {}

    bool Write(const std::uint8_t* bytes, std::size_t size)
    {
        while (size > 0) {
            const std::size_t part = std::min(size, kCopyBlock);
            if (!ReadNext(part) || std::memcmp(block_.data(), bytes, part) != 0)
                return false;
            bytes += part;
            size -= part;
        }
        return true;
    }

    bool WriteZeros(std::int64_t size)
    {
        while (size > 0) {
            // A hole of the file reads as zeros: it need not be read.
            const std::int64_t hole = std::min(existing_.DataFrom(at_) - at_, size);
            if (hole > 0) {
                at_ += hole;
                size -= hole;
                continue;
            }
            const auto part = static_cast<std::size_t>(std::min<std::int64_t>(size, kCopyBlock));
            if (!ReadNext(part) || std::any_of(block_.begin(), block_.end(), [](std::uint8_t b) { return b != 0; }))
                return false;
            size -= static_cast<std::int64_t>(part);
        }
        return true;
    }

private:
    bool ReadNext(std::size_t size)
    {
        block_.resize(size);
        if (existing_.ReadAt(at_, block_.data(), size) != size)
            return false;
        at_ += static_cast<std::int64_t>(size);
        return true;
    }

    InputFile& existing_;
    std::int64_t at_ = 0;
    std::vector<std::uint8_t> block_;
};

// Whether the file at `path` holds, byte for byte, the copy the plan makes.
bool HoldsPlannedCopy(const std::string& path, InputFile& input, const CopyPlan& plan, FileSystem& files,
                      bool& inputShort)
{
    const std::unique_ptr<InputFile> existing = files.OpenForReading(path);
    if (!existing || existing->Length() != plan.CopyLength())
        return false;
    CopyComparison comparison(*existing);
    return WriteCopy(input, plan, comparison, inputShort);
}

// The planned copy read in place: nothing is written, each read goes to the
// original (patched) or to the bytes an edit puts in.
class RepairedView final : public InputFile {
public:
    RepairedView(std::unique_ptr<InputFile> input, CopyPlan plan)
        : input_(std::move(input)), plan_(std::move(plan)), pieces_(PiecesOf(plan_))
    {
        for (const Piece& piece : pieces_)
            length_ += piece.length;
    }

    std::int64_t Length() const override { return length_; }

    std::size_t ReadAt(std::int64_t offset, std::uint8_t* out, std::size_t size) override
    {
        std::size_t done = 0;
        std::int64_t start = 0;  // of the piece in the copy
        for (const Piece& piece : pieces_) {
            const std::int64_t at = offset + static_cast<std::int64_t>(done);
            if (done == size)
                break;
            if (at >= start + piece.length) {
                start += piece.length;
                continue;
            }
            const std::int64_t into = at - start;
            const std::size_t want = static_cast<std::size_t>(
                std::min<std::int64_t>(piece.length - into, static_cast<std::int64_t>(size - done)));
            if (piece.inserted != nullptr) {
                std::copy_n(piece.inserted->begin() + into, want, out + done);
            } else {
                const std::size_t read = input_->ReadAt(piece.from + into, out + done, want);
                ApplyPatches(plan_, piece.from + into, out + done, read);
                if (read < want)
                    return done + read;  // the original ends early: so does the view
            }
            done += want;
            start += piece.length;
        }
        return done;
    }

    RepairedView(const RepairedView&) = delete;
    RepairedView& operator=(const RepairedView&) = delete;

private:
    std::unique_ptr<InputFile> input_;
    CopyPlan plan_;
    std::vector<Piece> pieces_;  // point into plan_'s edits
    std::int64_t length_ = 0;
};

// Whether the original is still the file the walk saw: the same file, size
// and modification time, through the handle the copy reads and under its
// name. A file written over in place, or another swapped in under its name,
// would give a copy of bytes no inspection saw.
bool IsAsInspected(const Inspection& inspection, const InputFile& input, FileSystem& files)
{
    const std::optional<FileFacts> open = input.Facts();
    if (open ? *open != *inspection.file : input.Length() != inspection.file->size)
        return false;
    return files.QueryFile(inspection.path) == inspection.file;
}

// The copy, read back by the same walk, must show no damage at all; what it
// still shows goes into the result.
bool IsWholeCopy(const std::string& path, FileSystem& files, RepairResult& result)
{
    WalkListener none;
    const Inspection inspection = WalkWaveFile(path, files, none);
    result.copyRejection = inspection.rejection;
    for (const Damage& damage : inspection.damage)
        result.damageLeft.push_back(damage.kind);
    return inspection.ok() && inspection.damage.empty();
}

// The plan for an original opened and found as inspected; nothing when its
// size fields can no longer be read.
std::optional<CopyPlan> PlanCopy(const Inspection& inspection, InputFile& input)
{
    const std::optional<SizeFields> fields = ReadSizeFields(input, inspection.data->header);
    if (!fields)
        return std::nullopt;
    return Planner(inspection, *fields, input).Make();
}

// A target that holds the very copy already is left as it is; one that
// holds anything else is refused, as any target that exists is.
RepairResult KeepSameCopy(const Inspection& inspection, InputFile& input, const CopyPlan& plan, FileSystem& files,
                          RepairResult result)
{
    bool inputShort = false;
    const bool same = HoldsPlannedCopy(result.outPath, input, plan, files, inputShort);
    if (inputShort || !IsAsInspected(inspection, input, files))
        return Fail(result, RepairStatus::CannotRepair, RepairProblem::InputChanged);
    if (!same)
        return Fail(result, RepairStatus::WriteFailed, RepairProblem::TargetExists);
    result.status = RepairStatus::AlreadyRepaired;
    return result;
}

}  // namespace

RepairProblem CheckNewTarget(const std::string& inputPath, const std::string& outPath, FileSystem& files)
{
    if (files.IsSameFile(inputPath, outPath))
        return RepairProblem::TargetIsInput;
    if (files.Exists(outPath))
        return RepairProblem::TargetExists;
    return RepairProblem::None;
}

RepairResult RepairInspectedFile(const Inspection& inspection, const std::string& outPath, FileSystem& files,
                                 ExistingTarget existing)
{
    RepairResult result;
    result.inputPath = inspection.path;
    result.outPath = outPath;
    if (!inspection.ok())
        return Fail(result, RepairStatus::Rejected, RepairProblem::None);
    if (inspection.damage.empty())
        return result;
    if (const RepairProblem problem = ProblemOf(inspection); problem != RepairProblem::None)
        return Fail(result, RepairStatus::CannotRepair, problem);

    std::unique_ptr<InputFile> input = files.OpenForReading(inspection.path);
    if (!input || !IsAsInspected(inspection, *input, files))
        return Fail(result, RepairStatus::CannotRepair, RepairProblem::InputChanged);
    const std::optional<CopyPlan> planned = PlanCopy(inspection, *input);
    if (!planned)
        return Fail(result, RepairStatus::CannotRepair, RepairProblem::InputChanged);
    const CopyPlan& plan = *planned;
    if (plan.refusal != RepairProblem::None)
        return Fail(result, RepairStatus::CannotRepair, plan.refusal);
    result.steps = plan.steps;
    if (plan.problem != RepairProblem::None)
        return Fail(result, RepairStatus::CannotRepair, plan.problem);

    // The move into place also refuses any file that appears there meanwhile.
    if (const RepairProblem refused = CheckNewTarget(inspection.path, outPath, files); refused != RepairProblem::None) {
        if (refused == RepairProblem::TargetExists && existing == ExistingTarget::KeepSameCopy)
            return KeepSameCopy(inspection, *input, plan, files, std::move(result));
        return Fail(result, RepairStatus::WriteFailed, refused);
    }
    std::string whyNot;
    std::unique_ptr<NewFile> copy = files.CreateNewFile(outPath, &whyNot);
    if (!copy)
        return Fail(result, RepairStatus::WriteFailed, RepairProblem::CannotWrite, whyNot);
    bool inputShort = false;
    if (!WriteCopy(*input, plan, *copy, inputShort)) {
        if (inputShort)
            return Fail(result, RepairStatus::CannotRepair, RepairProblem::InputChanged);
        return Fail(result, RepairStatus::WriteFailed, RepairProblem::CannotWrite, copy->Error());
    }
    const bool whole = IsWholeCopy(copy->TemporaryPath(), files, result);
    // Changed while it was copied, the copy may mix the old bytes and the
    // new: that, not the damage it may show, is why it goes.
    if (!IsAsInspected(inspection, *input, files)) {
        result.copyRejection = Rejection::None;
        result.damageLeft.clear();
        return Fail(result, RepairStatus::CannotRepair, RepairProblem::InputChanged);
    }
    if (!whole)
        return Fail(result, RepairStatus::CannotRepair, RepairProblem::StillDamaged);
    // Last, as the reads above may have moved the copy's access time: an
    // archive sorted by date keeps its order.
    if (const std::optional<FileTimes> times = input->Times(); times && !copy->SetTimes(*times))
        return Fail(result, RepairStatus::WriteFailed, RepairProblem::CannotWrite, copy->Error());
    if (!copy->Commit())
        return Fail(result, RepairStatus::WriteFailed, RepairProblem::CannotWrite, copy->Error());
    result.status = RepairStatus::Repaired;
    return result;
}

RepairResult RepairIntoCopy(const std::string& path, const std::string& outPath, FileSystem& files)
{
    WalkListener none;
    return RepairInspectedFile(WalkWaveFile(path, files, none), outPath, files);
}

}  // namespace kelvorin

namespace kelvorin {

RepairedSound OpenRepairedView(const Inspection& inspection, FileSystem& files)
{
    if (!inspection.ok())
        return {nullptr, RepairProblem::NoData};
    if (const RepairProblem problem = ProblemOf(inspection); problem != RepairProblem::None)
        return {nullptr, problem};
    std::unique_ptr<InputFile> input = files.OpenForReading(inspection.path);
    if (!input || !IsAsInspected(inspection, *input, files))
        return {nullptr, RepairProblem::InputChanged};
    if (inspection.damage.empty())
        return {std::move(input), RepairProblem::None};
    std::optional<CopyPlan> plan = PlanCopy(inspection, *input);
    if (!plan)
        return {nullptr, RepairProblem::InputChanged};
    if (plan->problem != RepairProblem::None)
        return {nullptr, plan->problem};
    return {std::make_unique<RepairedView>(std::move(input), std::move(*plan)), RepairProblem::None};
}

}  // namespace kelvorin
