// The Linux sound service with no sound server to talk to, as on a machine
// without audio or a session whose server has not started.
#include "playback/QtSoundService.h"
#include "WaveBuilder.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include <unistd.h>

namespace kelvorin {
namespace {

// Sends the process's stderr to a file for the life of the object.
class StderrCapture {
public:
    StderrCapture() : path_(testing::TempDir() + "kelvorin-stderr-" + std::to_string(getpid()))
    {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        std::FILE* file = std::fopen(path_.c_str(), "w");
        dup2(fileno(file), STDERR_FILENO);
        std::fclose(file);
    }
    ~StderrCapture()
    {
        Restore();
        std::remove(path_.c_str());
    }
    std::string Text()
    {
        Restore();
        std::ifstream in(path_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    void Restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    std::string path_;
    int saved_ = -1;
};

struct PressRow {
    const char* name;
    bool realFile;
    const char* path;
    PlayProblem problem;  // what each press says
};

std::ostream& operator<<(std::ostream& out, const PressRow& row) { return out << row.name; }

class QtSoundServiceWithoutServerTest : public testing::TestWithParam<PressRow> {};

// Qt's PulseAudio layer complains on stderr when it finds no server, and Qt
// 6.4's own media player crashes in its audio thread there; a press must do
// neither, and say why it makes no sound.
TEST_P(QtSoundServiceWithoutServerTest, PressesNeitherCrashNorPrint)
{
    const PressRow& row = GetParam();
    std::string path = row.path;
    if (row.realFile) {
        path = testing::TempDir() + "kelvorin-tone-" + std::to_string(getpid()) + ".wav";
        const auto bytes =
            WaveBuilder().Header(ConsistentFormat(2, 44100, 16)).Data(ToneSamples(440, 0.2, 44100, 2, 16)).Build();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A server named explicitly is never spawned in its place.
    setenv("PULSE_SERVER", "unix:/nonexistent/kelvorin-test-pulse", 1);

    StderrCapture capture;
    KeepQtSoundQuiet();
    int argc = 1;
    char program[] = "kelvorin-playback-test";
    char* argv[] = {program, nullptr};
    QCoreApplication application(argc, argv);
    {
        QtSoundService sound;
        EXPECT_EQ(sound.PlayFile(path), row.problem);
        EXPECT_EQ(sound.PlayFile(path), row.problem);
        // Give anything the presses started a chance to run (and to fail).
        QTimer::singleShot(300, &application, &QCoreApplication::quit);
        QCoreApplication::exec();
    }
    EXPECT_EQ(capture.Text(), "");
    if (row.realFile)
        std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Presses, QtSoundServiceWithoutServerTest,
                         testing::Values(PressRow{"EmptyPath", false, "", PlayProblem::FileGone},
                                         PressRow{"MissingFile", false, "/nonexistent/kelvorin.wav",
                                                  PlayProblem::FileGone},
                                         PressRow{"PlayableFile", true, "", PlayProblem::NoDevice}),
                         [](const testing::TestParamInfo<PressRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvorin
