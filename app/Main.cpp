// kelvorin: opens the window on the WAVE file named by the arguments.
#include "ArgumentString.h"
#include "Form1.h"
#include "playback/QtSoundService.h"
#include "toolkit/qt/QtDisplay.h"
#include "toolkit/qt/QtToolkit.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // Only a lone --version or --help is an option: anything else is the
    // path, so a file named "--version" opens as "./--version".
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("kelvorin %s\n", KELVORIN_VERSION);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::puts("usage: kelvorin PATH\n"
                  "Opens a window on the WAVE file PATH: its header report, its waveform and a Play button.\n"
                  "The words after the program's name, joined with single spaces, are the path.");
        return 0;
    }
    // The path is taken before Qt sees any argument, and Qt is given none, so
    // a file named like a Qt option ("-style", "-platform") is still a path.
    const std::string argumentString = kelvorin::JoinArguments(argc, argv);
    if (!kelvorin::CanOpenDisplay()) {
        std::fputs("kelvorin: no display to open a window on; kelvorin-report PATH prints the report\n", stderr);
        return 1;
    }
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    kelvorin::KeepQtSoundQuiet();
    QApplication application(qtArgc, qtArgv);
    // The desktop entry's name lets a Wayland compositor find the entry and
    // its icon; the icon is the installed one, or else the copy built in.
    QGuiApplication::setDesktopFileName(QStringLiteral("kelvorin"));
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("kelvorin"), QIcon(QStringLiteral(":/kelvorin/kelvorin.svg"))));

    kelvorin::QtToolkit toolkit;
    kelvorin::QtSoundService sound;
    kelvorin::Form1 form(toolkit, kelvorin::LocalFileSystem(), sound, argumentString);
    form.Show();
    return toolkit.RunEventLoop();
}
