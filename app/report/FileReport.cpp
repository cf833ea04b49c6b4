/*
 * Runs one file's inspection through a chain of walk listeners and gathers what the run needs to
 * know of it. The walk's events go to RepairAtEnd first, then ScanAtEnd, then JudgeAtEnd, and last
 * to the output: a text writer, a JSON writer, or a bare listener that writes nothing. When the
 * walk ends, each link does its own work before passing OnEnd on. So the copy is repaired, then
 * the sound scanned, then the file judged with that scan, and only then does the output write its
 * last part. ReportFile builds this chain on its stack for every call and reads the results back
 * from the links and from the FileOutcome they fill.
 */
#include "FileReport.h"

#include "Options.h"
#include "platform/Text.h"
#include "present/JsonWriter.h"
#include "present/ReportFormatter.h"
#include "present/ScanLines.h"
#include "present/Verdicts.h"
#include "inspect/WaveWalk.h"

namespace kelvorin {

namespace {

// The report as text lines, each ended by "\n", after the heading.
// The events go on to the formatter, whose lines come back here.
class TextWriter final : public ForwardingListener, private LineSink {
public:
    // The formatter is reached through the base's reference. report_ must stay declared after
    // style_, since its initializer reads style_.details.
    TextWriter(ByteWriter& out, const FileReportStyle& style) : ForwardingListener(report_), out_(out), style_(style) {}

    void OnPath(const std::string& path) override
    {
        if (style_.heading) {
            // With two files, the second report begins "\n==> b.wav <==", so an empty line parts
            // it from the first.
            out_.Append(style_.first ? "==> " : "\n==> ");
            out_.Append(ShowPath(path));
            out_.Append(" <==\n");
        }
        ForwardingListener::OnPath(path);
    }

private:
    // The formatter calls this once for each finished report line.
    void AppendLine(std::string_view line) override
    {
        out_.Append(line);
        out_.Append("\n");
    }

    ByteWriter& out_;
    const FileReportStyle& style_;
    ReportFormatter report_{*this, style_.details};
};

// Makes the repaired copy when the walk ends, before the output that
// follows it in the chain writes its last part.
class RepairAtEnd final : public ForwardingListener {
public:
    RepairAtEnd(WalkListener& next, const std::optional<std::string>& target, FileSystem& files, JsonWriter* json)
        : ForwardingListener(next), target_(target), files_(files), json_(json)
    {}

    void OnEnd(const Inspection& inspection) override
    {
        // With no target, no repair was asked for, and result stays empty.
        if (target_) {
            // A run over an archive repaired before leaves its copies be.
            result = RepairInspectedFile(inspection, *target_, files_, ExistingTarget::KeepSameCopy);
            // The JSON writer takes the repair's fields here, before OnEnd reaches it and it ends
            // its line.
            if (json_ != nullptr)
                json_->AddRepair(*result);
        }
        ForwardingListener::OnEnd(inspection);
    }

    std::optional<RepairResult> result;

private:
    const std::optional<std::string>& target_;
    FileSystem& files_;
    JsonWriter* json_;
};

// Scans the sound when the walk ends, before the output that follows it in
// the chain writes its last part; passes everything on untouched otherwise.
class ScanAtEnd final : public ScanTargetListener {
public:
    ScanAtEnd(WalkListener& next, const ScanSettings* settings, FileSystem& files, JsonWriter* json,
              std::optional<ScanReport>& result)
        : ScanTargetListener(next), result_(result), settings_(settings), files_(files), json_(json)
    {}

    void OnEnd(const Inspection& inspection) override
    {
        if (settings_ != nullptr) {
            // Fills the outcome's scan through the reference. JudgeAtEnd follows in the chain and
            // reads it next.
            result_ = ScanInspectedFile(inspection, targets, files_, *settings_);
            if (json_ != nullptr)
                json_->AddScan(*result_);
        }
        ScanTargetListener::OnEnd(inspection);
    }

private:
    std::optional<ScanReport>& result_;
    const ScanSettings* settings_;
    FileSystem& files_;
    JsonWriter* json_;
};

// Judges the file once the walk and the scan are done, before the output
// that follows it in the chain writes its last part; notes on the way what
// the policy asks of the chunks.
class JudgeAtEnd final : public ForwardingListener {
public:
    // The base forwards to notes_, which forwards to next, so the chunk notes see every event
    // before the output does.
    JudgeAtEnd(WalkListener& next, const FileReportStyle& style, const std::optional<ScanReport>& scan,
               JsonWriter* json, Judgement& result)
        : ForwardingListener(static_cast<WalkListener&>(notes_)), notes_(next, style.policy), style_(style), scan_(scan), json_(json),
          result_(result)
    {}

    void OnEnd(const Inspection& inspection) override
    {
        const Judging judging{style_.policy, style_.scan.has_value()};
        // scan_ has already been set by ScanAtEnd when a scan was asked for; otherwise the
        // judgement gets a null scan.
        result_ = JudgeFile(inspection, scan_ ? &*scan_ : nullptr, notes_.facts, judging);
        if (json_ != nullptr)
            json_->AddJudgement(result_, style_.failsRun);
        ForwardingListener::OnEnd(inspection);
    }

private:
    ChunkNotes notes_;
    const FileReportStyle& style_;
    const std::optional<ScanReport>& scan_;
    JsonWriter* json_;
    Judgement& result_;
};

void AppendLines(const std::vector<std::string>& lines, ByteWriter& out)
{
    for (const std::string& line : lines) {
        out.Append(line);
        out.Append("\n");
    }
}

std::string ProblemLine(const Inspection& inspection, const std::optional<RepairResult>& repair)
{
    // An unreadable file gives "PROGRAM: PATH: reason". A failed repair write gives "PROGRAM:
    // write error: OUTPATH: why", using the detail when there is one. Any other case returns an
    // empty string, and standard error stays quiet.
    if (inspection.rejection == Rejection::Unreadable)
        return std::string(kProgram) + ": " + ShowPath(inspection.path) + ": " + inspection.reason + "\n";
    if (repair && repair->status == RepairStatus::WriteFailed)
        return std::string(kProgram) + ": write error: " + ShowPath(repair->outPath) + ": " +
               (repair->detail.empty() ? RepairProblemReason(repair->problem) : RepairDetail(*repair)) + "\n";
    return {};
}

void AppendRepairLines(const RepairResult& result, ByteWriter& out)
{
    for (const std::string& line : RepairLines(result)) {
        out.Append(line);
        out.Append("\n");
    }
}

}  // namespace

FileOutcome ReportFile(const std::string& path, const FileReportStyle& style, FileSystem& files, ByteWriter& out,
                       const std::optional<std::string>& repairTo)
{
    Inspection inspection;
    FileOutcome outcome;
    // Quiet and table-only runs end the chain in a plain WalkListener, so nothing reaches out. The
    // repair, scan and judgement are still made for the outcome.
    if (style.quiet || style.tableOnly) {
        WalkListener none;
        JudgeAtEnd judge(none, style, outcome.scan, nullptr, outcome.judgement);
        ScanAtEnd scan(judge, style.scan ? &*style.scan : nullptr, files, nullptr, outcome.scan);
        RepairAtEnd walk(scan, repairTo, files, nullptr);
        inspection = WalkWaveFile(path, files, walk);
        outcome.repair = walk.result;
    } else if (style.json) {
        JsonWriter json(out, style.details);
        JudgeAtEnd judge(json, style, outcome.scan, &json, outcome.judgement);
        ScanAtEnd scan(judge, style.scan ? &*style.scan : nullptr, files, &json, outcome.scan);
        RepairAtEnd walk(scan, repairTo, files, &json);
        inspection = WalkWaveFile(path, files, walk);
        // These are read after the walk, once the writer has written its line or given up on it.
        outcome.whole = json.Whole();
        outcome.heldError = json.Error();
        outcome.repair = walk.result;
    } else {
        TextWriter text(out, style);
        JudgeAtEnd judge(text, style, outcome.scan, nullptr, outcome.judgement);
        ScanAtEnd scan(judge, style.scan ? &*style.scan : nullptr, files, nullptr, outcome.scan);
        RepairAtEnd walk(scan, repairTo, files, nullptr);
        inspection = WalkWaveFile(path, files, walk);
        outcome.repair = walk.result;
        // After the walk, text mode appends the repair lines, then the scan lines, then the
        // judgement lines. The judgement lines come only when a failing file fails the run.
        if (outcome.repair)
            AppendRepairLines(*outcome.repair, out);
        if (outcome.scan)
            AppendLines(ScanLines(*outcome.scan), out);
        if (style.failsRun)
            AppendLines(JudgementLines(outcome.judgement), out);
    }
    outcome.problem = ProblemLine(inspection, outcome.repair);
    outcome.inspected = inspection.ok();
    // A file warns on its own contradictions or damage, or when the scan counted at least one
    // warning.
    outcome.warned = inspection.Warned() || (outcome.scan && CountScanWarnings(*outcome.scan) > 0);
    outcome.state = StateOf(inspection);
    if (style.record)
        outcome.record = RecordOfFile(inspection, outcome.scan ? &*outcome.scan : nullptr, outcome.judgement);
    return outcome;
}

}  // namespace kelvorin
