/*
 * Folds each file's FileRecord into counters as Add is called, then renders the totals either as
 * one JSON line or as Japanese text. Add may run any number of times before JsonLine or Text; both
 * only read the state, so they can be called again at any point. The maps are ordered, so both
 * outputs list names and rate and depth pairs in ascending key order, and the ordered JSON keeps
 * its keys in the order they are set.
 */
#include "RunSummary.h"

#include "ReportText.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace kelvorin {

namespace {

using Json = nlohmann::ordered_json;

// An empty map still gives an empty object {} rather than null, so every key in the JSON keeps one
// type.
Json CountsObject(const std::map<std::string, std::int64_t>& counts)
{
    Json object = Json::object();
    for (const auto& [name, count] : counts)
        object[name] = count;
    return object;
}

// A 44100 Hz, 16-bit file is keyed "44100/16"; a file lacking either value is counted under 0 for
// it, as Add stores it.
std::string RateAndDepthKey(const std::pair<std::int64_t, std::int64_t>& key)
{
    return std::to_string(key.first) + "/" + std::to_string(key.second);
}

// "whole 8、damaged 1": each name and its count.
std::string CountsText(const std::map<std::string, std::int64_t>& counts)
{
    std::string text;
    for (const auto& [name, count] : counts) {
        if (!text.empty())
            text += "、";
        // An empty name reads as 不明 so a blank encoding still shows, and a map with no entries at
        // all reads なし.
        text += (name.empty() ? std::string(report::kUnknown) : name) + " " + std::to_string(count);
    }
    return text.empty() ? "なし" : text;
}

}  // namespace

void RunSummary::Add(const FileRecord& record)
{
    ++files_;
    if (record.pass) {
        ++passed_;
    } else if (failing_.size() < kMostFailingListed) {
        failing_.push_back({record.path, record.problems});
    } else {
        ++failingLeftOut_;
    }
    ++verdicts_[std::string(VerdictName(record.verdict))];
    for (const std::string& kind : record.damage)
        ++damage_[kind];
    // A rejected file adds nothing to the encoding or rate and depth counts; for the others, a
    // missing rate or depth counts as 0.
    if (record.verdict != Verdict::Rejected) {
        ++encodings_[record.encoding];
        ++ratesAndDepths_[{record.sampleRate.value_or(0), record.bits.value_or(0)}];
    }
    // A NaN or infinite time would spoil the total for every later file, so only finite times are
    // added.
    if (record.playableTime && std::isfinite(*record.playableTime))
        playableSeconds_ += *record.playableTime;
    if (record.scanned) {
        ++scanned_;
        // These count files, not runs: a file with 12 clipped runs adds 1.
        clipping_ += record.clippedRuns > 0 ? 1 : 0;
        dropouts_ += record.dropouts > 0 ? 1 : 0;
    }
    missLoudness_ += record.missesLoudness ? 1 : 0;
}

std::string RunSummary::JsonLine() const
{
    Json summary = Json::object();
    summary["files"] = files_;
    summary["passed"] = passed_;
    summary["failed"] = files_ - passed_;
    summary["verdicts"] = CountsObject(verdicts_);
    summary["damage"] = CountsObject(damage_);
    summary["encodings"] = CountsObject(encodings_);
    Json rates = Json::object();
    for (const auto& [key, count] : ratesAndDepths_)
        rates[RateAndDepthKey(key)] = count;
    summary["rates_and_depths"] = std::move(rates);
    // Rounded to milliseconds: 12.34567 s becomes 12345.67, rounds to 12346, and is written as
    // 12.346.
    summary["playable_time"] = std::round(playableSeconds_ * 1000) / 1000;
    Json failing = Json::array();
    for (const Failing& file : failing_)
        failing.push_back(Json{{"path", file.path}, {"problems", file.problems}});
    summary["failing"] = std::move(failing);
    summary["failing_left_out"] = failingLeftOut_;
    summary["scanned"] = scanned_;
    summary["clipping"] = clipping_;
    summary["dropouts"] = dropouts_;
    summary["missed_loudness"] = missLoudness_;
    summary["options"] = options_;
    // Indent -1 keeps the whole summary on one line, and invalid UTF-8 in a path is replaced
    // rather than making dump throw.
    return Json{{"summary", std::move(summary)}}.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string RunSummary::Text() const
{
    std::string text = "==> 集計 <==\n";
    text += "ファイル数－ " + std::to_string(files_) + "(合格 " + std::to_string(passed_) + "、不合格 " +
            std::to_string(files_ - passed_) + ")\n";
    text += "判定－ " + CountsText(verdicts_) + "\n";
    text += "損傷－ " + CountsText(damage_) + "\n";
    text += "符号化－ " + CountsText(encodings_) + "\n";
    std::string ratesText;
    for (const auto& [key, count] : ratesAndDepths_) {
        if (!ratesText.empty())
            ratesText += "、";
        ratesText += std::to_string(key.first) + "Hz/" + std::to_string(key.second) + "ビット " + std::to_string(count);
    }
    text += "サンプリングレート・ビット－ " + (ratesText.empty() ? std::string("なし") : ratesText) + "\n";
    text += "再生できる時間－ " + report::FormatSeconds(playableSeconds_) + std::string(report::kSeconds) + "\n";
    // Written only when at least one file was scanned; the loudness count here also includes
    // unscanned files.
    if (scanned_ > 0)
        text += "音を読んだファイル－ " + std::to_string(scanned_) + "(クリップ " + std::to_string(clipping_) +
                "、ドロップアウト " + std::to_string(dropouts_) + "、ラウドネスが規定外 " +
                std::to_string(missLoudness_) + ")\n";
    if (!failing_.empty()) {
        text += "不合格のファイル－\n";
        for (const Failing& file : failing_) {
            text += "  " + file.path;
            std::string problems;
            for (const std::string& problem : file.problems)
                problems += (problems.empty() ? "" : "; ") + problem;
            text += " (" + problems + ")\n";
        }
        if (failingLeftOut_ > 0)
            text += "  ほかに " + std::to_string(failingLeftOut_) + " ファイル\n";
    }
    return text;
}

}  // namespace kelvorin
