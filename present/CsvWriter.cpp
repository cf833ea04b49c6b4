/*
 * Writes each FileRecord as one CSV line through the ByteWriter. WriteHeader puts out the UTF-8
 * byte-order mark and the names from CsvColumns. Each WriteRow then builds the cells in the same
 * order and escapes each with CsvField. Absent numbers become empty cells, lists are joined by ";
 * ", and every line ends in CR LF.
 */
#include "CsvWriter.h"

#include <cmath>
#include <cstdio>

namespace kelvorin {

namespace {

// An empty list gives an empty cell. ["a", "b"] gives "a; b", with no separator before the first
// item.
std::string JoinedCells(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : "; ") + item;
    return text;
}

template <typename T>
std::string IntegerText(const std::optional<T>& value)
{
    // An absent value gives an empty cell, otherwise the integer in decimal.
    return value ? std::to_string(*value) : "";
}

// To fixed decimals, so that every platform prints the same figures.
std::string DecimalText(const std::optional<double>& value, int decimals)
{
    // An absent, NaN or infinite value gives an empty cell rather than "nan" or "inf". For
    // example, -23.5 at 2 decimals prints "-23.50".
    if (!value || !std::isfinite(*value))
        return "";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, *value);
    return text;
}

}  // namespace

const std::vector<std::string_view>& CsvColumns()
{
    // Twenty names, whose order must match the cells WriteRow builds.
    static const std::vector<std::string_view> columns = {
        "path",        "verdict",         "pass",           "problems",          "encoding",  "container",
        "sample_rate", "channels",        "bits",           "frames",            "playable_time", "damage",
        "warnings",    "md5",             "loudness_lufs",  "true_peak_dbtp",    "loudness_range_lu",
        "peak_dbfs",   "clipped_runs",    "dropouts"};
    return columns;
}

std::string CsvField(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    // Each quote is doubled inside the surrounding quotes: a"b becomes "a""b".
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

void CsvWriter::WriteHeader()
{
    std::string line = "\xEF\xBB\xBF";
    for (const std::string_view column : CsvColumns())
        line += std::string(line.size() > 3 ? "," : "") + std::string(column);
    out_.Append(line + "\r\n");
}

void CsvWriter::WriteRow(const FileRecord& r)
{
    const bool scanned = r.scanned;
    // The clipped-run and dropout counts are written only for a scanned record; otherwise those
    // cells are empty rather than 0.
    const std::vector<std::string> fields = {
        r.path,
        std::string(VerdictName(r.verdict)),
        r.pass ? "true" : "false",
        JoinedCells(r.problems),
        r.encoding,
        r.container,
        IntegerText(r.sampleRate),
        IntegerText(r.channels),
        IntegerText(r.bits),
        IntegerText(r.frames),
        DecimalText(r.playableTime, 6),
        JoinedCells(r.damage),
        JoinedCells(r.warnings),
        r.md5,
        DecimalText(r.loudnessLufs, 2),
        DecimalText(r.truePeakDbtp, 2),
        DecimalText(r.loudnessRangeLu, 2),
        DecimalText(r.peakDbfs, 2),
        scanned ? std::to_string(r.clippedRuns) : "",
        scanned ? std::to_string(r.dropouts) : "",
    };
    std::string line;
    // Each cell is escaped on its own, then the whole line goes out in one Append.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        line += CsvField(fields[i]);
    }
    out_.Append(line + "\r\n");
}

}  // namespace kelvorin
