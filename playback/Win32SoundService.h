#pragma once

#include "SoundService.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace kelvorin {

// The system's own player, winmm, asynchronous and without a substitute
// sound. A path the ANSI code page can hold goes to sndPlaySoundA in that code
// page; any other (Korean or emoji on a Japanese system, Japanese on a Western
// one) goes to PlaySoundW as UTF-16, so that every file that opens also plays.
//
// winmm names files in buffers of MAX_PATH characters, whatever the manifest
// says, so a path of MAX_PATH characters or more goes by its short (8.3)
// path when that is shorter than MAX_PATH; where the volume keeps no short
// names, a file of up to kMemoryPlaybackLimit bytes is read and handed over
// as bytes (SND_MEMORY), and a longer one is refused as TooLarge.
//
// A damaged file comes as a reader of its corrected bytes (PlayBytes): up to
// kMemoryPlaybackLimit bytes are read into memory and handed over with
// SND_MEMORY, so winmm never sees a size the file cannot hold (a data size
// of 0xFFFFFFFF overflows its stack). Past the limit, or where the bytes
// are not RIFF WAVE (RF64, which winmm does not read), nothing is handed over
// and the press says why. Each press asks winmm first whether there is an
// output device at all.
//
// The sound ends when the service goes: winmm's player thread must not be
// reading a file, or the bytes, while the process is taken down.
class Win32SoundService final : public SoundService {
public:
    Win32SoundService() = default;
    Win32SoundService(const Win32SoundService&) = delete;
    Win32SoundService& operator=(const Win32SoundService&) = delete;
    ~Win32SoundService() override;

    PlayProblem PlayFile(const std::string& path) override;
    PlayProblem PlayBytes(std::unique_ptr<InputFile> sound) override;
    void Stop() override;

    // Six minutes of CD sound: read in well under a second from a local disk.
    static constexpr std::size_t kMemoryPlaybackLimit = 64 * 1024 * 1024;

private:
    PlayProblem PlayMemory(std::vector<char> bytes);

    std::vector<char> bytes_;  // the sound playing from memory, if any
};

// The path as sndPlaySoundA takes it. A character the ANSI code page cannot
// write becomes '?', which no Windows file name holds, so such a path plays
// nothing rather than a file of a similar name.
std::string ToAnsiCodePage(const std::string& utf8Path);

// How PlayFile hands a path to winmm.
struct PlaybackCall {
    // Memory: the path is too long for winmm and has no short path that
    // fits; the file's bytes are handed over instead.
    enum class Entry { AnsiCodePage, Wide, Memory };
    Entry entry = Entry::AnsiCodePage;
    std::string ansi;   // for sndPlaySoundA
    std::wstring wide;  // for PlaySoundW with SND_FILENAME
};

// The ANSI call when the path comes back unchanged from the ANSI code page,
// else the wide one, with the file's short (8.3) path when it has one that
// the code page holds. A path of MAX_PATH characters or more goes by its
// short path when that fits, else by memory. Bytes that are not UTF-8 name
// no file either way and stay with the ANSI call, as "?".
PlaybackCall ChoosePlaybackCall(const std::string& utf8Path);

}  // namespace kelvorin
