#pragma once

#include "MemoryFileSystem.h"
#include "RecordingLines.h"
#include "present/ReportFormatter.h"
#include "inspect/SampleReader.h"
#include "inspect/WaveState.h"
#include "plot/DrawWave.h"

#include <string>
#include <vector>

namespace kelvorin {

// Runs the walk with the report formatter over bytes held in memory under the
// name "test.wav", as the window does: the lines, the state, the inspection.
struct InspectedFile {
    explicit InspectedFile(std::vector<std::uint8_t> bytes, const std::string& path = "test.wav")
    {
        files.AddFile(path, std::move(bytes));
        ReportFormatter report(lines_);
        inspection = WalkWaveFile(path, files, report);
        state = StateOf(inspection);
    }

    const std::vector<std::string>& lines() const { return lines_.lines; }

    // The samples as the plot reads them; the file stays open while it lives.
    SampleReader Samples() { return OpenSampleReader(files, state).value(); }

    MemoryFileSystem files;
    Inspection inspection;
    WaveState state;

private:
    RecordingLines lines_;
};

// The walk with the report formatter into `lines`, as the window runs it.
inline void WalkWithReport(const std::string& path, WaveState& state, RecordingLines& lines, FileSystem& files)
{
    ReportFormatter report(lines);
    state = StateOf(WalkWaveFile(path, files, report));
}

// Draws the state from the file, as the window does.
inline void DrawFromFile(const WaveState& state, FileSystem& files, PictureControl& picture)
{
    std::optional<SampleReader> samples = OpenSampleReader(files, state);
    DrawWave(state, samples ? &*samples : nullptr, picture);
}

}  // namespace kelvorin
