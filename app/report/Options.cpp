/*
 * Turns the program's arguments into a Call, and builds its help text from the same option table.
 * Each kOptions row gives an option's names, whether it takes a value, the handler that stores or
 * refuses that value, and its help and manual text. CallParser reads the arguments one by one and
 * records each option's last value in given_ by row index. Once all arguments are read, it checks
 * kRules against those values in order. The first error is printed once to the error sink and
 * stops parsing. OptionDocs and Usage render the same rows for documents and for --help.
 */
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
// Below -200 dBFS no sample format has a step; at 0 dBFS all sound would be
// silence.
constexpr double kQuietestSilenceDbfs = -200;

// hardware_concurrency may report 0 when it cannot tell, so at least one job is used.
int DefaultJobs() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

// A whole decimal int within [least, most], or nothing. "12x" stops before the x and is refused,
// "0" with least 1 is refused, and a number beyond int range fails with an error in from_chars.
std::optional<int> ParseNumber(std::string_view text, int least, int most)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars accepts a leading "-" but neither "+" nor spaces; every byte must be used, or the
    // value is refused.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < least || value > most)
        return std::nullopt;
    return value;
}

// "WxH" with two decimal sides and nothing else.
std::optional<PlotSize> ParsePlotSize(std::string_view text)
{
    // Splits at the first 'x', so "437x100" gives 437 and 100, while "437x100x2" fails because the
    // height text "100x2" has bytes left over.
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos)
        return std::nullopt;
    const std::optional<int> width = ParseNumber(text.substr(0, x), 1, kMaxPlotSide);
    const std::optional<int> height = ParseNumber(text.substr(x + 1), 1, kMaxPlotSide);
    if (!width || !height)
        return std::nullopt;
    return PlotSize{*width, *height};
}

// A case-blind check of the last four bytes, so "OUT.PNG" and "a.Png" pass, and a name under four
// bytes fails.
bool EndsInPng(std::string_view name)
{
    if (name.size() < 4)
        return false;
    std::string tail(name.substr(name.size() - 4));
    // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".png";
}

// What an option does with the value given (empty for one that takes none):
// stores it in the call, or says what is wrong with it. The parser puts the
// value in quotes after what is said.
using Complaint = std::optional<std::string>;
using TakeValue = Complaint (*)(Call& call, const std::string& value);

// Sets the bool member named by the template argument; the value, always empty for a flag, is
// ignored.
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
    // Any kind other than Inspect ends Parse's argument loop, and Parse then returns before the
    // rules are checked.
    call.kind = kind;
    return std::nullopt;
}

// A path option given twice keeps the later value, unlike --files-from, which refuses a second
// list.
template <std::optional<std::string> Call::*path>
Complaint SetPath(Call& call, const std::string& value)
{
    call.*path = value;
    return std::nullopt;
}

// With the value appended, a refusal reads e.g. "--jobs takes a number from 1 to 1024, not '0'".
Complaint TakeJobs(Call& call, const std::string& value)
{
    const std::optional<int> jobs = ParseNumber(value, 1, kMaxJobs);
    if (!jobs)
        return "--jobs takes a number from 1 to " + std::to_string(kMaxJobs) + ", not";
    call.jobs = *jobs;
    return std::nullopt;
}

// A clip run length in samples within [1, kMaxClipRun].
Complaint TakeClipRun(Call& call, const std::string& value)
{
    const std::optional<int> run = ParseNumber(value, 1, kMaxClipRun);
    if (!run)
        return "--clip-run takes a number of samples from 1 to " + std::to_string(kMaxClipRun) + ", not";
    call.clipRun = *run;
    return std::nullopt;
}

// A dropout length in milliseconds within [1, kMaxDropoutMs].
Complaint TakeDropout(Call& call, const std::string& value)
{
    const std::optional<int> ms = ParseNumber(value, 1, kMaxDropoutMs);
    if (!ms)
        return "--dropout takes milliseconds from 1 to " + std::to_string(kMaxDropoutMs) + ", not";
    call.dropoutMs = *ms;
    return std::nullopt;
}

// Parses a double that must use every byte of the value.
Complaint TakeSilenceBelow(Call& call, const std::string& value)
{
    double dbfs = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), dbfs);
    // The negated comparisons also refuse NaN, since every comparison with NaN is false. An
    // infinity fails one bound or the other, and 0 itself is refused.
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || !(dbfs >= kQuietestSilenceDbfs) ||
        !(dbfs < 0))
        return "--silence-below takes a level in dBFS from -200 to below 0 (-90, -72.5), not";
    call.silenceBelowDbfs = dbfs;
    return std::nullopt;
}

// Only clears the loudness measurement; it takes no value.
Complaint ClearLoudness(Call& call, const std::string&)
{
    call.loudness = false;
    return std::nullopt;
}

// Only one list can be read, so a second --files-from is an error rather than an overwrite.
Complaint TakeList(Call& call, const std::string& value)
{
    if (call.listPath)
        return "--files-from is given twice:";
    call.listPath = value;
    return std::nullopt;
}

Complaint TakePlot(Call& call, const std::string& value)
{
    // "-" is let through as the name for standard output; any other name must end in .png.
    if (value != "-" && !EndsInPng(value))
        return "the picture's name must end in .png, not";
    call.plotPath = value;
    return std::nullopt;
}

// The size is stored only when both sides parse.
Complaint TakePlotSize(Call& call, const std::string& value)
{
    const std::optional<PlotSize> size = ParsePlotSize(value);
    if (!size)
        return "the size must be WxH, each side from 1 to " + std::to_string(kMaxPlotSide) + ", not";
    call.plotSize = *size;
    return std::nullopt;
}

// Names are matched exactly and in lower case, so "UTF-8" is refused.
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
    // Called by Store with the value, or with "" for an option that takes none.
    TakeValue take;
    std::string_view manual;  // the manual page's paragraph (troff)
};

// The row order is the order of the help text, and the row index is what given_ and the rules use.
// Help strings may hold {tokens} that ExpandHelp fills in.
constexpr OptionRow kOptions[] = {
    {'\0', "--json", "", "one JSON object per file, one per line, in the order given", SetFlag<&Call::json>,
     R"(Write one JSON object per file, one per line (JSON Lines), in the order
given, for a single file too. The fields are described under
.BR "JSON FIELDS" .)"},
    {'\0', "--details", "",
     "after each chunk's length line, what its body says (titles, the\nbroadcast fields, iXML, cue points and their "
     "labels, loops, the\nfact count), one indented line a field",
     SetFlag<&Call::details>,
     R"(After each chunk's length line, what the chunk's body says, one indented
line a field: "  NAME－ VALUE", NAME in Japanese (see
.BR "CHUNK DETAILS" ).
A list (cue points, loops, the labels of a LIST/adtl chunk) gives a heading
line for each entry, "  NAME N－", and the entry's fields indented further;
an INFO item takes one line. With
.BR \-\-json ,
the
.B report
lines carry them too; the
.B details
of each chunk are in the JSON whether or not this is given. Without this
option the report reads no chunk body.)"},
    {'\0', "--strict", "",
     "count a file with any warning (format fields that contradict each\nother, a cut or unfinished file, bytes "
     "after the RIFF body, a\nwrong RIFF size, no data chunk, a warning of the scan) as failed:\nexit status 1, "
     "a last line that says so, JSON \"ok\": false",
     SetFlag<&Call::strict>,
     R"(Count a file that does not pass (any warning: format fields that contradict
each other, damage, or a warning of the scan) as failed: exit status 1. The
text report ends such a file with its problem count, and the JSON's
.B ok
is false.)"},
    {'\0', "--files-from", "LIST",
     "read the paths from LIST, one per line, after any PATH given\n(\"-\": standard input)", TakeList,
     R"(Read paths from the file
.I LIST
.RB ( \- :
standard input), one per line, after any
.I PATH
given as an argument. A line ending in CR LF loses its CR. An empty line
(an editor's last one) is passed over. The list is read as it goes, so it
may be of any length, and an entry is read into the room of the longest
path only. An entry longer than the longest path (4095 bytes; on Windows
32767 UTF-16 units), and a line that holds a NUL byte (a list from
.B find \-print0
read without
.BR \-0 ),
is refused with a line on standard error, such as
.RI \(dqkelvorin-report: " LIST" ": line 3 holds a NUL byte; use \-0 for a list from find \-print0\(dq" ;
the list goes on, and the exit status is 2 at the end.
The name of
.I LIST
is UTF-8 on every system. The list is UTF-8, with or without a byte-order
mark, UTF-16 LE with its byte-order mark (as a Windows editor may save
it; with
.B \-0
the paths then end with a 16-bit NUL) or, one path a line, without one
(the first line ends in the 16-bit LF and its NUL bytes are all high
bytes, as
.B cmd /u /c dir /b > list.txt
writes it), or UTF-16 BE with its byte-order mark. On Windows a line whose
bytes are not UTF-8 is read in the ANSI code page, as
.B dir /b > list.txt
writes it. A
.I LIST
that cannot be opened gets the file layer's reason, as a file does.)"},
    {'0', "--null", "", "the paths in LIST end with a NUL byte, as find -print0 writes them",
     SetFlag<&Call::nulSeparated>,
     R"(The paths in
.I LIST
end with a NUL byte, as
.B find \-print0
writes them; a path may then hold any byte but NUL, a newline included.
An empty entry is the empty path.)"},
    {'j', "--jobs", "N", "inspect N files at once (default: the number of processors{jobs-here})", TakeJobs,
     R"(Inspect
.I N
files at once (1 to 1024; default: the number of processors). The output
keeps the input order whatever finishes first, and at most 16
.I N
reports are held ahead of the one being written, so memory does not grow
with the number of files. A report that grows large while it waits (as the
JSON lists of a file of many chunks do, even with one job) waits in a
temporary file in
.B $TMPDIR
(else /tmp; on Windows the user's temporary folder). When that file cannot
be made or written (a full temporary folder), the report is left out
whole, never cut short, and the run ends with exit status 3 and
.RI \(dqkelvorin-report: "write error: FOLDER" ": " REASON \(dq.)"},
    {'\0', "--plot", "OUT.png",
     "for one PATH: also draw the waveform strip as the window draws it\nand save it to OUT.png (\"-\": to "
     "standard output, instead of the\nreport; a rejected file gives the window's plain black strip)",
     TakePlot,
     R"(For exactly one
.I PATH
(not with
.BR \-\-files\-from ):
also draw the waveform strip exactly as the window draws it and write it
to
.IR OUT.png ,
whose name must end in
.B .png
(in any case). With
.B \-\-plot \-
the PNG goes to standard output, and the report is not printed; a
terminal is refused (exit status 2). A rejected
file gives the window's plain black strip. The picture is a new file,
written as a repaired copy is: through a temporary file that is moved to
its name, never over a file that exists and never onto the input (a hard
or symbolic link to it). A picture that cannot be written, or a target that
is refused, is an error (exit status 3).)"},
    {'\0', "--envelope", "",
     "with --plot: read the whole data chunk and draw, in each column,\nthe lowest to the highest sample of the frames it spans, so that\na short burst or a dropout shows",
     SetFlag<&Call::envelope>,
     R"(With
.BR \-\-plot :
read the whole data chunk and draw, in each column of the strip, a bar
from the lowest to the highest sample of the frames the column spans,
rather than one sample per column, so that a burst far shorter than a
column, or a dropout, shows. The window draws the same after
.BR 音を検査 .
Sound that cannot be read sample by sample (a compressed encoding) keeps
one sample per column, and a line on standard error says so.)"},
    {'\0', "--size", "WxH", "the picture's size in pixels, 1 to {max-side} each\n(default {strip}, the window's strip)",
     TakePlotSize,
     R"(The picture's size in pixels, 1 to 8192 each; by default the window's
drawable area, 437x100. Only with
.BR \-\-plot .)"},
    {'\0', "--repair", "OUT",
     "for one PATH: write a repaired copy of a cut or unfinished file to\nOUT (never over an existing file); the "
     "original is only read",
     SetPath<&Call::repairPath>,
     R"(For one
.IR PATH :
when the file is cut or unfinished, write a repaired copy to
.I OUT
(see
.BR REPAIR ).)"},
    {'\0', "--repair-dir", "DIR",
     "write a repaired copy of each damaged file into DIR, under its\nown name; whole files get no copy. The k-th "
     "input of one file\nname (k = 2, 3, ..., counted in input order, damaged or not) gets\nSTEM-k.EXT, so the "
     "names follow from the list alone",
     SetPath<&Call::repairDir>,
     R"(Write a repaired copy of each damaged file into
.IR DIR ,
under the file's own name. Whole files get no copy.
.I DIR
is made when it does not exist, one level as
.BR mkdir (1)
makes it: its parent must exist. Recorders reuse names,
so inputs of one file name are numbered in input order: the first gets
.IR DIR / NAME ,
the
.IR k -th
.IR DIR / STEM\-k.EXT
.RI ( k
= 2, 3, ...), where every input of that name counts, damaged or not. The
names thus follow from the list alone, whatever
.B \-\-jobs
is. Names compare as the file system compares them: byte for byte, on
Windows without regard to case. A numbered name that any input has as its
own is passed over for the next
.IR k ,
so an input named like a numbered copy keeps its name wherever it stands in
the list. For that the whole list (a
.B \-\-files\-from
list too) is read, and its paths held in memory, before the first file is
inspected.)"},
    {'\0', "--charset", "NAME",
     "the text report's characters: utf-8, or ansi for the ANSI code page\n(CP932 where the system has none) with "
     "CR LF line ends, as cmd's\ntype, more and findstr read them. Default: ansi on Windows into a\nfile or a pipe, "
     "else utf-8; a console shows either. JSON and\n--plot - are never changed",
     TakeCharset,
     R"(The text report's characters:
.B utf\-8
as made, or
.B ansi
for the ANSI code page (CP932, the Japanese one, where the system has
none) with CR LF line ends, which is what cmd's
.BR type ,
.B more
and
.B findstr
read. A character the code page lacks becomes \(dq?\(dq (the micro sign
as the Greek mu, which CP932 has). The default is
.B ansi
on Windows when standard output (or error) is a file or a pipe, unless the
console's code page is UTF\-8
.RB ( "chcp 65001" ),
and
.B utf\-8
otherwise; a Windows console shows either as text.
.B \-\-json
and
.B \-\-plot \-
are never changed: JSON is UTF-8.)"},
    {'\0', "--scan", "",
     "also read the sound once, after the report: the data's MD5 (and\nwhether an MD5 chunk matches it), each "
     "channel's peak, true peak,\nRMS and DC offset, clipping, silence at the ends and dropouts,\nand the EBU R128 "
     "loudness beside a bext chunk's stored values",
     SetFlag<&Call::scan>,
     R"(After the report, read the data chunk once and tell what the sound is (see
.BR "SOUND SCAN" ).)"},
    {'\0', "--clip-run", "N",
     "with --scan: a clip is N or more samples in a row at full scale\n(default {clip-run})", TakeClipRun,
     R"(With
.BR \-\-scan :
a clip is a run of
.I N
or more samples in a row at the format's full scale (default 3).)"},
    {'\0', "--dropout", "MS",
     "with --scan: a dropout is MS milliseconds or more of exact zero\ninside a channel (default {dropout})",
     TakeDropout,
     R"(With
.BR \-\-scan :
a dropout is a run of exact zero of
.I MS
milliseconds or more inside a channel, touching neither end (default 10).)"},
    {'\0', "--silence-below", "DBFS",
     "with --scan: silence at the ends and dropouts are samples below\nDBFS (-90 takes in 16-bit dither); "
     "default exact zero",
     TakeSilenceBelow,
     R"(With
.BR \-\-scan :
silence at the ends and dropouts are runs of samples below
.I DBFS
(from \-200 to below 0; \-90 takes in 16-bit dither of one step) rather
than exact zero, the default. JSON gives the level as
.BR silence_below_dbfs .)"},
    {'\0', "--no-loudness", "", "with --scan: no loudness or true peak, only the MD5 and the levels",
     ClearLoudness,
     R"(With
.BR \-\-scan :
measure no loudness and no true peak; the MD5 and the levels only.)"},
    {'\0', "--policy", "FILE",
     "judge each file against the archive's requirements in FILE (TOML:\nencodings, rates, depths, channels, "
     "containers, chunks and bext\nfields required, damage allowed; with --scan loudness, true peak,\nrange, "
     "clipping, dropouts, silence, the MD5 chunk). A file that\nbreaks a rule fails: exit status 1",
     SetPath<&Call::policyPath>,
     R"(Judge each file against the archive's requirements written in
.I FILE
(TOML; see
.BR POLICY ).
A file that breaks a rule, or that does not pass as under
.BR \-\-strict ,
fails: exit status 1. Each broken rule gets a line in the report and an
entry in the JSON's
.BR problems .
A policy that cannot be read, is not TOML or names a section or rule that
does not exist is refused before any file is read: exit status 2, with
.RI "\(dqkelvorin-report: " FILE : LINE ": " REASON \(dq
on standard error.)"},
    {'\0', "--summary", "",
     "after the last file, the run's summary: counts by verdict, damage,\nencoding, rate and depth, the playable "
     "time, the files that did\nnot pass (the first 100), with --scan how many clip, drop out or\nmiss the "
     "policy's loudness. On standard error; with --json, one\nlast object {\"summary\": ...} on standard output",
     SetFlag<&Call::summary>,
     R"(After the last file, the run's summary: how many files passed and failed,
counts by verdict, by damage kind, by encoding and by rate and depth, the
total playable time, the files that did not pass with their problems (the
first 100 by name, then how many more), and with
.B \-\-scan
how many were scanned and how many clip, drop out or miss the policy's
loudness. As Japanese lines on standard error; with
.BR \-\-json ,
one last line
.B {\(dqsummary\(dq: ...}
on standard output, which also lists the options given (see
.BR SUMMARY ).)"},
    {'\0', "--summary-of", "",
     "read no sound file: each PATH is JSON Lines an earlier run wrote\n(--json), and the summary of them all "
     "goes to standard output\n(as JSON with --json)",
     SetFlag<&Call::summaryOf>,
     R"(Read no sound file: each
.I PATH
(and each entry of
.IR LIST )
is JSON Lines that earlier runs with
.B \-\-json
wrote, such as the shards of an archive checked on several machines, and
the summary of all their files goes to standard output, as text or, with
.BR \-\-json ,
as the summary object. A line that is no file's object (a summary, or a
last line cut off when a run stopped) is passed over. Only counts and the
first 100 failing files are kept, so memory does not grow with the lines
read. Exit status 2 when a file cannot be read, else 0.)"},
    {'\0', "--csv", "",
     "one CSV row per file instead of the report, after a header row\n(UTF-8 with a byte-order mark, RFC 4180): "
     "path, verdict, pass,\nproblems, encoding, container, sample_rate, channels, bits,\nframes, playable_time, "
     "damage, warnings, and with --scan md5,\nloudness_lufs, true_peak_dbtp, loudness_range_lu, peak_dbfs,\n"
     "clipped_runs, dropouts",
     SetFlag<&Call::csv>,
     R"(Instead of the report, one CSV row per file after a header row: UTF-8 with
a byte-order mark (so that a spreadsheet reads Japanese paths as they are),
RFC 4180 (CR LF line ends; a field holding a comma, a quote or a line end is
quoted, its quotes doubled). The columns, always all of them:
.BR path ", " verdict ", " pass " (true or false), " problems ", " encoding ", "
.BR container ", " sample_rate ", " channels ", " bits ", " frames ", "
.BR playable_time " (seconds, 6 decimals), " damage " (the kinds found), "
.BR warnings ,
and, empty without
.BR \-\-scan ,
.BR md5 ", " loudness_lufs ", " true_peak_dbtp ", " loudness_range_lu ", "
.BR peak_dbfs " (the loudest channel), " clipped_runs " and " dropouts
(over all channels). A list within a field is parted by \(dq; \(dq; a problem
reads
.I KIND:NAME
or, for a broken rule,
.RI "\(dqpolicy:" RULE ": " FOUND ", wanted " WANTED \(dq.
Not with
.BR \-\-json .)"},
    {'\0', "--resume", "FILE",
     "carry on a run that stopped: read the JSON Lines it wrote to FILE\n(a last line cut off included) and skip "
     "each path whose size and\nmodification time still match its line; a file changed since is\nchecked again. "
     "Write the output to another file",
     SetPath<&Call::resumePath>,
     R"(Carry on a run that stopped: read the JSON Lines it wrote to
.I FILE
(a last line cut off when the run stopped included) and pass over each
path whose
.B size
and
.B modified_ticks
still match its line; only the rest are checked and written. A file
changed since (another size or modification time), or whose line was cut
off, is checked again. Over a finished run nothing is opened: each path is
only looked up in the directory. Write the new lines to another file, not
onto
.I FILE
(a cut-off last line would run into the first new one), and sum the two up
with
.BR \-\-summary\-of .
.B \-\-summary
counts the files checked in this run only. With
.BR \-\-repair\-dir ,
an identical copy already in the folder is left as it is.)"},
    {'\0', "--unordered", "",
     "with --jobs: write each file's report as soon as it is done, not\nin the input order", SetFlag<&Call::unordered>,
     R"(With
.B \-\-jobs
above 1: write each file's report (or JSON line, or CSV row) as soon as the
file is done, not in the input order, so that a large file early in the
list holds back nothing after it. Without it the output keeps the input
order.)"},
    {'h', "--help", "", "show this help", SetKind<Call::Kind::Help>,
     R"(Print the usage and exit; on Windows
.B /?
too.)"},
    {'\0', "--version", "", "show the version", SetKind<Call::Kind::Version>,
     R"(Print the version and exit.)"},
};

// The size of given_, one slot for each row.
constexpr std::size_t kOptionCount = std::size(kOptions);

// The row of a long name, found while compiling: a name that is in no row
// does not compile.
consteval std::size_t RowOf(std::string_view longName)
{
    for (std::size_t row = 0; row < kOptionCount; ++row)
        if (kOptions[row].longName == longName)
            return row;
    // Reaching a throw in a consteval call is not a constant expression, so a misspelt name in
    // kRules stops the build.
    throw "no option of that name";
}

// An option as typed in a rule: "--plot" for any value, "--plot -" for that
// value only.
struct OptionUse {
    std::size_t row;
    std::string_view only;  // empty: any value
};

// The text after the first space is the one value the rule is about, e.g. "--plot -" gives the
// --plot row and only "-".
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
    // Each kind is tested in Breaks.
    enum class Kind {
        Needs,     // the option means nothing without the other
        Excludes,  // not both
        OnePath,   // the option is for exactly one PATH, and no --files-from
    } kind;
    // The option the rule is about; a rule on it applies only when this option has been given.
    OptionUse option;
    OptionUse other;  // Needs and Excludes
    // Printed as it stands, without an argument in quotes.
    std::string_view message;
};

// Builds a rule that is broken when option is given and other is not.
consteval Rule Needs(std::string_view option, std::string_view other, std::string_view message)
{
    return {Rule::Kind::Needs, Use(option), Use(other), message};
}

// Builds a rule that is broken when both are given.
consteval Rule Excludes(std::string_view option, std::string_view other, std::string_view message)
{
    return {Rule::Kind::Excludes, Use(option), Use(other), message};
}

// Builds a rule that is broken when option is given with a list, or with other than one PATH.
consteval Rule OnePath(std::string_view option, std::string_view message)
{
    return {Rule::Kind::OnePath, Use(option), {}, message};
}

// Shared by the two rules that keep --plot - from mixing with repair output.
constexpr std::string_view kPictureAlone = "--plot - prints the picture alone, without the repair's lines";

// Order matters: for "--plot - --scan --size 10x10" the --size rule comes first, so only "--size
// needs '--plot OUT.png'" is printed. "--plot -" rules match only that exact last value.
constexpr Rule kRules[] = {
    Needs("--size", "--plot", "--size needs '--plot OUT.png'"),
    Needs("--envelope", "--plot", "--envelope needs '--plot OUT.png'"),
    Needs("--null", "--files-from", "-0 needs '--files-from LIST'"),
    OnePath("--plot", "--plot takes one PATH, and no --files-from"),
    Excludes("--repair", "--repair-dir", "--repair and --repair-dir exclude each other"),
    OnePath("--repair", "--repair takes one PATH, and no --files-from"),
    Excludes("--plot -", "--repair", kPictureAlone),
    Excludes("--plot -", "--repair-dir", kPictureAlone),
    Needs("--clip-run", "--scan", "--clip-run needs --scan"),
    Needs("--dropout", "--scan", "--dropout needs --scan"),
    Needs("--silence-below", "--scan", "--silence-below needs --scan"),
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

// Replaces every occurrence of token with value, from left to right.
std::string Replace(std::string text, std::string_view token, const std::string& value)
{
    // The next search starts after the inserted value, so a value that holds the token itself, as
    // "\n" plus spaces does, is not replaced again and the loop ends.
    for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
        text.replace(at, token.size(), value);
    return text;
}

// The names as the help shows them, e.g. "-j, --jobs N" or "--json".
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

// A row's help with its figures in place. The documents leave out what
// depends on the machine the help is printed on.
std::string ExpandHelp(std::string_view help, bool onThisMachine)
{
    std::string text(help);
    // On this machine with 8 processors the default reads "(default: the number of processors, 8
    // here)"; for documents the token is simply removed.
    text = Replace(text, "{jobs-here}", onThisMachine ? ", " + std::to_string(DefaultJobs()) + " here" : "");
    text = Replace(text, "{max-side}", std::to_string(kMaxPlotSide));
    text = Replace(text, "{clip-run}", std::to_string(kDefaultClipRun));
    text = Replace(text, "{dropout}", std::to_string(kDefaultDropoutMs));
    text = Replace(text, "{strip}", std::to_string(kStripWidth) + "x" + std::to_string(kStripHeight));
    return text;
}

// The option rows, each description in a column of its own.
std::string OptionHelp()
{
    // The widest names plus two spaces decide the column where every description starts.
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
        std::string text = ExpandHelp(row.help, true);
        // Descriptions start at column + 6. Names are at most column - 2 wide and the indent at
        // most 6 wide, so this padding is never less than two spaces.
        const std::string pad(column + 6 - indent.size() - names.size(), ' ');
        // Continuation lines of a help text are indented to the same description column.
        text = Replace(text, "\n", "\n" + std::string(column + 6, ' '));
        help.append(indent).append(names).append(pad).append(text).append("\n");
    }
    return help;
}

// A linear search over the rows for an exact long name; nullptr when none matches.
const OptionRow* FindLong(std::string_view name)
{
    for (const OptionRow& row : kOptions)
        if (row.longName == name)
            return &row;
    return nullptr;
}

const OptionRow* FindShort(char name)
{
    // Rows without a short name are skipped, so an argument whose second byte is NUL matches none
    // of them.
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
    // Only the exact argument "/?" counts.
    return arg == "/?";
#else
    (void)arg;
    return false;
#endif
}

// Used once per argument list: Parse fills call_ and given_ in a single pass.
class CallParser {
public:
    // The vector and the sink are held by reference and must outlive the parser.
    CallParser(const std::vector<std::string>& arguments, ByteSink& errors) : arguments_(arguments), errors_(errors)
    {
        // Defaults are set before parsing so that an option given later overrides them.
        call_.jobs = DefaultJobs();
        call_.plotSize = {kStripWidth, kStripHeight};
    }

    // Returns the Call whatever happens; a wrong call comes back with kind Wrong after its message
    // is written.
    Call Parse()
    {
        bool options = true;
        // The loop runs only while kind is still Inspect, so help, version or the first error
        // leaves the remaining arguments unread.
        for (i_ = 0; i_ < arguments_.size() && call_.kind == Call::Kind::Inspect; ++i_) {
            const std::string& arg = arguments_[i_];
            // After "--", every argument is a path, "/?" and "-x" included.
            if (options && IsWindowsHelp(arg))
                call_.kind = Call::Kind::Help;
            else if (!options || arg.size() < 2 || arg[0] != '-')
                call_.paths.push_back(arg);  // "-" alone is a file of that name
            else if (arg == "--")
                options = false;
            else
                TakeOption(arg);
        }
        // Help and version return without the rules or the path check.
        if (call_.kind != Call::Kind::Inspect)
            return call_;
        // The rules need every option seen, so they are checked only after the loop.
        for (const Rule& rule : kRules)
            if (Breaks(rule))
                return Wrong(std::string(rule.message));
        // A list counts as a source of paths, even one that may turn out empty.
        if (call_.paths.empty() && !call_.listPath)
            return Wrong("no path given");
        return call_;
    }

private:
    // "--name", "--name=value", "--name value", "-x", "-x value" and "-xvalue".
    void TakeOption(const std::string& arg)
    {
        // A long option is split at its first "=", so "--jobs=4" gives name "--jobs" and value
        // "4", and "--json=1" finds --json with a value it cannot take.
        const OptionRow* row = nullptr;
        std::optional<std::string> value;
        if (arg.rfind("--", 0) == 0) {
            const std::size_t equals = arg.find('=');
            row = FindLong(std::string_view(arg).substr(0, equals));
            if (equals != std::string::npos)
                value = arg.substr(equals + 1);
        } else {
            // A short option is one letter, and anything after it is its value: "-j4" gives "4".
            // Flags cannot be bundled, so "-0j" means -0 with the value "j", which is refused.
            row = FindShort(arg[1]);
            if (arg.size() > 2)
                value = arg.substr(2);
        }
        if (row == nullptr) {
            Wrong("unknown option", arg);
            return;
        }
        // An option that takes no value is stored with "".
        if (row->value.empty()) {
            if (value)
                Wrong("this option takes no value:", arg);
            else
                Store(*row, "");
            return;
        }
        // With no attached value the next argument is taken whatever it looks like, so "--jobs
        // --json" gives --jobs the value "--json", which TakeJobs then refuses.
        if (!value && i_ + 1 < arguments_.size())
            value = arguments_[++i_];
        // "--jobs=" and a value-taking option at the very end both land here.
        if (!value || value->empty()) {
            Wrong("a value must follow", std::string(row->longName));
            return;
        }
        Store(*row, *value);
    }

    void Store(const OptionRow& row, const std::string& value)
    {
        // The row's index is its offset in kOptions, since row always points into that array. The
        // last value given wins.
        given_[static_cast<std::size_t>(&row - kOptions)] = value;
        // Every option is recorded under its long name, so "-j 4" becomes "--jobs=4". The entry is
        // added before the handler checks the value.
        call_.options.push_back(row.value.empty() ? std::string(row.longName)
                                                  : std::string(row.longName) + "=" + value);
        // A refused value is quoted after the handler's message.
        if (const Complaint complaint = row.take(call_, value))
            Wrong(*complaint, value);
    }

    // True when the option was given and, for a rule about one value, its last value is that one.
    // So "--plot - --plot a.png" does not count as "--plot -".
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
        // A list also counts against OnePath, even with exactly one PATH beside it.
        case Rule::Kind::OnePath: return Given(rule.option) && (call_.listPath || call_.paths.size() != 1);
        }
        return false;
    }

    // Returns call_ so that Parse can return its result directly.
    Call Wrong(const std::string& message, const std::optional<std::string>& arg = std::nullopt)
    {
        // Only the first error is printed; a later call to Wrong just keeps the kind.
        if (call_.kind != Call::Kind::Wrong)
            errors_.Write(std::string(kProgram) + ": " + message + (arg ? " '" + *arg + "'" : "") + "\n" + "Try '" +
                          std::string(kProgram) + " --help' for the usage.\n");
        call_.kind = Call::Kind::Wrong;
        return call_;
    }

    // The argument list; i_ indexes it and moves forward when an option takes the next argument as
    // its value.
    const std::vector<std::string>& arguments_;
    ByteSink& errors_;
    // The result being built and returned.
    Call call_;
    // Shared between Parse and TakeOption, so an option that consumes the following argument makes
    // the loop skip it.
    std::size_t i_ = 0;
    // Each option's last value ("" for one that takes none), for the rules.
    std::optional<std::string> given_[kOptionCount];
};

}  // namespace

// A fresh parser for each call, so no state carries over from one call to the next.
Call ParseCall(const std::vector<std::string>& arguments, ByteSink& errors)
{
    return CallParser(arguments, errors).Parse();
}

// Help texts here leave out the machine's processor count, so the documents come out the same on
// every machine.
std::vector<OptionDoc> OptionDocs()
{
    std::vector<OptionDoc> docs;
    for (const OptionRow& row : kOptions)
        docs.push_back({row.shortName, row.longName, row.value, ExpandHelp(row.help, false), row.manual});
    return docs;
}

// The fixed usage lines around the option table that OptionHelp builds from kOptions.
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
