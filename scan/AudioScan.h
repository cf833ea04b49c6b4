#pragma once

#include "ScanDefaults.h"
#include "Md5.h"
#include "WaveEnvelope.h"
#include "inspect/WaveWalk.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvorin {

// What a scan looks for, and how it may run.
struct ScanSettings {
    // A clip is a run of at least this many consecutive samples of one
    // channel at the format's full scale, of one sign.
    int clipRun = kDefaultClipRun;
    // A dropout is a run of exact zero of at least this long inside a
    // channel, touching neither end.
    double dropoutSeconds = kDefaultDropoutMs / 1000.0;
    // Silence (at the ends, and dropouts) is sound below this level in dBFS;
    // nothing for exact digital zero.
    std::optional<double> silenceBelowDbfs;
    bool loudness = true;
    // Columns of the strip to gather the envelope of (WaveEnvelope); none
    // when 0.
    int envelopeColumns = 0;
    // Threads one file may use: from 2 on, the loudness meter and the MD5
    // run over the whole file beside the levels and true peak of stretches.
    int threads = 1;
    // Told, after each block, the bytes of the data chunk done so far and
    // in all, from any of the scan's threads; answering false cancels the
    // scan.
    std::function<bool(std::int64_t done, std::int64_t total)> progress;
};

// Why a file's sound was not scanned, or (Compressed, NoLayout) only
// hashed: its MD5 is over the data bytes, which need no decoding.
enum class ScanSkip { None, Rejected, NoData, Compressed, NoLayout, Unreadable, ReadFailed, Changed, Cancelled, NoMd5 };

// One channel's levels, each a fraction of full scale unless said.
struct ChannelLevels {
    double peak = 0;                   // largest magnitude
    std::optional<double> truePeak;    // 4x oversampled, when loudness was measured
    double rms = 0;
    double dcOffset = 0;               // the mean
    std::int64_t clippedRuns = 0;
    std::optional<double> firstClipSeconds;
    double leadingSilenceSeconds = 0;  // exact zero from the start
    double trailingSilenceSeconds = 0; // exact zero to the end
    std::int64_t dropouts = 0;
    std::optional<double> firstDropoutSeconds;
    // Float samples that are no sound (NaN, an infinity, a magnitude past
    // 2^64): counted apart, never a level or silence.
    std::int64_t invalidSamples = 0;
    std::optional<double> firstInvalidSeconds;
};

// Loudness after EBU R128, as measured or as a version-2 bext chunk stores
// it; nothing where the sound is too short or too quiet to have a value, or
// for a stored field left unset (0x7FFF).
struct LoudnessFigures {
    std::optional<double> integratedLufs;
    std::optional<double> rangeLu;
    std::optional<double> maxMomentaryLufs;
    std::optional<double> maxShortTermLufs;
    std::optional<double> truePeakDbtp;
};

// Where the chunks a scan compares with lie, noted on the walk.
struct ScanTargets {
    std::optional<ChunkHeader> md5;
    std::optional<ChunkHeader> bext;
};

struct ScanReport {
    ScanSkip skip = ScanSkip::None;
    std::string reason;        // Unreadable: the system's words
    std::optional<double> silenceBelowDbfs;  // as asked for
    std::int64_t bytes = 0;    // of the data chunk's body read
    std::int64_t frames = 0;   // whole frames measured
    double seconds = 0;
    std::optional<Md5Digest> md5;
    std::optional<Md5Digest> storedMd5;  // of an MD5 chunk of 16 bytes
    std::vector<ChannelLevels> channels;
    // Nothing when loudness was not asked for or cannot be measured at this
    // rate and channel count.
    std::optional<LoudnessFigures> loudness;
    std::optional<LoudnessFigures> stored;  // of a bext chunk of version 2 on
    std::optional<ChunkHeader> md5Chunk;
    // When asked for, and the sound was measured.
    std::optional<WaveEnvelope> envelope;
    bool Scanned() const { return skip == ScanSkip::None; }
    // An MD5 chunk whose value is not the data's.
    bool Md5Mismatch() const { return md5 && storedMd5 && *md5 != *storedMd5; }
};

// How far a stored loudness value may stand from the measured one, in LU
// or dB, before it is told as a difference.
inline constexpr double kLoudnessTolerance = 0.5;

// How many of the scan's findings are warnings: a file that changed while
// it was scanned, an MD5 chunk that does not match, each stored loudness
// value off by more than the tolerance, and each channel with clipping,
// dropouts or invalid samples.
int CountScanWarnings(const ScanReport& report);

// Notes the MD5 and bext chunks as the walk passes them, and passes every
// event on.
class ScanTargetListener : public ForwardingListener {
public:
    using ForwardingListener::ForwardingListener;
    Walking OnChunk(const WalkedChunk& chunk) override;
    ScanTargets targets;
};

// Reads the data chunk's bytes the file holds once, front to back in large
// blocks, never outside the chunk, and measures them. Memory stays bounded
// whatever the file's size.
ScanReport ScanInspectedFile(const Inspection& inspection, const ScanTargets& targets, FileSystem& files,
                             const ScanSettings& settings);

// "0123...ef": a digest as lower-case hexadecimal.
std::string Md5Hex(const Md5Digest& digest);

}  // namespace kelvorin
