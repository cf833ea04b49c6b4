#pragma once

#include "platform/FileSystem.h"
#include "playback/SoundService.h"

#include <cstddef>
#include <memory>
#include <string>

struct sf_private_tag;

namespace kelvorin {

// A WAVE file being decoded to interleaved float samples, one frame after
// another, whatever its encoding: PCM of any width, IEEE float, the
// extensible layout, and the compressed encodings Windows plays through its
// codecs (mu-law, A-law, ADPCM, GSM 6.10); in a RIFF, RF64 or BW64 container.
class SoundFile {
public:
    // The decoder reads through `descriptor` (closed with it) or `source`.
    struct Source;
    SoundFile(int descriptor, std::unique_ptr<Source> source, sf_private_tag* decoder, int channels, int sampleRate);
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;
    ~SoundFile();

    int Channels() const { return channels_; }
    int SampleRate() const { return sampleRate_; }

    // Fills `samples` (room for frames x Channels() values) with the next
    // frames; returns how many it read, 0 at the end.
    std::size_t ReadFrames(float* samples, std::size_t frames);

private:
    int descriptor_;
    std::unique_ptr<Source> source_;
    sf_private_tag* decoder_;
    int channels_;
    int sampleRate_;
};

// Opens `path` for playing: the bytes go to the system unchanged, so a name
// in any encoding works. Returns nullptr unless it names a regular file
// holding a WAVE sound that can be decoded, and then sets `why`; it never
// waits on a pipe or a device.
std::unique_ptr<SoundFile> OpenSoundFile(const std::string& path, PlayProblem* why = nullptr);

// The same for a WAVE file that exists only as a reader (a damaged file as
// its repaired copy would hold it).
std::unique_ptr<SoundFile> OpenSoundBytes(std::unique_ptr<InputFile> bytes, PlayProblem* why = nullptr);

}  // namespace kelvorin
