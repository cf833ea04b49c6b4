#include "Verdicts.h"

#include "ReportText.h"
#include "platform/Text.h"

#include <algorithm>

namespace kelvorin {

namespace {

std::string Number(std::uint64_t value) { return std::to_string(value); }
std::string Number(std::int64_t value) { return std::to_string(value); }

// Finds a value's row; every value has one.
template <typename Row, std::size_t N, typename Value>
const Row& RowOf(const Row (&rows)[N], Value value)
{
    return *std::find_if(std::begin(rows), std::end(rows), [&](const Row& row) { return row.value == value; });
}

// --- Rejections ---------------------------------------------------------

struct RejectionRow {
    Rejection value;
    std::string_view name;
    std::string (*reason)(const Inspection&);
    std::vector<std::string> (*lines)(const Inspection&);
};

std::vector<std::string> RejectionLine(const Inspection&) { return {std::string(report::kRejection)}; }

const RejectionRow kRejections[] = {
    {Rejection::None, "", [](const Inspection&) { return std::string(); },
     [](const Inspection&) { return std::vector<std::string>(); }},
    {Rejection::EmptyPath, "empty-path", [](const Inspection&) { return std::string("empty path"); }, RejectionLine},
    {Rejection::Unreadable, "unreadable", [](const Inspection& i) { return i.reason; },
     [](const Inspection& i) {
         // A file that could not even be queried gets no file lines, so the
         // rejection line heads its report.
         std::vector<std::string> lines;
         if (!i.file)
             lines.emplace_back(report::kRejection);
         lines.push_back(std::string(report::kCannotOpen).append(ShowPath(i.path)));
         return lines;
     }},
    {Rejection::TooSmall, "too-small",
     [](const Inspection& i) { return Number(i.file ? i.file->size : 0) + " bytes: too short"; }, RejectionLine},
    {Rejection::NoRiff, "no-riff", [](const Inspection&) { return std::string("no RIFF header"); },
     [](const Inspection&) { return std::vector<std::string>{std::string(report::kNoRiffTag)}; }},
    {Rejection::NoWave, "no-wave-fmt", [](const Inspection&) { return std::string("no WAVE header"); },
     [](const Inspection&) { return std::vector<std::string>{std::string(report::kNoWaveFmtTag)}; }},
    {Rejection::NoFormatChunk, "no-wave-fmt", [](const Inspection&) { return std::string("no format chunk"); },
     [](const Inspection&) { return std::vector<std::string>{std::string(report::kNoWaveFmtTag)}; }},
};

// --- Damage -------------------------------------------------------------

struct DamageRow {
    DamageKind value;
    std::string_view name;
    bool ofAChunk;
    std::string (*line)(const Damage&);
    std::vector<Figure> (*figures)(const Damage&);
};

const DamageRow kDamage[] = {
    {DamageKind::Truncated, "truncated", true,
     [](const Damage& d) {
         return std::string(report::kTruncatedChunk)
             .append(DecodeChunkId(d.chunk.id))
             .append(report::kTruncatedCut)
             .append(Number(d.chunk.size))
             .append(report::kTruncatedOf)
             .append(Number(d.presentBytes))
             .append(report::kTruncatedEnd);
     },
     [](const Damage& d) {
         return std::vector<Figure>{{"chunk", DecodeChunkId(d.chunk.id)},
                                    {"offset", d.chunk.offset},
                                    {"declared_size", d.chunk.size},
                                    {"present_bytes", d.presentBytes}};
     }},
    {DamageKind::TrailingBytes, "trailing-bytes", false,
     [](const Damage& d) { return std::string(report::kTrailingBytes).append(Number(d.bytes)).append(report::kBytesEnd); },
     [](const Damage& d) { return std::vector<Figure>{{"bytes", d.bytes}}; }},
    {DamageKind::RiffSize, "riff-size", false,
     [](const Damage& d) {
         return std::string(report::kRiffSize)
             .append(Number(d.declaredRiffSize))
             .append(report::kRiffSizeOf)
             .append(Number(d.fileSize))
             .append(report::kBytesEnd);
     },
     [](const Damage& d) { return std::vector<Figure>{{"riff_size", d.declaredRiffSize}, {"file_size", d.fileSize}}; }},
    {DamageKind::NoData, "no-data", false, [](const Damage&) { return std::string(report::kNoData); },
     [](const Damage&) { return std::vector<Figure>(); }},
    {DamageKind::Unfinished, "unfinished", true,
     [](const Damage& d) {
         return std::string(report::kUnfinished)
             .append(Number(d.bytes))
             .append(report::kUnfinishedBytes)
             .append(report::SecondsText(d.playingSeconds))
             .append(report::kUnfinishedEnd);
     },
     [](const Damage& d) { return std::vector<Figure>{{"bytes", d.bytes}, {"playing_time", d.playingSeconds}}; }},
    {DamageKind::SizesWrapped, "sizes-wrapped", false,
     [](const Damage& d) {
         if (d.bytes == 0)
             return std::string(report::kWrapped).append(Number(d.declaredRiffSize)).append(report::kWrappedRiffOnly);
         return std::string(report::kWrapped)
             .append(Number(d.declaredRiffSize))
             .append(report::kWrappedData)
             .append(Number(d.bytes))
             .append(report::kUnfinishedBytes)
             .append(report::SecondsText(d.playingSeconds))
             .append(report::kUnfinishedEnd);
     },
     [](const Damage& d) {
         return std::vector<Figure>{
             {"riff_size", d.declaredRiffSize}, {"data_size", d.bytes}, {"playing_time", d.playingSeconds}};
     }},
    {DamageKind::ChunksAfterRiff, "chunks-after-riff", false,
     [](const Damage& d) {
         return std::string(report::kChunksAfterRiff)
             .append(Number(d.declaredRiffSize))
             .append(report::kChunksAfterRiffAfter)
             .append(Number(d.bytes))
             .append(report::kBytesEnd);
     },
     [](const Damage& d) { return std::vector<Figure>{{"riff_size", d.declaredRiffSize}, {"bytes", d.bytes}}; }},
    {DamageKind::MissingPad, "missing-pad", true,
     [](const Damage& d) {
         return std::string(report::kMissingPad).append(DecodeChunkId(d.chunk.id)).append(report::kMissingPadEnd);
     },
     [](const Damage& d) {
         return std::vector<Figure>{{"chunk", DecodeChunkId(d.chunk.id)}, {"offset", d.chunk.offset}};
     }},
    {DamageKind::CutHeader, "cut-header", false,
     [](const Damage& d) {
         return std::string(report::kCutHeader).append(Number(d.presentBytes)).append(report::kBytesEnd);
     },
     [](const Damage& d) {
         return std::vector<Figure>{{"offset", d.chunk.offset}, {"present_bytes", d.presentBytes}};
     }},
    {DamageKind::PartialFrame, "partial-frame", true,
     [](const Damage& d) { return std::string(report::kPartialFrame).append(Number(d.bytes)).append(report::kBytesEnd); },
     [](const Damage& d) { return std::vector<Figure>{{"bytes", d.bytes}}; }},
    {DamageKind::StaleDataSize, "stale-data-size", true,
     [](const Damage& d) {
         if (d.doubtful)
             return std::string(report::kStaleDoubtful).append(Number(d.bytes)).append(report::kStaleDoubtfulEnd);
         return std::string(report::kStaleDataSize)
             .append(Number(d.bytes))
             .append(report::kUnfinishedBytes)
             .append(report::SecondsText(d.playingSeconds))
             .append(report::kUnfinishedEnd);
     },
     [](const Damage& d) {
         return std::vector<Figure>{{"chunk", DecodeChunkId(d.chunk.id)},
                                    {"offset", d.chunk.offset},
                                    {"declared_size", d.chunk.size},
                                    {"bytes", d.bytes},
                                    {"playing_time", d.playingSeconds},
                                    {"doubtful", d.doubtful}};
     }},
    {DamageKind::TwoDataChunks, "two-data-chunks", false,
     [](const Damage& d) {
         return std::string(report::kTwoDataChunks).append(Number(d.chunk.offset)).append(report::kTwoDataChunksEnd);
     },
     [](const Damage& d) {
         return std::vector<Figure>{{"offset", d.chunk.offset}, {"first_offset", d.firstOffset}};
     }},
    {DamageKind::Md5Mismatch, "md5-mismatch", false,
     [](const Damage&) { return std::string(report::kMd5Mismatch); },
     [](const Damage& d) { return std::vector<Figure>{{"offset", d.chunk.offset}}; }},
};

// --- Format warnings ----------------------------------------------------

struct FormatWarningRow {
    FormatWarning value;
    std::string_view name;
    std::string_view line;
};

const FormatWarningRow kFormatWarnings[] = {
    {FormatWarning::BytesPerSecond, "bytes-per-second", report::kWarningRate},
    {FormatWarning::BlockAlign, "block-align", report::kWarningBlock},
    {FormatWarning::FactSamples, "fact-samples", report::kWarningFact},
    {FormatWarning::Ds64Samples, "ds64-samples", report::kWarningDs64},
    {FormatWarning::NegativeField, "negative-field", report::kWarningNegative},
    {FormatWarning::NoStreamRate, "no-stream-rate", report::kWarningNoStreamRate},
};

// --- Repairs ------------------------------------------------------------

struct RepairKindRow {
    RepairKind value;
    std::string_view name;
    std::string (*line)(const RepairStep&);
    std::vector<Figure> (*figures)(const RepairStep&);
};

std::string Where(const RepairStep& step) { return step.inDs64 ? "ds64の" : ""; }

std::string DataSizeLine(const RepairStep& step)
{
    return "修復: " + Where(step) + "データ長を " + Number(step.from) + " から " + Number(step.to) + "バイトにしました" +
           (step.padByte ? "(埋め草1バイト付き)。" : "。");
}

std::vector<Figure> DataSizeFigures(const RepairStep& step)
{
    return {{"chunk", DecodeChunkId(step.chunk.id)},
            {"offset", step.chunk.offset},
            {"from", step.from},
            {"to", step.to},
            {"ds64", step.inDs64},
            {"pad_byte", step.padByte}};
}

const RepairKindRow kRepairKinds[] = {
    {RepairKind::UnfinishedData, "unfinished-data", DataSizeLine, DataSizeFigures},
    {RepairKind::CutData, "cut-data", DataSizeLine, DataSizeFigures},
    {RepairKind::StaleData, "stale-data-size", DataSizeLine, DataSizeFigures},
    {RepairKind::WrappedData, "wrapped-data", DataSizeLine, DataSizeFigures},
    {RepairKind::DroppedChunk, "dropped-chunk",
     [](const RepairStep& step) {
         return "修復: 途中で切れたチャンク " + DecodeChunkId(step.chunk.id) + "(" + Number(step.from) + "バイト中 " +
                Number(step.to) + "バイト)を除きました。";
     },
     [](const RepairStep& step) {
         return std::vector<Figure>{{"chunk", DecodeChunkId(step.chunk.id)},
                                    {"offset", step.chunk.offset},
                                    {"declared_size", step.from},
                                    {"present_bytes", step.to}};
     }},
    {RepairKind::TrailingBytes, "trailing-bytes",
     [](const RepairStep& step) { return "修復: RIFFの終わりの後の " + Number(step.to) + "バイトを除きました。"; },
     [](const RepairStep& step) { return std::vector<Figure>{{"bytes", step.to}}; }},
    {RepairKind::RiffSize, "riff-size",
     [](const RepairStep& step) {
         return "修復: " + Where(step) + "RIFFのサイズを " + Number(step.from) + " から " + Number(step.to) +
                "バイトにしました。";
     },
     [](const RepairStep& step) {
         return std::vector<Figure>{{"from", step.from}, {"to", step.to}, {"ds64", step.inDs64}};
     }},
    {RepairKind::PadByte, "pad-byte",
     [](const RepairStep& step) {
         return "修復: チャンク " + DecodeChunkId(step.chunk.id) + " の後に埋め草の1バイトを入れました。";
     },
     [](const RepairStep& step) {
         return std::vector<Figure>{{"chunk", DecodeChunkId(step.chunk.id)}, {"offset", step.chunk.offset}};
     }},
    {RepairKind::MorePadBytes, "more-pad-bytes",
     [](const RepairStep& step) {
         return "修復: ほかに " + Number(step.to) + "か所、チャンクの後に埋め草の1バイトを入れました。";
     },
     [](const RepairStep& step) { return std::vector<Figure>{{"count", step.to}}; }},
    {RepairKind::DroppedHeader, "dropped-header",
     [](const RepairStep& step) {
         return "修復: 途中で切れたチャンクの見出し(" + Number(step.to) + "バイト)を除きました。";
     },
     [](const RepairStep& step) { return std::vector<Figure>{{"bytes", step.to}}; }},
    {RepairKind::PartialFrame, "partial-frame",
     [](const RepairStep& step) {
         return "修復: データ長を " + Number(step.from) + " から " + Number(step.to) +
                "バイトにし、端数のバイトを除きました" + (step.padByte ? "(埋め草1バイト付き)。" : "。");
     },
     DataSizeFigures},
    {RepairKind::FactCount, "fact-count",
     [](const RepairStep& step) {
         return "修復: factチャンクのサンプル数を " + Number(step.from) + " から " + Number(step.to) + "にしました。";
     },
     [](const RepairStep& step) {
         return std::vector<Figure>{{"chunk", DecodeChunkId(step.chunk.id)},
                                    {"offset", step.chunk.offset},
                                    {"from", step.from},
                                    {"to", step.to}};
     }},
    {RepairKind::Ds64Count, "ds64-count",
     [](const RepairStep& step) {
         return "修復: ds64チャンクのサンプル数を " + Number(step.from) + " から " + Number(step.to) + "にしました。";
     },
     [](const RepairStep& step) { return std::vector<Figure>{{"from", step.from}, {"to", step.to}}; }},
    {RepairKind::ToRf64, "to-rf64",
     [](const RepairStep&) {
         return std::string("修復: 4GiBを超えるサイズを書けるよう、RF64にしてds64チャンクを加えました。");
     },
     [](const RepairStep&) { return std::vector<Figure>(); }},
};

struct RepairStatusRow {
    RepairStatus value;
    std::string_view name;
};

const RepairStatusRow kRepairStatuses[] = {
    {RepairStatus::Repaired, "repaired"},
    {RepairStatus::AlreadyRepaired, "already-repaired"},
    {RepairStatus::NothingToRepair, "nothing-to-repair"},
    {RepairStatus::Rejected, "rejected"},
    {RepairStatus::CannotRepair, "cannot-repair"},
    {RepairStatus::WriteFailed, "write-failed"},
};

struct RepairProblemRow {
    RepairProblem value;
    std::string_view name;
    std::string (*text)(const RepairResult&);  // the Japanese reason
};

const RepairProblemRow kRepairProblems[] = {
    {RepairProblem::None, "", [](const RepairResult&) { return std::string(); }},
    {RepairProblem::NoData, "no data chunk", [](const RepairResult&) { return std::string(report::kNoData); }},
    {RepairProblem::FormatCut, "the format chunk is cut",
     [](const RepairResult&) { return std::string("フォーマットチャンクが途中で切れています。"); }},
    {RepairProblem::NeedsRf64, "the copy would pass 4 GiB and need RF64",
     [](const RepairResult&) { return std::string("コピーが4GiBを超えます(RF64でなければ書けません)。"); }},
    {RepairProblem::StillDamaged, "the copy still shows damage",
     [](const RepairResult& r) { return "修復したコピーにまだ破損がありました(" + RepairDetail(r) + ")。"; }},
    {RepairProblem::DoubtfulSound, "the bytes after the data may not be sound",
     [](const RepairResult&) {
         return std::string("データの後のバイトが音かどうか分かりません(データ長の何倍もあります)。");
     }},
    {RepairProblem::TwoDataChunks, "the file has more than one data chunk",
     [](const RepairResult&) {
         return std::string("データチャンクが2つ以上あり、どれを残すか決められません。");
     }},
    {RepairProblem::InputChanged, "the file changed after it was inspected",
     [](const RepairResult&) { return std::string("ファイルが検査の後で変わりました。"); }},
    {RepairProblem::TargetExists, "the target exists",
     [](const RepairResult& r) { return ShowPath(r.outPath) + " はすでにあります。"; }},
    {RepairProblem::TargetIsInput, "the target is the input file",
     [](const RepairResult& r) { return ShowPath(r.outPath) + " は元のファイルです。"; }},
    {RepairProblem::CannotWrite, "the copy could not be written",
     [](const RepairResult& r) { return ShowPath(r.outPath) + ": " + r.detail; }},
};

std::string RepairProblemText(const RepairResult& result) { return RowOf(kRepairProblems, result.problem).text(result); }

// The original and its copy, for a report of many files.
std::string FromInputToCopy(const RepairResult& result)
{
    return ShowPath(result.inputPath) + " → " + ShowPath(result.outPath);
}

}  // namespace

std::string_view RejectionName(Rejection rejection) { return RowOf(kRejections, rejection).name; }

std::string RejectionReason(const Inspection& inspection)
{
    return RowOf(kRejections, inspection.rejection).reason(inspection);
}

std::vector<std::string> RejectionLines(const Inspection& inspection)
{
    return RowOf(kRejections, inspection.rejection).lines(inspection);
}

std::string_view FormatWarningName(FormatWarning warning) { return RowOf(kFormatWarnings, warning).name; }
std::string_view FormatWarningLine(FormatWarning warning) { return RowOf(kFormatWarnings, warning).line; }

std::string_view DamageKindName(DamageKind kind) { return RowOf(kDamage, kind).name; }
bool IsDamageOfAChunk(DamageKind kind) { return RowOf(kDamage, kind).ofAChunk; }
std::string DamageLine(const Damage& damage) { return RowOf(kDamage, damage.kind).line(damage); }
std::vector<Figure> DamageFigures(const Damage& damage) { return RowOf(kDamage, damage.kind).figures(damage); }

std::string DamageLeftOutLine(const DamageCount& leftOut)
{
    return "ほかに同じ破損が " + Number(leftOut.count) + "か所あります(" + std::string(DamageKindName(leftOut.kind)) +
           ")。";
}

std::string_view RepairKindName(RepairKind kind) { return RowOf(kRepairKinds, kind).name; }
std::string RepairStepLine(const RepairStep& step) { return RowOf(kRepairKinds, step.kind).line(step); }
std::vector<Figure> RepairStepFigures(const RepairStep& step) { return RowOf(kRepairKinds, step.kind).figures(step); }
std::string_view RepairStatusName(RepairStatus status) { return RowOf(kRepairStatuses, status).name; }
std::string_view RepairProblemName(RepairProblem problem) { return RowOf(kRepairProblems, problem).name; }

std::string RepairProblemReason(RepairProblem problem)
{
    switch (problem) {
    case RepairProblem::TargetExists: return "同じ名前のファイルがすでにあります。";
    case RepairProblem::TargetIsInput: return "元のファイルそのものです。";
    default: {
        RepairResult result;
        result.problem = problem;
        return RepairProblemText(result);
    }
    }
}

std::string RepairDetail(const RepairResult& result)
{
    if (result.problem != RepairProblem::StillDamaged)
        return result.detail;
    if (result.copyRejection != Rejection::None)
        return std::string(RejectionName(result.copyRejection));
    std::string names;
    for (const DamageKind kind : result.damageLeft)
        names.append(names.empty() ? "" : ", ").append(DamageKindName(kind));
    return names;
}

std::vector<std::string> RepairLines(const RepairResult& result)
{
    std::vector<std::string> lines;
    switch (result.status) {
    case RepairStatus::Repaired:
        for (const RepairStep& step : result.steps)
            lines.push_back(RepairStepLine(step));
        lines.push_back("修復したコピーを保存しました: " + FromInputToCopy(result));
        break;
    case RepairStatus::AlreadyRepaired:
        lines.push_back("同じ内容の修復したコピーがすでにあります: " + FromInputToCopy(result));
        break;
    case RepairStatus::NothingToRepair:
        lines.push_back("修復するところはありません。コピーは作りませんでした。");
        break;
    case RepairStatus::Rejected: lines.push_back("WAVEファイルとして読めないので修復できません。"); break;
    case RepairStatus::CannotRepair: lines.push_back("修復できません: " + RepairProblemText(result)); break;
    case RepairStatus::WriteFailed: lines.push_back("修復したコピーを保存できません: " + RepairProblemText(result)); break;
    }
    return lines;
}

}  // namespace kelvorin
