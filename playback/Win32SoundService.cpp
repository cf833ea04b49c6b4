#include "Win32SoundService.h"

#include "toolkit/win32/WideText.h"

#include <mmsystem.h>

namespace kelvorin {

std::string ToAnsiCodePage(const std::string& utf8Path)
{
    const std::wstring wide = win32::ToWidePath(utf8Path).value_or(L"?");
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

void Win32SoundService::PlayFile(const std::string& path)
{
    const std::string ansi = ToAnsiCodePage(path);
    sndPlaySoundA(ansi.c_str(), SND_ASYNC | SND_NODEFAULT);
}

void Win32SoundService::Stop() { sndPlaySoundA(nullptr, 0); }

}  // namespace kelvorin
