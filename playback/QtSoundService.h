#pragma once

#include "playback/SoundService.h"

#include <memory>

namespace kelvorin {

class SoundFile;

// The sound service on Qt Multimedia's audio output (PulseAudio on Linux),
// with libsndfile decoding the file. It lives on the GUI thread, whose event
// loop feeds the output, so a press returns at once.
//
// A press always ends the sound before it and plays the file from its start,
// so pressing during a sound restarts it. When there is no sound server, or
// the path does not name a playable WAVE file, a press makes no sound and
// says why.
class QtSoundService final : public SoundService {
public:
    QtSoundService();
    ~QtSoundService() override;

    PlayProblem PlayFile(const std::string& path) override;
    PlayProblem PlayBytes(std::unique_ptr<InputFile> sound) override;
    void Stop() override;

private:
    class Playback;
    PlayProblem Start(std::unique_ptr<SoundFile> file, PlayProblem problem);
    std::unique_ptr<Playback> playback_;
};

// Keeps Qt Multimedia's console messages (a missing sound server, a server
// that went away) off the user's terminal. Call once, before the
// QApplication is made; QT_LOGGING_RULES still turns the categorised ones back
// on for debugging.
void KeepQtSoundQuiet();

}  // namespace kelvorin
