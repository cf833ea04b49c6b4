#pragma once

#include "platform/ByteWriter.h"
#include "scan/ScanReport.h"
#include "inspect/RepairCopy.h"
#include "Judgement.h"
#include "ReportFormatter.h"

#include <optional>
#include <string>

namespace kelvorin {

// Writes one inspection as one line of JSON (JSON Lines), newline included,
// from the walk's events: the path, whether it ran to its end and why not,
// the file's size and date, the format record, the warnings, every chunk,
// the data length, the playing time and the report lines as printed. The
// chunk and report lists are held in spill buffers until the walk ends, so
// a file of millions of chunks costs bounded memory. Each chunk whose body
// says something carries its details; the report lines carry them only
// when `detailLines` asks for them, as the text report does.
class JsonWriter final : public ForwardingListener {
public:
    explicit JsonWriter(ByteWriter& out, bool detailLines = false);

    Walking OnChunk(const WalkedChunk& chunk) override;
    bool WantsDetails() const override { return true; }
    void OnEnd(const Inspection& inspection) override;

    // The outcome of a repair asked for, written after the report's lines;
    // it must outlive the walk.
    void AddRepair(const RepairResult& result) { repair_ = &result; }
    // The scan of the sound, written as "scan" after the report's lines; it
    // must outlive the walk.
    void AddScan(const ScanReport& scan) { scan_ = &scan; }
    // The file's verdict, written as "verdict", "pass" and "problems"; it
    // must outlive the walk. `failsRun`: the call counts a file that does
    // not pass as failed (--strict, --policy), and "ok" says so.
    void AddJudgement(const Judgement& judgement, bool failsRun)
    {
        judgement_ = &judgement;
        failsRun_ = failsRun;
    }

    // False when a held list could not be held or written back whole: the
    // line is then left out, and Error says why.
    bool Whole() const { return whole_; }
    const std::string& Error() const { return error_; }

private:
    class ReportLines final : public LineSink {
    public:
        void AppendLine(std::string_view line) override;
        SpillBuffer entries;
        bool first = true;
    };

    void Lose(const std::string& why);

    ByteWriter& out_;
    SpillBuffer chunks_;
    bool firstChunk_ = true;
    ReportLines lines_;
    ReportFormatter report_;
    bool whole_ = true;
    std::string error_;
    const RepairResult* repair_ = nullptr;
    const ScanReport* scan_ = nullptr;
    const Judgement* judgement_ = nullptr;
    bool failsRun_ = false;
};

// The program's version, as CMake's project has it ("0.1.0").
std::string_view ProgramVersion();

// "2024-01-02T03:04:05+09:00": the local time with its offset from UTC.
std::string FormatIsoDateTime(const LocalDateTime& t);

}  // namespace kelvorin
