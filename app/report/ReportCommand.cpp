#include "ReportCommand.h"

#include "FileReport.h"
#include "InOrderWorkers.h"
#include "ProgressBar.h"
#include "inspect/RepairCopy.h"
#include "inspect/WaveWalk.h"
#include "scan/AudioScan.h"
#include "present/JsonWriter.h"
#include "present/CsvWriter.h"
#include "present/Policy.h"
#include "present/RunSummary.h"
#include "present/Verdicts.h"
#include "platform/PathNames.h"
#include "platform/Text.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <charconv>
#include <functional>
#include <unordered_map>

#include <nlohmann/json.hpp>
#include <memory>


namespace kelvorin {

namespace {

// Results held ahead of the oldest one not yet written, per worker: enough
// that a slow file does not stall the others, a few kilobytes each.
constexpr std::size_t kWindowPerJob = 16;

// --envelope on sound that cannot be read sample by sample.
constexpr std::string_view kNoEnvelope = "音声データをサンプルごとに読めないため、波形は1列に1サンプルで描きました。";

// A path as the single thread that reads them hands it to the workers: its
// place in the input, and the name its repaired copy would take.
struct NumberedPath {
    std::string path;
    std::uint64_t number = 0;
    std::optional<std::string> repairTo;
};

// One file's part of the output, made on a worker thread and written in turn.
struct HeldReport {
    SpillBuffer body;
    FileOutcome outcome;
};

using PathNext = std::function<std::optional<std::string>()>;

class ReportRun {
public:
    ReportRun(const Call& call, ReportEnvironment& environment)
        : call_(call), environment_(environment), out_(environment.output)
    {
        scanSettings_.clipRun = call.clipRun;
        scanSettings_.dropoutSeconds = call.dropoutMs / 1000.0;
        scanSettings_.silenceBelowDbfs = call.silenceBelowDbfs;
        scanSettings_.loudness = call.loudness;
        if (call.envelope)
            scanSettings_.envelopeColumns = call.plotSize.width;
    }

    int Run()
    {
        // A policy that cannot be used is refused before any file is read.
        if (call_.policyPath && !LoadPolicy(*call_.policyPath))
            return kExitUsage;
        if (call_.summary || call_.summaryOf)
            summary_.emplace(call_.options);
        if (call_.resumePath && !LoadResume(*call_.resumePath))
            return kExitUsage;
        std::unique_ptr<std::istream> listFile;
        std::istream* list = nullptr;
        if (call_.listPath) {
            list = OpenList(*call_.listPath, listFile);
            if (list == nullptr)
                return kExitUsage;
        }
        // A refused entry is told at once, and the list goes on.
        const auto refuse = [this](const std::string& why) {
            TellProblem(std::string(kProgram) + ": " + ShowPath(*call_.listPath) + ": " + why + "\n");
        };
        PathSource source(call_.paths, list, call_.nulSeparated, ExpandPaths(), refuse);
        if (call_.summaryOf)
            return SumUpEarlierRuns(source);
        if (call_.csv)
            CsvWriter(out_).WriteHeader();
        // An input keeps its own name in the folder unless an earlier input
        // has it, so a copy's name depends on the inputs after it: under
        // --repair-dir the whole list is read, and held, before the first
        // is named.
        std::vector<std::string> held;
        std::optional<PathSource> heldSource;
        PathSource* inputs = &source;
        if (call_.repairDir) {
            // A folder that is not there yet is made, one level as mkdir
            // makes it; one that cannot be made fails each copy with why.
            if (!environment_.files.Exists(*call_.repairDir))
                environment_.files.MakeFolder(*call_.repairDir);
            held = ReadAllPaths(source);
            repairNames_.emplace(*call_.repairDir, held);
            inputs = &heldSource.emplace(held, nullptr, false);
        }
        // A path an earlier run already reported, unchanged since, is passed over.
        const PathNext nextPath = [this, inputs]() -> std::optional<std::string> {
            for (;;) {
                std::optional<std::string> path = inputs->Next();
                if (!path || !AlreadyReported(*path))
                    return path;
            }
        };
        // Two paths read ahead tell one file (printed without a heading) from many.
        std::optional<std::string> first = nextPath();
        std::optional<std::string> second = first ? nextPath() : std::nullopt;
        // One file may take every thread; many files take one each.
        scanSettings_.threads = second ? 1 : call_.jobs;
        if (second)
            InspectMany(nextPath, std::move(*first), std::move(*second));
        else if (first)
            InspectOne(*first);
        bar_.Clear();
        if (summary_ && !out_.Failed()) {
            if (call_.json)
                out_.Append(summary_->JsonLine());
            else if (out_.Flush())
                environment_.errors.Write(summary_->Text());
        }
        if (!out_.Flush())
            return WriteError(out_.Error());
        if (source.ReadFailed()) {
            environment_.errors.Write(std::string(kProgram) + ": " + ShowPath(*call_.listPath) +
                                      ": the list could not be read to its end\n");
            return kExitUsage;
        }
        // A list with entries that name no path is a wrong call, as one that
        // cannot be read is, though every other path was inspected.
        if (source.Refused())
            return kExitUsage;
        if (out_.Failed())
            return WriteError(out_.Error());
        if (heldLost_)
            return WriteError(heldError_);
        if (plotFailed_ || copyFailed_)
            return kExitWriteError;
        return anyRejected_ ? kExitRejected : kExitInspected;
    }

private:
    // A pattern that matches nothing is told, and fails the run as a file
    // that cannot be read does.
    PathSource::Expand ExpandPaths()
    {
        if (!environment_.expandPath)
            return nullptr;
        return [this](const std::string& path) {
            std::vector<std::string> paths = environment_.expandPath(path);
            if (paths.empty()) {
                TellProblem(std::string(kProgram) + ": 一致するファイルがありません－ " + ShowPath(path) + "\n");
                anyRejected_ = true;
            }
            return paths;
        };
    }

    // The summary of JSON Lines that earlier runs wrote, read a line at a
    // time: no sound file is opened, and only counts are kept.
    int SumUpEarlierRuns(PathSource& source)
    {
        bool unreadable = false;
        std::string line;
        while (std::optional<std::string> path = source.Next()) {
            std::string whyNot;
            const std::unique_ptr<std::istream> file = environment_.files.OpenStream(*path, &whyNot);
            if (!file) {
                environment_.errors.Write(std::string(kProgram) + ": " + ShowPath(*path) + ": " + whyNot + "\n");
                unreadable = true;
                continue;
            }
            // A line cut off (a run stopped mid-write) or a summary is no file's.
            while (std::getline(*file, line))
                if (std::optional<FileRecord> record = ParseRecordLine(line))
                    summary_->Add(*record);
            if (file->bad()) {
                environment_.errors.Write(std::string(kProgram) + ": " + ShowPath(*path) +
                                          ": cannot be read to its end\n");
                unreadable = true;
            }
        }
        out_.Append(call_.json ? summary_->JsonLine() : summary_->Text());
        if (!out_.Flush())
            return WriteError(out_.Error());
        return unreadable || source.ReadFailed() || source.Refused() ? kExitUsage : kExitInspected;
    }

    // Reads the size and modification time of each file an earlier run
    // reported. A line cut off, a summary or another program's line names
    // no file: its path, if any, is checked again.
    bool LoadResume(const std::string& path)
    {
        std::string whyNot;
        const std::unique_ptr<std::istream> file = environment_.files.OpenStream(path, &whyNot);
        if (!file) {
            environment_.errors.Write(std::string(kProgram) + ": " + ShowPath(path) + ": " + whyNot + "\n");
            return false;
        }
        std::string line;
        while (std::getline(*file, line)) {
            std::optional<std::string> reported, hex;
            std::optional<std::int64_t> size, ticks;
            const bool whole = ForEachTopLevelField(line, [&](std::string_view key, std::string_view value) {
                if (key == "path" || key == "path_hex") {
                    const nlohmann::json text = nlohmann::json::parse(value, nullptr, false);
                    if (text.is_string())
                        (key == "path" ? reported : hex) = text.get<std::string>();
                } else if (key == "size" || key == "modified_ticks") {
                    std::int64_t number = 0;
                    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
                    if (error == std::errc() && end == value.data() + value.size())
                        (key == "size" ? size : ticks) = number;
                }
            });
            if (hex)
                reported = BytesOfHex(*hex);
            if (whole && reported && size && ticks)
                reported_[*reported] = {*size, *ticks};
        }
        if (file->bad()) {
            environment_.errors.Write(std::string(kProgram) + ": " + ShowPath(path) + ": cannot be read to its end\n");
            return false;
        }
        return true;
    }

    static std::optional<std::string> BytesOfHex(const std::string& hex)
    {
        if (hex.size() % 2 != 0)
            return std::nullopt;
        std::string bytes;
        for (std::size_t at = 0; at < hex.size(); at += 2) {
            unsigned value = 0;
            const auto [end, error] = std::from_chars(hex.data() + at, hex.data() + at + 2, value, 16);
            if (error != std::errc() || end != hex.data() + at + 2)
                return std::nullopt;
            bytes += static_cast<char>(value);
        }
        return bytes;
    }

    // Whether an earlier run reported this file as it stands now: the stat
    // alone tells, the file is not opened.
    bool AlreadyReported(const std::string& path)
    {
        if (reported_.empty())
            return false;
        const auto seen = reported_.find(path);
        if (seen == reported_.end())
            return false;
        const std::optional<FileFacts> facts = environment_.files.QueryFile(path);
        return facts && facts->size == seen->second.size && facts->identity.modifiedTicks == seen->second.ticks;
    }

    bool LoadPolicy(const std::string& path)
    {
        PolicyError error;
        policy_ = ReadPolicyFile(path, environment_.files, error);
        if (!policy_) {
            environment_.errors.Write(std::string(kProgram) + ": " + ShowPath(path) +
                                      (error.line > 0 ? ":" + std::to_string(error.line) : "") + ": " + error.reason +
                                      "\n");
            return false;
        }
        // Without the sound read there are no figures to hold the rules against.
        if (policy_->HasScanRules() && !call_.scan)
            environment_.errors.Write(std::string(kProgram) + ": " + ShowPath(path) +
                                      ": the [scan] rules are not checked without --scan\n");
        return true;
    }

    static std::vector<std::string> ReadAllPaths(PathSource& source)
    {
        std::vector<std::string> paths;
        while (std::optional<std::string> path = source.Next())
            paths.push_back(std::move(*path));
        return paths;
    }

    std::istream* OpenList(const std::string& path, std::unique_ptr<std::istream>& file)
    {
        if (path == "-")
            return &environment_.input;
        // Through the file layer, so that its reason reads as every other.
        std::string whyNot;
        file = environment_.files.OpenStream(path, &whyNot);
        if (!file) {
            environment_.errors.Write(std::string(kProgram) + ": " + ShowPath(path) + ": " + whyNot + "\n");
            return nullptr;
        }
        return file.get();
    }

    FileReportStyle StyleOf(bool heading, bool first)
    {
        FileReportStyle style;
        style.json = call_.json;
        style.details = call_.details;
        style.heading = heading && !call_.json;
        style.first = first;
        // The picture alone goes to standard output when it is asked for there.
        style.quiet = call_.plotPath == "-";
        style.policy = policy_ ? &*policy_ : nullptr;
        style.failsRun = call_.strict || policy_.has_value();
        style.tableOnly = call_.csv;
        style.record = call_.csv || call_.summary;
        if (call_.scan) {
            style.scan = scanSettings_;
            if (environment_.errors.IsTerminal())
                style.scan->progress = [this, seen = std::make_shared<std::atomic<std::int64_t>>(0)](
                                           std::int64_t done, std::int64_t total) {
                    // The file's threads report in any order: only what is new counts.
                    std::int64_t before = seen->load();
                    while (done > before && !seen->compare_exchange_weak(before, done)) {}
                    if (done > before)
                        bar_.Add(done - before, total);
                    return true;
                };
        }
        return style;
    }

    // Takes in a file's outcome once its report is out.
    void Settle(const FileOutcome& outcome)
    {
        if (outcome.scan)
            bar_.FileDone();
        if (!outcome.whole && !heldLost_) {
            heldLost_ = true;
            heldError_ = outcome.heldError.empty() ? "a report held for its turn was lost" : outcome.heldError;
        }
        TellProblem(outcome.problem);
        if (outcome.record) {
            if (call_.csv)
                CsvWriter(out_).WriteRow(*outcome.record);
            if (summary_)
                summary_->Add(*outcome.record);
        }
        anyRejected_ |= !outcome.inspected || ((call_.strict || policy_) && !outcome.judgement.Pass());
        if (outcome.repair) {
            anyRejected_ |= outcome.repair->status == RepairStatus::CannotRepair;
            copyFailed_ |= outcome.repair->status == RepairStatus::WriteFailed;
        }
    }

    // Where the copy of the next input goes, if one is asked for. Called in
    // input order, on the thread that reads the paths, so that the names
    // follow from the list alone.
    std::optional<std::string> RepairTargetOf(const std::string& path)
    {
        if (call_.repairPath)
            return call_.repairPath;
        if (repairNames_)
            return repairNames_->Next(path);
        return std::nullopt;
    }

    void InspectOne(const std::string& path)
    {
        const FileOutcome outcome =
            ReportFile(path, StyleOf(false, true), environment_.files, out_, RepairTargetOf(path));
        Settle(outcome);
        if (!call_.plotPath.empty() && !out_.Failed())
            SavePlot(outcome);
    }

    void InspectMany(const PathNext& source, std::string first, std::string second)
    {
        int given = 0;
        const auto next = [&]() -> std::optional<std::string> {
            switch (given++) {
            case 0: return std::move(first);
            case 1: return std::move(second);
            default: return source();
            }
        };
        // One at a time, each report goes straight out as the walk finds it.
        bool firstReport = true;
        if (call_.jobs <= 1) {
            while (std::optional<std::string> path = next()) {
                Settle(ReportFile(*path, StyleOf(true, firstReport), environment_.files, out_, RepairTargetOf(*path)));
                firstReport = false;
                if (out_.Failed())
                    return;
            }
            return;
        }
        // On many threads, each report waits its turn in a buffer of its own.
        std::uint64_t taken = 0;
        const auto numbered = [&]() -> std::optional<NumberedPath> {
            std::optional<std::string> path = next();
            if (!path)
                return std::nullopt;
            std::optional<std::string> repairTo = RepairTargetOf(*path);
            return NumberedPath{std::move(*path), taken++, std::move(repairTo)};
        };
        FileSystem& files = environment_.files;
        // Out of order, the empty line that parts two text reports is
        // written here, before every report but the first written.
        const bool unordered = call_.unordered;
        bool delivered = false;
        const auto work = [&](const NumberedPath& item) {
            HeldReport held;
            held.outcome = ReportFile(item.path, StyleOf(true, unordered || item.number == 0), files, held.body,
                                      item.repairTo);
            return held;
        };
        const auto deliver = [&](HeldReport&& held) {
            if (unordered && delivered && !call_.json && !call_.csv && !held.body.Empty())
                out_.Append("\n");
            delivered = true;
            // A report that could not be held whole is left out, not cut.
            if (!held.body.MoveTo(out_) && held.outcome.whole) {
                held.outcome.whole = false;
                held.outcome.heldError = held.body.Error();
            }
            Settle(held.outcome);
            return !out_.Failed();
        };
        const std::size_t window = kWindowPerJob * static_cast<std::size_t>(call_.jobs);
        if (unordered)
            RunAsFinished<HeldReport>(call_.jobs, window, numbered, work, deliver);
        else
            RunInOrder<HeldReport>(call_.jobs, window, numbered, work, deliver);
    }

    // The envelope of every sample, from the report's own scan when there
    // was one, else from a scan of its own. Nothing when the sound cannot
    // be read sample by sample, or is no longer the sound reported.
    std::optional<WaveEnvelope> MeasureEnvelope(const FileOutcome& outcome)
    {
        if (outcome.scan)
            return outcome.scan->envelope;
        const WaveState& state = outcome.state;
        if (!state.HeaderOK || !state.File)
            return std::nullopt;
        WalkListener none;
        ScanTargetListener targets(none);
        const Inspection inspection = WalkWaveFile(state.WavePath, environment_.files, targets);
        if (inspection.file != state.File)
            return std::nullopt;
        ScanSettings settings = scanSettings_;
        settings.loudness = false;
        return ScanInspectedFile(inspection, targets.targets, environment_.files, settings).envelope;
    }

    void SavePlot(const FileOutcome& outcome)
    {
        const WaveState& state = outcome.state;
        std::optional<WaveEnvelope> envelope;
        if (call_.envelope) {
            envelope = MeasureEnvelope(outcome);
            if (!envelope && state.HeaderOK)
                environment_.errors.Write(std::string(kProgram) + ": " + ShowPath(state.WavePath) + ": " +
                                          std::string(kNoEnvelope) + "\n");
        }
        const std::optional<std::string> png =
            environment_.encodePlot ? environment_.encodePlot(state, environment_.files, call_.plotSize.width,
                                                              call_.plotSize.height, envelope ? &*envelope : nullptr)
                                    : std::nullopt;
        if (!png) {
            environment_.errors.Write(std::string(kProgram) + ": the picture could not be drawn\n");
            plotFailed_ = true;
            return;
        }
        if (call_.plotPath == "-") {
            out_.Append(*png);
            return;
        }
        // The picture is a new file, as a repaired copy is: never over
        // anything that exists, least of all the recording it shows, and
        // never half-written under its final name.
        if (const RepairProblem refused = CheckNewTarget(state.WavePath, call_.plotPath, environment_.files);
            refused != RepairProblem::None) {
            WriteError(ShowPath(call_.plotPath) + ": " + RepairProblemReason(refused));
            plotFailed_ = true;
            return;
        }
        std::string whyNot;
        const std::unique_ptr<NewFile> file = environment_.files.CreateNewFile(call_.plotPath, &whyNot);
        if (file && file->Write(reinterpret_cast<const std::uint8_t*>(png->data()), png->size()) && file->Commit())
            return;
        if (file)
            whyNot = file->Error();
        WriteError(ShowPath(call_.plotPath) + ": " + whyNot);
        plotFailed_ = true;
    }

    // Standard output first, so that a terminal shows the two in order.
    void TellProblem(const std::string& problem)
    {
        if (problem.empty())
            return;
        out_.Flush();
        environment_.errors.Write(problem);
    }

    int WriteError(const std::string& reason)
    {
        environment_.errors.Write(std::string(kProgram) + ": write error: " + reason + "\n");
        return kExitWriteError;
    }

    const Call& call_;
    ReportEnvironment& environment_;
    OutputBuffer out_;
    ScanSettings scanSettings_;
    ProgressBar bar_{environment_.errors, environment_.progressAfter};
    std::optional<RepairNamesInFolder> repairNames_;
    std::optional<Policy> policy_;
    std::optional<RunSummary> summary_;
    struct Reported {
        std::int64_t size = 0;
        std::int64_t ticks = 0;
    };
    std::unordered_map<std::string, Reported> reported_;  // by path, from --resume
    bool anyRejected_ = false;
    bool plotFailed_ = false;
    bool copyFailed_ = false;
    bool heldLost_ = false;
    std::string heldError_;  // why the first report held back was lost
};

int PrintText(const std::string& text, ByteSink& output, ByteSink& errors)
{
    if (output.Write(text))
        return kExitInspected;
    errors.Write(std::string(kProgram) + ": write error: " + output.Error() + "\n");
    return kExitWriteError;
}

int RunParsed(const Call& call, ReportEnvironment& environment)
{
    switch (call.kind) {
    case Call::Kind::Wrong: return kExitUsage;
    case Call::Kind::Help: return PrintText(Usage(), environment.output, environment.errors);
    case Call::Kind::Version:
        return PrintText(std::string(kProgram) + " " + std::string(ProgramVersion()) + "\n", environment.output,
                         environment.errors);
    case Call::Kind::Inspect: break;
    }
    // A picture's bytes would only garble a terminal.
    if (call.plotPath == "-" && environment.output.IsTerminal()) {
        environment.errors.Write(std::string(kProgram) +
                                 ": --plot - writes a PNG picture, not for a terminal: send standard output to a "
                                 "file or a pipe\nTry '" +
                                 std::string(kProgram) + " --help' for the usage.\n");
        return kExitUsage;
    }
    return ReportRun(call, environment).Run();
}

}  // namespace

int RunReport(const std::vector<std::string>& arguments, ReportEnvironment& environment)
{
    StringSink said;
    const Call call = ParseCall(arguments, said);
    // The text's characters; JSON and a picture go out as they are.
    const bool text = !call.json && !call.csv && call.plotPath != "-";
    const std::unique_ptr<ByteSink> output =
        CharsetSink(environment.output, text ? call.charset.value_or(environment.outputCharset) : TextCharset::Utf8);
    const std::unique_ptr<ByteSink> errors =
        CharsetSink(environment.errors, call.charset.value_or(environment.errorsCharset));
    if (!said.text.empty())
        errors->Write(said.text);
    ReportEnvironment inCharset = WithSinks(environment, *output, *errors);
    return RunParsed(call, inCharset);
}

}  // namespace kelvorin
