#pragma once

#include "platform/FileSystem.h"

#include <memory>
#include <string>

namespace kelvorin {

// Why a press of Play makes no sound. The service tells what it finds at
// the press; a sound that fails later, while playing, is not reported.
enum class PlayProblem {
    None,          // the sound has started
    NoDevice,      // no sound device or sound server to play on
    Unplayable,    // the service cannot decode or play this format
    DeviceRefuses, // the sound device, asked first, opens no stream of this format
    NoStreamRate,  // compressed, with 0 for bytes per second or block size: no player can stream it
    TooLarge,      // bytes held in memory for playing would pass the service's limit
    FileGone,      // the file is no longer there
    CannotRead,    // the file is there but cannot be read
    FileChanged,   // the file is no longer the one inspected
    NoSound,       // the file holds no samples to play
    TwoSounds,     // the file holds more than one data chunk: which to play is unknown
    ServiceError,  // the service refused, for a reason it does not tell
};

// The platform's sound service: plays a WAVE file in the background and
// returns at once with what it found at the start. A failure makes no
// substitute sound.
class SoundService {
public:
    virtual ~SoundService() = default;
    // Plays the file named by `path`, as the service reads it.
    virtual PlayProblem PlayFile(const std::string& path) = 0;
    // Plays the WAVE file that `sound` reads: a damaged file as its repaired
    // copy would hold it, never written to disk. The service keeps the
    // reader while it plays.
    virtual PlayProblem PlayBytes(std::unique_ptr<InputFile> sound) = 0;
    // Ends the sound now playing, if any.
    virtual void Stop() = 0;
};

}  // namespace kelvorin
