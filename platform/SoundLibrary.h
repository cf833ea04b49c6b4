#pragma once

#include <sndfile.h>

namespace kelvorin {

// The calls of libsndfile the programs make. libsndfile brings a codec
// library for each format it knows (FLAC, Vorbis, Opus, MPEG), a dozen
// libraries that only a compressed strip and playback need; on Linux it is
// loaded the first time one of those asks for it, so that a header check
// starts without them. Windows links the cross-built library, which carries
// no codecs.
struct SoundLibrary {
    SNDFILE* (*openVirtual)(SF_VIRTUAL_IO* io, int mode, SF_INFO* info, void* user);
    SNDFILE* (*openDescriptor)(int descriptor, int mode, SF_INFO* info, int closeDescriptor);
    sf_count_t (*readShortFrames)(SNDFILE* sound, short* frames, sf_count_t count);
    sf_count_t (*readFloatFrames)(SNDFILE* sound, float* frames, sf_count_t count);
    int (*close)(SNDFILE* sound);
};

// The library's calls, or nothing when it cannot be loaded; loaded once,
// from any thread, and kept to the process's end.
const SoundLibrary* LoadSoundLibrary();

}  // namespace kelvorin
