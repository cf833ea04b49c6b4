#pragma once

#include "ScanDefaults.h"
#include "Md5.h"
#include "ScanReport.h"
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

// Where the chunks a scan compares with lie, noted on the walk.
struct ScanTargets {
    std::optional<ChunkHeader> md5;
    std::optional<ChunkHeader> bext;
};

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


}  // namespace kelvorin
