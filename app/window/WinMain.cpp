// kelvorin.exe: opens the window on the WAVE file named by the command line.
#include "Form1.h"
#include "platform/PathNames.h"
#include "platform/ArgumentString.h"
#include "platform/ByteSink.h"
#include "playback/Win32SoundService.h"
#include "toolkit/win32/Win32Toolkit.h"

#include <windows.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// A windowed program has no console of its own: the text goes to the
// standard output it was given (a pipe or a file) or else to the console of
// the program that started it, if any. Started from the desktop it has
// neither, and the text has nowhere to go.
bool PrintToCaller(std::string_view text)
{
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if ((out == nullptr || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS))
        // Read access too: the console's mode cannot be asked without it.
        out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    return kelvorin::HandleSink(out)->Write(text);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    // Read as UTF-16, not through WinMain's ANSI copy, so that a path outside
    // the ANSI code page still names its file.
    const std::string argumentString = kelvorin::ProcessArgumentString();
    // Only the whole line "--version" or "--help" is an option; anything else
    // is the path, so a file of that name opens as ".\--version".
    if (argumentString == "--version") {
        PrintToCaller("kelvorin " KELVORIN_VERSION "\n");
        return 0;
    }
    if (argumentString == "--help") {
        PrintToCaller("usage: kelvorin PATH\n"
                      "Opens a window on the WAVE file PATH: its header report, its waveform and a Play button.\n"
                      "The command line after the program's name, as written, is the path. When that names "
                      "nothing but is wrapped in one pair of double quotation marks, the path is what lies inside "
                      "them. When it names nothing and its arguments name files, each argument is a path: the first "
                      "is shown and the others are listed under its report.\n");
        return 0;
    }
    kelvorin::Win32Toolkit toolkit;
    kelvorin::Win32SoundService sound;
    // The names Explorer gives for several files, each quoted, split by
    // Windows' rules.
    std::vector<std::string> arguments = kelvorin::ProcessArguments();
    if (!arguments.empty())
        arguments.erase(arguments.begin());
    kelvorin::Form1 form(toolkit, kelvorin::LocalFileSystem(), sound, argumentString, std::move(arguments));
    // The archive's own policy, when the user keeps one, judges each report.
    if (const std::optional<std::string> folder = kelvorin::UserConfigFolder())
        form.UsePolicyFile(*folder + "\\kelvorin\\policy.toml");
    form.Show();
    return toolkit.RunEventLoop();
}
