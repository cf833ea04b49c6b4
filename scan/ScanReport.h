#pragma once

#include "Md5Digest.h"
#include "WaveEnvelope.h"
#include "inspect/InspectionTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a scan of the sound found: plain values that the report, the JSON,
// the table and the window read, apart from the scan itself, so that what
// presents a scan links none of its meters.
namespace kelvorin {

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

// "0123...ef": a digest as lower-case hexadecimal.
std::string Md5Hex(const Md5Digest& digest);

}  // namespace kelvorin
