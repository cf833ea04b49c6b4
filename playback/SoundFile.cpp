/*
 * Opens a WAVE sound for playing and wraps the libsndfile decoder in a SoundFile that owns it.
 * OpenSoundFile opens the path without blocking and insists on a regular file. It then hands
 * libsndfile either the descriptor itself or, when the file starts with BW64, a Source read
 * through the virtual-input callbacks. OpenSoundBytes goes through the callbacks over a reader.
 * Accept settles both paths: it keeps the decoder only for a WAVE, WAVEX or RF64 container with
 * frames, and otherwise closes what was opened and says why.
 */
#include "SoundFile.h"

#include "platform/SoundLibrary.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvorin {

// What libsndfile's virtual input reads: a reader, or a descriptor, with the
// position it keeps. A BW64 file reads as RF64, whose layout it shares:
// libsndfile before 1.2.1 knows only the RF64 tag.
struct SoundFile::Source {
    std::unique_ptr<InputFile> file;
    // pread leaves the descriptor's own offset alone, so the position the callbacks see is only
    // the one kept here.
    int descriptor = -1;  // read with pread when there is no reader; not owned
    sf_count_t length = 0;
    sf_count_t position = 0;
    bool bw64 = false;

    std::size_t ReadAt(sf_count_t offset, std::uint8_t* out, std::size_t size) const
    {
        if (file != nullptr)
            return file->ReadAt(offset, out, size);
        const ssize_t n = pread(descriptor, out, size, offset);
        // An error and the end of the file both come back as 0 bytes read.
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
};

namespace {

constexpr char kRf64Tag[] = {'R', 'F', '6', '4'};

bool IsBw64(const SoundFile::Source& source)
{
    std::uint8_t tag[4] = {};
    // A file shorter than four bytes is not BW64.
    return source.ReadAt(0, tag, 4) == 4 && std::memcmp(tag, "BW64", 4) == 0;
}

sf_count_t SourceLength(void* data) { return static_cast<SoundFile::Source*>(data)->length; }

sf_count_t SourceSeek(sf_count_t offset, int whence, void* data)
{
    auto* source = static_cast<SoundFile::Source*>(data);
    // Any whence other than SEEK_CUR or SEEK_END counts from 0. At position 100, SEEK_CUR with
    // offset -40 gives 60.
    const sf_count_t base = whence == SEEK_CUR ? source->position : whence == SEEK_END ? source->length : 0;
    // Only a seek before the start fails; a position past the length is kept, and reads there are
    // left to ReadAt.
    if (offset < -base)
        return -1;
    source->position = base + offset;
    return source->position;
}

sf_count_t SourceRead(void* out, sf_count_t count, void* data)
{
    auto* source = static_cast<SoundFile::Source*>(data);
    if (count <= 0)
        return 0;
    auto* bytes = static_cast<std::uint8_t*>(out);
    const std::size_t read = source->ReadAt(source->position, bytes, static_cast<std::size_t>(count));
    // Only file bytes 0 to 3 that this read covers are rewritten. A 10-byte read at position 2
    // turns out[0] and out[1] into '6' and '4'.
    if (source->bw64)
        for (sf_count_t at = source->position; at < 4 && at < source->position + static_cast<sf_count_t>(read); ++at)
            bytes[at - source->position] = static_cast<std::uint8_t>(kRf64Tag[at]);
    source->position += static_cast<sf_count_t>(read);
    return static_cast<sf_count_t>(read);
}

// The decoder is opened for reading only, so a write takes nothing.
sf_count_t SourceWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t SourceTell(void* data) { return static_cast<SoundFile::Source*>(data)->position; }

// The callbacks are in SF_VIRTUAL_IO's order: length, seek, read, write, tell.
SF_VIRTUAL_IO kSourceIo{SourceLength, SourceSeek, SourceRead, SourceWrite, SourceTell};

void Tell(PlayProblem* why, PlayProblem problem)
{
    if (why != nullptr)
        *why = problem;
}

// Called only where a decoder was opened, so the library is loaded.
const SoundLibrary& Library() { return *LoadSoundLibrary(); }

// libsndfile also reads AIFF, FLAC, Sun/NeXT and more: only the WAVE
// containers are played, as the report inspects nothing else.
bool IsPlayableWave(const SF_INFO& info)
{
    const int container = info.format & SF_FORMAT_TYPEMASK;
    return (container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX || container == SF_FORMAT_RF64) &&
           info.channels >= 1 && info.samplerate >= 1;
}

std::unique_ptr<SoundFile> Accept(int descriptor, std::unique_ptr<SoundFile::Source> source, SNDFILE* decoder,
                                  const SF_INFO& info, PlayProblem* why)
{
    // A playable header with no frames tells NoSound; no decoder, or another container, tells
    // Unplayable.
    if (decoder != nullptr && IsPlayableWave(info)) {
        Tell(why, info.frames > 0 ? PlayProblem::None : PlayProblem::NoSound);
        if (info.frames > 0)
            return std::make_unique<SoundFile>(descriptor, std::move(source), decoder, info.channels, info.samplerate);
    } else {
        Tell(why, PlayProblem::Unplayable);
    }
    // Each refusal frees the decoder and the descriptor here, so nullptr leaves the caller nothing
    // to close.
    if (decoder != nullptr)
        Library().close(decoder);
    if (descriptor >= 0)
        close(descriptor);
    return nullptr;
}

}  // namespace

SoundFile::SoundFile(int descriptor, std::unique_ptr<Source> source, SNDFILE* decoder, int channels, int sampleRate)
    : descriptor_(descriptor), source_(std::move(source)), decoder_(decoder), channels_(channels),
      sampleRate_(sampleRate)
{}

SoundFile::~SoundFile()
{
    Library().close(decoder_);
    if (descriptor_ >= 0)
        close(descriptor_);
}

std::size_t SoundFile::ReadFrames(float* samples, std::size_t frames)
{
    // A count of 0 or less becomes 0; Playback's Feed takes any short read as the end of the
    // sound.
    const sf_count_t read = Library().readFloatFrames(decoder_, samples, static_cast<sf_count_t>(frames));
    return read > 0 ? static_cast<std::size_t>(read) : 0;
}

std::unique_ptr<SoundFile> OpenSoundFile(const std::string& path, PlayProblem* why)
{
    // Non-blocking, so that a FIFO without a writer cannot hang the window;
    // it makes no difference to a regular file.
    const int descriptor = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // errno still holds open's error. An empty path, or a name or directory that is not there,
    // reads as FileGone; anything else, such as no permission, reads as CannotRead.
    if (descriptor < 0) {
        Tell(why,
             path.empty() || errno == ENOENT || errno == ENOTDIR ? PlayProblem::FileGone : PlayProblem::CannotRead);
        return nullptr;
    }
    struct stat status {};
    // A directory, FIFO or device is refused here, before the decoder reads anything.
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        Tell(why, PlayProblem::CannotRead);
        return nullptr;
    }
    if (LoadSoundLibrary() == nullptr) {
        close(descriptor);
        Tell(why, PlayProblem::Unplayable);
        return nullptr;
    }
    auto source = std::make_unique<SoundFile::Source>();
    source->descriptor = descriptor;
    // The length comes from fstat, so the callbacks see the size the file had when it was opened.
    source->length = status.st_size;
    SF_INFO info{};
    // BW64 goes through the callbacks, which show its tag as RF64. Other files are read from the
    // descriptor itself; SF_FALSE leaves it open for SoundFile to close.
    if (IsBw64(*source)) {
        source->bw64 = true;
        SNDFILE* decoder = Library().openVirtual(&kSourceIo, SFM_READ, &info, source.get());
        return Accept(descriptor, std::move(source), decoder, info, why);
    }
    SNDFILE* decoder = Library().openDescriptor(descriptor, SFM_READ, &info, SF_FALSE);
    return Accept(descriptor, nullptr, decoder, info, why);
}

std::unique_ptr<SoundFile> OpenSoundBytes(std::unique_ptr<InputFile> bytes, PlayProblem* why)
{
    if (LoadSoundLibrary() == nullptr) {
        Tell(why, PlayProblem::Unplayable);
        return nullptr;
    }
    auto source = std::make_unique<SoundFile::Source>();
    source->file = std::move(bytes);
    source->length = source->file->Length();
    source->bw64 = IsBw64(*source);
    SF_INFO info{};
    SNDFILE* decoder = Library().openVirtual(&kSourceIo, SFM_READ, &info, source.get());
    // A descriptor of -1 leaves nothing to close; the reader lives on inside the Source that
    // SoundFile keeps.
    return Accept(-1, std::move(source), decoder, info, why);
}

}  // namespace kelvorin
