// Files that other tools write (sox, ffmpeg, libsndfile's sndfile-convert),
// made at test time: every chunk is listed by its real id, the data chunk is
// found, and the playing time agrees with what soxi reads from the file.
#include "Inspection.h"
#include "RecordingPicture.h"
#include "RunCommand.h"
#include "TemporaryFolder.h"
#include "inspect/RepairCopy.h"
#include "plot/PlotRaster.h"
#include "present/ReportFormatter.h"
#include "present/Verdicts.h"
#include "inspect/WaveWalk.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numeric>
#include <string>

#include <unistd.h>

namespace kelvorin {
namespace {

namespace fs = std::filesystem;

struct WriterRow {
    const char* name;  // in tests/support/writers.list
    // How far the playing time may stray from soxi's.
    double tolerance;
    bool relative = false;
    // Compressed files are timed by their fact chunk, the writer's own count
    // of samples, where soxi counts whole blocks.
    bool timedByFact = false;
};

void PrintTo(const WriterRow& row, std::ostream* os) { *os << row.name; }

constexpr double kSeconds = 0.01;
constexpr double kToneSeconds = 1.3;

// The shell command of a writer in the one list of writers the corpus uses
// too, set to write a tone of kToneSeconds to $OUT.
std::string WriterCommand(std::string_view name)
{
    std::ifstream list(KELVORIN_SOURCE_DIR "/tests/support/writers.list");
    for (std::string line; std::getline(list, line);) {
        const std::size_t space = line.find(' ');
        if (line.empty() || line[0] == '#' || line.substr(0, space) != name)
            continue;
        return "DURATION=1.3; " + line.substr(line.find_first_not_of(' ', space));
    }
    ADD_FAILURE() << name << " is not in tests/support/writers.list";
    return "false";
}

// "sox-16-bit-mono" as a test's name: sox_16_bit_mono.
std::string TestNameOf(std::string_view name)
{
    std::string text(name);
    std::replace(text.begin(), text.end(), '-', '_');
    return text;
}

// "再生時間 － 1.30秒" -> 1.30
double SecondsIn(const std::string& line)
{
    const std::size_t space = line.rfind(' ');
    return std::strtod(line.c_str() + space + 1, nullptr);
}

class OtherWritersTest : public InTemporaryFolder<WriterRow> {};

TEST_P(OtherWritersTest, ListsTheRealChunksAndTheirPlayingTime)
{
    const WriterRow& row = GetParam();
    const std::string path = (dir_ / "out.wav").string();
    const std::string command = WriterCommand(row.name);
    const std::string makeLog = RunForOutput("OUT='" + path + "'; " + command + " 2>&1");
    ASSERT_TRUE(fs::exists(path)) << command << "\n" << makeLog;

    RecordingLines list;
    ReportFormatter report(list);
    const Inspection inspection = WalkWaveFile(path, LocalFileSystem(), report);
    ASSERT_TRUE(inspection.ok());
    // A file written whole: no contradiction, no damage.
    EXPECT_FALSE(inspection.Warned()) << inspection.damage.size() << " damage(s), "
                                      << inspection.warnings.size() << " format warning(s)";

    std::string ids;
    for (const std::string& line : list.lines) {
        EXPECT_EQ(line.find("\uFFFD"), std::string::npos) << line;
        if (line.rfind("データテキスト－ ", 0) == 0)
            ids += line.substr(line.find(' ') + 1) + " ";
    }
    EXPECT_NE(ids.find("data"), std::string::npos) << ids;
    const std::string& last = list.lines.back();
    ASSERT_EQ(last.rfind("再生時間 － ", 0), 0u) << "the data chunk comes last in these files: " << ids;

    const double soxi = std::strtod(RunForOutput("soxi -D '" + path + "' 2>/dev/null").c_str(), nullptr);
    ASSERT_GT(soxi, 0.0);
    // The fact count lies between the tone's samples (some writers count
    // exactly those) and the whole blocks soxi counts (others count those).
    if (row.timedByFact) {
        EXPECT_GE(SecondsIn(last), kToneSeconds - 0.005) << last << ", chunks " << ids;
        EXPECT_LE(SecondsIn(last), soxi + 0.005) << last << ", chunks " << ids;
        return;
    }
    const double allowed = row.relative ? soxi * row.tolerance : row.tolerance;
    EXPECT_NEAR(SecondsIn(last), soxi, allowed + 0.005) << last << ", chunks " << ids;
}

// A copy cut short: the walk tells the data's bytes present as sndfile-info
// does ("data : 114660 (should be 59956)"), and nothing else.
TEST(CutFileTest, TellsTheBytesPresentAsSndfileInfoDoes)
{
    char pattern[] = "/tmp/kelvorin-cut-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    const std::string path = (dir / "cut.wav").string();
    RunForOutput("sox -n -r 44100 -c 2 -b 16 '" + path + "' synth 1.3 sine 440");
    ASSERT_TRUE(fs::exists(path));
    fs::resize_file(path, fs::file_size(path) / 2);

    RecordingLines list;
    ReportFormatter report(list);
    const Inspection inspection = WalkWaveFile(path, LocalFileSystem(), report);
    const std::string info = RunForOutput("sndfile-info '" + path + "'");
    fs::remove_all(dir);

    ASSERT_TRUE(inspection.ok());
    ASSERT_EQ(inspection.damage.size(), 1u) << list.lines.back();
    EXPECT_EQ(inspection.damage[0].kind, DamageKind::Truncated);
    const std::size_t data = info.find("data : ");
    ASSERT_NE(data, std::string::npos) << info;
    const std::size_t shouldBe = info.find("(should be ", data);
    ASSERT_NE(shouldBe, std::string::npos) << info;
    EXPECT_EQ(std::strtoll(info.c_str() + shouldBe + 11, nullptr, 10), inspection.damage[0].presentBytes);
    EXPECT_EQ(std::strtoull(info.c_str() + data + 7, nullptr, 10), inspection.damage[0].chunk.size);
}

// A 24-bit stereo sine from sox, drawn: each vertex lies where sox's own
// 16-bit reading of the picked frame puts it.
TEST(TwentyFourBitStripTest, VerticesAreTheDecodedSamples)
{
    char pattern[] = "/tmp/kelvorin-strip-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    const std::string wav = (dir / "s24.wav").string();
    const std::string raw = (dir / "s16.raw").string();
    RunForOutput("sox -n -r 8000 -c 2 -b 24 '" + wav + "' synth 0.05 sine 440 sine 660 2>&1");
    RunForOutput("sox -D '" + wav + "' -t raw -e signed -b 16 '" + raw + "' 2>&1");
    std::ifstream in(raw, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 400u * 2 * 2);

    RecordingLines list;
    ReportFormatter report(list);
    const WaveState state = StateOf(WalkWaveFile(wav, LocalFileSystem(), report));
    RecordingPicture picture(8, 65536);
    DrawFromFile(state, LocalFileSystem(), picture);
    fs::remove_all(dir);

    std::vector<PictureCall> traces;
    for (const PictureCall& call : picture.calls)
        if (call.kind == PictureCall::Kind::DrawTo)
            traces.push_back(call);
    ASSERT_EQ(traces.size(), 16u);
    for (int pass = 0; pass < 2; ++pass)
        for (int column = 1; column <= 8; ++column) {
            const int frame = column * 400 / 8 - 1;  // the mono rule over 400 frames
            const std::size_t at = static_cast<std::size_t>((frame * 2 + pass) * 2);
            const auto sample = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                                          (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
            // sox rounds the low 8 bits away where the strip drops them.
            EXPECT_NEAR(traces[static_cast<std::size_t>(pass * 8 + column - 1)].y2, sample + 32768.0f, 1.0f)
                << "pass " << pass << ", column " << column;
        }
}

// Compressed sound from sox, drawn: the strip is pixel for pixel the one of
// sox's own 16-bit decoding of the same file, cut to the frames the file
// declares.
struct StripRow {
    const char* name;
    const char* options;  // sox's channels and encoding
    const char* sound;    // what sox synthesises for 1.3 s
};

void PrintTo(const StripRow& row, std::ostream* os) { *os << row.name; }

class CompressedStripTest : public InTemporaryFolder<StripRow> {};

std::vector<std::uint32_t> StripPixelsOf(const WaveState& state)
{
    PlotRaster raster(kStripWidth, kStripHeight);
    DrawFromFile(state, LocalFileSystem(), raster);
    return std::vector<std::uint32_t>(raster.Pixels(), raster.Pixels() + kStripWidth * kStripHeight);
}

TEST_P(CompressedStripTest, IsTheStripOfSoxsDecoding)
{
    const StripRow& row = GetParam();
    const std::string compressed = (dir_ / "compressed.wav").string();
    const std::string decoded = (dir_ / "decoded.wav").string();
    RunForOutput(std::string("sox -n -r 8000 ") + row.options + " '" + compressed + "' synth 1.3 " + row.sound +
                 " 2>&1");
    RecordingLines lines;
    ReportFormatter report(lines);
    const WaveState state = StateOf(WalkWaveFile(compressed, LocalFileSystem(), report));
    ASSERT_TRUE(state.Blocks.has_value()) << row.options;
    ASSERT_GT(state.DataFrames, 0);
    RunForOutput("sox -D '" + compressed + "' -e signed -b 16 '" + decoded + "' trim 0 " +
                 std::to_string(state.DataFrames) + "s 2>&1");
    ReportFormatter decodedReport(lines);
    const WaveState reference = StateOf(WalkWaveFile(decoded, LocalFileSystem(), decodedReport));
    ASSERT_EQ(reference.DataLength, state.DataFrames * state.Blocks->channels);

    const std::vector<std::uint32_t> strip = StripPixelsOf(state);
    const std::vector<std::uint32_t> expected = StripPixelsOf(reference);

    // More than the centre line: a trace is drawn.
    EXPECT_GT(strip.size() - static_cast<std::size_t>(std::count(strip.begin(), strip.end(), strip.front())),
              static_cast<std::size_t>(kStripWidth));
    EXPECT_TRUE(strip == expected) << std::inner_product(strip.begin(), strip.end(), expected.begin(), 0, std::plus<>(),
                                                         std::not_equal_to<>())
                                   << " pixels differ";
}

// A steady tone keeps GSM's predictor busy from block to block: the strip
// must decode each block with the state the blocks before it leave.
INSTANTIATE_TEST_SUITE_P(Encodings, CompressedStripTest,
                         testing::Values(StripRow{"ima_adpcm_mono", "-c 1 -e ima-adpcm", "sine 440"},
                                         StripRow{"ms_adpcm_stereo", "-c 2 -e ms-adpcm", "sine 440 sine 660"},
                                         StripRow{"gsm_steady_tone", "-c 1 -e gsm-full-rate", "square 200"}),
                         [](const testing::TestParamInfo<StripRow>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Rows, OtherWritersTest,
    testing::Values(WriterRow{"sox-16-bit-mono", kSeconds}, WriterRow{"sox-24-bit-stereo", kSeconds},
                    WriterRow{"sox-32-bit", kSeconds}, WriterRow{"sox-float", kSeconds},
                    WriterRow{"sox-double", kSeconds}, WriterRow{"sox-mu-law", kSeconds},
                    WriterRow{"sox-a-law", kSeconds}, WriterRow{"sox-ima-adpcm", 0, false, true},
                    WriterRow{"sox-ms-adpcm", 0, false, true}, WriterRow{"sox-4-channels", kSeconds},
                    WriterRow{"sox-odd-8-bit-mono", kSeconds}, WriterRow{"ffmpeg-24-bit-stereo", kSeconds},
                    WriterRow{"ffmpeg-float", kSeconds}, WriterRow{"ffmpeg-mu-law", kSeconds},
                    WriterRow{"ffmpeg-ima-adpcm", 0, false, true}, WriterRow{"ffmpeg-ms-adpcm", 0, false, true},
                    WriterRow{"ffmpeg-4-channels", kSeconds}, WriterRow{"ffmpeg-broadcast", kSeconds},
                    WriterRow{"sox-gsm", 0, false, true},
                    // A JUNK chunk before the format, kept for a switch to RF64.
                    WriterRow{"ffmpeg-rf64-auto", kSeconds}, WriterRow{"ffmpeg-rf64-always", kSeconds},
                    WriterRow{"ffmpeg-broadcast-rf64", kSeconds}, WriterRow{"sndfile-rf64", kSeconds},
                    WriterRow{"sndfile-24-bit", kSeconds}, WriterRow{"sndfile-float", kSeconds},
                    WriterRow{"sndfile-mu-law", kSeconds}, WriterRow{"sndfile-a-law", kSeconds},
                    WriterRow{"sndfile-ima-adpcm", 0, false, true}, WriterRow{"sndfile-ms-adpcm", 0, false, true}),
    [](const auto& info) { return TestNameOf(info.param.name); });

}  // namespace
}  // namespace kelvorin

namespace kelvorin {
namespace {

// Files with broadcast fields and titles that ffmpeg and libsndfile's
// sndfile-metadata-set write: each field the walk decodes reads as
// sndfile-info prints it ("Description : ...", "INAM : ...").
struct MetadataRow {
    const char* name;
    const char* command;  // a shell command that writes $OUT
    // Pairs of a detail key and the label sndfile-info gives it; an INFO id
    // stands for itself. Every pair must be found on both sides.
    std::vector<std::pair<std::string, std::string>> fields;
};

void PrintTo(const MetadataRow& row, std::ostream* os) { *os << row.name; }

// Every detail as "key=value", entries' fields included.
class DetailValues final : public WalkListener {
public:
    bool WantsDetails() const override { return true; }
    Walking OnChunk(const WalkedChunk& chunk) override
    {
        if (chunk.details != nullptr)
            Add(chunk.details->fields);
        return Walking::GoOn;
    }
    std::map<std::string, std::string> values;

private:
    void Add(const std::vector<DetailField>& fields)
    {
        for (const DetailField& field : fields) {
            if (field.kind == DetailField::Kind::Entries)
                for (const auto& entry : field.entries)
                    Add(entry);
            else
                values.emplace(field.key,
                               field.kind == DetailField::Kind::Text ? field.text : std::to_string(field.integer));
        }
    }
};

// sndfile-info's "Label : value" lines, the padding around the colon dropped;
// a value that goes on over more lines (the coding history) has them joined
// by CR LF, as the details keep its line ends.
std::map<std::string, std::string> SndfileInfoFields(const std::string& text)
{
    std::map<std::string, std::string> fields;
    std::istringstream in(text);
    std::string last;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')  // the coding history's CR LF, printed as it is
            line.pop_back();
        const std::size_t colon = line.find(" : ");
        if (colon == std::string::npos) {
            if (!last.empty() && !line.empty())
                fields[last] += "\r\n" + line;
            continue;
        }
        const std::size_t start = line.find_first_not_of(' ');
        std::string label = line.substr(start, colon - start);
        label.erase(label.find_last_not_of(' ') + 1);
        std::string value = line.substr(line.find_first_not_of(' ', colon + 3) == std::string::npos
                                            ? line.size()
                                            : line.find_first_not_of(' ', colon + 3));
        last = label == "Coding history" ? label : "";
        fields.emplace(label, value);
    }
    return fields;
}

class OtherWritersMetadataTest : public InTemporaryFolder<MetadataRow> {};

TEST_P(OtherWritersMetadataTest, DetailsReadAsSndfileInfoPrintsThem)
{
    const MetadataRow& row = GetParam();
    const std::string path = (dir_ / "out.wav").string();
    const std::string makeLog = RunForOutput("OUT='" + path + "'; " + row.command + " 2>&1");
    ASSERT_TRUE(fs::exists(path)) << row.command << "\n" << makeLog;

    DetailValues details;
    ASSERT_TRUE(WalkWaveFile(path, LocalFileSystem(), details).ok());
    const std::map<std::string, std::string> info =
        SndfileInfoFields(RunForOutput("sndfile-info '" + path + "'; sndfile-info --broadcast '" + path + "'"));
    for (const auto& [key, label] : row.fields) {
        ASSERT_EQ(details.values.count(key), 1u) << key;
        ASSERT_EQ(info.count(label), 1u) << label;
        std::string theirs = info.at(label);
        std::string ours = details.values.at(key);
        if (label == "Time ref") {  // "0x000017700 (2.000000 seconds)"
            theirs = std::to_string(std::strtoull(theirs.c_str(), nullptr, 16));
        } else if (label == "Loudness value" || label == "Loudness range") {  // "-23.50 LUFS", hundredths ours
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", std::strtol(ours.c_str(), nullptr, 10) / 100.0);
            ours = text;
            theirs = theirs.substr(0, theirs.find(' '));
        }
        EXPECT_EQ(ours, theirs) << key << " / " << label;
    }
}

#define SINE " -nostdin -loglevel error -y -f lavfi -i sine=f=440:d=0.5 -ar 48000 -c:a pcm_s16le "
#define SOX_TONE "sox -n -r 48000 -c 1 -b 16 \"$OUT.src.wav\" synth 0.5 sine 440 2>/dev/null && "

INSTANTIATE_TEST_SUITE_P(
    Rows, OtherWritersMetadataTest,
    testing::Values(MetadataRow{"ffmpeg_bext_and_title",
                                "ffmpeg" SINE
                                "-write_bext 1 -metadata description='Take 3, 朝の収録' -metadata originator=Recorder "
                                "-metadata originator_reference=REF123 -metadata origination_date=2024-05-06 "
                                "-metadata origination_time=07:08:09 -metadata time_reference=172800000 "
                                "-metadata coding_history='A=PCM,F=48000,W=16,M=mono' -metadata title='My Title' "
                                "-metadata artist=Someone \"$OUT\"",
                                {{"description", "Description"},
                                 {"originator", "Originator"},
                                 {"originatorReference", "Origination ref"},
                                 {"originationDate", "Origination date"},
                                 {"originationTime", "Origination time"},
                                 {"timeReference", "Time ref"},
                                 {"version", "BWF version"},
                                 {"codingHistory", "Coding history"},
                                 {"INAM", "INAM"},
                                 {"IART", "IART"}}},
                    MetadataRow{"sndfile_metadata_set",
                                SOX_TONE
                                "sndfile-metadata-set --bext-description 'Take 7 朝' --bext-originator 'Kelvorin test' "
                                "--bext-orig-ref REF-9 --bext-orig-date 2024-05-06 --bext-orig-time 07:08:09 "
                                "--bext-time-ref 96000 --bext-coding-hist 'A=PCM,F=48000,W=16,M=mono' "
                                "--bext-loudness-value -23.5 --bext-loudness-range 4.5 --str-title '港' "
                                "--str-artist Someone --str-comment 'a note' --str-copyright '(c) 2024' "
                                "\"$OUT.src.wav\" \"$OUT\"",
                                {{"description", "Description"},
                                 {"originator", "Originator"},
                                 {"originatorReference", "Origination ref"},
                                 {"originationDate", "Origination date"},
                                 {"originationTime", "Origination time"},
                                 {"timeReference", "Time ref"},
                                 {"version", "BWF version"},
                                 {"loudnessValue", "Loudness value"},
                                 {"loudnessRange", "Loudness range"},
                                 {"codingHistory", "Coding history"},
                                 {"INAM", "INAM"},
                                 {"IART", "IART"},
                                 {"ICMT", "ICMT"},
                                 {"ICOP", "ICOP"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvorin

namespace kelvorin {
namespace {

// Files that other programs write at the edges: what Kelvorin says of each,
// and, where it repairs one, that sox, libsndfile and ffmpeg read the copy
// at the frames Kelvorin gives, with the original's samples.
struct VerdictRow {
    const char* name;
    const char* command;       // a shell command that writes $OUT
    const char* verdicts;      // warning and damage names, space-separated
    bool repaired;             // whether --repair makes a copy
};

void PrintTo(const VerdictRow& row, std::ostream* os) { *os << row.name; }

class OtherWritersVerdictTest : public InTemporaryFolder<VerdictRow> {};

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::string VerdictNames(const Inspection& inspection)
{
    std::string names;
    const auto add = [&](std::string_view name) { names.append(names.empty() ? "" : " ").append(name); };
    for (const FormatWarning warning : inspection.warnings)
        add(FormatWarningName(warning));
    for (const Damage& damage : inspection.damage)
        add(DamageKindName(damage.kind));
    return names;
}

TEST_P(OtherWritersVerdictTest, SaysWhatTheFileIsAndRepairsItWhole)
{
    const VerdictRow& row = GetParam();
    const std::string path = (dir_ / "in.wav").string();
    const std::string makeLog = RunForOutput("OUT='" + path + "'; " + row.command + " 2>&1");
    ASSERT_TRUE(fs::exists(path)) << makeLog;

    WalkListener none;
    const Inspection inspection = WalkWaveFile(path, LocalFileSystem(), none);
    ASSERT_TRUE(inspection.ok());
    EXPECT_EQ(VerdictNames(inspection), row.verdicts);
    ASSERT_TRUE(inspection.data && inspection.data->frames);
    const std::string frames = std::to_string(*inspection.data->frames);
    EXPECT_EQ(Trimmed(RunForOutput("soxi -s '" + path + "' 2>&1")), frames);

    const std::string copy = (dir_ / "copy.wav").string();
    const RepairResult result = RepairIntoCopy(path, copy, LocalFileSystem());
    EXPECT_EQ(result.status == RepairStatus::Repaired, row.repaired) << RepairLines(result).front();
    if (!row.repaired)
        return;
    EXPECT_EQ(Trimmed(RunForOutput("soxi -s '" + copy + "' 2>&1")), frames);
    EXPECT_NE(RunForOutput("sndfile-info '" + copy + "' 2>&1").find("Frames      : " + frames), std::string::npos);
    EXPECT_EQ(Trimmed(RunForOutput("ffprobe -v error -show_entries stream=duration_ts -of csv=p=0 '" + copy + "'")),
              frames);
    const auto samples = [](const std::string& file) {
        return RunForOutput("sox '" + file + "' -t raw - 2>/dev/null | md5sum");
    };
    EXPECT_EQ(samples(copy), samples(path)) << "the copy holds the original's samples";
}

// ffmpeg's MP3 in WAVE: bytes per second 0, which some players divide by,
// is told; every frame its fact chunk counts is playable.
TEST(OtherWritersMp3Test, FfmpegsMp3InWaveIsWholeWithEveryFramePlayable)
{
    char pattern[] = "/tmp/kelvorin-mp3-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    const std::string path = (dir / "mp3.wav").string();
    RunForOutput("OUT='" + path + "'; " + WriterCommand("ffmpeg-mp3") + " 2>&1");
    WalkListener none;
    const Inspection inspection = WalkWaveFile(path, LocalFileSystem(), none);
    fs::remove_all(dir);
    ASSERT_TRUE(inspection.ok() && inspection.data);
    EXPECT_EQ(inspection.warnings, std::vector<FormatWarning>{FormatWarning::NoStreamRate});
    EXPECT_TRUE(inspection.damage.empty());
    ASSERT_TRUE(inspection.data->frames);
    EXPECT_NEAR(static_cast<double>(*inspection.data->frames) / 44100, kToneSeconds, 0.1);
    EXPECT_EQ(inspection.data->playableFrames, inspection.data->frames);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OtherWritersVerdictTest,
    testing::Values(
        // ffmpeg ends a file of no frames with a data header of size 0.
        VerdictRow{"ffmpeg_no_frames",
                   "ffmpeg -nostdin -loglevel error -y -f lavfi -i anullsrc=r=44100:cl=stereo -t 0 "
                   "-c:a pcm_s16le \"$OUT\"",
                   "", false},
        VerdictRow{"sox_empty", "sox -n -r 8000 -c 1 -b 16 \"$OUT\" trim 0 0", "", false},
        // libsndfile's IMA writer counts half the stereo frames in fact.
        VerdictRow{"sndfile_ima_stereo",
                   "sox -n -r 8000 -c 2 -b 16 \"$OUT.s16.wav\" synth 1.0205 sine 440 && "
                   "sndfile-convert -ima-adpcm \"$OUT.s16.wav\" \"$OUT\"",
                   "fact-samples", false},
        // A tagger appends a LIST after the RIFF end: the copy's RIFF size
        // takes it in, and the title stays.
        VerdictRow{"list_appended_after_the_riff_end",
                   "sox -n -r 8000 -c 1 -b 16 \"$OUT\" synth 0.5 sine 440 && "
                   "printf 'LIST\\022\\000\\000\\000INFOINAM\\006\\000\\000\\000Title\\000' >>\"$OUT\"",
                   "chunks-after-riff", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvorin
