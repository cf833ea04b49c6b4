#include "Form1.h"

#include "CheckWaveHeader.h"
#include "Form1Layout.h"
#include "inspect/RepairCopy.h"
#include "inspect/SampleReader.h"
#include "plot/DrawWave.h"

namespace kelvorin {

Form1::Form1(WindowToolkit& toolkit, FileSystem& files, SoundService& sound, std::string argumentString)
    : files_(files), sound_(sound), argumentString_(std::move(argumentString))
{
    window_ = toolkit.CreateWindow({"Form1", std::string(form1::kCaption), form1::kForm1});
    // A repaired copy is offered only while the report warns of damage.
    const ListCommand repairCopy{std::string(form1::kRepairCopyCaption), [this] { return state_.Damaged; },
                                 [this] { Menu_RepairCopy(); }};
    // Added in focus order: the list has the focus when the window opens.
    List1 = &window_->AddList({"List1",
                               form1::kList1,
                               std::string(form1::kCopyCaption),
                               std::string(form1::kSelectAllCaption),
                               {repairCopy}});
    window_->AddButton({"Command1", form1::kCommand1, std::string(form1::kCommand1Caption), true},
                       [this] { Command1_Click(); });
    Picture1 = &window_->AddPicture({"Picture1", form1::kPicture1, kBlack, true});
    window_->SetLoadHandler([this] { Form_Load(); });
    window_->SetPictureResizeHandler([this] { Picture1_Resize(); });
    window_->SetDropHandler([this](const std::string& path) { Form_DragDrop(path); });
}

void Form1::Show() { window_->Show(); }

void Form1::Form_Load() { InspectFile(argumentString_); }

// The strip was made anew at another size: the same state, drawn again at
// that size rather than the old picture stretched.
void Form1::Picture1_Resize() { DrawPlot(); }

// A file changed since it was inspected would play a sound the report does
// not describe: it is inspected again first, as a dropped file is.
void Form1::Command1_Click()
{
    if (!IsSameFile(files_, state_)) {
        const std::string path = state_.WavePath;  // the inspection starts from an empty state
        Form_DragDrop(path);
    }
    sound_.PlayFile(state_.WavePath);
}

void Form1::Form_DragDrop(const std::string& path)
{
    // The sound of the old file must not go on under the new report, and
    // nothing of the old inspection may leak into the new one.
    sound_.Stop();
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
    const std::optional<std::string> target = window_->AskSavePath(SuggestedRepairPath(state_.WavePath));
    if (!target)
        return;
    ShowRepairResult(RepairLines(RepairIntoCopy(state_.WavePath, *target, files_)));
}

void Form1::ShowRepairResult(const std::vector<std::string>& lines)
{
    std::string message;
    for (const std::string& line : lines) {
        List1->AppendItem(line);
        message += (message.empty() ? "" : "\n") + line;
    }
    List1->ShowLastItem();
    window_->ShowMessage(message);
}

void Form1::InspectFile(const std::string& path)
{
    CheckWaveHeader(path, state_, *List1, files_);
    DrawPlot();
}

// The samples are read from the file for this drawing only: the picture
// keeps what was drawn, so the window holds no file while it is open. A file
// that is no longer the one inspected gets the centre line only.
void Form1::DrawPlot()
{
    std::optional<SampleReader> samples = OpenSampleReader(files_, state_);
    DrawWave(state_, samples ? &*samples : nullptr, *Picture1);
}

}  // namespace kelvorin
