#include "SoundFile.h"

#include <sndfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvorin {

SoundFile::SoundFile(int descriptor, SNDFILE* decoder, int channels, int sampleRate)
    : descriptor_(descriptor), decoder_(decoder), channels_(channels), sampleRate_(sampleRate)
{}

SoundFile::~SoundFile()
{
    sf_close(decoder_);
    close(descriptor_);
}

std::size_t SoundFile::ReadFrames(float* samples, std::size_t frames)
{
    const sf_count_t read = sf_readf_float(decoder_, samples, static_cast<sf_count_t>(frames));
    return read > 0 ? static_cast<std::size_t>(read) : 0;
}

std::unique_ptr<SoundFile> OpenSoundFile(const std::string& path)
{
    // Non-blocking, so that a FIFO without a writer cannot hang the window;
    // it makes no difference to a regular file.
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return nullptr;
    struct stat status {};
    SF_INFO info{};
    SNDFILE* decoder = nullptr;
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode))
        decoder = sf_open_fd(descriptor, SFM_READ, &info, SF_FALSE);
    if (decoder == nullptr) {
        close(descriptor);
        return nullptr;
    }
    // libsndfile also reads AIFF, FLAC, RF64 and more; the Windows service
    // plays only RIFF WAVE, and so do we.
    const int container = info.format & SF_FORMAT_TYPEMASK;
    if ((container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX) || info.channels < 1 || info.samplerate < 1) {
        sf_close(decoder);
        close(descriptor);
        return nullptr;
    }
    return std::make_unique<SoundFile>(descriptor, decoder, info.channels, info.samplerate);
}

}  // namespace kelvorin
