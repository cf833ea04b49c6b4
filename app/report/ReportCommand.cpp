#include "ReportCommand.h"

#include "FileReport.h"
#include "InOrderWorkers.h"
#include "ProgressBar.h"
#include "inspect/RepairCopy.h"
#include "present/Verdicts.h"
#include "platform/PathNames.h"
#include "platform/Text.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <memory>

#ifndef KELVORIN_VERSION
#define KELVORIN_VERSION "unknown"
#endif

namespace kelvorin {

namespace {

// Results held ahead of the oldest one not yet written, per worker: enough
// that a slow file does not stall the others, a few kilobytes each.
constexpr std::size_t kWindowPerJob = 16;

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

class ReportRun {
public:
    ReportRun(const Call& call, ReportEnvironment& environment)
        : call_(call), environment_(environment), out_(environment.output)
    {
        scanSettings_.clipRun = call.clipRun;
        scanSettings_.dropoutSeconds = call.dropoutMs / 1000.0;
        scanSettings_.loudness = call.loudness;
    }

    int Run()
    {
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
        // Two paths read ahead tell one file (printed without a heading) from many.
        std::optional<std::string> first = inputs->Next();
        std::optional<std::string> second = first ? inputs->Next() : std::nullopt;
        // One file may take every thread; many files take one each.
        scanSettings_.threads = second ? 1 : call_.jobs;
        if (second)
            InspectMany(*inputs, std::move(*first), std::move(*second));
        else if (first)
            InspectOne(*first);
        bar_.Clear();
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
        anyRejected_ |= !outcome.inspected || (call_.strict && outcome.warned);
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
            SavePlot(outcome.state);
    }

    void InspectMany(PathSource& source, std::string first, std::string second)
    {
        int given = 0;
        const auto next = [&]() -> std::optional<std::string> {
            switch (given++) {
            case 0: return std::move(first);
            case 1: return std::move(second);
            default: return source.Next();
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
        const auto work = [&](const NumberedPath& item) {
            HeldReport held;
            held.outcome = ReportFile(item.path, StyleOf(true, item.number == 0), files, held.body, item.repairTo);
            return held;
        };
        const auto deliver = [&](HeldReport&& held) {
            // A report that could not be held whole is left out, not cut.
            if (!held.body.MoveTo(out_) && held.outcome.whole) {
                held.outcome.whole = false;
                held.outcome.heldError = held.body.Error();
            }
            Settle(held.outcome);
            return !out_.Failed();
        };
        RunInOrder<HeldReport>(call_.jobs, kWindowPerJob * static_cast<std::size_t>(call_.jobs), numbered, work,
                               deliver);
    }

    void SavePlot(const WaveState& state)
    {
        const std::optional<std::string> png =
            environment_.encodePlot
                ? environment_.encodePlot(state, environment_.files, call_.plotSize.width, call_.plotSize.height)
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
        return PrintText(std::string(kProgram) + " " + KELVORIN_VERSION + "\n", environment.output, environment.errors);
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
    const bool text = !call.json && call.plotPath != "-";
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
