// kelvorin: opens the window on the WAVE file named by the arguments.
#include "Form1.h"
#include "platform/PathNames.h"
#include "platform/ArgumentString.h"
#include "platform/ByteSink.h"
#include "platform/TempFile.h"
#include "playback/QtSoundService.h"
#include "toolkit/qt/QtDisplay.h"
#include "toolkit/qt/QtToolkit.h"

#include <QApplication>
#include <QIcon>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // Only a lone --version or --help is an option: anything else is the
    // path, so a file named "--version" opens as "./--version".
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        return kelvorin::StandardSink(kelvorin::StandardStream::Output)->Write("kelvorin " KELVORIN_VERSION "\n") ? 0
                                                                                                                  : 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        const bool written = kelvorin::StandardSink(kelvorin::StandardStream::Output)
                                 ->Write("usage: kelvorin PATH\n"
                                         "Opens a window on the WAVE file PATH: its header report, its waveform "
                                         "and a Play button.\n"
                                         "The words after the program's name, joined with single spaces, are the "
                                         "path, unless that names nothing and the words name files: then each word "
                                         "is a path, the first shown and the others listed under its report.\n");
        return written ? 0 : 1;
    }
    // The path is taken before Qt sees any argument, and Qt is given none, so
    // a file named like a Qt option ("-style", "-platform") is still a path.
    const std::string argumentString = kelvorin::JoinArguments(argc, argv);
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    if (!kelvorin::CanOpenDisplay()) {
        kelvorin::StandardSink(kelvorin::StandardStream::Error)
            ->Write("kelvorin: no display to open a window on; kelvorin-report PATH prints the report\n");
        return 1;
    }
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    kelvorin::KeepQtSoundQuiet();
    // A window closed by a signal while it writes a repaired copy leaves no
    // temporary file behind.
    kelvorin::RemoveTemporaryFilesOnSignals();
    QApplication application(qtArgc, qtArgv);
    // The dialogs read Japanese as the window does, whatever the locale.
    kelvorin::LoadJapaneseTranslations(application);
    // The desktop entry's name lets a Wayland compositor find the entry and
    // its icon; the icon is the installed one, or else the copy built in.
    QGuiApplication::setDesktopFileName(QStringLiteral("kelvorin"));
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("kelvorin"), QIcon(QStringLiteral(":/kelvorin/kelvorin.svg"))));

    kelvorin::QtToolkit toolkit;
    kelvorin::QtSoundService sound;
    kelvorin::Form1 form(toolkit, kelvorin::LocalFileSystem(), sound, argumentString, arguments);
    // The archive's own policy, when the user keeps one, judges each report.
    if (const std::optional<std::string> folder = kelvorin::UserConfigFolder())
        form.UsePolicyFile(*folder + "/kelvorin/policy.toml");
    form.Show();
    return toolkit.RunEventLoop();
}
