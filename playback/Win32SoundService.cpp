#include "Win32SoundService.h"

#include "inspect/StreamFields.h"
#include "platform/WideText.h"

#include <mmsystem.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace kelvorin {

namespace {

std::string WideToAnsiCodePage(const std::wstring& wide)
{
    if (wide.empty())
        return std::string();
    // No best-fit mapping: it would turn, say, a full-width letter into its
    // ASCII look-alike and name another file.
    const int size = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0, "?", nullptr);
    if (n <= 0)
        return "?";
    std::string ansi(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, ansi.data(), n, "?", nullptr);
    return ansi;
}

bool SurvivesAnsiCodePage(const std::wstring& wide)
{
    return win32::DecodeToWide(CP_ACP, WideToAnsiCodePage(wide)) == wide;
}

// winmm's file reader narrows the name to the ANSI code page on its own in
// some implementations (Wine's among them), so a wide name alone may still
// name no file there. The short 8.3 name, where the volume keeps one, names
// the same file in characters any code page holds.
std::wstring ShortPathWhereAnsiSafe(const std::wstring& path)
{
    const DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
    if (size == 0)
        return path;
    std::wstring shortPath(size, L'\0');
    const DWORD n = GetShortPathNameW(path.c_str(), shortPath.data(), size);
    if (n == 0 || n >= size)
        return path;
    shortPath.resize(n);
    return SurvivesAnsiCodePage(shortPath) ? shortPath : path;
}

// The short path of a path too long for winmm, when the volume keeps short
// names and the short path fits; else nothing. Asked with the "\\?\" form,
// which reaches paths of any length.
std::optional<std::wstring> ShortPathThatFits(const std::wstring& path)
{
    const bool extended = path.rfind(L"\\\\?\\", 0) == 0;
    std::wstring full = path;
    if (!extended) {
        const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
        if (size == 0)
            return std::nullopt;
        full.assign(size, L'\0');
        const DWORD n = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
        if (n == 0 || n >= size)
            return std::nullopt;
        full.resize(n);
        full = (full.rfind(L"\\\\", 0) == 0 ? L"\\\\?\\UNC\\" + full.substr(2) : L"\\\\?\\" + full);
    }
    const DWORD size = GetShortPathNameW(full.c_str(), nullptr, 0);
    if (size == 0)
        return std::nullopt;
    std::wstring shortPath(size, L'\0');
    const DWORD n = GetShortPathNameW(full.c_str(), shortPath.data(), size);
    if (n == 0 || n >= size)
        return std::nullopt;
    shortPath.resize(n);
    // winmm takes no "\\?\" form: the plain path, when it fits.
    if (shortPath.rfind(L"\\\\?\\UNC\\", 0) == 0)
        shortPath = L"\\\\" + shortPath.substr(8);
    else if (shortPath.rfind(L"\\\\?\\", 0) == 0)
        shortPath = shortPath.substr(4);
    if (shortPath.size() >= MAX_PATH)
        return std::nullopt;
    return shortPath;
}

// The name CreateFileW reaches at any length: the "\\?\" form of the full path.
std::wstring ExtendedName(const std::wstring& path)
{
    if (path.rfind(L"\\\\?\\", 0) == 0)
        return path;
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    const DWORD n = size == 0 ? 0 : GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (n == 0 || n >= size)
        return path;
    full.resize(n);
    return full.rfind(L"\\\\", 0) == 0 ? L"\\\\?\\UNC\\" + full.substr(2) : L"\\\\?\\" + full;
}

PlayProblem ProblemOfOpenError(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME
               ? PlayProblem::FileGone
               : PlayProblem::CannotRead;
}

// The whole file, when it is no longer than the limit; else why not.
PlayProblem ReadWholeFile(const std::wstring& path, std::size_t limit, std::vector<char>& bytes)
{
    const HANDLE file =
        CreateFileW(ExtendedName(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return ProblemOfOpenError(GetLastError());
    LARGE_INTEGER length{};
    PlayProblem problem = PlayProblem::CannotRead;
    if (GetFileSizeEx(file, &length)) {
        if (static_cast<std::uint64_t>(length.QuadPart) > limit) {
            problem = PlayProblem::TooLarge;
        } else {
            bytes.assign(static_cast<std::size_t>(length.QuadPart), '\0');
            DWORD read = 0;
            if (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) && read == bytes.size())
                problem = PlayProblem::None;
        }
    }
    CloseHandle(file);
    return problem;
}

// The first bytes of the file, for its container: winmm reads RIFF WAVE
// only, and an RF64 file it takes for something else.
PlayProblem ReadFileStart(const std::wstring& path, std::uint8_t (&head)[12])
{
    const HANDLE file =
        CreateFileW(ExtendedName(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return ProblemOfOpenError(GetLastError());
    DWORD read = 0;
    const bool ok = ReadFile(file, head, sizeof head, &read, nullptr) != 0;
    CloseHandle(file);
    return ok ? PlayProblem::None : PlayProblem::CannotRead;
}

bool IsRiffWave(const std::uint8_t* head, std::size_t size)
{
    return size >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
}

// With no output device winmm fails in ways that say nothing; asked first,
// it says so.
bool HasOutputDevice() { return waveOutGetNumDevs() > 0; }

// Bytes held in memory, as the format's finder reads files.
class BytesInput final : public InputFile {
public:
    explicit BytesInput(const std::vector<char>& bytes) : bytes_(bytes) {}
    std::int64_t Length() const override { return static_cast<std::int64_t>(bytes_.size()); }
    std::size_t ReadAt(std::int64_t offset, std::uint8_t* out, std::size_t size) override
    {
        if (offset < 0 || static_cast<std::uint64_t>(offset) >= bytes_.size())
            return 0;
        const std::size_t n = std::min(size, bytes_.size() - static_cast<std::size_t>(offset));
        std::memcpy(out, bytes_.data() + offset, n);
        return n;
    }

private:
    const std::vector<char>& bytes_;
};

// Whether the device, through the wave mapper and the installed codecs,
// opens the file's format. With SND_ASYNC winmm answers success before it
// opens the device, so a format nothing decodes (64-bit float, G.726,
// Yamaha ADPCM) would play silently: it is asked first. A file whose format
// chunk cannot be found is left to winmm, which refuses it itself.
bool DeviceTakesFormat(InputFile& file)
{
    const std::optional<FormatChunkPlace> place = FindFormatChunk(file);
    if (!place)
        return true;
    // The record, and its extra bytes as far as the chunk holds them: a
    // cbSize past the chunk is cut to what is there, a 16-byte chunk gets 0.
    constexpr std::size_t kRecord = 16;
    constexpr std::size_t kHeader = 18;  // the record and cbSize
    constexpr std::size_t kMostExtra = 1024;
    const std::size_t body = std::min<std::size_t>(place->size, kHeader + kMostExtra);
    std::vector<std::uint8_t> format(std::max(body, kHeader), 0);
    if (file.ReadAt(place->bodyOffset, format.data(), body) != body)
        return true;
    const std::size_t stated = body >= kHeader ? (format[kRecord] | format[kRecord + 1] << 8) : 0;
    const std::size_t extra = std::min(stated, body >= kHeader ? body - kHeader : 0);
    format[kRecord] = static_cast<std::uint8_t>(extra);
    format[kRecord + 1] = static_cast<std::uint8_t>(extra >> 8);
    return waveOutOpen(nullptr, WAVE_MAPPER, reinterpret_cast<WAVEFORMATEX*>(format.data()), 0, 0,
                       WAVE_FORMAT_QUERY) == MMSYSERR_NOERROR;
}

}  // namespace

std::string ToAnsiCodePage(const std::string& utf8Path)
{
    const std::optional<std::wstring> wide = win32::ToWidePath(utf8Path);
    return wide ? WideToAnsiCodePage(*wide) : "?";
}

PlaybackCall ChoosePlaybackCall(const std::string& utf8Path)
{
    const std::optional<std::wstring> wide = win32::ToWidePath(utf8Path);
    if (!wide)
        return {PlaybackCall::Entry::AnsiCodePage, std::string(1, '?'), {}};
    // A '?' in the ANSI bytes is either a real '?' (which no file name holds)
    // or a lost character: only the round trip tells the path survived.
    std::wstring name = *wide;
    if (name.size() >= MAX_PATH) {
        const std::optional<std::wstring> shortPath = ShortPathThatFits(name);
        if (!shortPath)
            return {PlaybackCall::Entry::Memory, {}, name};
        name = *shortPath;
    }
    std::string ansi = WideToAnsiCodePage(name);
    if (win32::DecodeToWide(CP_ACP, ansi) == name)
        return {PlaybackCall::Entry::AnsiCodePage, std::move(ansi), {}};
    return {PlaybackCall::Entry::Wide, {}, ShortPathWhereAnsiSafe(name)};
}

Win32SoundService::~Win32SoundService() { Stop(); }

PlayProblem Win32SoundService::PlayFile(const std::string& path)
{
    // The bytes of a sound from memory stay until winmm has let go of them.
    Stop();
    const std::optional<std::wstring> wide = win32::ToWidePath(path);
    if (path.empty() || !wide)
        return PlayProblem::FileGone;
    std::uint8_t head[12] = {};
    if (const PlayProblem problem = ReadFileStart(*wide, head); problem != PlayProblem::None)
        return problem;
    if (!IsRiffWave(head, sizeof head))
        return PlayProblem::Unplayable;
    if (!HasOutputDevice())
        return PlayProblem::NoDevice;
    if (const std::unique_ptr<InputFile> file = LocalFileSystem().OpenForReading(path);
        file && !DeviceTakesFormat(*file))
        return PlayProblem::DeviceRefuses;
    const PlaybackCall call = ChoosePlaybackCall(path);
    BOOL started = FALSE;
    switch (call.entry) {
    case PlaybackCall::Entry::AnsiCodePage:
        started = sndPlaySoundA(call.ansi.c_str(), SND_ASYNC | SND_NODEFAULT);
        break;
    case PlaybackCall::Entry::Wide:
        started = PlaySoundW(call.wide.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
        break;
    case PlaybackCall::Entry::Memory: {
        std::vector<char> bytes;
        if (const PlayProblem problem = ReadWholeFile(call.wide, kMemoryPlaybackLimit, bytes);
            problem != PlayProblem::None)
            return problem;
        return PlayMemory(std::move(bytes));
    }
    }
    return started ? PlayProblem::None : PlayProblem::Unplayable;
}

// The view is read whole into memory: winmm plays a sound from memory only
// when it is all there.
PlayProblem Win32SoundService::PlayBytes(std::unique_ptr<InputFile> sound)
{
    Stop();
    const std::int64_t length = sound->Length();
    if (length < 0 || static_cast<std::uint64_t>(length) > kMemoryPlaybackLimit)
        return PlayProblem::TooLarge;
    std::vector<char> bytes(static_cast<std::size_t>(length));
    if (sound->ReadAt(0, reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()) != bytes.size())
        return PlayProblem::FileChanged;
    return PlayMemory(std::move(bytes));
}

PlayProblem Win32SoundService::PlayMemory(std::vector<char> bytes)
{
    if (!IsRiffWave(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
        return PlayProblem::Unplayable;
    if (!HasOutputDevice())
        return PlayProblem::NoDevice;
    if (BytesInput input(bytes); !DeviceTakesFormat(input))
        return PlayProblem::DeviceRefuses;
    bytes_ = std::move(bytes);
    if (PlaySoundW(reinterpret_cast<LPCWSTR>(bytes_.data()), nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT))
        return PlayProblem::None;
    bytes_.clear();
    return PlayProblem::Unplayable;
}

// Returns once winmm's player has stopped and let go of the file or bytes.
void Win32SoundService::Stop()
{
    PlaySoundW(nullptr, nullptr, 0);
    bytes_.clear();
    bytes_.shrink_to_fit();
}

}  // namespace kelvorin
