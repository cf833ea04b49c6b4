#include "FileReport.h"

#include "JsonWriter.h"
#include "Options.h"
#include "inspect/PathText.h"
#include "inspect/ReportFormatter.h"

namespace kelvorin {

namespace {

// The report as text lines, each ended by "\n", after the heading.
// The events go on to the formatter, whose lines come back here.
class TextWriter final : public ForwardingListener, private LineSink {
public:
    TextWriter(ByteWriter& out, const FileReportStyle& style) : ForwardingListener(report_), out_(out), style_(style) {}

    void OnPath(const std::string& path) override
    {
        if (style_.heading) {
            out_.Append(style_.first ? "==> " : "\n==> ");
            out_.Append(ShowPath(path));
            out_.Append(" <==\n");
        }
        ForwardingListener::OnPath(path);
    }

private:
    void AppendLine(std::string_view line) override
    {
        out_.Append(line);
        out_.Append("\n");
    }

    ByteWriter& out_;
    const FileReportStyle& style_;
    ReportFormatter report_{*this};
};

std::string ProblemLine(const Inspection& inspection)
{
    if (inspection.rejection != Rejection::Unreadable)
        return {};
    return std::string(kProgram) + ": " + ShowPath(inspection.path) + ": " + inspection.reason + "\n";
}

}  // namespace

FileOutcome ReportFile(const std::string& path, const FileReportStyle& style, FileSystem& files, ByteWriter& out)
{
    Inspection inspection;
    FileOutcome outcome;
    if (style.quiet) {
        WalkListener none;
        inspection = WalkWaveFile(path, files, none);
    } else if (style.json) {
        JsonWriter json(out);
        inspection = WalkWaveFile(path, files, json);
        outcome.whole = json.Whole();
    } else {
        TextWriter text(out, style);
        inspection = WalkWaveFile(path, files, text);
    }
    outcome.problem = ProblemLine(inspection);
    outcome.inspected = inspection.ok();
    outcome.warned = inspection.Warned();
    outcome.state = StateOf(inspection);
    return outcome;
}

}  // namespace kelvorin
