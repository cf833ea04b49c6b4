// kelvorin.exe: opens the window on the WAVE file named by the command line.
#include "ArgumentString.h"
#include "Form1.h"
#include "playback/Win32SoundService.h"
#include "toolkit/win32/Win32Toolkit.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    // Read as UTF-16, not through WinMain's ANSI copy, so that a path outside
    // the ANSI code page still names its file.
    const std::string argumentString = kelvorin::ProcessArgumentString();
    kelvorin::Win32Toolkit toolkit;
    kelvorin::Win32SoundService sound;
    kelvorin::Form1 form(toolkit, kelvorin::LocalFileSystem(), sound, argumentString);
    form.Show();
    return toolkit.RunEventLoop();
}
