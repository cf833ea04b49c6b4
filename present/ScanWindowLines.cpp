/*
 * Lays the scan's figures out for the window's narrow list: headings with indented lines under
 * them, plus the indexes of the lines that make a file fail. MarkedLines gathers both as lines are
 * added, and Take hands them over once the last line is in. A report that was not decoded falls
 * back to ScanLines' lines as they are, with nothing marked.
 */
#include "ScanWindowLines.h"

#include "ReportText.h"
#include "ScanFigures.h"
#include "Verdicts.h"

#include <cmath>
#include <string_view>

namespace kelvorin {

namespace {

using scanfigures::LevelText;
using scanfigures::OptionalText;

// A full-width space, the indent of every line under a heading.
constexpr std::string_view kIndent = "　";

// Three runs first seen at 1.5 s give "3か所(最初 1.50秒)"; a zero count never shows a time, even when
// one is given.
std::string ShownCount(std::int64_t count, const std::optional<double>& first, std::string_view unit = "か所")
{
    std::string text = std::to_string(count).append(unit);
    if (count > 0 && first)
        text += "(最初 " + report::SecondsText(first) + ")";
    return text;
}

class MarkedLines {
public:
    void Add(std::string line, bool marked = false)
    {
        // The index is taken before the push, so it is the position the line is about to occupy.
        if (marked)
            out_.marked.push_back(out_.lines.size());
        out_.lines.push_back(std::move(line));
    }
    void AddIndented(const std::string& line, bool marked = false) { Add(std::string(kIndent) + line, marked); }
    // Moves the result out, so it is meant to be called once, after the last Add.
    WindowScanLines Take() { return std::move(out_); }

private:
    WindowScanLines out_;
};

void AddChannels(const ScanReport& report, MarkedLines& lines)
{
    for (std::size_t c = 0; c < report.channels.size(); ++c) {
        const ChannelLevels& ch = report.channels[c];
        lines.Add("チャンネル" + std::to_string(c + 1) + "－");
        lines.AddIndented("ピーク " + LevelText(ch.peak, "dBFS") + "、RMS " + LevelText(ch.rms, "dBFS"));
        if (ch.truePeak)
            lines.AddIndented("トゥルーピーク " + LevelText(*ch.truePeak, "dBTP"));
        lines.AddIndented("直流成分 " + report::FormatDecimal(ch.dcOffset, 6));
        // The clipping and dropout lines always appear, but are marked only when their count is
        // above zero.
        lines.AddIndented("クリップ " + ShownCount(ch.clippedRuns, ch.firstClipSeconds), ch.clippedRuns > 0);
        lines.AddIndented("先頭の無音 " + report::SecondsText(ch.leadingSilenceSeconds) + "、末尾の無音 " +
                          report::SecondsText(ch.trailingSilenceSeconds));
        lines.AddIndented("途切れ " + ShownCount(ch.dropouts, ch.firstDropoutSeconds), ch.dropouts > 0);
        // Said only where there are any, as on the command line.
        if (ch.invalidSamples > 0)
            lines.AddIndented("無効なサンプル " + ShownCount(ch.invalidSamples, ch.firstInvalidSeconds, "個"), true);
    }
}

void AddLoudness(const ScanReport& report, MarkedLines& lines)
{
    if (!report.loudness) {
        lines.Add("ラウドネス－ 測っていません");
        return;
    }
    const LoudnessFigures& m = *report.loudness;
    lines.Add("ラウドネス－");
    lines.AddIndented("統合 " + OptionalText(m.integratedLufs, "LUFS") + "、レンジ " + OptionalText(m.rangeLu, "LU"));
    lines.AddIndented("最大モーメンタリー " + OptionalText(m.maxMomentaryLufs, "LUFS"));
    lines.AddIndented("最大ショートターム " + OptionalText(m.maxShortTermLufs, "LUFS"));
    lines.AddIndented("トゥルーピーク " + OptionalText(m.truePeakDbtp, "dBTP"));
    if (!report.stored)
        return;
    lines.Add("bextのラウドネス－");
    bool anyOff = false;
    for (const scanfigures::StoredPair& p : scanfigures::StoredPairs(*report.stored, m)) {
        // A value missing on either side never marks its line.
        const bool off = p.Differs();
        lines.AddIndented(std::string(p.label) + " " + OptionalText(p.stored, p.unit) + "(測定 " +
                              OptionalText(p.measured, p.unit) + ")",
                          off);
        anyOff = anyOff || off;
    }
    // Which values differ the marked lines above show.
    if (anyOff)
        lines.Add("bextのラウドネスが測定値と" + report::FormatSeconds(kLoudnessTolerance) + "より大きく違います。",
                  true);
}

}  // namespace

WindowScanLines ScanLinesForWindow(const ScanReport& report)
{
    if (!report.Scanned())
        return {ScanLines(report), {}};
    MarkedLines lines;
    // The empty first line matches ScanLines, which starts the same way.
    lines.Add("");
    // The 32 digits alone fill the list's width: they get a line of their own.
    lines.Add("音声データのMD5－");
    lines.AddIndented(Md5Hex(*report.md5));
    if (report.md5Chunk) {
        if (!report.storedMd5) {
            lines.Add("MD5チャンク－ 16バイトではないので比べていません");
        } else if (report.Md5Mismatch()) {
            Damage damage;
            damage.kind = DamageKind::Md5Mismatch;
            damage.chunk = *report.md5Chunk;
            // Worded by DamageLine as on the command line, and marked so it is drawn like a damage
            // line.
            lines.Add(DamageLine(damage), true);
        } else {
            lines.Add("MD5チャンク－ 一致しています");
        }
    }
    AddChannels(report, lines);
    AddLoudness(report, lines);
    return lines.Take();
}

}  // namespace kelvorin
