#pragma once

#include <string>

namespace kelvorin {

// The platform's sound service: plays the WAVE file named by a path in the
// background. It never blocks and never reports: a path it cannot play is
// silently ignored, with no substitute sound.
class SoundService {
public:
    virtual ~SoundService() = default;
    virtual void PlayFile(const std::string& path) = 0;
    // Ends the sound now playing, if any.
    virtual void Stop() = 0;
};

}  // namespace kelvorin
