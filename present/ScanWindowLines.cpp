#include "ScanWindowLines.h"

#include "ReportText.h"
#include "Verdicts.h"

#include <cmath>
#include <string_view>

namespace kelvorin {

namespace {

constexpr std::string_view kIndent = "　";

// A level in decibels of full scale, or "なし" for no sound at all.
std::string ShownLevel(double level, std::string_view unit)
{
    if (!(level > 0))
        return "なし";
    return report::FormatSeconds(20 * std::log10(level)).append(unit);
}

std::string ShownFigure(const std::optional<double>& value, std::string_view unit)
{
    return value ? report::FormatSeconds(*value).append(unit) : std::string("なし");
}

std::string ShownCount(std::int64_t count, const std::optional<double>& first)
{
    std::string text = std::to_string(count) + "か所";
    if (count > 0 && first)
        text += "(最初 " + report::SecondsText(first) + ")";
    return text;
}

class MarkedLines {
public:
    void Add(std::string line, bool marked = false)
    {
        if (marked)
            out_.marked.push_back(out_.lines.size());
        out_.lines.push_back(std::move(line));
    }
    void AddIndented(const std::string& line, bool marked = false) { Add(std::string(kIndent) + line, marked); }
    WindowScanLines Take() { return std::move(out_); }

private:
    WindowScanLines out_;
};

void AddChannels(const ScanReport& report, MarkedLines& lines)
{
    for (std::size_t c = 0; c < report.channels.size(); ++c) {
        const ChannelLevels& ch = report.channels[c];
        lines.Add("チャンネル" + std::to_string(c + 1) + "－");
        lines.AddIndented("ピーク " + ShownLevel(ch.peak, "dBFS") + "、RMS " + ShownLevel(ch.rms, "dBFS"));
        if (ch.truePeak)
            lines.AddIndented("トゥルーピーク " + ShownLevel(*ch.truePeak, "dBTP"));
        lines.AddIndented("直流成分 " + report::FormatDecimal(ch.dcOffset, 6));
        lines.AddIndented("クリップ " + ShownCount(ch.clippedRuns, ch.firstClipSeconds), ch.clippedRuns > 0);
        lines.AddIndented("先頭の無音 " + report::SecondsText(ch.leadingSilenceSeconds) + "、末尾の無音 " +
                          report::SecondsText(ch.trailingSilenceSeconds));
        lines.AddIndented("途切れ " + ShownCount(ch.dropouts, ch.firstDropoutSeconds), ch.dropouts > 0);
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
    lines.AddIndented("統合 " + ShownFigure(m.integratedLufs, "LUFS") + "、レンジ " + ShownFigure(m.rangeLu, "LU"));
    lines.AddIndented("最大モーメンタリー " + ShownFigure(m.maxMomentaryLufs, "LUFS"));
    lines.AddIndented("最大ショートターム " + ShownFigure(m.maxShortTermLufs, "LUFS"));
    lines.AddIndented("トゥルーピーク " + ShownFigure(m.truePeakDbtp, "dBTP"));
    if (!report.stored)
        return;
    const LoudnessFigures& s = *report.stored;
    struct Pair {
        const char* label;
        const std::optional<double>& stored;
        const std::optional<double>& measured;
        const char* unit;
    };
    const Pair pairs[] = {{"統合", s.integratedLufs, m.integratedLufs, "LUFS"},
                          {"レンジ", s.rangeLu, m.rangeLu, "LU"},
                          {"トゥルーピーク", s.truePeakDbtp, m.truePeakDbtp, "dBTP"},
                          {"最大モーメンタリー", s.maxMomentaryLufs, m.maxMomentaryLufs, "LUFS"},
                          {"最大ショートターム", s.maxShortTermLufs, m.maxShortTermLufs, "LUFS"}};
    lines.Add("bextのラウドネス－");
    bool anyOff = false;
    for (const Pair& p : pairs) {
        const bool off = p.stored && p.measured && std::fabs(*p.stored - *p.measured) > kLoudnessTolerance;
        lines.AddIndented(std::string(p.label) + " " + ShownFigure(p.stored, p.unit) + "(測定 " +
                              ShownFigure(p.measured, p.unit) + ")",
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
