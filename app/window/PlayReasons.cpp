/*
 * Turns a press of Play that makes no sound into the report's line. PlayProblemLine looks the
 * problem up in a table of reasons and puts the cannot-play prefix before it. PlayProblemOf maps a
 * failed repair of a damaged file onto a playback problem, so that failure is reported through the
 * same table.
 */
#include "PlayReasons.h"

#include <string_view>

namespace kelvorin {

namespace {

struct PlayReason {
    PlayProblem problem;
    std::string_view text;
};

// One row per reason, each a sentence ending as the report's reasons do;
// the 64MiB is the Windows player's limit for a sound
// held in memory (Win32SoundService::kMemoryPlaybackLimit).
constexpr PlayReason kPlayReasons[] = {
    {PlayProblem::NoDevice, "音を出す装置が見つかりません。"},
    {PlayProblem::Unplayable, "この形式の音はこのシステムでは再生できません。"},
    {PlayProblem::DeviceRefuses, "音を出す装置がこの形式を受け付けません。"},
    {PlayProblem::NoStreamRate, "圧縮された音の１秒あたりのバイト数か最小データ長が0です。"},
    {PlayProblem::TooLarge, "壊れたファイルを直して再生できるのは64MiBまでです。"},
    {PlayProblem::FileGone, "ファイルが見つかりません。"},
    {PlayProblem::CannotRead, "ファイルを読めません。"},
    {PlayProblem::FileChanged, "ファイルが調べた後で変わりました。"},
    {PlayProblem::NoSound, "再生できる音のデータがありません。"},
    {PlayProblem::TwoSounds, "データチャンクが2つ以上あり、どれを再生するか決められません。"},
    {PlayProblem::ServiceError, "システムの再生機能がエラーを返しました。"},
};

constexpr std::string_view kCannotPlay = "再生できません－ ";

}  // namespace

std::string PlayProblemLine(PlayProblem problem)
{
    std::string line(kCannotPlay);
    for (const PlayReason& reason : kPlayReasons)
        if (reason.problem == problem)
            return line.append(reason.text);
    // A problem with no row, such as PlayProblem::None, falls back to the table's last row, the
    // service error's reason.
    return line.append(kPlayReasons[std::size(kPlayReasons) - 1].text);
}

PlayProblem PlayProblemOf(RepairProblem problem)
{
    switch (problem) {
    case RepairProblem::None: return PlayProblem::None;
    case RepairProblem::NoData:
    // Missing data and a cut format chunk both leave nothing to play, so both read as no sound.
    case RepairProblem::FormatCut: return PlayProblem::NoSound;
    case RepairProblem::NeedsRf64: return PlayProblem::Unplayable;
    case RepairProblem::InputChanged: return PlayProblem::FileChanged;
    case RepairProblem::TwoDataChunks: return PlayProblem::TwoSounds;
    // Any other repair problem is reported as the system's playback error.
    default: return PlayProblem::ServiceError;
    }
}

}  // namespace kelvorin
