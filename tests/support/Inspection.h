#pragma once

#include "MemoryFileSystem.h"
#include "RecordingList.h"
#include "inspect/CheckWaveHeader.h"

#include <string>
#include <vector>

namespace kelvorin {

// Runs the inspection over bytes held in memory under the name "test.wav".
struct Inspection {
    explicit Inspection(std::vector<std::uint8_t> bytes, const std::string& path = "test.wav")
    {
        files.AddFile(path, std::move(bytes));
        CheckWaveHeader(path, state, list, files);
    }

    MemoryFileSystem files;
    RecordingList list;
    WaveState state;
    const std::vector<std::string>& lines() const { return list.lines; }
};

}  // namespace kelvorin
