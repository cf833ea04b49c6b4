// libFuzzer target: kelvorin-report's whole command line over a disk held in
// memory. The first byte picks the options (--json, --strict, --jobs,
// --repair-dir, a missing file, a NUL-separated list on standard input,
// --details, --scan);
// the rest is one to four files, parted by the four bytes "FILE". A finding
// is any crash or sanitizer report, an exit status other than 0 or 1, a JSON
// line that does not parse, a line count other than the file count, or a
// JSON "report" that differs from the text report of the same file.
#include "MemoryFileSystem.h"
#include "StringSink.h"
#include "app/report/ReportCommand.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Run {
    int status = 0;
    std::string out;
};

Run RunReport(const std::vector<std::string>& arguments, kelvorin::MemoryFileSystem& files,
              const std::string& input = {})
{
    std::istringstream in(input);
    kelvorin::StringSink out;
    kelvorin::StringSink err;
    kelvorin::ReportEnvironment environment{in, out, err, files, {}};
    environment.expandPath = nullptr;
    const int status = kelvorin::RunReport(arguments, environment);
    return {status, out.text};
}

std::vector<std::string> SplitFiles(std::string_view bytes)
{
    std::vector<std::string> files;
    while (files.size() < 3) {
        const std::size_t at = bytes.find("FILE");
        if (at == std::string_view::npos)
            break;
        files.emplace_back(bytes.substr(0, at));
        bytes.remove_prefix(at + 4);
    }
    files.emplace_back(bytes);
    return files;
}

std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t flags = data[0];
    const bool json = flags & 1;
    const bool repair = flags & 8;
    const bool listOnInput = flags & 32;
    const bool details = flags & 64;

    kelvorin::MemoryFileSystem files;
    std::vector<std::string> paths;
    for (const std::string& bytes : SplitFiles(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1))) {
        paths.push_back("f" + std::to_string(paths.size()) + ".wav");
        files.AddFile(paths.back(), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    if (flags & 16)
        paths.push_back("missing.wav");

    std::vector<std::string> arguments;
    if (json)
        arguments.push_back("--json");
    if (flags & 2)
        arguments.push_back("--strict");
    if (details)
        arguments.push_back("--details");
    // The scan reads the data chunk's bytes: never one outside it.
    if (flags & 128)
        arguments.push_back("--scan");
    // The memory disk takes one writer at a time: repairs run on one thread.
    arguments.push_back((flags & 4) && !repair ? "-j2" : "-j1");
    if (repair)
        arguments.insert(arguments.end(), {"--repair-dir", "fixed"});
    std::string input;
    if (listOnInput) {
        arguments.insert(arguments.end(), {"--files-from", "-", "-0"});
        for (const std::string& path : paths)
            input += path + '\0';
    } else {
        arguments.insert(arguments.end(), paths.begin(), paths.end());
    }

    const Run run = RunReport(arguments, files, input);
    if (run.status != 0 && run.status != 1)
        std::abort();
    if (!json)
        return 0;
    const std::vector<std::string> lines = LinesOf(run.out);
    if (lines.size() != paths.size())
        std::abort();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const nlohmann::json object = nlohmann::json::parse(lines[i], nullptr, false);
        if (object.is_discarded() || !object.contains("report"))
            std::abort();
        // The JSON carries the same report lines as the text of that file alone.
        const std::vector<std::string> text =
            LinesOf(RunReport(details ? std::vector<std::string>{"-j1", "--details", paths[i]}
                                      : std::vector<std::string>{"-j1", paths[i]},
                              files)
                        .out);
        if (object["report"].get<std::vector<std::string>>() != text)
            std::abort();
    }
    return 0;
}
