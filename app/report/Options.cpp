#include "Options.h"

#include "plot/StripSize.h"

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
// A minute of silence, and a run of a second at 1 MHz, are beyond any
// meaning of the words.
constexpr int kMaxDropoutMs = 60000;
constexpr int kMaxClipRun = 1000000;

int DefaultJobs() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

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

// What an option does with the value given (empty for one that takes none):
// stores it in the call, or says what is wrong with it. The parser puts the
// value in quotes after what is said.
using Complaint = std::optional<std::string>;
using TakeValue = Complaint (*)(Call& call, const std::string& value);

template <bool Call::*flag>
Complaint SetFlag(Call& call, const std::string&)
{
    call.*flag = true;
    return std::nullopt;
}

// --help and --version: the parser reads no further argument.
template <Call::Kind kind>
Complaint SetKind(Call& call, const std::string&)
{
    call.kind = kind;
    return std::nullopt;
}

template <std::optional<std::string> Call::*path>
Complaint SetPath(Call& call, const std::string& value)
{
    call.*path = value;
    return std::nullopt;
}

Complaint TakeJobs(Call& call, const std::string& value)
{
    const std::optional<int> jobs = ParseNumber(value, 1, kMaxJobs);
    if (!jobs)
        return "--jobs takes a number from 1 to " + std::to_string(kMaxJobs) + ", not";
    call.jobs = *jobs;
    return std::nullopt;
}

Complaint TakeClipRun(Call& call, const std::string& value)
{
    const std::optional<int> run = ParseNumber(value, 1, kMaxClipRun);
    if (!run)
        return "--clip-run takes a number of samples from 1 to " + std::to_string(kMaxClipRun) + ", not";
    call.clipRun = *run;
    return std::nullopt;
}

Complaint TakeDropout(Call& call, const std::string& value)
{
    const std::optional<int> ms = ParseNumber(value, 1, kMaxDropoutMs);
    if (!ms)
        return "--dropout takes milliseconds from 1 to " + std::to_string(kMaxDropoutMs) + ", not";
    call.dropoutMs = *ms;
    return std::nullopt;
}

Complaint ClearLoudness(Call& call, const std::string&)
{
    call.loudness = false;
    return std::nullopt;
}

Complaint TakeList(Call& call, const std::string& value)
{
    if (call.listPath)
        return "--files-from is given twice:";
    call.listPath = value;
    return std::nullopt;
}

Complaint TakePlot(Call& call, const std::string& value)
{
    if (value != "-" && !EndsInPng(value))
        return "the picture's name must end in .png, not";
    call.plotPath = value;
    return std::nullopt;
}

Complaint TakePlotSize(Call& call, const std::string& value)
{
    const std::optional<PlotSize> size = ParsePlotSize(value);
    if (!size)
        return "the size must be WxH, each side from 1 to " + std::to_string(kMaxPlotSide) + ", not";
    call.plotSize = *size;
    return std::nullopt;
}

Complaint TakeCharset(Call& call, const std::string& value)
{
    if (value == "utf-8")
        call.charset = TextCharset::Utf8;
    else if (value == "ansi")
        call.charset = TextCharset::Ansi;
    else
        return "--charset takes utf-8 or ansi, not";
    return std::nullopt;
}

// One row per option: the parser takes its names, whether it wants a value
// and where the value goes from here, and the help is printed from the same
// rows.
struct OptionRow {
    char shortName;  // '\0': none
    std::string_view longName;
    std::string_view value;  // the value's name in the help; empty: takes none
    std::string_view help;   // lines after the first start with "\n"
    TakeValue take;
};

constexpr OptionRow kOptions[] = {
    {'\0', "--json", "", "one JSON object per file, one per line, in the order given", SetFlag<&Call::json>},
    {'\0', "--details", "",
     "after each chunk's length line, what its body says (titles, the\nbroadcast fields, iXML, cue points and their "
     "labels, loops, the\nfact count), one indented line a field",
     SetFlag<&Call::details>},
    {'\0', "--strict", "",
     "count a file with any warning (format fields that contradict each\nother, a cut or unfinished file, bytes "
     "after the RIFF body, a\nwrong RIFF size, no data chunk, a warning of the scan) as failed:\nexit status 1, "
     "a last line that says so, JSON \"ok\": false",
     SetFlag<&Call::strict>},
    {'\0', "--files-from", "LIST",
     "read the paths from LIST, one per line, after any PATH given\n(\"-\": standard input)", TakeList},
    {'0', "--null", "", "the paths in LIST end with a NUL byte, as find -print0 writes them",
     SetFlag<&Call::nulSeparated>},
    {'j', "--jobs", "N", "inspect N files at once (default: the number of processors, {jobs} here)", TakeJobs},
    {'\0', "--plot", "OUT.png",
     "for one PATH: also draw the waveform strip as the window draws it\nand save it to OUT.png (\"-\": to "
     "standard output, instead of the\nreport; a rejected file gives the window's plain black strip)",
     TakePlot},
    {'\0', "--size", "WxH", "the picture's size in pixels, 1 to {max-side} each\n(default {strip}, the window's strip)",
     TakePlotSize},
    {'\0', "--repair", "OUT",
     "for one PATH: write a repaired copy of a cut or unfinished file to\nOUT (never over an existing file); the "
     "original is only read",
     SetPath<&Call::repairPath>},
    {'\0', "--repair-dir", "DIR",
     "write a repaired copy of each damaged file into DIR, under its\nown name; whole files get no copy. The k-th "
     "input of one file\nname (k = 2, 3, ..., counted in input order, damaged or not) gets\nSTEM-k.EXT, so the "
     "names follow from the list alone",
     SetPath<&Call::repairDir>},
    {'\0', "--charset", "NAME",
     "the text report's characters: utf-8, or ansi for the ANSI code page\n(CP932 where the system has none) with "
     "CR LF line ends, as cmd's\ntype, more and findstr read them. Default: ansi on Windows into a\nfile or a pipe, "
     "else utf-8; a console shows either. JSON and\n--plot - are never changed",
     TakeCharset},
    {'\0', "--scan", "",
     "also read the sound once, after the report: the data's MD5 (and\nwhether an MD5 chunk matches it), each "
     "channel's peak, true peak,\nRMS and DC offset, clipping, silence at the ends and dropouts,\nand the EBU R128 "
     "loudness beside a bext chunk's stored values",
     SetFlag<&Call::scan>},
    {'\0', "--clip-run", "N",
     "with --scan: a clip is N or more samples in a row at full scale\n(default {clip-run})", TakeClipRun},
    {'\0', "--dropout", "MS",
     "with --scan: a dropout is MS milliseconds or more of exact zero\ninside a channel (default {dropout})",
     TakeDropout},
    {'\0', "--no-loudness", "", "with --scan: no loudness or true peak, only the MD5 and the levels",
     ClearLoudness},
    {'\0', "--policy", "FILE",
     "judge each file against the archive's requirements in FILE (TOML:\nencodings, rates, depths, channels, "
     "containers, chunks and bext\nfields required, damage allowed; with --scan loudness, true peak,\nrange, "
     "clipping, dropouts, silence, the MD5 chunk). A file that\nbreaks a rule fails: exit status 1",
     SetPath<&Call::policyPath>},
    {'\0', "--summary", "",
     "after the last file, the run's summary: counts by verdict, damage,\nencoding, rate and depth, the playable "
     "time, the files that did\nnot pass (the first 100), with --scan how many clip, drop out or\nmiss the "
     "policy's loudness. On standard error; with --json, one\nlast object {\"summary\": ...} on standard output",
     SetFlag<&Call::summary>},
    {'\0', "--summary-of", "",
     "read no sound file: each PATH is JSON Lines an earlier run wrote\n(--json), and the summary of them all "
     "goes to standard output\n(as JSON with --json)",
     SetFlag<&Call::summaryOf>},
    {'\0', "--csv", "",
     "one CSV row per file instead of the report, after a header row\n(UTF-8 with a byte-order mark, RFC 4180): "
     "path, verdict, pass,\nproblems, encoding, container, sample_rate, channels, bits,\nframes, playable_time, "
     "damage, warnings, and with --scan md5,\nloudness_lufs, true_peak_dbtp, loudness_range_lu, peak_dbfs,\n"
     "clipped_runs, dropouts",
     SetFlag<&Call::csv>},
    {'\0', "--resume", "FILE",
     "carry on a run that stopped: read the JSON Lines it wrote to FILE\n(a last line cut off included) and skip "
     "each path whose size and\nmodification time still match its line; a file changed since is\nchecked again. "
     "Write the output to another file",
     SetPath<&Call::resumePath>},
    {'\0', "--unordered", "",
     "with --jobs: write each file's report as soon as it is done, not\nin the input order", SetFlag<&Call::unordered>},
    {'h', "--help", "", "show this help", SetKind<Call::Kind::Help>},
    {'\0', "--version", "", "show the version", SetKind<Call::Kind::Version>},
};

constexpr std::size_t kOptionCount = std::size(kOptions);

// The row of a long name, found while compiling: a name that is in no row
// does not compile.
consteval std::size_t RowOf(std::string_view longName)
{
    for (std::size_t row = 0; row < kOptionCount; ++row)
        if (kOptions[row].longName == longName)
            return row;
    throw "no option of that name";
}

// An option as typed in a rule: "--plot" for any value, "--plot -" for that
// value only.
struct OptionUse {
    std::size_t row;
    std::string_view only;  // empty: any value
};

consteval OptionUse Use(std::string_view typed)
{
    const std::size_t space = typed.find(' ');
    if (space == std::string_view::npos)
        return {RowOf(typed), {}};
    return {RowOf(typed.substr(0, space)), typed.substr(space + 1)};
}

// How options go together. They are checked once every argument is read,
// in the order of kRules, and the first that is broken is the one reported.
struct Rule {
    enum class Kind {
        Needs,     // the option means nothing without the other
        Excludes,  // not both
        OnePath,   // the option is for exactly one PATH, and no --files-from
    } kind;
    OptionUse option;
    OptionUse other;  // Needs and Excludes
    std::string_view message;
};

consteval Rule Needs(std::string_view option, std::string_view other, std::string_view message)
{
    return {Rule::Kind::Needs, Use(option), Use(other), message};
}

consteval Rule Excludes(std::string_view option, std::string_view other, std::string_view message)
{
    return {Rule::Kind::Excludes, Use(option), Use(other), message};
}

consteval Rule OnePath(std::string_view option, std::string_view message)
{
    return {Rule::Kind::OnePath, Use(option), {}, message};
}

constexpr std::string_view kPictureAlone = "--plot - prints the picture alone, without the repair's lines";

constexpr Rule kRules[] = {
    Needs("--size", "--plot", "--size needs '--plot OUT.png'"),
    Needs("--null", "--files-from", "-0 needs '--files-from LIST'"),
    OnePath("--plot", "--plot takes one PATH, and no --files-from"),
    Excludes("--repair", "--repair-dir", "--repair and --repair-dir exclude each other"),
    OnePath("--repair", "--repair takes one PATH, and no --files-from"),
    Excludes("--plot -", "--repair", kPictureAlone),
    Excludes("--plot -", "--repair-dir", kPictureAlone),
    Needs("--clip-run", "--scan", "--clip-run needs --scan"),
    Needs("--dropout", "--scan", "--dropout needs --scan"),
    Needs("--no-loudness", "--scan", "--no-loudness needs --scan"),
    Excludes("--plot -", "--scan", "--plot - prints the picture alone, without the scan's lines"),
    Excludes("--csv", "--json", "--csv and --json exclude each other"),
    Excludes("--csv", "--plot -", "--plot - prints the picture alone, without the table"),
    Excludes("--summary", "--plot -", "--plot - prints the picture alone, without the summary"),
    Excludes("--summary-of", "--scan", "--summary-of reads no sound file: no --scan"),
    Excludes("--summary-of", "--policy", "--summary-of reads no sound file: no --policy"),
    Excludes("--summary-of", "--csv", "--summary-of prints the summary alone, without a table"),
    Excludes("--summary-of", "--plot", "--summary-of reads no sound file: no --plot"),
    Excludes("--summary-of", "--repair", "--summary-of reads no sound file: no --repair"),
    Excludes("--summary-of", "--repair-dir", "--summary-of reads no sound file: no --repair-dir"),
    Excludes("--summary-of", "--resume", "--summary-of reads no sound file: no --resume"),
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
        text = Replace(text, "{clip-run}", std::to_string(kDefaultClipRun));
        text = Replace(text, "{dropout}", std::to_string(kDefaultDropoutMs));
        text = Replace(text, "{strip}", std::to_string(kStripWidth) + "x" + std::to_string(kStripHeight));
        const std::string pad(column + 6 - indent.size() - names.size(), ' ');
        text = Replace(text, "\n", "\n" + std::string(column + 6, ' '));
        help.append(indent).append(names).append(pad).append(text).append("\n");
    }
    return help;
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

// "/?" asks a Windows program for its help; no file there can have "?" in
// its name. Elsewhere it is a path like any other.
bool IsWindowsHelp(const std::string& arg)
{
#ifdef _WIN32
    return arg == "/?";
#else
    (void)arg;
    return false;
#endif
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
            if (options && IsWindowsHelp(arg))
                call_.kind = Call::Kind::Help;
            else if (!options || arg.size() < 2 || arg[0] != '-')
                call_.paths.push_back(arg);  // "-" alone is a file of that name
            else if (arg == "--")
                options = false;
            else
                TakeOption(arg);
        }
        if (call_.kind != Call::Kind::Inspect)
            return call_;
        for (const Rule& rule : kRules)
            if (Breaks(rule))
                return Wrong(std::string(rule.message));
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
                Store(*row, "");
            return;
        }
        if (!value && i_ + 1 < arguments_.size())
            value = arguments_[++i_];
        if (!value || value->empty()) {
            Wrong("a value must follow", std::string(row->longName));
            return;
        }
        Store(*row, *value);
    }

    void Store(const OptionRow& row, const std::string& value)
    {
        given_[static_cast<std::size_t>(&row - kOptions)] = value;
        call_.options.push_back(row.value.empty() ? std::string(row.longName)
                                                  : std::string(row.longName) + "=" + value);
        if (const Complaint complaint = row.take(call_, value))
            Wrong(*complaint, value);
    }

    bool Given(const OptionUse& use) const
    {
        const std::optional<std::string>& value = given_[use.row];
        return value && (use.only.empty() || *value == use.only);
    }

    bool Breaks(const Rule& rule) const
    {
        switch (rule.kind) {
        case Rule::Kind::Needs: return Given(rule.option) && !Given(rule.other);
        case Rule::Kind::Excludes: return Given(rule.option) && Given(rule.other);
        case Rule::Kind::OnePath: return Given(rule.option) && (call_.listPath || call_.paths.size() != 1);
        }
        return false;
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
    // Each option's last value ("" for one that takes none), for the rules.
    std::optional<std::string> given_[kOptionCount];
};

}  // namespace

Call ParseCall(const std::vector<std::string>& arguments, ByteSink& errors)
{
    return CallParser(arguments, errors).Parse();
}

std::vector<std::string_view> ListLongOptions()
{
    std::vector<std::string_view> names;
    for (const OptionRow& row : kOptions)
        names.push_back(row.longName);
    return names;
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
           "--strict or --policy, did not pass) or could not be repaired, 2 for a wrong call, a LIST that\n"
           "cannot be read or holds an entry that is no path, or a policy that cannot be used, 3 when the output, the picture or a repaired copy\n"
           "could not be written.\n";
}

}  // namespace kelvorin
