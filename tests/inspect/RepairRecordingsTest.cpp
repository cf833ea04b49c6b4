// A real recording cut short at many places, and one whose header was never
// finished: each repaired copy is read by sox, libsndfile and ffmpeg at the
// length of the whole frames it holds, holds the original's first samples
// byte for byte, and shows no damage; the damaged file is never changed.
#include "RunCommand.h"
#include "WaveBuilder.h"
#include "inspect/LittleEndian.h"
#include "inspect/RepairCopy.h"
#include "present/Verdicts.h"
#include "inspect/WaveWalk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace kelvorin {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr int kFrameBytes = 4;  // 16-bit stereo

Bytes ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const Bytes& bytes, std::size_t length)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), length);
}

class RepairRecordingsTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kelvorin-repair-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        const fs::path recording = dir_ / "recording.wav";
        RunForOutput("sox -n -r 44100 -c 2 -b 16 '" + recording.string() + "' synth 3 pinknoise sine 440 2>&1");
        original_ = ReadBytes(recording);
        // sox writes the bare 16-byte format chunk: the data body starts at 44.
        ASSERT_GT(original_.size(), 44u);
        ASSERT_EQ(std::string(original_.begin() + 36, original_.begin() + 40), "data");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Repairs `damaged` and checks the copy against the first `frames` frames.
    // ffprobe takes a quarter of a second to start, so it reads only some.
    void CheckRepair(const fs::path& damaged, std::int64_t frames, const std::string& label, bool ffprobe = true)
    {
        SCOPED_TRACE(label);
        const Bytes before = ReadBytes(damaged);
        const auto modified = fs::last_write_time(damaged);
        const fs::path copy = dir_ / ("fixed-" + label + ".wav");

        const RepairResult result = RepairIntoCopy(damaged.string(), copy.string(), LocalFileSystem());

        ASSERT_EQ(result.status, RepairStatus::Repaired) << RepairLines(result).front();
        EXPECT_EQ(ReadBytes(damaged), before);
        EXPECT_EQ(fs::last_write_time(damaged), modified);

        const Bytes fixed = ReadBytes(copy);
        const std::size_t dataBytes = static_cast<std::size_t>(frames * kFrameBytes);
        ASSERT_EQ(fixed.size(), 44 + dataBytes);
        EXPECT_TRUE(std::equal(fixed.begin() + 44, fixed.end(), original_.begin() + 44)) << "samples differ";

        const std::string quoted = "'" + copy.string() + "'";
        EXPECT_EQ(RunForOutput("sndfile-info " + quoted + " 2>&1").find("should be"), std::string::npos);
        EXPECT_EQ(std::atoll(RunForOutput("soxi -s " + quoted + " 2>/dev/null").c_str()), frames);
        if (ffprobe) {
            const std::string probe = "ffprobe -v error -show_entries stream=duration_ts -of csv=p=0 " + quoted;
            EXPECT_EQ(std::atoll(RunForOutput(probe).c_str()), frames);
        }
        WalkListener none;
        const Inspection again = WalkWaveFile(copy.string(), LocalFileSystem(), none);
        EXPECT_TRUE(again.ok() && again.damage.empty());
        fs::remove(copy);
    }

    fs::path dir_;
    Bytes original_;
};

TEST_F(RepairRecordingsTest, CutAtFiftyPlacesEachCopyHoldsTheWholeFramesPresent)
{
    std::mt19937 random(20261213);
    std::uniform_int_distribution<std::size_t> cutAt(45, original_.size() - 1);
    for (int i = 0; i < 50; ++i) {
        const std::size_t length = cutAt(random);
        const fs::path cut = dir_ / "cut.wav";
        WriteBytes(cut, original_, length);
        CheckRepair(cut, static_cast<std::int64_t>((length - 44) / kFrameBytes), "cut-" + std::to_string(length),
                    i % 5 == 0);
    }
}

TEST_F(RepairRecordingsTest, AnUnfinishedRecordingGetsItsSizes)
{
    for (const std::uint32_t unfilled : {0u, 0xFFFFFFFFu, 0x7FFFF000u, 0x7FFFFFFFu, 0xFFFFF123u}) {
        Bytes unfinished = original_;
        PatchLe32(unfinished, 4, unfilled == 0 ? 36 : unfilled);
        PatchLe32(unfinished, 40, unfilled);
        // A recorder that lost power mid-frame: three bytes of a last frame.
        const std::size_t length = unfinished.size() - 1;
        const fs::path path = dir_ / "unfinished.wav";
        WriteBytes(path, unfinished, length);
        CheckRepair(path, static_cast<std::int64_t>((length - 44) / kFrameBytes),
                    "unfinished-" + std::to_string(unfilled));
    }
}

// A writer that stopped updating its header leaves a data size of an
// earlier moment and the rest of the sound after it, whether or not the RIFF
// size counts it: the copy takes in every whole frame.
TEST_F(RepairRecordingsTest, ARecordingWhoseDataSizeWentStaleKeepsEverySample)
{
    const std::uint32_t oneSecond = 44100 * kFrameBytes;
    for (const bool riffCountsIt : {false, true}) {
        Bytes stale = original_;
        PatchLe32(stale, 40, oneSecond);
        if (!riffCountsIt)
            PatchLe32(stale, 4, 36 + oneSecond);
        // The writer died mid-frame: three bytes of a last frame.
        const std::size_t length = stale.size() - 1;
        const fs::path path = dir_ / "stale.wav";
        WriteBytes(path, stale, length);
        CheckRepair(path, static_cast<std::int64_t>((length - 44) / kFrameBytes),
                    riffCountsIt ? "stale-riff-counts-it" : "stale");
    }
}

// Python's wave module writing to a pipe cannot go back to its header: the
// data size it wrote is that of the first frames handed to it, and its close
// fails where it would seek back.
TEST_F(RepairRecordingsTest, PythonsWaveModuleToAPipeKeepsEverySample)
{
    const fs::path path = dir_ / "piped.wav";
    const fs::path script = dir_ / "w.py";
    std::ofstream(script) << "import sys, wave\n"
                             "w = wave.open(sys.stdout.buffer, 'wb')\n"
                             "w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)\n"
                             "data = open(sys.argv[1], 'rb').read()[44:]\n"
                             "for at in range(0, len(data), 176400): w.writeframesraw(data[at:at + 176400])\n"
                             "try: w.close()\n"
                             "except OSError: pass  # it cannot seek back to the header\n";
    RunForOutput("python3 '" + script.string() + "' '" + (dir_ / "recording.wav").string() + "' | cat > '" +
                 path.string() + "'");
    const Bytes piped = ReadBytes(path);
    ASSERT_EQ(piped.size(), original_.size());
    ASSERT_EQ(ReadUint32LE(piped.data() + 40), 176400u) << "the size of the first frames written";
    CheckRepair(path, static_cast<std::int64_t>((piped.size() - 44) / kFrameBytes), "python-pipe");
}

// sox writing to a pipe leaves placeholder sizes (data 0x7FFFF000) and every
// sample after them: unfinished, not cut.
TEST_F(RepairRecordingsTest, SoxToAPipeIsUnfinishedNotCut)
{
    const fs::path path = dir_ / "piped.wav";
    // Raw samples from a pipe: sox does not know how many will come.
    RunForOutput("tail -c +45 '" + (dir_ / "recording.wav").string() +
                 "' | sox -t raw -r 44100 -c 2 -e signed -b 16 - -t wav - 2>/dev/null | cat > '" + path.string() + "'");
    const Bytes piped = ReadBytes(path);
    ASSERT_EQ(piped.size(), original_.size());
    ASSERT_EQ(ReadUint32LE(piped.data() + 40), 0x7FFFF000u);
    WalkListener none;
    const Inspection inspection = WalkWaveFile(path.string(), LocalFileSystem(), none);
    ASSERT_EQ(inspection.damage.size(), 1u);
    EXPECT_EQ(inspection.damage[0].kind, DamageKind::Unfinished);
    CheckRepair(path, static_cast<std::int64_t>((piped.size() - 44) / kFrameBytes), "sox-pipe");
}

// An IMA ADPCM recording cut inside a block: the copy keeps what a decoder
// reads of that block, and sox and ffmpeg read the copy at the fact count.
TEST_F(RepairRecordingsTest, ACutImaBlockIsKept)
{
    const fs::path ima = dir_ / "ima.wav";
    RunForOutput("sox -n -r 8000 -c 1 -e ima-adpcm '" + ima.string() + "' synth 1 sine 440 2>&1");
    Bytes bytes = ReadBytes(ima);
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t data = text.find("data");
    ASSERT_NE(data, std::string::npos);
    const fs::path cut = dir_ / "ima-cut.wav";
    WriteBytes(cut, bytes, data + 8 + 3 * 256 + 100);
    const fs::path copy = dir_ / "ima-fixed.wav";

    const RepairResult result = RepairIntoCopy(cut.string(), copy.string(), LocalFileSystem());

    ASSERT_EQ(result.status, RepairStatus::Repaired) << RepairLines(result).front();
    const std::string frames = std::to_string(3 * 505 + 1 + 24 * 8) + "\n";
    EXPECT_EQ(RunForOutput("soxi -s '" + copy.string() + "' 2>&1"), frames);
    EXPECT_EQ(RunForOutput("ffprobe -v error -show_entries stream=duration_ts -of csv=p=0 '" + copy.string() + "'"),
              frames);
    WalkListener none;
    const Inspection again = WalkWaveFile(copy.string(), LocalFileSystem(), none);
    EXPECT_TRUE(again.ok() && again.damage.empty() && again.warnings.empty());
}

// An unfinished recording of 5 GiB cannot stay a RIFF file once repaired:
// its data size does not fit in 32 bits. The copy becomes RF64, with every
// whole frame, and ffprobe and libsndfile read it at that length. The file
// is sparse, and so is the copy.
TEST_F(RepairRecordingsTest, ACopyPastFourGibibytesBecomesRf64)
{
    Bytes head(original_.begin(), original_.begin() + 44);
    PatchLe32(head, 40, 0);
    const fs::path path = dir_ / "huge.wav";
    WriteBytes(path, head, head.size());
    const std::uint64_t length = (std::uint64_t{5} << 30) + 2;  // half a frame at the end
    fs::resize_file(path, length);
    // Samples after the header, so that no chunk seems to start there.
    {
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(44);
        file.write("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    }
    const fs::path out = dir_ / "out.wav";

    const RepairResult result = RepairIntoCopy(path.string(), out.string(), LocalFileSystem());

    ASSERT_EQ(result.status, RepairStatus::Repaired) << RepairLines(result).front();
    const std::uint64_t frames = (length - 44) / kFrameBytes;
    EXPECT_EQ(fs::file_size(out), 44 + 36 + frames * kFrameBytes) << "a 36-byte ds64 chunk, the whole frames";
    std::ifstream copy(out, std::ios::binary);
    Bytes start(88);
    copy.read(reinterpret_cast<char*>(start.data()), static_cast<std::streamsize>(start.size()));
    EXPECT_EQ(std::string(start.begin(), start.begin() + 4), "RF64");
    EXPECT_EQ(Bytes(start.begin() + 80, start.end()), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(RunForOutput("ffprobe -v error -show_entries stream=duration_ts -of csv=p=0 '" + out.string() + "'"),
              std::to_string(frames) + "\n");
    EXPECT_NE(RunForOutput("sndfile-info '" + out.string() + "'").find("Frames      : " + std::to_string(frames)),
              std::string::npos);
}

}  // namespace
}  // namespace kelvorin
