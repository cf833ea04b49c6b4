// What the Linux sound service agrees to play, checked on real files.
#include "playback/SoundFile.h"
#include "WaveBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace kelvorin {
namespace {

using Bytes = WaveBuilder::Bytes;

constexpr int kRate = 44100;
constexpr double kSeconds = 0.1;
// kFrames is kRate × kSeconds (44100 × 0.1 = 4410), the exact frame count ExpectTheTone demands
// from every accepted file.
constexpr std::size_t kFrames = 4410;

Bytes Tone(int channels, int bits) { return ToneSamples(440, kSeconds, kRate, channels, bits); }

Bytes Pcm(int channels, int bits)
{
    return WaveBuilder().Header(ConsistentFormat(channels, kRate, bits)).Data(Tone(channels, bits)).Build();
}

// Builds IEEE-float samples by hand, four little-endian bytes per sample, the same 0.5-amplitude
// value in every channel of a frame.
Bytes FloatWave(int channels)
{
    Bytes samples;
    for (std::size_t i = 0; i < kFrames; ++i) {
        const float level = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440 * i / kRate));
        std::uint32_t bits;
        // Copying through memcpy takes the float's bit pattern without breaking aliasing rules.
        std::memcpy(&bits, &level, sizeof bits);
        for (int c = 0; c < channels; ++c)
            for (int b = 0; b < 4; ++b)
                samples.push_back(static_cast<std::uint8_t>(bits >> (8 * b)));
    }
    // The consistent 32-bit PCM header is kept, with only the format tag changed to float.
    PcmFormat format = ConsistentFormat(channels, kRate, 32);
    format.formatTag = 3;  // WAVE_FORMAT_IEEE_FLOAT
    return WaveBuilder().Header(format).Data(samples).Build();
}

// WAVE_FORMAT_EXTENSIBLE, 24-bit PCM, front left and right.
Bytes Extensible24Stereo()
{
    const Bytes pcmSubFormat = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    // After "fmt " come size 40, tag -2, 2 channels, the rate, byte rate kRate × 6 (two 3-byte
    // samples per frame), block align 6, 24 bits, 22 extra bytes, 24 valid bits, channel mask 3,
    // then the sub-format.
    return WaveBuilder()
        .Tag("RIFF")
        .Int32(0)
        .Tag("WAVE")
        .Tag("fmt ")
        .Int32(40)
        .Int16(-2)
        .Int16(2)
        .Int32(kRate)
        .Int32(kRate * 6)
        .Int16(6)
        .Int16(24)
        .Int16(22)
        .Int16(24)
        .Int32(3)
        .Raw(pcmSubFormat)
        .Data(Tone(2, 24))
        .Build();
}

// RF64, or BW64 with the same layout: the sizes stand in the ds64 chunk.
Bytes Rf64(std::string_view tag)
{
    const Bytes samples = Tone(2, 16);
    const std::int64_t size = static_cast<std::int64_t>(samples.size());
    // The RIFF and data size fields are -1 placeholders. ds64's 28-byte body holds the RIFF size
    // (4 for "WAVE" + 36 for ds64 + 24 for fmt + 8 for the data header + samples), the data size,
    // the frame count (size / 4, with 4 bytes per 16-bit stereo frame) and an empty table count.
    return WaveBuilder()
        .Start(tag)
        .RiffSize(-1)
        .Tag("ds64")
        .Int32(28)
        .Int64(4 + 36 + 24 + 8 + size)
        .Int64(size)
        .Int64(size / 4)
        .Int32(0)
        .Format(ConsistentFormat(2, kRate, 16))
        .Chunk("data", -1, samples)
        .Build();
}

// A Sun/NeXT .au file, which libsndfile reads but the Windows service does not.
Bytes SunAu()
{
    Bytes out = {'.', 's', 'n', 'd', 0, 0, 0, 24, 0, 0, 0, 200, 0, 0, 0, 3, 0, 0, 0x1F, 0x40, 0, 0, 0, 1};
    // A 200-byte zero body follows the 24-byte header.
    out.resize(out.size() + 200, 0);
    return out;
}

using pieces::Text;

// Prepare writes bytes for File, makes a directory or FIFO, and leaves Missing uncreated.
enum class Kind { File, EmptyPath, Missing, Directory, Fifo };

struct Row {
    const char* name;
    Kind kind;
    Bytes bytes;
    int channels;  // 0: refused
    // Rows override the name to test paths with unusual bytes.
    std::string fileName = "sound.wav";
};

std::ostream& operator<<(std::ostream& out, const Row& row) { return out << row.name; }

// Each test gets its own fresh temporary folder, removed with everything in it afterwards.
class OpenSoundFileTest : public testing::TestWithParam<Row> {
protected:
    void SetUp() override
    {
        std::string pattern = testing::TempDir() + "kelvorin-sound-XXXXXX";
        // mkdtemp rewrites the XXXXXX in place, so the string's buffer must be writable. A failure
        // stops the test before Prepare runs.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string Prepare(const Row& row)
    {
        const std::string path = folder_ + "/" + row.fileName;
        switch (row.kind) {
        case Kind::File:
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(row.bytes.data()), static_cast<std::streamsize>(row.bytes.size()));
            return path;
        // An empty path names nothing, not even the folder.
        case Kind::EmptyPath: return "";
        case Kind::Missing: return path;
        case Kind::Directory: mkdir(path.c_str(), 0700); return path;
        case Kind::Fifo: mkfifo(path.c_str(), 0600); return path;
        }
        // Reached only for a value outside the enum.
        return path;
    }

private:
    std::string folder_;
};

// Why nothing plays: no name, no decodable WAVE, or no regular file.
PlayProblem ProblemOf(Kind kind)
{
    // The expected refusal for each kind when no channels are expected. File rows that reach here
    // hold bytes that are not a playable WAVE.
    switch (kind) {
    case Kind::File: return PlayProblem::Unplayable;
    case Kind::EmptyPath:
    case Kind::Missing: return PlayProblem::FileGone;
    case Kind::Directory:
    case Kind::Fifo: return PlayProblem::CannotRead;
    }
    return PlayProblem::None;
}

// Every frame comes out, at the tone's level: the encoding was understood.
void ExpectTheTone(SoundFile& file, int channels)
{
    EXPECT_EQ(file.Channels(), channels);
    EXPECT_EQ(file.SampleRate(), kRate);
    // Room for 1000 interleaved frames of every channel.
    std::vector<float> samples(1000 * static_cast<std::size_t>(channels));
    std::size_t frames = 0;
    float peak = 0;
    // Reading stops when ReadFrames returns 0 frames.
    while (const std::size_t read = file.ReadFrames(samples.data(), 1000)) {
        frames += read;
        for (std::size_t i = 0; i < read * static_cast<std::size_t>(channels); ++i)
            peak = std::max(peak, std::fabs(samples[i]));
    }
    EXPECT_EQ(frames, kFrames);
    // A peak near 0.5 shows the samples were scaled, not just counted.
    EXPECT_NEAR(peak, 0.5, 0.01);
}

TEST_P(OpenSoundFileTest, PlaysEveryWaveAndNothingElse)
{
    const Row& row = GetParam();
    // Preset to a value no row expects, so the checks prove OpenSoundFile wrote its answer.
    PlayProblem why = PlayProblem::ServiceError;
    auto file = OpenSoundFile(Prepare(row), &why);
    if (row.channels == 0) {
        EXPECT_EQ(file, nullptr);
        EXPECT_EQ(why, ProblemOf(row.kind));
        return;
    }
    ASSERT_NE(file, nullptr);
    // A success must also clear the problem to None.
    EXPECT_EQ(why, PlayProblem::None);
    ExpectTheTone(*file, row.channels);
}

// The bytes of a file that exists only as a reader, as a damaged file's
// corrected view does: the same answer as from the disk.
class BytesReader final : public InputFile {
public:
    explicit BytesReader(Bytes bytes) : bytes_(std::move(bytes)) {}
    std::int64_t Length() const override { return static_cast<std::int64_t>(bytes_.size()); }
    std::size_t ReadAt(std::int64_t offset, std::uint8_t* out, std::size_t size) override
    {
        // An offset outside the bytes reads nothing.
        if (offset < 0 || offset >= Length())
            return 0;
        // Reads are clipped at the end: with 100 bytes, offset 90 and size 20 give 10.
        const std::size_t n = std::min(size, bytes_.size() - static_cast<std::size_t>(offset));
        std::copy_n(bytes_.begin() + offset, n, out);
        return n;
    }

private:
    Bytes bytes_;
};

class OpenSoundBytesTest : public testing::TestWithParam<Row> {};

TEST_P(OpenSoundBytesTest, PlaysTheSameFromAReader)
{
    const Row& row = GetParam();
    PlayProblem why = PlayProblem::ServiceError;
    // The reader carries the bytes alone, with no path behind them.
    auto file = OpenSoundBytes(std::make_unique<BytesReader>(row.bytes), &why);
    if (row.channels == 0) {
        EXPECT_EQ(file, nullptr);
        // Only File rows run here, so every refusal is an undecodable file and never a path
        // problem.
        EXPECT_EQ(why, PlayProblem::Unplayable);
        return;
    }
    ASSERT_NE(file, nullptr);
    ExpectTheTone(*file, row.channels);
}

std::vector<Row> Rows()
{
    // Rows with channels 0 must be refused; the rest must yield the 440 Hz tone.
    return {Row{"Pcm8Mono", Kind::File, Pcm(1, 8), 1}, Row{"Pcm16Stereo", Kind::File, Pcm(2, 16), 2},
            Row{"Pcm24Stereo", Kind::File, Pcm(2, 24), 2}, Row{"Pcm32Stereo", Kind::File, Pcm(2, 32), 2},
            Row{"Pcm16SixChannels", Kind::File, Pcm(6, 16), 6}, Row{"FloatStereo", Kind::File, FloatWave(2), 2},
            Row{"Extensible24Stereo", Kind::File, Extensible24Stereo(), 2},
            Row{"Rf64", Kind::File, Rf64("RF64"), 2}, Row{"Bw64", Kind::File, Rf64("BW64"), 2},
            // The path's bytes reach the system unchanged, whatever their encoding.
            Row{"JapaneseName", Kind::File, Pcm(2, 16), 2, "音 テスト.wav"},
            Row{"NameNotUtf8", Kind::File, Pcm(2, 16), 2, "sound\xff\xfe.wav"},
            Row{"EmptyPath", Kind::EmptyPath, {}, 0}, Row{"Missing", Kind::Missing, {}, 0},
            Row{"Directory", Kind::Directory, {}, 0},
            // Opening a FIFO with no writer must not hang the window.
            Row{"FifoWithoutWriter", Kind::Fifo, {}, 0},
            Row{"Text", Kind::File, Text("#EXTM3U\nhttp://example.invalid/a.wav\n"), 0},
            Row{"RiffButNotWave", Kind::File, Text(std::string_view("RIFF\x04\0\0\0AVI ", 12)), 0},
            Row{"HeaderCutShort", Kind::File, Text(std::string_view("RIFF\x24\0\0\0WAVEfmt ", 16)), 0},
            Row{"SunAu", Kind::File, SunAu(), 0}};
}

// The rows with bytes: a reader has no path.
std::vector<Row> RowsWithBytes()
{
    std::vector<Row> rows = Rows();
    // Drops EmptyPath, Missing, Directory and Fifo rows, which have no bytes.
    std::erase_if(rows, [](const Row& row) { return row.kind != Kind::File; });
    return rows;
}

// Each row's name becomes its test's name.
const auto kRowName = [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); };

INSTANTIATE_TEST_SUITE_P(Files, OpenSoundFileTest, testing::ValuesIn(Rows()), kRowName);
// Both suites share the Files prefix; their fixture names keep them apart.
INSTANTIATE_TEST_SUITE_P(Files, OpenSoundBytesTest, testing::ValuesIn(RowsWithBytes()), kRowName);

}  // namespace
}  // namespace kelvorin
