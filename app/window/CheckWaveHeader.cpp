#include "CheckWaveHeader.h"

#include "Form1Layout.h"
#include "platform/Text.h"
#include "present/ReportFormatter.h"
#include "present/DetailLines.h"
#include "present/Judgement.h"
#include "present/ReportText.h"
#include "inspect/WaveWalk.h"

#include <algorithm>

namespace kelvorin {

namespace {

// The report's lines into the list; the lines that tell of a chunk are
// noted against it, so that the window knows each line's chunk.
class ListLines final : public LineSink {
public:
    ListLines(ListControl& list, ReportChunks* chunks) : list_(list), chunks_(chunks) {}
    void AppendLine(std::string_view line) override
    {
        list_.AppendItem(line);
        ++count_;
    }
    std::size_t Count() const { return count_; }
    // Marks the lines appended since `from`.
    void MarkFrom(std::size_t from)
    {
        for (std::size_t line = from; line < count_; ++line) {
            list_.MarkItem(line);
            if (!firstMarked_)
                firstMarked_ = line;
        }
    }
    std::optional<std::size_t> FirstMarked() const { return firstMarked_; }

    void AppendChunkLine(std::string_view line, const ChunkHeader& chunk) override
    {
        if (chunks_ != nullptr) {
            const ChunkLines* last = chunks_->Last();
            if (last != nullptr && last->chunk.offset == chunk.offset && last->end == count_)
                chunks_->ExtendLast(count_ + 1);
            else
                chunks_->Add({count_, count_ + 1, chunk});
        }
        AppendLine(line);
    }

private:
    ListControl& list_;
    ReportChunks* chunks_;
    std::size_t count_ = 0;
    std::optional<std::size_t> firstMarked_;
};

// Beside the report: marks the lines that tell of trouble, and adds the
// system's reason under the lines of a file that could not be read, the
// name of a file too short to have had its name line, and the hint of a
// window started without a file.
class WindowReport final : public ForwardingListener {
public:
    WindowReport(WalkListener& report, ListLines& lines) : ForwardingListener(report), lines_(lines) {}

    void OnWarning(FormatWarning warning) override
    {
        const std::size_t from = lines_.Count();
        ForwardingListener::OnWarning(warning);
        lines_.MarkFrom(from);
    }

    void OnDamage(const Damage& damage) override
    {
        const std::size_t from = lines_.Count();
        ForwardingListener::OnDamage(damage);
        lines_.MarkFrom(from);
    }

    void OnEnd(const Inspection& inspection) override
    {
        const std::size_t from = lines_.Count();
        ForwardingListener::OnEnd(inspection);
        if (inspection.rejection == Rejection::EmptyPath) {
            for (const std::string_view line : form1::kOpenHint)
                lines_.AppendLine(line);
            return;
        }
        lines_.MarkFrom(from);
        if (inspection.rejection == Rejection::Unreadable && !inspection.reason.empty())
            lines_.AppendLine(std::string(form1::kReason).append(report::EndSentence(inspection.reason)));
        if (inspection.rejection == Rejection::TooSmall && inspection.file) {
            lines_.AppendLine(std::string(report::kName).append(ShowPath(inspection.path)));
            lines_.AppendLine(std::string(form1::kReason)
                                  .append(std::to_string(inspection.file->size))
                                  .append(form1::kTooSmallReason));
        }
    }

private:
    ListLines& lines_;
};

// Takes what the walk says of the one chunk asked for, and ends the walk
// there.
class DetailsOfOneChunk final : public WalkListener {
public:
    explicit DetailsOfOneChunk(std::int64_t offset) : offset_(offset) {}
    bool WantsDetails() const override { return true; }
    Walking OnChunk(const WalkedChunk& chunk) override
    {
        if (chunk.header.offset != offset_)
            return Walking::GoOn;
        if (chunk.details != nullptr)
            details_ = *chunk.details;
        return Walking::Stop;
    }
    const ChunkDetails& Details() const { return details_; }

private:
    std::int64_t offset_;
    ChunkDetails details_;
};

}  // namespace

std::optional<ChunkHeader> ReportChunks::ChunkAt(std::size_t line) const
{
    for (const ChunkLines& lines : chunks_) {
        if (line >= lines.first && line < lines.end)
            return lines.chunk;
    }
    return std::nullopt;
}

// A path that names nothing as given, but is wrapped in one pair of double
// quotation marks (blanks around them allowed), names what lies inside: that
// is how Windows hands over a path with spaces ("Open with", a file dropped
// on the program). A Windows path cannot hold a quotation mark, and a file
// whose name really has them still opens by that name.
std::string TakeWavePath(std::string_view argumentString, FileSystem& files)
{
    const std::size_t first = argumentString.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return std::string(argumentString);
    const std::size_t last = argumentString.find_last_not_of(" \t");
    const std::string_view trimmed = argumentString.substr(first, last - first + 1);
    const bool quoted = trimmed.size() >= 2 && trimmed.front() == '"' && trimmed.back() == '"' &&
                        trimmed.find('"', 1) == trimmed.size() - 1;
    if (!quoted || files.Exists(std::string(argumentString)))
        return std::string(argumentString);
    return std::string(trimmed.substr(1, trimmed.size() - 2));
}

std::vector<std::string> TakeWavePaths(std::string_view argumentString, const std::vector<std::string>& arguments,
                                       FileSystem& files)
{
    const std::string whole(argumentString);
    if (arguments.size() < 2 || files.Exists(TakeWavePath(whole, files)))
        return {whole};
    const bool anyNamesAFile =
        std::any_of(arguments.begin(), arguments.end(), [&files](const std::string& a) { return files.Exists(a); });
    if (!anyNamesAFile)
        return {whole};
    return arguments;
}

CheckedReport CheckWaveHeader(std::string_view argumentString, WaveState& state, ListControl& list,
                              FileSystem& files, ReportChunks* chunks, const Policy* policy)
{
    if (chunks != nullptr)
        chunks->Clear();
    ListLines lines(list, chunks);
    ReportFormatter report(lines);
    WindowReport window(report, lines);
    ChunkNotes notes(window, policy);
    const Inspection inspection = WalkWaveFile(TakeWavePath(argumentString, files), files, notes);
    state = StateOf(inspection);
    if (inspection.rejection != Rejection::EmptyPath) {
        // The sound is not read here: the policy's [scan] rules wait for a scan.
        const Judgement judgement = JudgeFile(inspection, nullptr, notes.facts, Judging{policy, false});
        const std::size_t from = lines.Count();
        for (const Problem& problem : judgement.problems)
            if (problem.kind == Problem::Kind::Policy)
                lines.AppendLine(PolicyFindingLine({problem.name, problem.found, problem.wanted}));
        lines.MarkFrom(from);
        lines.AppendLine(VerdictLine(judgement, policy != nullptr));
    }
    return {lines.Count(), lines.FirstMarked()};
}

std::vector<std::string> ChunkDetailLines(const std::string& path, const ChunkHeader& chunk, FileSystem& files)
{
    DetailsOfOneChunk listener(chunk.offset);
    WalkWaveFile(path, files, listener);
    std::vector<std::string> lines = {
        std::string(form1::kDetailsId).append(DecodeChunkId(chunk.id)),
        std::string(form1::kDetailsOffset).append(std::to_string(chunk.offset)),
        std::string(form1::kDetailsSize).append(std::to_string(chunk.size)),
    };
    for (std::string& line : DetailLines(listener.Details()))
        lines.push_back(std::move(line));
    return lines;
}

}  // namespace kelvorin
