#pragma once

#include "platform/ByteWriter.h"
#include "platform/FileSystem.h"
#include "scan/AudioScan.h"
#include "inspect/RepairCopy.h"
#include "inspect/WaveState.h"
#include "present/FileRecord.h"
#include "present/Judgement.h"

#include <optional>
#include <string>

namespace kelvorin {

// How one file's part of the output looks.
struct FileReportStyle {
    bool json = false;
    // What the chunks' bodies say, after each length line (JSON always has
    // them in its chunk list; this adds them to its report lines too).
    bool details = false;
    // Text only: head the report with "==> PATH <==", and part it from the
    // report before with an empty line unless it is the first.
    bool heading = false;
    bool first = true;
    // Nothing but the inspection itself: the picture alone is wanted.
    bool quiet = false;
    // The sound scanned after the walk, and its lines or JSON added.
    std::optional<ScanSettings> scan;
    // The archive's requirements (--policy), or none.
    const Policy* policy = nullptr;
    // A file that does not pass fails the run (--strict, --policy): the
    // text report ends such a file with its problems, and JSON's "ok" is false.
    bool failsRun = false;
    // No report of the file's own: its record alone, for the run's table.
    bool tableOnly = false;
    // The file's record made for the run's table or summary.
    bool record = false;
};

// What the run needs to know of one file once its report is written.
struct FileOutcome {
    WaveState state;
    std::string problem;  // the line for standard error, or nothing
    bool inspected = false;
    bool warned = false;                 // a format contradiction or damage
    bool whole = true;                   // false when held bytes could not be held or written back
    std::string heldError;               // then why
    std::optional<RepairResult> repair;  // when a repair was asked for
    std::optional<ScanReport> scan;      // when a scan was asked for
    Judgement judgement;
    std::optional<FileRecord> record;  // when the style asks for it
};

// Inspects one file and writes its report (text or JSON line) to `out` as
// the walk goes. The one path every file takes, alone or among thousands,
// on any thread: it touches nothing shared but the file system.
// With a repair asked for (to `repairTo`, a name the caller chose), the
// copy is made once the walk ends, and its outcome follows the report (lines
// after the text, fields in the JSON).
FileOutcome ReportFile(const std::string& path, const FileReportStyle& style, FileSystem& files, ByteWriter& out,
                       const std::optional<std::string>& repairTo = std::nullopt);

}  // namespace kelvorin
