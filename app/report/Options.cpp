#include "Options.h"

#include "plot/DrawWave.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <thread>

namespace kelvorin {

namespace {

// Large enough for any poster, small enough that the image fits in memory.
constexpr int kMaxPlotSide = 8192;
// Beyond this many threads a machine gains nothing more from inspecting
// headers; the limit keeps a typo from starting a million threads.
constexpr int kMaxJobs = 1024;

int DefaultJobs() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

enum class OptionId { Json, Details, Strict, FilesFrom, Null, Jobs, Plot, Size, Repair, RepairDir, Help, Version };

// One row per option: the parser takes its names and whether it wants a
// value from here, and the help is printed from the same rows.
struct OptionRow {
    OptionId id;
    char shortName;  // '\0': none
    std::string_view longName;
    std::string_view value;  // the value's name in the help; empty: takes none
    std::string_view help;   // lines after the first start with "\n"
};

constexpr OptionRow kOptions[] = {
    {OptionId::Json, '\0', "--json", "", "one JSON object per file, one per line, in the order given"},
    {OptionId::Details, '\0', "--details", "",
     "after each chunk's length line, what its body says (titles, the\nbroadcast fields, iXML, cue points and their "
     "labels, loops, the\nfact count), one indented line a field"},
    {OptionId::Strict, '\0', "--strict", "",
     "count a file with any warning (format fields that contradict each\nother, a cut or unfinished file, bytes "
     "after the RIFF body, a\nwrong RIFF size, no data chunk) as failed: exit status 1"},
    {OptionId::FilesFrom, '\0', "--files-from", "LIST",
     "read the paths from LIST, one per line, after any PATH given\n(\"-\": standard input)"},
    {OptionId::Null, '0', "--null", "", "the paths in LIST end with a NUL byte, as find -print0 writes them"},
    {OptionId::Jobs, 'j', "--jobs", "N", "inspect N files at once (default: the number of processors, {jobs} here)"},
    {OptionId::Plot, '\0', "--plot", "OUT.png",
     "for one PATH: also draw the waveform strip as the window draws it\nand save it to OUT.png (\"-\": to "
     "standard output, instead of the\nreport; a rejected file gives the window's plain black strip)"},
    {OptionId::Size, '\0', "--size", "WxH",
     "the picture's size in pixels, 1 to {max-side} each\n(default {strip}, the window's strip)"},
    {OptionId::Repair, '\0', "--repair", "OUT",
     "for one PATH: write a repaired copy of a cut or unfinished file to\nOUT (never over an existing file); the "
     "original is only read"},
    {OptionId::RepairDir, '\0', "--repair-dir", "DIR",
     "write a repaired copy of each damaged file into DIR, under its\nown name; whole files get no copy. The k-th "
     "input of one file\nname (k = 2, 3, ..., counted in input order, damaged or not) gets\nSTEM-k.EXT, so the "
     "names follow from the list alone"},
    {OptionId::Help, 'h', "--help", "", "show this help"},
    {OptionId::Version, '\0', "--version", "", "show the version"},
};

std::string Replace(std::string text, std::string_view token, const std::string& value)
{
    for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
        text.replace(at, token.size(), value);
    return text;
}

std::string NamesOf(const OptionRow& row)
{
    std::string names;
    if (row.shortName != '\0')
        names.append("-").append(1, row.shortName).append(", ");
    names.append(row.longName);
    if (!row.value.empty())
        names.append(" ").append(row.value);
    return names;
}

// The option rows, each description in a column of its own.
std::string OptionHelp()
{
    std::size_t column = 0;
    for (const OptionRow& row : kOptions)
        column = std::max(column, NamesOf(row).size());
    column += 2;
    std::string help;
    for (const OptionRow& row : kOptions) {
        const std::string names = NamesOf(row);
        // A long option is aligned with the long names of those that have a
        // short one.
        const std::string indent = row.shortName != '\0' ? "  " : "      ";
        std::string text = std::string(row.help);
        text = Replace(text, "{jobs}", std::to_string(DefaultJobs()));
        text = Replace(text, "{max-side}", std::to_string(kMaxPlotSide));
        text = Replace(text, "{strip}", std::to_string(kStripWidth) + "x" + std::to_string(kStripHeight));
        const std::string pad(column + 6 - indent.size() - names.size(), ' ');
        text = Replace(text, "\n", "\n" + std::string(column + 6, ' '));
        help.append(indent).append(names).append(pad).append(text).append("\n");
    }
    return help;
}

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
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos)
        return std::nullopt;
    const std::optional<int> width = ParseNumber(text.substr(0, x), 1, kMaxPlotSide);
    const std::optional<int> height = ParseNumber(text.substr(x + 1), 1, kMaxPlotSide);
    if (!width || !height)
        return std::nullopt;
    return PlotSize{*width, *height};
}

bool EndsInPng(std::string_view name)
{
    if (name.size() < 4)
        return false;
    std::string tail(name.substr(name.size() - 4));
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".png";
}

const OptionRow* FindLong(std::string_view name)
{
    for (const OptionRow& row : kOptions)
        if (row.longName == name)
            return &row;
    return nullptr;
}

const OptionRow* FindShort(char name)
{
    for (const OptionRow& row : kOptions)
        if (row.shortName != '\0' && row.shortName == name)
            return &row;
    return nullptr;
}

class CallParser {
public:
    CallParser(const std::vector<std::string>& arguments, ByteSink& errors) : arguments_(arguments), errors_(errors)
    {
        call_.jobs = DefaultJobs();
        call_.plotSize = {kStripWidth, kStripHeight};
    }

    Call Parse()
    {
        bool options = true;
        for (i_ = 0; i_ < arguments_.size() && call_.kind == Call::Kind::Inspect; ++i_) {
            const std::string& arg = arguments_[i_];
            if (!options || arg.size() < 2 || arg[0] != '-')
                call_.paths.push_back(arg);  // "-" alone is a file of that name
            else if (arg == "--")
                options = false;
            else
                TakeOption(arg);
        }
        if (call_.kind != Call::Kind::Inspect)
            return call_;
        if (sizeGiven_ && call_.plotPath.empty())
            return Wrong("--size needs", "--plot OUT.png");
        if (call_.nulSeparated && !call_.listPath)
            return Wrong("-0 needs", "--files-from LIST");
        if (!call_.plotPath.empty() && (call_.listPath || call_.paths.size() != 1))
            return Wrong("--plot takes one PATH, and no --files-from");
        if (call_.repairPath && call_.repairDir)
            return Wrong("--repair and --repair-dir exclude each other");
        if (call_.repairPath && (call_.listPath || call_.paths.size() != 1))
            return Wrong("--repair takes one PATH, and no --files-from");
        if ((call_.repairPath || call_.repairDir) && call_.plotPath == "-")
            return Wrong("--plot - prints the picture alone, without the repair's lines");
        if (call_.paths.empty() && !call_.listPath)
            return Wrong("no path given");
        return call_;
    }

private:
    // "--name", "--name=value", "--name value", "-x", "-x value" and "-xvalue".
    void TakeOption(const std::string& arg)
    {
        const OptionRow* row = nullptr;
        std::optional<std::string> value;
        if (arg.rfind("--", 0) == 0) {
            const std::size_t equals = arg.find('=');
            row = FindLong(std::string_view(arg).substr(0, equals));
            if (equals != std::string::npos)
                value = arg.substr(equals + 1);
        } else {
            row = FindShort(arg[1]);
            if (arg.size() > 2)
                value = arg.substr(2);
        }
        if (row == nullptr) {
            Wrong("unknown option", arg);
            return;
        }
        if (row->value.empty()) {
            if (value)
                Wrong("this option takes no value:", arg);
            else
                TakeFlag(row->id);
            return;
        }
        if (!value && i_ + 1 < arguments_.size())
            value = arguments_[++i_];
        if (!value || value->empty()) {
            Wrong("a value must follow", std::string(row->longName));
            return;
        }
        TakeValue(row->id, *value);
    }

    void TakeFlag(OptionId id)
    {
        switch (id) {
        case OptionId::Help: call_.kind = Call::Kind::Help; break;
        case OptionId::Version: call_.kind = Call::Kind::Version; break;
        case OptionId::Json: call_.json = true; break;
        case OptionId::Details: call_.details = true; break;
        case OptionId::Strict: call_.strict = true; break;
        case OptionId::Null: call_.nulSeparated = true; break;
        default: break;
        }
    }

    void TakeValue(OptionId id, const std::string& value)
    {
        switch (id) {
        case OptionId::Jobs:
            if (const std::optional<int> jobs = ParseNumber(value, 1, kMaxJobs))
                call_.jobs = *jobs;
            else
                Wrong("--jobs takes a number from 1 to " + std::to_string(kMaxJobs) + ", not", value);
            break;
        case OptionId::FilesFrom:
            if (call_.listPath)
                Wrong("--files-from is given twice:", value);
            call_.listPath = value;
            break;
        case OptionId::Plot:
            if (value != "-" && !EndsInPng(value))
                Wrong("the picture's name must end in .png, not", value);
            call_.plotPath = value;
            break;
        case OptionId::Repair: call_.repairPath = value; break;
        case OptionId::RepairDir: call_.repairDir = value; break;
        case OptionId::Size:
            sizeGiven_ = true;
            if (const std::optional<PlotSize> size = ParsePlotSize(value))
                call_.plotSize = *size;
            else
                Wrong("the size must be WxH, each side from 1 to " + std::to_string(kMaxPlotSide) + ", not", value);
            break;
        default: break;
        }
    }

    Call Wrong(const std::string& message, const std::optional<std::string>& arg = std::nullopt)
    {
        if (call_.kind != Call::Kind::Wrong)
            errors_.Write(std::string(kProgram) + ": " + message + (arg ? " '" + *arg + "'" : "") + "\n" + "Try '" +
                          std::string(kProgram) + " --help' for the usage.\n");
        call_.kind = Call::Kind::Wrong;
        return call_;
    }

    const std::vector<std::string>& arguments_;
    ByteSink& errors_;
    Call call_;
    std::size_t i_ = 0;
    bool sizeGiven_ = false;
};

}  // namespace

Call ParseCall(const std::vector<std::string>& arguments, ByteSink& errors)
{
    return CallParser(arguments, errors).Parse();
}

std::string Usage()
{
    return "usage: kelvorin-report [OPTIONS] PATH...\n"
           "       kelvorin-report [OPTIONS] --files-from LIST [-0]\n"
           "       kelvorin-report --repair OUT PATH\n"
           "Prints the inspection report of each WAVE file PATH, one line per report line. With more\n"
           "than one file, each report is headed \"==> PATH <==\" and reports are parted by an empty line.\n"
           "\n" +
           OptionHelp() +
           "Every option takes its value as --opt VALUE or --opt=VALUE; -- ends the options.\n"
           "Exit status: 0 when every file was inspected to its end, 1 when any was rejected (or, with\n"
           "--strict, warned of, or could not be repaired), 2 for a wrong call or a LIST that cannot be\n"
           "read or holds an entry that is no path, 3 when the output, the picture or a repaired copy\n"
           "could not be written.\n";
}

}  // namespace kelvorin
