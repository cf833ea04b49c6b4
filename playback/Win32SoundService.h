#pragma once

#include "SoundService.h"

#include <string>

namespace kelvorin {

// The system's own player, winmm, asynchronous and without a substitute
// sound. A path the ANSI code page can hold goes to sndPlaySoundA in that code
// page; any other (Korean or emoji on a Japanese system, Japanese on a Western
// one) goes to PlaySoundW as UTF-16, so that every file that opens also plays.
class Win32SoundService final : public SoundService {
public:
    void PlayFile(const std::string& path) override;
    void Stop() override;
};

// The path as sndPlaySoundA takes it. A character the ANSI code page cannot
// write becomes '?', which no Windows file name holds, so such a path plays
// nothing rather than a file of a similar name.
std::string ToAnsiCodePage(const std::string& utf8Path);

// How PlayFile hands a path to winmm.
struct PlaybackCall {
    enum class Entry { AnsiCodePage, Wide };
    Entry entry = Entry::AnsiCodePage;
    std::string ansi;   // for sndPlaySoundA
    std::wstring wide;  // for PlaySoundW with SND_FILENAME
};

// The ANSI call when the path comes back unchanged from the ANSI code page,
// else the wide one, with the file's short (8.3) path when it has one that
// the code page holds. Bytes that are not UTF-8 name no file either way and
// stay with the ANSI call, as "?".
PlaybackCall ChoosePlaybackCall(const std::string& utf8Path);

}  // namespace kelvorin
