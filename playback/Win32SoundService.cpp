#include "Win32SoundService.h"

#include "platform/WideText.h"

#include <mmsystem.h>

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
    std::string ansi = WideToAnsiCodePage(*wide);
    if (win32::DecodeToWide(CP_ACP, ansi) == *wide)
        return {PlaybackCall::Entry::AnsiCodePage, std::move(ansi), {}};
    return {PlaybackCall::Entry::Wide, {}, ShortPathWhereAnsiSafe(*wide)};
}

void Win32SoundService::PlayFile(const std::string& path)
{
    const PlaybackCall call = ChoosePlaybackCall(path);
    if (call.entry == PlaybackCall::Entry::AnsiCodePage)
        sndPlaySoundA(call.ansi.c_str(), SND_ASYNC | SND_NODEFAULT);
    else
        PlaySoundW(call.wide.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
}

void Win32SoundService::Stop() { sndPlaySoundA(nullptr, 0); }

}  // namespace kelvorin
