#include "Form1.h"

#include "CheckWaveHeader.h"
#include "Form1Layout.h"
#include "PlayReasons.h"
#include "platform/Text.h"
#include "scan/AudioScan.h"
#include "inspect/RepairCopy.h"
#include "inspect/SampleReader.h"
#include "inspect/StreamFields.h"
#include "plot/DrawWave.h"
#include "present/Verdicts.h"
#include "present/DetailLines.h"
#include "present/ScanLines.h"
#include "present/ScanWindowLines.h"
#include "platform/PathNames.h"
#include "inspect/WaveWalk.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace kelvorin {

Form1::Form1(WindowToolkit& toolkit, FileSystem& files, SoundService& sound, std::string argumentString,
             std::vector<std::string> arguments)
    : files_(files), sound_(sound), argumentString_(std::move(argumentString)), arguments_(std::move(arguments))
{
    window_ = toolkit.CreateWindow({"Form1", std::string(form1::kCaption), form1::kForm1});
    // A repaired copy is offered only while the report warns of damage.
    const ListCommand repairCopy{std::string(form1::kRepairCopyCaption), [this] { return state_.Damaged; },
                                 [this] { Menu_RepairCopy(); }, CommandKey::None, form1::kRepairCopyKey};
    // The details of the line the menu was opened on, when it tells of a chunk.
    const ListCommand details{std::string(form1::kDetailsCaption), [this] { return ChunkOfCurrentLine(); },
                              [this] {
                                  if (const std::optional<std::size_t> line = List1->CurrentItem())
                                      List1_OpenLine(*line);
                              },
                              CommandKey::None, form1::kDetailsKey};
    // Space stops only on the list: on the focused button it presses Play.
    const ListCommand stop{std::string(form1::kStopCaption), [] { return true; }, [this] { Menu_Stop(); },
                           CommandKey::Space, form1::kStopKey};
    const ListCommand open{std::string(form1::kOpenCaption), [] { return true; }, [this] { Menu_Open(); },
                           CommandKey::CtrlO, form1::kOpenKey};
    // One scan at a time, of a file that was read.
    const ListCommand scan{std::string(form1::kScanCaption), [this] { return state_.File && !scanning_; },
                           [this] { Menu_Scan(); }, CommandKey::None, form1::kScanKey};
    const ListCommand envelope{std::string(form1::kEnvelopeCaption),
                               [this] { return envelope_ && !showEnvelope_; }, [this] { Menu_ShowEnvelope(true); },
                               CommandKey::None, form1::kWaveKey};
    const ListCommand picks{std::string(form1::kPicksCaption), [this] { return envelope_ && showEnvelope_; },
                            [this] { Menu_ShowEnvelope(false); }, CommandKey::None, form1::kWaveKey};
    ListSettings list{"List1",
                      form1::kList1,
                      std::string(form1::kCopyCaption),
                      std::string(form1::kSelectAllCaption),
                      {details, stop, open, scan, envelope, picks, repairCopy},
                      [this](std::size_t line) { return chunks_.ChunkAt(line) || OtherFileAt(line); },
                      [this](std::size_t line) { List1_OpenLine(line); }};
    // Added in focus order: the list has the focus when the window opens.
    List1 = &window_->AddList(list);
    window_->AddButton({"Command1", form1::kCommand1, std::string(form1::kCommand1Caption), true},
                       [this] { Command1_Click(); });
    Picture1 = &window_->AddPicture({"Picture1", form1::kPicture1, kBlack, true});
    window_->SetLoadHandler([this] { Form_Load(); });
    window_->SetPictureResizeHandler([this] { Picture1_Resize(); });
    window_->SetDropHandler([this](const std::vector<std::string>& paths) { Form_DropFiles(paths); });
    window_->SetCloseHandler([this] { Form_Unload(); });
}

// The application menu, the Start menu and the installer start the program
// without a file: the dialog offers one at once. Cancelled, it leaves the
// rejection line with the hint under it of how to open a file.
void Form1::Show()
{
    window_->Show();
    if (argumentString_.empty() && !shownOnce_)
        window_->RunWhenShown([this] { Menu_Open(); });
    shownOnce_ = true;
}

// The dialog opens in the shown file's folder.
void Form1::Menu_Open()
{
    const std::optional<std::string> path =
        window_->AskOpenPath({{std::string(form1::kWaveFilesFilter), std::string(form1::kWaveFilesPatterns)},
                              {std::string(form1::kAllFilesFilter), std::string(form1::kAllFilesPatterns)}},
                             state_.WavePath);
    if (path)
        Form_DragDrop(*path);
}

void Form1::Menu_Stop() { sound_.Stop(); }

// The sound must not outlive the window: a program that ends while winmm
// still plays has its sound driver taken down under the playing thread,
// which under Wine ended in a segmentation fault about once in sixteen
// closes. Stopping waits for the player to let go.
void Form1::Form_Unload() { sound_.Stop(); }

namespace {

// What a scan in the window gives: its lines, and the strip's envelope
// when every sample was read.
struct WindowScan {
    WindowScanLines lines;
    std::optional<WaveEnvelope> envelope;
};

// The scan of the file at `path`, walked afresh so that the sound read is
// the one the report tells of. Runs on the scan's own thread: it shares
// nothing with the window but the file system.
WindowScan ScanFile(const std::string& path, const std::optional<FileFacts>& inspected, int columns,
                    FileSystem& files, TaskProgress& progress, const std::atomic<bool>& stop)
{
    if (!files.QueryFile(path))
        return {{{"", std::string(form1::kScanFileGone)}, {}}, {}};
    WalkListener none;
    ScanTargetListener targets(none);
    const Inspection inspection = WalkWaveFile(path, files, targets);
    if (inspection.file != inspected)
        return {{{"", std::string(form1::kScanFileChanged)}, {}}, {}};
    ScanSettings settings;
    settings.threads = std::thread::hardware_concurrency() >= 2 ? 2 : 1;
    settings.envelopeColumns = columns;
    settings.progress = [&progress, &stop](std::int64_t done, std::int64_t total) {
        return progress.Advance(done, total) && !stop;
    };
    ScanReport report = ScanInspectedFile(inspection, targets.targets, files, settings);
    return {ScanLinesForWindow(report), std::move(report.envelope)};
}

}  // namespace

// The lines follow the report (and anything appended after it); a second
// scan appends them again, so that each tells of the file as it was then.
// Cancelled, the scan's one line says so.
void Form1::Menu_Scan()
{
    if (scanning_ || !state_.File)
        return;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto scan = std::make_shared<WindowScan>();
    // The strip's columns as it is now: a later change of size or screen
    // joins or spreads them.
    const int columns = std::max(1, static_cast<int>(std::lround(Picture1->PlotWidth())));
    BackgroundTask task;
    task.caption = std::string(form1::kScanningCaption);
    task.subject = ShowPath(state_.WavePath);
    task.cancelCaption = std::string(form1::kCancelCaption);
    task.work = [path = state_.WavePath, inspected = state_.File, columns, &files = files_, stop,
                 scan](TaskProgress& progress) { *scan = ScanFile(path, inspected, columns, files, progress, *stop); };
    task.finished = [this, stop, scan](bool) {
        if (stop != scanStop_)
            return;  // the report it was for has gone
        scanning_ = false;
        scanStop_.reset();
        AppendScanLines(scan->lines);
        if (scan->envelope) {
            envelope_ = std::move(scan->envelope);
            showEnvelope_ = true;
            DrawPlot();
        }
    };
    if (!window_->RunInBackground(std::move(task)))
        return;
    scanning_ = true;
    scanStop_ = std::move(stop);
}

void Form1::Menu_ShowEnvelope(bool envelope)
{
    showEnvelope_ = envelope && envelope_;
    DrawPlot();
}

void Form1::ForgetEnvelope()
{
    envelope_.reset();
    showEnvelope_ = false;
}

// A new report: the scan of the old one ends early and adds nothing.
void Form1::StopScan()
{
    if (scanStop_)
        *scanStop_ = true;
    scanStop_.reset();
    scanning_ = false;
}

void Form1::AppendScanLines(const WindowScanLines& scan)
{
    std::optional<std::size_t> firstMarked;
    for (std::size_t i = 0; i < scan.lines.size(); ++i) {
        const bool marked = std::find(scan.marked.begin(), scan.marked.end(), i) != scan.marked.end();
        const std::size_t line = AddAfterReport(scan.lines[i], marked);
        if (marked && !firstMarked)
            firstMarked = line;
    }
    ShowAddedLines();
    if (firstMarked)
        List1->ShowItem(*firstMarked);
}

// Lines of the shown file (a scan, Play, a repair) go right after its report
// and what was added to it, above the other files' list.
std::size_t Form1::AddAfterReport(std::string_view text, bool marked)
{
    std::size_t line = 0;
    if (others_.empty()) {
        List1->AppendItem(text);
        line = listLines_++;
    } else {
        line = othersFirst_ - 1;  // the empty line before the list
        List1->InsertItem(line, text);
        ++othersFirst_;
        ++listLines_;
    }
    lastAdded_ = line;
    if (marked)
        List1->MarkItem(line);
    return line;
}

// The last of the added lines into view: the list's end, when nothing
// follows the report.
void Form1::ShowAddedLines()
{
    if (others_.empty())
        List1->ShowLastItem();
    else
        List1->ShowItem(lastAdded_);
}

bool Form1::ChunkOfCurrentLine() const
{
    const std::optional<std::size_t> line = List1->CurrentItem();
    return line && chunks_.ChunkAt(*line);
}

// The file is walked again for what the chunk says: the report keeps only
// which lines tell of which chunk, not the chunks' bodies.
void Form1::List1_OpenLine(std::size_t line)
{
    if (const std::optional<std::string> other = OtherFileAt(line)) {
        Form_DragDrop(*other);
        return;
    }
    const std::optional<ChunkHeader> chunk = chunks_.ChunkAt(line);
    if (!chunk)
        return;
    window_->ShowTextWindow({DecodeChunkId(chunk->id).append(form1::kDetailsWindowCaption),
                             ChunkDetailLines(state_.WavePath, *chunk, files_)});
}

void Form1::Form_Load()
{
    paths_ = TakeWavePaths(argumentString_, arguments_, files_);
    InspectFile(paths_.front());
}

// The strip was made anew at another size: the same state, drawn again at
// that size rather than the old picture stretched.
void Form1::Picture1_Resize() { DrawPlot(); }

// A file changed since it was inspected would play a sound the report does
// not describe: it is inspected again first, as a dropped file is. A file
// gone since keeps its report, and a press that makes no sound says why in
// one line after it.
void Form1::Command1_Click()
{
    if (!IsSameFile(files_, state_)) {
        if (state_.File && !files_.QueryFile(state_.WavePath)) {
            ReportPlayProblem(PlayProblem::FileGone);
            return;
        }
        const std::string path = state_.WavePath;  // the inspection starts from an empty state
        Form_DragDrop(path);
    }
    ReportPlayProblem(PlayInspectedFile());
}

// A damaged file plays as its repaired copy would hold it, read in place:
// a player told a size the file cannot hold reads past its end or, with a
// data size never filled in, hangs. The file is walked again for the plan.
// A format whose bytes per second or block size contradict what it gives
// plays with the fields it gives, from a view: a player streams by them.
PlayProblem Form1::PlayInspectedFile()
{
    // Wine's MPEG-3 codec crashes on a rate of 0: never hand one over.
    if (state_.HeaderOK && LacksStreamRate(state_.WaveFormat, state_.SampleEncoding))
        return PlayProblem::NoStreamRate;
    std::optional<StreamFields> given;
    if (state_.HeaderOK)
        given = StreamFieldsOf(state_.WaveFormat, state_.SampleEncoding);
    const bool contradicts = given && (given->bytesPerSecond != state_.WaveFormat.AvgBytesPerSec ||
                                       given->blockAlign != state_.WaveFormat.BlockAlign);
    if (!state_.Damaged && !contradicts)
        return sound_.PlayFile(state_.WavePath);
    std::unique_ptr<InputFile> sound;
    if (state_.Damaged) {
        WalkListener none;
        const Inspection inspection = WalkWaveFile(state_.WavePath, files_, none);
        if (inspection.file != state_.File)
            return PlayProblem::FileChanged;
        RepairedSound repaired = OpenRepairedView(inspection, files_);
        if (!repaired.view)
            return PlayProblemOf(repaired.problem);
        sound = std::move(repaired.view);
    } else {
        sound = files_.OpenForReading(state_.WavePath);
        if (!sound)
            return PlayProblem::CannotRead;
    }
    if (contradicts) {
        const std::optional<FormatChunkPlace> format = FindFormatChunk(*sound);
        if (!format)
            return PlayProblem::Unplayable;
        sound = WithStreamFields(std::move(sound), *format, *given);
    }
    return sound_.PlayBytes(std::move(sound));
}

// Started with no path, Play stays as silent as the report is short.
void Form1::ReportPlayProblem(PlayProblem problem)
{
    if (problem == PlayProblem::None || state_.WavePath.empty())
        return;
    AddAfterReport(PlayProblemLine(problem));
    ShowAddedLines();
}

void Form1::Form_DropFiles(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return;
    paths_ = paths;
    Form_DragDrop(paths.front());
}

void Form1::Form_DragDrop(const std::string& path)
{
    if (std::find(paths_.begin(), paths_.end(), path) == paths_.end())
        paths_ = {path};
    // The sound of the old file must not go on under the new report, and
    // nothing of the old inspection may leak into the new one.
    sound_.Stop();
    StopScan();
    ForgetEnvelope();
    List1->Clear();
    state_ = WaveState();
    Picture1->ClearPlot();
    InspectFile(path);
}

// The original's report stays: the outcome reads as its last lines. The
// repair walks the file afresh, so a file changed since the report is
// repaired as it is now, or found whole.
void Form1::Menu_RepairCopy()
{
    const std::string suggested =
        SuggestedRepairPath(state_.WavePath, [this](const std::string& path) { return files_.Exists(path); });
    const std::optional<std::string> target = window_->AskSavePath(
        suggested, {std::string(form1::kWaveFilesFilter), std::string(form1::kRepairedFilePatterns)});
    if (!target)
        return;
    const RepairResult result = RepairIntoCopy(state_.WavePath, *target, files_);
    const bool failed = result.status != RepairStatus::Repaired && result.status != RepairStatus::NothingToRepair;
    ShowRepairResult(RepairLines(result), failed ? MessageKind::Warning : MessageKind::Information);
}

void Form1::ShowRepairResult(const std::vector<std::string>& lines, MessageKind kind)
{
    std::string message;
    for (const std::string& line : lines) {
        AddAfterReport(line);
        message += (message.empty() ? "" : "\n") + line;
    }
    ShowAddedLines();
    window_->ShowMessage(message, kind);
}

// The first warning or damage line is what matters most: it is scrolled
// into view when the report is longer than the list.
void Form1::InspectFile(const std::string& path)
{
    ReadPolicy();
    const CheckedReport report =
        CheckWaveHeader(path, state_, *List1, files_, &chunks_, policy_ ? &*policy_ : nullptr);
    std::size_t lines = report.lines;
    if (!policyProblem_.empty()) {
        List1->AppendItem(policyProblem_);
        ++lines;
    }
    listLines_ = lines;
    ListOtherFiles(path, lines);
    DrawPlot();
    if (report.firstMarked)
        List1->ShowItem(*report.firstMarked);
}

// A policy edited while the window is open counts from the next report on.
void Form1::ReadPolicy()
{
    policy_.reset();
    policyProblem_.clear();
    if (policyPath_.empty() || !files_.Exists(policyPath_))
        return;
    PolicyError error;
    policy_ = ReadPolicyFile(policyPath_, files_, error);
    if (!policy_)
        policyProblem_ = std::string(form1::kPolicyUnusable) + ShowPath(policyPath_) +
                         (error.line > 0 ? ":" + std::to_string(error.line) : "") + ": " + error.reason;
}

// The other files given together, each on a line of its own after an
// empty one, with whether it is whole, damaged or no WAVE file at all: each
// is walked for that, as its own report would walk it. The damaged and the
// rejected are marked as damage lines are.
void Form1::ListOtherFiles(const std::string& shown, std::size_t reportLines)
{
    others_.clear();
    for (const std::string& path : paths_) {
        if (path != shown)
            others_.push_back(path);
    }
    if (others_.empty())
        return;
    List1->AppendItem("");
    othersFirst_ = reportLines + 1;
    listLines_ = othersFirst_ + others_.size();
    for (std::size_t i = 0; i < others_.size(); ++i) {
        WalkListener none;
        const Inspection inspection = WalkWaveFile(others_[i], files_, none);
        const bool rejected = inspection.rejection != Rejection::None;
        const bool damaged = !rejected && !inspection.damage.empty();
        const std::string_view verdict = rejected ? form1::kOtherRejected
                                         : damaged ? form1::kOtherDamaged
                                                   : form1::kOtherWhole;
        List1->AppendItem(std::string(form1::kOtherFile).append(verdict).append(ShowPath(others_[i])));
        if (rejected || damaged)
            List1->MarkItem(othersFirst_ + i);
    }
}

std::optional<std::string> Form1::OtherFileAt(std::size_t line) const
{
    if (line < othersFirst_ || line - othersFirst_ >= others_.size())
        return std::nullopt;
    return others_[line - othersFirst_];
}

// The samples are read from the file for this drawing only: the picture
// keeps what was drawn, so the window holds no file while it is open. A file
// that is no longer the one inspected gets the centre line only. After a
// scan, the envelope it kept needs no file at all.
void Form1::DrawPlot()
{
    if (showEnvelope_ && envelope_) {
        DrawEnvelope(state_, *envelope_, *Picture1);
        return;
    }
    std::optional<SampleReader> samples = OpenSampleReader(files_, state_);
    DrawWave(state_, samples ? &*samples : nullptr, *Picture1);
}

}  // namespace kelvorin
