// kelvorin-report: the inspection report on standard output, for scripts and
// for checking many files at once. Opens no window and needs no display.
#include "ArgumentString.h"
#include "StdoutList.h"
#include "inspect/CheckWaveHeader.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kExitInspected = 0;
constexpr int kExitRejected = 1;
constexpr int kExitUsage = 2;

void PrintUsage(std::FILE* out)
{
    std::fputs("usage: kelvorin-report [--] PATH\n"
               "Prints the inspection report of the WAVE file PATH, one line per report line.\n"
               "Exit status: 0 when the whole file was inspected, 1 when it was rejected, 2 for a wrong call.\n"
               "\n"
               "  --help     show this help\n"
               "  --version  show the version\n",
               out);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<const char*> words;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (options && std::strcmp(arg, "--") == 0) {
            options = false;
        } else if (options && std::strcmp(arg, "--help") == 0) {
            PrintUsage(stdout);
            return kExitInspected;
        } else if (options && std::strcmp(arg, "--version") == 0) {
            std::printf("kelvorin-report %s\n", KELVORIN_VERSION);
            return kExitInspected;
        } else if (options && arg[0] == '-' && arg[1] != '\0') {
            std::fprintf(stderr, "kelvorin-report: unknown option '%s'\n", arg);
            PrintUsage(stderr);
            return kExitUsage;
        } else {
            words.push_back(arg);
        }
    }
    if (words.empty()) {
        std::fputs("kelvorin-report: no path given\n", stderr);
        PrintUsage(stderr);
        return kExitUsage;
    }

    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    kelvorin::StdoutList list(stdout);
    kelvorin::WaveState state;
    const std::string path = kelvorin::JoinArguments(static_cast<int>(words.size()), words.data(), 0);
    kelvorin::CheckWaveHeader(path, state, list, kelvorin::LocalFileSystem());
    if (std::fflush(stdout) != 0)
        return kExitUsage;
    return state.HeaderOK ? kExitInspected : kExitRejected;
}
