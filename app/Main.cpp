// kelvorin: opens the window on the WAVE file named by the arguments.
#include "ArgumentString.h"
#include "Form1.h"
#include "playback/QtSoundService.h"
#include "toolkit/qt/QtToolkit.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The path is taken before Qt sees any argument, and Qt is given none, so
    // a file named like a Qt option ("-style", "-platform") is still a path.
    const std::string argumentString = kelvorin::JoinArguments(argc, argv);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    kelvorin::KeepQtSoundQuiet();
    QApplication application(qtArgc, qtArgv);

    kelvorin::QtToolkit toolkit;
    kelvorin::QtSoundService sound;
    kelvorin::Form1 form(toolkit, kelvorin::LocalFileSystem(), sound, argumentString);
    form.Show();
    return toolkit.RunEventLoop();
}
