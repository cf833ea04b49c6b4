#include "Form1.h"

#include "Form1Layout.h"
#include "inspect/CheckWaveHeader.h"
#include "plot/DrawWave.h"

namespace kelvorin {

Form1::Form1(WindowToolkit& toolkit, FileSystem& files, SoundService& sound, std::string argumentString)
    : files_(files), sound_(sound), argumentString_(std::move(argumentString))
{
    window_ = toolkit.CreateWindow({"Form1", std::string(form1::kCaption), form1::kForm1});
    // Added in focus order: the list has the focus when the window opens.
    List1 = &window_->AddList(
        {"List1", form1::kList1, std::string(form1::kCopyCaption), std::string(form1::kSelectAllCaption)});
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
void Form1::Picture1_Resize()
{
    DrawWave(state_, *Picture1);
    CloseSampleFile(state_);
}

void Form1::Command1_Click() { sound_.PlayFile(state_.WavePath); }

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

void Form1::InspectFile(const std::string& path)
{
    CheckWaveHeader(path, state_, *List1, files_);
    DrawWave(state_, *Picture1);
    // The picture keeps what was drawn: the window need not hold the file.
    CloseSampleFile(state_);
}

}  // namespace kelvorin
