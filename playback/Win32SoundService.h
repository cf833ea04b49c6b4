#pragma once

#include "SoundService.h"

#include <string>

namespace kelvorin {

// The system's own player: winmm's sndPlaySoundA, asynchronous and without a
// substitute sound, with the path in the ANSI code page.
class Win32SoundService final : public SoundService {
public:
    void PlayFile(const std::string& path) override;
    void Stop() override;
};

// The path as sndPlaySoundA takes it. A character the ANSI code page cannot
// write becomes '?', which no Windows file name holds, so such a path plays
// nothing rather than a file of a similar name.
std::string ToAnsiCodePage(const std::string& utf8Path);

}  // namespace kelvorin
