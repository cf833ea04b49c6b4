/*
 * Turns a ScanReport into the command line's Japanese lines, and into the names its skip reason
 * and warnings take in JSON. ScanLines starts with an empty line, then gives either one line
 * saying why the sound was not read, or the MD5 and the MD5 chunk's verdict followed, when the
 * sound was decoded, by two lines per channel and the loudness lines. The skip reasons sit in one
 * table, so a reason's JSON name and its Japanese phrase are found together by SkipRowOf.
 */
#include "ScanLines.h"

#include "ReportText.h"
#include "ScanFigures.h"
#include "Verdicts.h"

#include <cmath>

namespace kelvorin {

namespace {

using scanfigures::LevelText;
using scanfigures::OptionalText;

struct SkipRow {
    ScanSkip value;
    std::string_view name;
    std::string_view why;  // in the line
};

// One row per ScanSkip: the JSON name and the phrase placed inside the not-scanned line; None has
// both empty.
constexpr SkipRow kSkips[] = {
    {ScanSkip::None, "", ""},
    {ScanSkip::Rejected, "rejected", "ファイルが異常です"},
    {ScanSkip::NoData, "no-data", "データチャンクがありません"},
    {ScanSkip::Compressed, "compressed", "圧縮された音声です"},
    {ScanSkip::NoLayout, "unknown-layout", "サンプルの形式が読めません"},
    {ScanSkip::Unreadable, "unreadable", "ファイルが読めません"},
    {ScanSkip::ReadFailed, "read-failed", "データの途中でファイルが読めなくなりました"},
    {ScanSkip::Changed, "changed", "検査の間にファイルが変わりました"},
    {ScanSkip::Cancelled, "cancelled", "取り消されました"},
    {ScanSkip::NoMd5, "no-md5", "MD5を計算するライブラリが読み込めません"},
};

const SkipRow& SkipRowOf(ScanSkip skip)
{
    for (const SkipRow& row : kSkips)
        if (row.value == skip)
            return row;
    // A value missing from the table falls back to the None row, whose name and phrase are empty.
    return kSkips[0];
}

std::string Decimal(double value) { return report::FormatSeconds(value); }

// Empty when no time is known, so the count stands alone; a first time of 2.5 s gives "(最初
// 2.50秒)".
std::string TimeText(const std::optional<double>& seconds)
{
    return seconds ? "(最初 " + report::SecondsText(seconds) + ")" : std::string();
}

// Said only where there are any: most files have none.
std::string InvalidText(const ChannelLevels& ch)
{
    if (ch.invalidSamples == 0)
        return {};
    return "、無効なサンプル " + std::to_string(ch.invalidSamples) + "個" + TimeText(ch.firstInvalidSeconds);
}

// Why the sound was not scanned, with the system's words where it gave any.
std::string SkipText(const ScanReport& report)
{
    std::string why(SkipRowOf(report.skip).why);
    // The system's own words follow the fixed phrase after a full-width dash.
    if (!report.reason.empty())
        why += "－ " + report.reason;
    return why;
}

std::string ChannelName(std::size_t index) { return "チャンネル" + std::to_string(index + 1) + "－ "; }

void AppendChannelLines(const ScanReport& report, std::vector<std::string>& lines)
{
    for (std::size_t c = 0; c < report.channels.size(); ++c) {
        const ChannelLevels& ch = report.channels[c];
        // A peak of 0.5 reads 20·log10(0.5) = -6.0206, written "-6.02dBFS"; a zero peak reads なし.
        std::string levels = ChannelName(c) + "ピーク " + LevelText(ch.peak, "dBFS");
        if (ch.truePeak)
            levels += "、トゥルーピーク " + LevelText(*ch.truePeak, "dBTP");
        // The DC offset keeps six decimals where the other figures keep two, and one that rounds
        // to zero is written without a minus sign.
        levels += "、RMS " + LevelText(ch.rms, "dBFS") + "、直流成分 " + report::FormatDecimal(ch.dcOffset, 6);
        lines.push_back(levels);
        // The channel's second line holds the counts and the silences; each first-occurrence time
        // is added only when it is known.
        lines.push_back(ChannelName(c) + "クリップ " + std::to_string(ch.clippedRuns) + "か所" +
                        TimeText(ch.firstClipSeconds) + "、先頭の無音 " +
                        report::SecondsText(ch.leadingSilenceSeconds) + "、末尾の無音 " +
                        report::SecondsText(ch.trailingSilenceSeconds) + "、途切れ " + std::to_string(ch.dropouts) +
                        "か所" + TimeText(ch.firstDropoutSeconds) + InvalidText(ch));
    }
}

void AppendLoudnessLines(const ScanReport& report, std::vector<std::string>& lines)
{
    if (!report.loudness) {
        lines.emplace_back("ラウドネス－ 測っていません");
        return;
    }
    const LoudnessFigures& m = *report.loudness;
    lines.push_back("ラウドネス－ 統合 " + OptionalText(m.integratedLufs, "LUFS") + "、レンジ " +
                    OptionalText(m.rangeLu, "LU") + "、最大モーメンタリー " +
                    OptionalText(m.maxMomentaryLufs, "LUFS") + "、最大ショートターム " +
                    OptionalText(m.maxShortTermLufs, "LUFS") + "、トゥルーピーク " +
                    OptionalText(m.truePeakDbtp, "dBTP"));
    // Without a bext chunk's stored loudness there is nothing to compare, so only the measured
    // line is written.
    if (!report.stored)
        return;
    std::string line = "bextのラウドネス－ ";
    std::string differing;
    bool first = true;
    // Each stored value is shown with the measured one beside it; the labels of those that differ
    // are gathered for one warning line after.
    for (const scanfigures::StoredPair& p : scanfigures::StoredPairs(*report.stored, m)) {
        line += std::string(first ? "" : "、") + p.label + " " + OptionalText(p.stored, p.unit) + "(測定 " +
                OptionalText(p.measured, p.unit) + ")";
        first = false;
        if (p.Differs())
            differing += std::string(differing.empty() ? "" : "、") + p.label;
    }
    lines.push_back(line);
    if (!differing.empty())
        lines.push_back("bextのラウドネス値が測定値と" + Decimal(kLoudnessTolerance) + "より大きく違います(" +
                        differing + ")。");
}

}  // namespace

std::string_view ScanSkipName(ScanSkip skip) { return SkipRowOf(skip).name; }

std::vector<std::string> ScanLines(const ScanReport& report)
{
    std::vector<std::string> lines{""};
    // Without an MD5 nothing past the reason is reported: no MD5 line, no chunk verdict, no
    // levels.
    if (!report.md5) {
        lines.push_back("音声データは検査していません(" + SkipText(report) + ")。");
        return lines;
    }
    lines.push_back("音声データのMD5－ " + Md5Hex(*report.md5));
    if (report.md5Chunk) {
        // No stored value means the chunk was not 16 bytes, as the line says, so no comparison is
        // made.
        if (!report.storedMd5) {
            lines.emplace_back("MD5チャンク－ 16バイトではないので比べていません");
        } else if (report.Md5Mismatch()) {
            // A Damage built here lets DamageLine word the mismatch exactly as the damage table
            // does, with the chunk's offset as its figure.
            Damage damage;
            damage.kind = DamageKind::Md5Mismatch;
            damage.chunk = *report.md5Chunk;
            lines.push_back(DamageLine(damage));
        } else {
            lines.emplace_back("MD5チャンク－ 一致しています");
        }
    }
    if (!report.Scanned()) {
        // Hashed, not decoded.
        lines.push_back("レベルとラウドネスは測っていません(" + SkipText(report) + ")。");
        return lines;
    }
    AppendChannelLines(report, lines);
    AppendLoudnessLines(report, lines);
    return lines;
}

// Names come in a fixed order: changed, MD5 mismatch, then clipping, dropouts and invalid samples
// once each however many channels show them, then bext-loudness.
std::vector<std::string> ScanWarningNames(const ScanReport& report)
{
    std::vector<std::string> names;
    if (report.skip == ScanSkip::Changed)
        names.emplace_back("changed-while-scanned");
    if (report.Md5Mismatch())
        names.emplace_back(DamageKindName(DamageKind::Md5Mismatch));
    bool clipping = false, dropouts = false, invalid = false;
    for (const ChannelLevels& ch : report.channels) {
        clipping = clipping || ch.clippedRuns > 0;
        dropouts = dropouts || ch.dropouts > 0;
        invalid = invalid || ch.invalidSamples > 0;
    }
    if (clipping)
        names.emplace_back("clipping");
    if (dropouts)
        names.emplace_back("dropouts");
    if (invalid)
        names.emplace_back("invalid-samples");
    // A copy holding only the loudness and stored values, everything else default-constructed,
    // asks CountScanWarnings about the bext comparison alone.
    ScanReport loudnessOnly;
    loudnessOnly.loudness = report.loudness;
    loudnessOnly.stored = report.stored;
    if (CountScanWarnings(loudnessOnly) > 0)
        names.emplace_back("bext-loudness");
    return names;
}

}  // namespace kelvorin
