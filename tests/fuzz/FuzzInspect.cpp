// libFuzzer target: arbitrary bytes as a WAVE file through the inspection,
// the plot at several plot widths, and a repair into a copy. Any crash,
// sanitizer report, leak, slow walk or allocation sized by a declared length
// is a finding; so is a drawing call outside the picture, a changed
// original, a copy larger than the file plus its pad byte, or a file left
// behind by a repair that made no copy. The walk runs again with the chunks'
// details: it must add only indented lines to the report, and leave the state
// as it was.
#include "MemoryFileSystem.h"
#include "inspect/RepairCopy.h"
#include "present/ReportFormatter.h"
#include "inspect/SampleReader.h"
#include "plot/DrawWave.h"
#include "inspect/WaveWalk.h"

#include <cmath>
#include <cstdlib>

namespace {

class CountingLines final : public kelvorin::LineSink {
public:
    void AppendLine(std::string_view text) override { bytes += text.size() + 1; }
    std::size_t bytes = 0;
};

// The report's lines, those of the details ("  NAME－ VALUE") counted apart.
class KeptLines final : public kelvorin::LineSink {
public:
    void AppendLine(std::string_view text) override
    {
        if (text.substr(0, 2) == "  ")
            ++detailLines;
        else
            lines.emplace_back(text);
    }
    std::vector<std::string> lines;
    std::size_t detailLines = 0;
};

void CheckDetails(kelvorin::MemoryFileSystem& files, const kelvorin::WaveState& state)
{
    KeptLines plain;
    kelvorin::ReportFormatter report(plain);
    kelvorin::WalkWaveFile("fuzz.wav", files, report);
    KeptLines detailed;
    kelvorin::ReportFormatter withDetails(detailed, true);
    const kelvorin::WaveState again = kelvorin::StateOf(kelvorin::WalkWaveFile("fuzz.wav", files, withDetails));
    if (plain.detailLines != 0 || plain.lines != detailed.lines || again.DataLength != state.DataLength ||
        again.HeaderOK != state.HeaderOK || files.openFiles != 0)
        std::abort();
}

// Aborts on any point that is not a finite point of the drawable area.
class BoundsCheckingPicture final : public kelvorin::PictureControl {
public:
    BoundsCheckingPicture(float width, float height) : width_(width), height_(height) {}
    float PlotWidth() const override { return width_; }
    float PlotHeight() const override { return height_; }
    void ClearPlot() override {}
    void DrawSegment(float x1, float y1, float x2, float y2, kelvorin::Colour) override
    {
        Check(x1, y1);
        Check(x2, y2);
    }
    void SetPen(float x, float y) override { Check(x, y); }
    void DrawTo(float x, float y, kelvorin::Colour) override { Check(x, y); }

private:
    void Check(float x, float y) const
    {
        if (!std::isfinite(x) || !std::isfinite(y) || x < 0 || x > width_ || y < 0 || y > height_)
            std::abort();
    }
    float width_;
    float height_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kelvorin::MemoryFileSystem files;
    files.AddFile("fuzz.wav", std::vector<std::uint8_t>(data, data + size));
    CountingLines lines;
    kelvorin::ReportFormatter report(lines);
    const kelvorin::WaveState state = kelvorin::StateOf(kelvorin::WalkWaveFile("fuzz.wav", files, report));
    if (files.openFiles != 0)
        std::abort();  // the walk lets go of the file on every path
    CheckDetails(files, state);

    for (const float width : {1.0f, 2.0f, 437.0f, 4096.0f}) {
        BoundsCheckingPicture picture(width, 100);
        std::optional<kelvorin::SampleReader> samples = kelvorin::OpenSampleReader(files, state);
        kelvorin::DrawWave(state, samples ? &*samples : nullptr, picture);
    }
    if (files.openFiles != 0)
        std::abort();  // the file must be let go of on every path

    const kelvorin::RepairResult repair = kelvorin::RepairIntoCopy("fuzz.wav", "copy.wav", files);
    const std::vector<std::string> expected = repair.status == kelvorin::RepairStatus::Repaired
                                                  ? std::vector<std::string>{"copy.wav", "fuzz.wav"}
                                                  : std::vector<std::string>{"fuzz.wav"};
    // A copy grows by no more than the pad bytes it puts in.
    std::size_t padBytes = 1;
    for (const kelvorin::RepairStep& step : repair.steps)
        padBytes += step.kind == kelvorin::RepairKind::PadByte ? 1 : 0;
    if (files.Paths() != expected || files.BytesOf("fuzz.wav") != std::vector<std::uint8_t>(data, data + size) ||
        files.BytesOf("copy.wav").size() > size + padBytes || files.openFiles != 0)
        std::abort();
    // No repair drops a whole frame of sound.
    if (repair.status == kelvorin::RepairStatus::Repaired) {
        kelvorin::WalkListener none;
        const kelvorin::Inspection original = kelvorin::WalkWaveFile("fuzz.wav", files, none);
        const kelvorin::Inspection copy = kelvorin::WalkWaveFile("copy.wav", files, none);
        const auto playable = [](const kelvorin::Inspection& i) {
            return i.data && i.data->playableFrames ? *i.data->playableFrames : 0;
        };
        if (playable(copy) < playable(original))
            std::abort();
    }
    return 0;
}
