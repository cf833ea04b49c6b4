#pragma once

#include "platform/FileSystem.h"
#include "InspectionTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin {

// One change a repair makes in the copy. Nothing else differs from the
// original: every other byte is copied as it stands.
enum class RepairKind {
    UnfinishedData,  // a data size never filled in, set to the whole frames present
    CutData,         // a data chunk cut short, set to the whole frames present
    StaleData,       // a data size a writer stopped updating, set to take in the sound after it
    DroppedChunk,    // a chunk cut at the end of the file, left out of the copy
    TrailingBytes,   // bytes after the RIFF body, left out of the copy
    RiffSize,        // the RIFF size, set to what the copy holds
    WrappedData,     // a data size that went round past 4 GiB, set in full in ds64
    ToRf64,          // the copy is RF64, with a ds64 chunk first, to hold sizes past 4 GiB
    PadByte,         // the pad byte a writer left out after an odd-sized body, put in
    MorePadBytes,    // the pad bytes put in past the first ones told, counted
    DroppedHeader,   // a chunk header cut at the end of the file, left out
    PartialFrame,    // the data's bytes past its last whole frame, left out
    FactCount,       // the fact chunk's sample count, set to follow the data
    Ds64Count,       // the ds64 chunk's sample count, set to follow the data
};

struct RepairStep {
    RepairKind kind = RepairKind::RiffSize;
    // The chunk concerned: UnfinishedData, CutData, StaleData, DroppedChunk, WrappedData, FactCount.
    ChunkHeader chunk;
    // UnfinishedData, CutData, StaleData, WrappedData, RiffSize: the size as declared
    // and as written.
    // FactCount, Ds64Count: the count as stored and as written.
    // MorePadBytes: `to` is how many.
    // DroppedChunk: the declared size and the bytes present. TrailingBytes:
    // `to` is how many bytes were left out.
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    bool inDs64 = false;   // the size stands in the ds64 chunk (RF64, BW64)
    bool padByte = false;  // a pad byte follows the data in the copy
};

enum class RepairStatus {
    Repaired,         // the copy is in place
    AlreadyRepaired,  // the target holds the very copy already: it is left as it is
    NothingToRepair,  // the file is whole: no copy is made
    Rejected,         // not a WAVE file whose header could be read
    CannotRepair,     // damage that a copy cannot mend
    WriteFailed,      // the copy could not be written where asked; nothing is left behind
};

// Why a repair was not made: the file's fault (CannotRepair) or the
// target's (WriteFailed).
enum class RepairProblem {
    None,
    NoData,         // no data chunk survives
    FormatCut,      // the format chunk itself is cut
    NeedsRf64,      // the copy would pass 4 GiB, which a RIFF size cannot hold
    DoubtfulSound,  // bytes after a stale data size that may not be sound
    TwoDataChunks,  // more than one data chunk: which to keep is not the copy's to say
    StillDamaged,   // the copy, inspected again, still shows damage
    InputChanged,   // the original is no longer what the walk saw
    TargetExists,   // WriteFailed: something already goes by the target's name
    TargetIsInput,  // WriteFailed: the target is the input file itself, under any name
    CannotWrite,    // WriteFailed: the system refused; `detail` says why
};

struct RepairResult {
    RepairStatus status = RepairStatus::NothingToRepair;
    RepairProblem problem = RepairProblem::None;
    // CannotWrite: the system's words.
    std::string detail;
    // StillDamaged: what the copy, inspected again, still showed.
    Rejection copyRejection = Rejection::None;
    std::vector<DamageKind> damageLeft;
    std::string inputPath;  // the original
    std::string outPath;    // where the copy was to go
    std::vector<RepairStep> steps;
};

// Why nothing new may be written to `outPath`: it reaches the input file
// (under another name, through a link), or something already goes by that
// name. None when the name is free. The name is checked for the input
// first, so that a link to the original is told as such.
RepairProblem CheckNewTarget(const std::string& inputPath, const std::string& outPath, FileSystem& files);

// What a repair does with a target that already exists.
enum class ExistingTarget {
    Refuse,
    // Leave it as it is when it holds, byte for byte, the copy the repair
    // would write (AlreadyRepaired), so that a repair can run again; refuse
    // it otherwise.
    KeepSameCopy,
};

// Writes a repaired copy of an inspected file to `outPath`, through a
// temporary file in the target's folder that is moved into place only when
// written whole, flushed and inspected again without damage, with the
// original's modification and access times. The original is only read. A
// target that exists (unless `existing` keeps the same copy), or that is the
// input under another name, is refused.
RepairResult RepairInspectedFile(const Inspection& inspection, const std::string& outPath, FileSystem& files,
                                 ExistingTarget existing = ExistingTarget::Refuse);

// The copy a repair would write, read in place rather than written: the
// original's bytes with the same sizes set from the bytes present and the
// same edits, for a player that must not be told a size known to be false.
// `view` is the original itself when the inspection found no damage, and
// nothing when no copy can be planned (`problem` says why: no data,
// a cut format, sizes no RIFF can hold, or a file changed since the walk).
struct RepairedSound {
    std::unique_ptr<InputFile> view;
    RepairProblem problem = RepairProblem::None;
};
RepairedSound OpenRepairedView(const Inspection& inspection, FileSystem& files);

// Walks the file named by `path` and repairs it into outPath.
RepairResult RepairIntoCopy(const std::string& path, const std::string& outPath, FileSystem& files);

}  // namespace kelvorin
