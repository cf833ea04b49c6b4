/*
 * Runs the kelvorin-report command. CallParser turns the arguments into a Call, checking each
 * option and the ways options combine, and RunReport either prints help or the version or passes
 * the Call to ReportRun. ReportRun draws paths from PathSource: the command-line paths first, then
 * the list. A lone path is inspected on this thread and streamed out through OutputList. Two or
 * more go through RunInOrder, where worker threads each build a FileReport and the deliver step
 * writes them out. Rejections, list read failures, output failures and picture failures are
 * combined into the exit status at the end of Run.
 */
#include "ReportCommand.h"

#include "Form1Layout.h"
#include "InOrderWorkers.h"
#include "ReportJson.h"
#include "inspect/CheckWaveHeader.h"
#include "inspect/PathText.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>

#ifndef KELVORIN_VERSION
// A build that sets no version still compiles, and --version then prints this text.
#define KELVORIN_VERSION "unknown"
#endif

namespace kelvorin {

namespace {

// Prefix of each error message, and the name --version prints.
constexpr std::string_view kProgram = "kelvorin-report";

// Large enough for any poster, small enough that the image fits in memory.
constexpr int kMaxPlotSide = 8192;
// Beyond this many threads a machine gains nothing more from inspecting
// headers; the limit keeps a typo from starting a million threads.
constexpr int kMaxJobs = 1024;
// Results held ahead of the oldest one not yet written, per worker: enough
// that a slow file does not stall the others, a few kilobytes each.
constexpr std::size_t kWindowPerJob = 16;

// Picture size in pixels; a side parsed from --size lies in 1 to kMaxPlotSide.
struct PlotSize {
    int width = 0;
    int height = 0;
};

// The strip the window draws into: Picture1's rectangle less the sunken
// border, which the Qt picture widget draws 2 pixels wide on each side.
constexpr int kSunkenBorderPixels = 2;

// Example: if Picture1 came to 200x100 pixels, the strip would be 196x96, since the border is
// taken off both sides of each dimension.
PlotSize WindowStripSize()
{
    const PixelRect picture = TwipsToPixels(form1::kPicture1);
    return {picture.width - 2 * kSunkenBorderPixels, picture.height - 2 * kSunkenBorderPixels};
}

// hardware_concurrency may return 0 when it cannot tell, and max keeps the default at one job or
// more.
int DefaultJobs() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

// Built at run time so that the defaults it shows (this machine's job count and the window's strip
// size) are the ones a call without those options would use.
std::string Usage()
{
    const PlotSize strip = WindowStripSize();
    return "usage: kelvorin-report [OPTIONS] PATH...\n"
           "       kelvorin-report [OPTIONS] --files-from LIST [-0]\n"
           "Prints the inspection report of each WAVE file PATH, one line per report line. With more\n"
           "than one file, each report is headed \"==> PATH <==\" and reports are parted by an empty line.\n"
           "\n"
           "  --json             one JSON object per file, one per line, in the order given\n"
           "  --files-from LIST  read the paths from LIST, one per line, after any PATH given\n"
           "                     (\"-\": standard input)\n"
           "  -0, --null         the paths in LIST end with a NUL byte, as find -print0 writes them\n"
           "  --jobs N           inspect N files at once (default: the number of processors, " +
           std::to_string(DefaultJobs()) +
           " here)\n"
           "  --plot OUT.png     for one PATH: also draw the waveform strip as the window draws it\n"
           "                     and save it to OUT.png (\"-\": to standard output, instead of the\n"
           "                     report; a rejected file gives the window's plain black strip)\n"
           "  --size WxH         the picture's size in pixels, 1 to " +
           std::to_string(kMaxPlotSide) + " each\n                     (default " + std::to_string(strip.width) +
           "x" + std::to_string(strip.height) +
           ", the window's strip)\n"
           "  --help             show this help\n"
           "  --version          show the version\n"
           "Every option takes its value as --opt VALUE or --opt=VALUE; -- ends the options.\n"
           "Exit status: 0 when every file was inspected to its end, 1 when any was rejected, 2 for a\n"
           "wrong call, 3 when the output or the picture could not be written.\n";
}

// A text is accepted only if from_chars uses all of it and the value lies in least..most. For
// --jobs: "4" gives 4, "4k" fails the end check, "+4" and "" fail to parse, and "2000" is above
// 1024.
std::optional<int> ParseNumber(std::string_view text, int least, int most)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < least || value > most)
        return std::nullopt;
    return value;
}

// "WxH" with two decimal sides and nothing else.
std::optional<PlotSize> ParsePlotSize(std::string_view text)
{
    // The first 'x' splits the text: "640x480" gives 640 and 480, while "640x480x2" leaves "480x2"
    // as the height, which ParseNumber refuses. An uppercase 'X' is not a separator.
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos)
        return std::nullopt;
    const std::optional<int> width = ParseNumber(text.substr(0, x), 1, kMaxPlotSide);
    const std::optional<int> height = ParseNumber(text.substr(x + 1), 1, kMaxPlotSide);
    if (!width || !height)
        return std::nullopt;
    return PlotSize{*width, *height};
}

// The last four bytes are compared case-insensitively, so "OUT.PNG" passes, and so does a name
// that is just ".png".
bool EndsInPng(std::string_view name)
{
    if (name.size() < 4)
        return false;
    std::string tail(name.substr(name.size() - 4));
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".png";
}

// The parsed call. Once kind leaves Inspect, parsing stops. jobs and plotSize start from the
// machine and window defaults, so an option left out keeps them.
struct Call {
    enum class Kind { Inspect, Help, Version, Wrong } kind = Kind::Inspect;
    std::vector<std::string> paths;
    std::optional<std::string> listPath;
    bool nulSeparated = false;
    bool json = false;
    int jobs = DefaultJobs();
    std::string plotPath;  // empty: no picture asked for
    PlotSize plotSize = WindowStripSize();
};

// Reads the arguments once. Parse and TakeOption share i_, so an option whose value is a separate
// word can step past that word.
class CallParser {
public:
    CallParser(const std::vector<std::string>& arguments, ByteSink& errors) : arguments_(arguments), errors_(errors)
    {
    }

    Call Parse()
    {
        bool options = true;
        bool sizeGiven = false;
        // The loop stops at the first --help, --version or error, so later arguments go unchecked
        // and at most one message is printed.
        for (i_ = 0; i_ < arguments_.size() && call_.kind == Call::Kind::Inspect; ++i_) {
            const std::string& arg = arguments_[i_];
            // A path is any word after "--", any word not starting with '-', or any one-character
            // word.
            if (!options || arg.size() < 2 || arg[0] != '-') {
                call_.paths.push_back(arg);  // "-" alone is a file of that name
            } else if (arg == "--") {
                options = false;
            } else {
                // The flag stays set once any --size has been seen, even if a later --size
                // replaced its value.
                sizeGiven |= TakeOption(arg);
            }
        }
        // The checks on combinations run only for a call that still inspects; help, version and
        // earlier errors return as they are.
        if (call_.kind != Call::Kind::Inspect)
            return call_;
        // A --size without --plot is refused rather than ignored.
        if (sizeGiven && call_.plotPath.empty())
            return Wrong("--size needs", "--plot OUT.png");
        if (call_.nulSeparated && !call_.listPath)
            return Wrong("-0 needs", "--files-from LIST");
        // The picture shows the state of one file, so --plot needs exactly one command-line path
        // and no list.
        if (!call_.plotPath.empty() && (call_.listPath || call_.paths.size() != 1))
            return Wrong("--plot takes one PATH, and no --files-from");
        // A list may supply no paths at all: an empty list inspects nothing and Run returns
        // kExitInspected.
        if (call_.paths.empty() && !call_.listPath)
            return Wrong("no path given");
        return call_;
    }

private:
    // Takes one option and its value; true when it was --size.
    bool TakeOption(const std::string& arg)
    {
        std::string name = arg;
        std::optional<std::string> value;
        // Only an option starting with "--" is split at '='. "-0=x" stays whole and is reported as
        // unknown. The value keeps everything after the first '=', so "--plot=a=b.png" names
        // "a=b.png".
        if (const std::size_t equals = arg.find('='); arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        if (name == "--help" || name == "--version" || name == "--json" || name == "--null" || name == "-0") {
            // A flag written with '=' is a wrong call even when the value is empty, as in
            // "--json=".
            if (value)
                Wrong("this option takes no value:", arg);
            else if (name == "--help")
                call_.kind = Call::Kind::Help;
            else if (name == "--version")
                call_.kind = Call::Kind::Version;
            else if (name == "--json")
                call_.json = true;
            else
                call_.nulSeparated = true;
            return false;
        }
        if (name != "--jobs" && name != "--files-from" && name != "--plot" && name != "--size") {
            Wrong("unknown option", arg);
            return false;
        }
        // Without '=', the next argument is taken as the value whatever it looks like, so
        // "--files-from --json" reads a list named "--json" and the loop skips that word.
        if (!value && i_ + 1 < arguments_.size())
            value = arguments_[++i_];
        // An empty value, whether from "--jobs=" or from a value option at the end, is refused
        // before TakeValue sees it.
        if (!value || value->empty()) {
            Wrong("a value must follow", name);
            return false;
        }
        TakeValue(name, *value);
        return name == "--size";
    }

    // Only the four value options reach here, so the last branch handles --size.
    void TakeValue(const std::string& name, const std::string& value)
    {
        if (name == "--jobs") {
            if (const std::optional<int> jobs = ParseNumber(value, 1, kMaxJobs))
                call_.jobs = *jobs;
            else
                Wrong("--jobs takes a number from 1 to " + std::to_string(kMaxJobs) + ", not", value);
        } else if (name == "--files-from") {
            // A second --files-from is a wrong call; listPath still takes the new value, but
            // parsing stops there.
            if (call_.listPath)
                Wrong("--files-from is given twice:", value);
            call_.listPath = value;
        } else if (name == "--plot") {
            // A name that does not end in .png (checked case-insensitively) is refused; "-" stands
            // for standard output.
            if (value != "-" && !EndsInPng(value))
                Wrong("the picture's name must end in .png, not", value);
            call_.plotPath = value;
        } else if (const std::optional<PlotSize> size = ParsePlotSize(value)) {
            call_.plotSize = *size;
        } else {
            Wrong("the size must be WxH, each side from 1 to " + std::to_string(kMaxPlotSide) + ", not", value);
        }
    }

    // Writes the message, then the argument in quotes when one is given, then the full usage, to
    // the error sink. It marks the call Wrong so that Parse's loop stops. Returning the Call lets
    // Parse end with return Wrong(...).
    Call Wrong(const std::string& message, const std::optional<std::string>& arg = std::nullopt)
    {
        errors_.Write(std::string(kProgram) + ": " + message + (arg ? " '" + *arg + "'" : "") + "\n" + Usage());
        call_.kind = Call::Kind::Wrong;
        return call_;
    }

    const std::vector<std::string>& arguments_;
    ByteSink& errors_;
    Call call_;
    // Index of the argument being read; TakeOption moves it past a value given as a separate word.
    std::size_t i_ = 0;
};

// The paths given on the command line, then those of the list, read one at a
// time so that a list of any length is never held whole.
class PathSource {
public:
    // Holds references to paths and list, so both must outlive the source. A NUL-separated list
    // splits on '\0' and keeps any CR.
    PathSource(const std::vector<std::string>& paths, std::istream* list, bool nulSeparated)
        : paths_(paths), list_(list), separator_(nulSeparated ? '\0' : '\n')
    {
    }

    std::optional<std::string> Next()
    {
        if (next_ < paths_.size())
            return paths_[next_++];
        std::string path;
        // At the end of the list, or on a read error, the list is dropped so that later calls
        // return nothing at once. bad() tells a failed read from an ordinary end, which sets only
        // eofbit and failbit. An empty line gives an empty path, returned like any other.
        if (list_ == nullptr || !std::getline(*list_, path, separator_)) {
            readFailed_ = readFailed_ || (list_ != nullptr && list_->bad());
            list_ = nullptr;
            return std::nullopt;
        }
        // A list written on Windows ends its lines with CR LF.
        if (separator_ == '\n' && !path.empty() && path.back() == '\r')
            path.pop_back();
        return path;
    }

    bool ReadFailed() const { return readFailed_; }

private:
    const std::vector<std::string>& paths_;
    std::size_t next_ = 0;
    // Null when no list was given, or once the list is used up.
    std::istream* list_;
    char separator_;
    bool readFailed_ = false;
};

// The report as text into a string, each line ended by "\n".
class TextList final : public ListControl {
public:
    explicit TextList(std::string& text) : text_(text) {}
    void AppendItem(std::string_view line) override { text_.append(line).push_back('\n'); }
    void Clear() override { text_.clear(); }

private:
    std::string& text_;
};

// The report as text straight into the output, so that a report of
// millions of lines is never held whole.
class OutputList final : public ListControl {
public:
    explicit OutputList(OutputBuffer& out) : out_(out) {}
    void AppendItem(std::string_view line) override
    {
        out_.Append(line);
        out_.Append("\n");
    }
    // Printed lines cannot be taken back; the report program never clears.
    void Clear() override {}

private:
    OutputBuffer& out_;
};

// Collects the report lines for the "report" list of the JSON line.
class LineList final : public ListControl {
public:
    void AppendItem(std::string_view line) override { lines.emplace_back(line); }
    void Clear() override { lines.clear(); }
    std::vector<std::string> lines;
};

// Throws the report away when only the picture is wanted, on standard output.
class NoList final : public ListControl {
public:
    void AppendItem(std::string_view) override {}
    void Clear() override {}
};

// One file's part of the output, made on a worker thread.
struct FileReport {
    std::string shownPath;
    std::string body;     // the report as text, or its JSON line
    std::string problem;  // the line for standard error, or nothing
    // Whether the header was accepted; false makes the run end with kExitRejected.
    bool inspected = false;
};

// Only an unreadable file gives a line for standard error; any other rejection gives none.
std::string ProblemLine(const std::string& shownPath, const InspectionFacts& facts)
{
    if (facts.rejection != Rejection::Unreadable)
        return {};
    return std::string(kProgram) + ": " + shownPath + ": " + facts.reason + "\n";
}

// Inspects one file into its JSON line.
std::string InspectIntoJson(const std::string& path, FileSystem& files, WaveState& state, InspectionFacts& facts)
{
    LineList lines;
    facts.listChunks = true;
    CheckWaveHeader(path, state, lines, files, facts);
    // The path shown is taken from state.WavePath as the walk left it, and the report lines are
    // moved into the JSON line.
    return FormatJsonLine(ShowPath(state.WavePath), state, facts, std::move(lines.lines));
}

// Inspects one file into a FileReport. Touches nothing shared but the file
// system, so many run at once.
FileReport InspectIntoReport(const std::string& path, bool json, FileSystem& files)
{
    FileReport report;
    WaveState state;
    InspectionFacts facts;
    facts.listChunks = json;
    if (json) {
        report.body = InspectIntoJson(path, files, state, facts);
        // Here too the path shown comes from the state after the walk, not from the path as given.
        report.shownPath = ShowPath(state.WavePath);
    } else {
        TextList text(report.body);
        CheckWaveHeader(path, state, text, files, facts);
        report.shownPath = ShowPath(state.WavePath);
    }
    report.problem = ProblemLine(report.shownPath, facts);
    report.inspected = state.HeaderOK;
    return report;
}

class ReportRun {
public:
    // All report output of the run goes through out_, so one Flush or Failed check covers it.
    ReportRun(const Call& call, ReportEnvironment& environment)
        : call_(call), environment_(environment), out_(environment.output)
    {
    }

    int Run()
    {
        // listFile owns a list file opened for the whole run; list points into it or at standard
        // input.
        std::unique_ptr<std::istream> listFile;
        std::istream* list = nullptr;
        if (call_.listPath) {
            list = OpenList(*call_.listPath, listFile);
            // A list that cannot be opened ends the run with kExitUsage before anything is
            // inspected; OpenList has already said why.
            if (list == nullptr)
                return kExitUsage;
        }
        PathSource source(call_.paths, list, call_.nulSeparated);
        // Two paths read ahead tell one file (printed as it always was) from many.
        std::optional<std::string> first = source.Next();
        // Example: kelvorin-report a.wav with no list gives first "a.wav" and no second, so
        // InspectOne prints the report with no header line. With one more path in a list, second
        // is set and both go through InspectMany.
        std::optional<std::string> second = first ? source.Next() : std::nullopt;
        if (second)
            InspectMany(source, std::move(*first), std::move(*second));
        else if (first)
            InspectOne(*first);
        // The order of these checks decides the exit status: a write error in the final flush
        // comes first, then a list that was not read to its end, then an earlier output failure,
        // then a failed picture, and last any rejection.
        if (!out_.Flush())
            return WriteError(out_.Error());
        if (source.ReadFailed()) {
            environment_.errors.Write(std::string(kProgram) + ": " + ShowPath(*call_.listPath) +
                                      ": the list could not be read to its end\n");
            return kExitUsage;
        }
        if (out_.Failed())
            return WriteError(out_.Error());
        if (plotFailed_)
            return kExitWriteError;
        return anyRejected_ ? kExitRejected : kExitInspected;
    }

private:
    std::istream* OpenList(const std::string& path, std::unique_ptr<std::istream>& file)
    {
        if (path == "-")
            return &environment_.input;
        // The name is UTF-8 on every system; on Windows the path opens
        // through the wide-character API.
        const std::u8string name(path.begin(), path.end());
        // errno is cleared so that an old value is not reported; if opening leaves it unset,
        // ENOENT is assumed.
        errno = 0;
        // Binary mode keeps CR bytes, which Next strips itself, and NUL separators as they are.
        file = std::make_unique<std::ifstream>(std::filesystem::path(name), std::ios::binary);
        if (!*file) {
            const int error = errno != 0 ? errno : ENOENT;
            environment_.errors.Write(std::string(kProgram) + ": " + ShowPath(path) + ": " +
                                      std::generic_category().message(error) + "\n");
            return nullptr;
        }
        return file.get();
    }

    void InspectMany(PathSource& source, std::string first, std::string second)
    {
        int given = 0;
        // first and second were already taken from source, so next hands them out before it draws
        // any more.
        const auto next = [&]() -> std::optional<std::string> {
            switch (given++) {
            case 0: return std::move(first);
            case 1: return std::move(second);
            default: return source.Next();
            }
        };
        FileSystem& files = environment_.files;
        const bool json = call_.json;
        // work captures only files and json, so the code on worker threads touches nothing of the
        // run; out_ and anyRejected_ are used only in deliver.
        const auto work = [&files, json](const std::string& path) { return InspectIntoReport(path, json, files); };
        bool firstReport = true;
        const auto deliver = [&](FileReport&& report) {
            if (!json) {
                // Each header but the first starts with an empty line that parts the reports; JSON
                // lines get no header.
                out_.Append(firstReport ? "==> " : "\n==> ");
                out_.Append(report.shownPath);
                out_.Append(" <==\n");
            }
            firstReport = false;
            out_.Append(report.body);
            TellProblem(report.problem);
            anyRejected_ |= !report.inspected;
            return !out_.Failed();
        };
        // The window is kWindowPerJob results per job: 4 jobs may hold up to 64 results ahead of
        // the oldest one not yet written.
        RunInOrder<FileReport>(call_.jobs, kWindowPerJob * static_cast<std::size_t>(call_.jobs), next, work,
                               deliver);
    }

    // One file, as kelvorin-report has always printed it: the text goes out
    // line by line as the walk finds it.
    void InspectOne(const std::string& path)
    {
        WaveState state;
        InspectionFacts facts;
        facts.listChunks = call_.json;
        // The picture alone goes to standard output when it is asked for there.
        const bool reportWanted = call_.plotPath != "-";
        // In JSON mode the line is always built, since it comes from the same walk, but it is
        // printed only when the picture does not take standard output.
        if (call_.json) {
            const std::string line = InspectIntoJson(path, environment_.files, state, facts);
            if (reportWanted)
                out_.Append(line);
        } else if (reportWanted) {
            OutputList lines(out_);
            CheckWaveHeader(path, state, lines, environment_.files, facts);
        } else {
            NoList none;
            CheckWaveHeader(path, state, none, environment_.files, facts);
        }
        TellProblem(ProblemLine(ShowPath(state.WavePath), facts));
        // Assigned rather than combined, since this is the run's only file.
        anyRejected_ = !state.HeaderOK;
        // No picture is made once the output has failed. A rejected file still gets one, the plain
        // strip the help text describes.
        if (!call_.plotPath.empty() && !out_.Failed())
            SavePlot(state);
    }

    void SavePlot(const WaveState& state)
    {
        // encodePlot may be unset in the environment; then, just as when it returns nothing, the
        // run reports that the picture could not be drawn.
        const std::optional<std::string> png =
            environment_.encodePlot
                ? environment_.encodePlot(state, call_.plotSize.width, call_.plotSize.height)
                : std::nullopt;
        if (!png) {
            environment_.errors.Write(std::string(kProgram) + ": the picture could not be drawn\n");
            plotFailed_ = true;
            return;
        }
        // With "-", the PNG bytes go to standard output through out_, and no report comes before
        // them.
        if (call_.plotPath == "-") {
            out_.Append(*png);
            return;
        }
        std::string whyNot;
        const std::unique_ptr<ByteSink> file = environment_.createFile(call_.plotPath, whyNot);
        // Both Write and Finish must succeed. A file that was created but failed later gives its
        // own error text, which replaces whyNot.
        if (file && file->Write(*png) && file->Finish())
            return;
        if (file)
            whyNot = file->Error();
        // A picture file that cannot be written is reported as a write error, and plotFailed_
        // makes the run end with kExitWriteError.
        WriteError(ShowPath(call_.plotPath) + ": " + whyNot);
        plotFailed_ = true;
    }

    // Standard output first, so that a terminal shows the two in order.
    void TellProblem(const std::string& problem)
    {
        if (problem.empty())
            return;
        out_.Flush();
        environment_.errors.Write(problem);
    }

    int WriteError(const std::string& reason)
    {
        environment_.errors.Write(std::string(kProgram) + ": write error: " + reason + "\n");
        return kExitWriteError;
    }

    const Call& call_;
    ReportEnvironment& environment_;
    OutputBuffer out_;
    bool anyRejected_ = false;
    bool plotFailed_ = false;
};

// Help and version text go straight to the output sink, not through an OutputBuffer.
int PrintText(const std::string& text, ByteSink& output, ByteSink& errors)
{
    if (output.Write(text))
        return kExitInspected;
    errors.Write(std::string(kProgram) + ": write error: " + output.Error() + "\n");
    return kExitWriteError;
}

}  // namespace

int RunReport(const std::vector<std::string>& arguments, ReportEnvironment& environment)
{
    // CallParser has already written any error and the usage, so a wrong call only returns
    // kExitUsage here.
    const Call call = CallParser(arguments, environment.errors).Parse();
    switch (call.kind) {
    case Call::Kind::Wrong: return kExitUsage;
    case Call::Kind::Help: return PrintText(Usage(), environment.output, environment.errors);
    case Call::Kind::Version:
        return PrintText(std::string(kProgram) + " " + KELVORIN_VERSION + "\n", environment.output,
                         environment.errors);
    case Call::Kind::Inspect: break;
    }
    return ReportRun(call, environment).Run();
}

}  // namespace kelvorin
