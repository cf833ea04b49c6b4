// --policy on a made file: each rule met and broken, as the exit status, the
// JSON's problems and the report's lines tell it; and policies refused
// before any file is read.
#include "app/report/ReportCommand.h"
#include "MemoryFileSystem.h"
#include "StringSink.h"
#include "WaveBuilder.h"
#include "scan/Md5.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace kelvorin {
namespace {

using namespace pieces;

// Holds what one run of the report gave: the exit status, which stays -1 until a run sets it, and
// all that was written to standard output and standard error.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the report once with an empty standard input and fresh string sinks, so the text of one run
// never mixes with another's. The file system is passed by reference, so files added before the
// call, or between two calls, are what the run reads.
RunResult RunReportOn(MemoryFileSystem& files, const std::vector<std::string>& arguments)
{
    std::istringstream in;
    StringSink out;
    StringSink err;
    ReportEnvironment environment{in, out, err, files, nullptr};
    const int status = RunReport(arguments, environment);
    return {status, out.text, err.text};
}

WaveBuilder::Bytes BextBody(std::string_view originator)
{
    // The bext fields in order: a description of "take one", the originator, an empty third field
    // of 32 bytes, a date and a time. Their widths of 256, 32, 32, 10 and 8 bytes make 338 bytes
    // in all. The empty third field is what breaks the originatorReference row below.
    WaveBuilder::Bytes body = Join({Fixed("take one", 256), Fixed(originator, 32), Fixed("", 32),
                                    Fixed("2024-01-02", 10), Fixed("03:04:05", 8)});
    // Zero-fills the 338 bytes of fields out to a body of 602 bytes.
    body.resize(602, 0);
    return body;
}

// 48 kHz, 24 bits, stereo, a second of tone (about -9 LUFS), a bext chunk
// with an originator, an INFO list and an MD5 chunk that matches.
std::vector<std::uint8_t> MasterFile()
{
    const WaveBuilder::Bytes sound = ToneSamples(997, 1.0, 48000, 2, 24);
    // The digest is taken over the same bytes that go into the data chunk, so the MD5 chunk
    // matches the sound; the md5_must_match row depends on this.
    Md5 md5;
    md5.Update(sound.data(), sound.size());
    const Md5Digest digest = md5.Finish().value();
    return WaveBuilder()
        .Header(ConsistentFormat(2, 48000, 24))
        .Chunk("bext", BextBody("kelvorin"))
        .Chunk("LIST", Join({Text("INFO"), Chunk("INAM", Text("take\0"))}))
        .Chunk("MD5 ", WaveBuilder::Bytes(digest.begin(), digest.end()))
        .Data(sound)
        .Build();
}

// One policy case: its test name, the TOML text of the policy, and the rule name that the JSON
// must give as its one problem.
struct PolicyRow {
    const char* name;
    const char* policy;
    const char* broken;  // the rule broken; empty: the file passes
};

// Lets the test output name a row by its name alone.
void PrintTo(const PolicyRow& row, std::ostream* os) { *os << row.name; }

class PolicyRuleTest : public testing::TestWithParam<PolicyRow> {};

// Runs the same file under the same policy twice, first as JSON and then as text, and expects both
// runs to give the same exit status.
TEST_P(PolicyRuleTest, FailsTheFileOnlyWhenTheRuleIsBroken)
{
    const PolicyRow& row = GetParam();
    MemoryFileSystem files;
    files.AddFile("m.wav", MasterFile());
    const std::string policy = row.policy;
    files.AddFile("p.toml", std::vector<std::uint8_t>(policy.begin(), policy.end()));

    const RunResult json = RunReportOn(files, {"--scan", "--policy", "p.toml", "--json", "m.wav"});
    // Parses the whole output as one object: one file gives one JSON line.
    const nlohmann::json line = nlohmann::json::parse(json.out);
    const std::string broken = row.broken;
    EXPECT_EQ(json.err, "");
    // Both pass and ok follow whether a rule is broken, and the exit status goes from 0 to 1 at
    // the same time.
    EXPECT_EQ(line["pass"], broken.empty()) << json.out;
    EXPECT_EQ(line["ok"], broken.empty());
    EXPECT_EQ(json.status, broken.empty() ? 0 : 1);
    if (!broken.empty()) {
        // A broken rule must be the only problem, so the master file itself must raise no damage
        // or scan warnings.
        ASSERT_EQ(line["problems"].size(), 1u) << line["problems"].dump();
        EXPECT_EQ(line["problems"][0]["kind"], "policy");
        EXPECT_EQ(line["problems"][0]["rule"], broken);
    }

    // The text report: one line for the rule, one for the verdict.
    const RunResult text = RunReportOn(files, {"--scan", "--policy", "p.toml", "m.wav"});
    EXPECT_EQ(text.status, json.status);
    // The text report must carry the rule line and the verdict line with a count of one only when
    // a rule is broken, and neither line when the file passes.
    EXPECT_EQ(text.out.find("規定に反します－ ") != std::string::npos, !broken.empty()) << text.out;
    EXPECT_EQ(text.out.find("検査結果－ 不合格(問題 1 件)\n") != std::string::npos, !broken.empty());
}

// Broken rows ask for what the master cannot meet: 96 kHz, mono, RF64, a -40 peak or negative
// silence. The loudness_met row allows -20 ± 30, from -50 to 10, which holds the master's level of
// about -9. The clipping, dropout, MD5 and damage rules have only met rows because the master has
// none of these faults. "MD5 " keeps its trailing space as a four-byte chunk id, and "LIST/INFO"
// names a list by its type.
INSTANTIATE_TEST_SUITE_P(
    Rows, PolicyRuleTest,
    testing::Values(
        PolicyRow{"encodings_met", "[format]\nencodings = [\"pcm\", \"float\"]\n", ""},
        PolicyRow{"encodings_broken", "[format]\nencodings = [\"float\"]\n", "format.encodings"},
        PolicyRow{"sample_rates_met", "[format]\nsample_rates = [44100, 48000]\n", ""},
        PolicyRow{"sample_rates_broken", "[format]\nsample_rates = [96000]\n", "format.sample_rates"},
        PolicyRow{"bit_depths_met", "[format]\nbit_depths = [24]\n", ""},
        PolicyRow{"bit_depths_broken", "[format]\nbit_depths = [16]\n", "format.bit_depths"},
        PolicyRow{"channels_met", "[format]\nchannels = [2]\n", ""},
        PolicyRow{"channels_broken", "[format]\nchannels = [1]\n", "format.channels"},
        PolicyRow{"containers_met", "[format]\ncontainers = [\"RIFF\"]\n", ""},
        PolicyRow{"containers_broken", "[format]\ncontainers = [\"RF64\"]\n", "format.containers"},
        PolicyRow{"chunks_met", "[chunks]\nrequired = [\"bext\", \"LIST/INFO\", \"MD5 \"]\n", ""},
        PolicyRow{"chunks_broken", "[chunks]\nrequired = [\"bext\", \"iXML\"]\n", "chunks.required"},
        PolicyRow{"bext_fields_met", "[chunks]\nbext_fields = [\"originator\", \"description\"]\n", ""},
        PolicyRow{"bext_fields_broken", "[chunks]\nbext_fields = [\"originatorReference\"]\n", "chunks.bext_fields"},
        PolicyRow{"loudness_met", "[scan]\nloudness_target = -20\nloudness_tolerance = 30\n", ""},
        PolicyRow{"loudness_broken", "[scan]\nloudness_target = -70\n", "scan.loudness_target"},
        PolicyRow{"true_peak_met", "[scan]\nmax_true_peak = 1.0\n", ""},
        PolicyRow{"true_peak_broken", "[scan]\nmax_true_peak = -40\n", "scan.max_true_peak"},
        PolicyRow{"range_met", "[scan]\nmax_loudness_range = 20\n", ""},
        PolicyRow{"range_broken", "[scan]\nmax_loudness_range = -1\n", "scan.max_loudness_range"},
        PolicyRow{"clipped_runs_met", "[scan]\nmax_clipped_runs = 0\n", ""},
        PolicyRow{"dropouts_met", "[scan]\nmax_dropouts = 0\n", ""},
        PolicyRow{"leading_silence_met", "[scan]\nmax_leading_silence = 0.5\n", ""},
        PolicyRow{"leading_silence_broken", "[scan]\nmax_leading_silence = -1\n", "scan.max_leading_silence"},
        PolicyRow{"trailing_silence_met", "[scan]\nmax_trailing_silence = 0.5\n", ""},
        PolicyRow{"trailing_silence_broken", "[scan]\nmax_trailing_silence = -1\n", "scan.max_trailing_silence"},
        PolicyRow{"md5_met", "[scan]\nmd5_must_match = true\n", ""},
        PolicyRow{"damage_allowed_met", "[damage]\nallowed = []\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Damage, clipping and dropouts on files made to have them: the policy
// allows or limits each, in place of --strict's own rule.
TEST(PolicyTest, DamageAllowedAndLimitsTakeThePlaceOfTheWarnings)
{
    MemoryFileSystem files;
    // Sound after the data size, and a tone cut off at full scale.
    std::vector<std::int16_t> square(48000);
    for (std::size_t i = 0; i < square.size(); ++i)
        square[i] = i % 200 < 100 ? 32767 : -32768;
    std::vector<std::uint8_t> bytes =
        WaveBuilder().Header(ConsistentFormat(1, 48000, 16)).Data(Int16Samples(square)).Build();
    // Three bytes after the data chunk are not counted by its size, and the scan reports this as
    // stale-data-size damage.
    bytes.insert(bytes.end(), {1, 2, 3});
    files.AddFile("d.wav", bytes);
    // Writes p.toml with the given policy and runs without loudness, to keep loudness rules out.
    // Each problem becomes "kind:name" for damage and scan problems, or "kind:rule" for policy
    // problems.
    const auto problemsUnder = [&](const std::string& policy) {
        files.AddFile("p.toml", std::vector<std::uint8_t>(policy.begin(), policy.end()));
        const RunResult run = RunReportOn(files, {"--scan", "--no-loudness", "--policy", "p.toml", "--json", "d.wav"});
        std::vector<std::string> names;
        const nlohmann::json line = nlohmann::json::parse(run.out);
        for (const nlohmann::json& problem : line["problems"])
            names.push_back(problem["kind"].get<std::string>() + ":" +
                            problem.value("name", problem.value("rule", std::string())));
        return names;
    };
    // With an empty policy, both faults come out as their own warnings. Allowing the damage and a
    // limit of 1000 runs clears both. A limit of 0 turns the clipping into a policy problem, while
    // the damage stays.
    EXPECT_EQ(problemsUnder(""), (std::vector<std::string>{"damage:stale-data-size", "scan:clipping"}));
    EXPECT_EQ(problemsUnder("[damage]\nallowed = [\"stale-data-size\"]\n[scan]\nmax_clipped_runs = 1000\n"),
              std::vector<std::string>{});
    EXPECT_EQ(problemsUnder("[scan]\nmax_clipped_runs = 0\n"),
              (std::vector<std::string>{"damage:stale-data-size", "policy:scan.max_clipped_runs"}));
}

// A policy the report must refuse: err is the start of what standard error must begin with.
struct RefusedRow {
    const char* name;
    const char* policy;
    const char* err;
};

void PrintTo(const RefusedRow& row, std::ostream* os) { *os << row.name; }

class RefusedPolicyTest : public testing::TestWithParam<RefusedRow> {};

TEST_P(RefusedPolicyTest, IsRefusedBeforeAnyFileIsRead)
{
    const RefusedRow& row = GetParam();
    MemoryFileSystem files;
    files.AddFile("m.wav", MasterFile());
    const std::string policy = row.policy;
    files.AddFile("p.toml", std::vector<std::uint8_t>(policy.begin(), policy.end()));
    const RunResult run = RunReportOn(files, {"--policy", "p.toml", "--json", "m.wav"});
    // Status 2 with no output means the policy was refused before m.wav was reported. Only the
    // start of err is compared, because the not_toml message goes on with the parser's own words.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.substr(0, std::string(row.err).size()), row.err) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RefusedPolicyTest,
    testing::Values(RefusedRow{"unknown_rule", "[format]\nsample_rates = [48000]\n\n[scan]\nloudness = -23\n",
                               "kelvorin-report: p.toml:5: no rule 'loudness' in [scan]\n"},
                    RefusedRow{"unknown_section", "[formats]\nchannels = [2]\n",
                               "kelvorin-report: p.toml:1: no section [formats] in a policy\n"},
                    RefusedRow{"not_toml", "<policy><rate>48000</rate></policy>\n",
                               "kelvorin-report: p.toml:1: not TOML: "},
                    RefusedRow{"wrong_type", "[format]\nsample_rates = 48000\n",
                               "kelvorin-report: p.toml:2: format.sample_rates takes a list of whole numbers\n"},
                    RefusedRow{"unknown_name", "[format]\nencodings = [\"PCM\"]\n",
                               "kelvorin-report: p.toml:2: format.encodings: no such name 'PCM'\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PolicyTest, MissingPolicyIsRefusedWithTheSystemsReason)
{
    MemoryFileSystem files;
    files.AddFile("m.wav", MasterFile());
    const RunResult run = RunReportOn(files, {"--policy", "none.toml", "m.wav"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // Only the prefix is checked, since the reason that follows it comes from the system.
    EXPECT_EQ(run.err.rfind("kelvorin-report: none.toml: ", 0), 0u) << run.err;
}

// Without --scan, a target of -70, which fails the file in the rule rows, is told on standard
// error and not checked, so the status stays 0.
TEST(PolicyTest, ScanRulesWithoutScanAreToldAndNotChecked)
{
    MemoryFileSystem files;
    files.AddFile("m.wav", MasterFile());
    const std::string policy = "[scan]\nloudness_target = -70\n";
    files.AddFile("p.toml", std::vector<std::uint8_t>(policy.begin(), policy.end()));
    const RunResult run = RunReportOn(files, {"--policy", "p.toml", "m.wav"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "kelvorin-report: p.toml: the [scan] rules are not checked without --scan\n");
}

}  // namespace
}  // namespace kelvorin
