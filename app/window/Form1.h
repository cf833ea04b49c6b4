#pragma once

#include "CheckWaveHeader.h"
#include "present/Policy.h"
#include "platform/FileSystem.h"
#include "inspect/WaveState.h"
#include "playback/SoundService.h"
#include "present/ScanWindowLines.h"
#include "toolkit/WindowToolkit.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin {

// The program's one window: the report list, the play button and the plot
// strip, built through whichever toolkit backend the platform gives it.
class Form1 {
public:
    // `arguments` are the command line's words (or the names Windows gives
    // for several files), for TakeWavePaths; the argument string alone is
    // one path.
    Form1(WindowToolkit& toolkit, FileSystem& files, SoundService& sound, std::string argumentString,
          std::vector<std::string> arguments = {});

    // Runs Form_Load once, then shows the window. Started with no argument
    // at all, it then offers the open dialog over the window.
    void Show();
    const WaveState& State() const { return state_; }

    void Form_Load();
    void Command1_Click();
    void Picture1_Resize();
    // A file dropped on the window is inspected as if the program had been
    // started with it: a new report, a new state and a new plot.
    // A file that is not one of the files given together replaces them.
    void Form_DragDrop(const std::string& path);
    // Several files dropped together: the first is inspected, the others
    // are listed under its report and open from there.
    void Form_DropFiles(const std::vector<std::string>& paths);
    // Saves a repaired copy of a damaged file where the user chooses; the
    // outcome follows the report and shows in a message box.
    void Menu_RepairCopy();
    // The open dialog; the chosen file is inspected as a dropped one is.
    void Menu_Open();
    // Ends the sound now playing.
    void Menu_Stop();
    // Shows what the chunk of a report line says, in a window of its own,
    // or the report of the file a listed line names.
    void List1_OpenLine(std::size_t line);
    // Reads the inspected file's sound on a thread of its own and appends
    // the scan's lines to the report; a file changed or gone since the
    // report says so in one line instead.
    void Menu_Scan();
    // The strip from the last scan's envelope, or from one sample per
    // column; offered once a scan of the shown file has read every sample.
    void Menu_ShowEnvelope(bool envelope);
    // The window is closing: the sound ends with it.
    void Form_Unload();
    // The archive's policy the reports are judged against, when a file of
    // that name exists; read again for each report.
    void UsePolicyFile(std::string path) { policyPath_ = std::move(path); }

private:
    void InspectFile(const std::string& path);
    void ReadPolicy();
    PlayProblem PlayInspectedFile();
    void ReportPlayProblem(PlayProblem problem);
    void ListOtherFiles(const std::string& shown, std::size_t reportLines);
    std::optional<std::string> OtherFileAt(std::size_t line) const;
    void DrawPlot();
    void ShowRepairResult(const std::vector<std::string>& lines, MessageKind kind);
    bool ChunkOfCurrentLine() const;
    void StopScan();
    void AppendScanLines(const WindowScanLines& scan);
    void ForgetEnvelope();
    std::size_t AddAfterReport(std::string_view text, bool marked = false);
    void ShowAddedLines();

    FileSystem& files_;
    SoundService& sound_;
    std::string argumentString_;
    std::vector<std::string> arguments_;
    std::vector<std::string> paths_;  // the files given together, in order
    std::size_t othersFirst_ = 0;     // the line of the first listed file
    std::vector<std::string> others_;  // the files listed, from othersFirst_ on
    std::size_t listLines_ = 0;        // how many lines the list holds
    std::size_t lastAdded_ = 0;        // the line AddAfterReport added last
    std::unique_ptr<Window> window_;
    ListControl* List1 = nullptr;
    PictureControl* Picture1 = nullptr;
    WaveState state_;
    ReportChunks chunks_;     // which report lines tell of which chunk
    bool shownOnce_ = false;  // the open dialog is offered on the first showing only
    bool scanning_ = false;
    std::string policyPath_;
    std::optional<Policy> policy_;
    std::string policyProblem_;  // the line for a policy that cannot be used
    // What the last scan of the shown file saw of every sample, and
    // whether the strip shows it.
    std::optional<WaveEnvelope> envelope_;
    bool showEnvelope_ = false;
    // Set to stop the running scan early: its report was replaced.
    std::shared_ptr<std::atomic<bool>> scanStop_;
};

}  // namespace kelvorin
