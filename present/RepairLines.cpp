/*
 * Turns a repair's outcome into Japanese report lines: for a repaired file, one line per step
 * taken and then the copy's path, or otherwise one line saying why no copy was made. StepLine
 * words each step from its kind, its byte counts and whether it touched ds64; ProblemText words
 * the reason for CannotRepair and WriteFailed from result.problem, adding the output path or
 * detail where the problem calls for them.
 */
#include "RepairLines.h"

#include "platform/Text.h"

namespace kelvorin {

namespace {

// Byte counts are shown as plain decimal digits.
std::string Number(std::uint64_t value) { return std::to_string(value); }

std::string StepLine(const RepairStep& step)
{
    // Steps on sizes held in the ds64 chunk carry a ds64 prefix; the others have none.
    const std::string where = step.inDs64 ? "ds64の" : "";
    switch (step.kind) {
    case RepairKind::UnfinishedData:
    case RepairKind::CutData:
    case RepairKind::WrappedData:
        // from and to are the lengths before and after, with a parenthetical added when padByte is
        // set.
        return "修復: " + where + "データ長を " + Number(step.from) + " から " + Number(step.to) + "バイトにしました" +
               (step.padByte ? "(埋め草1バイト付き)。" : "。");
    case RepairKind::DroppedChunk:
        return "修復: 途中で切れたチャンク " + DecodeChunkId(step.chunk.id) + "(" + Number(step.from) + "バイト中 " +
               Number(step.to) + "バイト)を除きました。";
    case RepairKind::ToRf64: return "修復: 4GiBを超えるサイズを書けるよう、RF64にしてds64チャンクを加えました。";
    case RepairKind::TrailingBytes: return "修復: RIFFの終わりの後の " + Number(step.to) + "バイトを除きました。";
    case RepairKind::RiffSize:
        return "修復: " + where + "RIFFのサイズを " + Number(step.from) + " から " + Number(step.to) +
               "バイトにしました。";
    }
    // Reached only for a kind outside the listed cases, giving an empty line.
    return {};
}

std::string ProblemText(const RepairResult& result)
{
    const std::string out = ShowPath(result.outPath);
    switch (result.problem) {
    case RepairProblem::None: return {};
    case RepairProblem::NoData: return "データチャンクがありません。";
    case RepairProblem::FormatCut: return "フォーマットチャンクが途中で切れています。";
    case RepairProblem::NeedsRf64: return "コピーが4GiBを超えます(RF64でなければ書けません)。";
    case RepairProblem::StillDamaged: return "修復したコピーにまだ破損がありました(" + result.detail + ")。";
    case RepairProblem::InputChanged: return "ファイルが検査の後で変わりました。";
    case RepairProblem::TargetExists: return out + " はすでにあります。";
    case RepairProblem::TargetIsInput: return out + " は元のファイルです。";
    case RepairProblem::CannotWrite: return out + ": " + result.detail;
    }
    // Reached only for a problem outside the listed cases, giving an empty text.
    return {};
}

}  // namespace

// Repaired lists every step before the saved path; each other status gives a single line.
std::vector<std::string> RepairLines(const RepairResult& result)
{
    std::vector<std::string> lines;
    switch (result.status) {
    case RepairStatus::Repaired:
        for (const RepairStep& step : result.steps)
            lines.push_back(StepLine(step));
        lines.push_back("修復したコピーを保存しました: " + ShowPath(result.outPath));
        break;
    case RepairStatus::NothingToRepair:
        lines.push_back("修復するところはありません。コピーは作りませんでした。");
        break;
    case RepairStatus::Rejected: lines.push_back("WAVEファイルとして読めないので修復できません。"); break;
    case RepairStatus::CannotRepair: lines.push_back("修復できません: " + ProblemText(result)); break;
    case RepairStatus::WriteFailed: lines.push_back("修復したコピーを保存できません: " + ProblemText(result)); break;
    }
    return lines;
}

}  // namespace kelvorin
