#pragma once

#include "platform/FileSystem.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The report's fixed texts, UTF-8. The dashes are full-width (U+FF0D) and are
// followed by an ASCII space; the quotation marks in the two header messages
// are ASCII and belong to the text.
namespace kelvorin::report {

inline constexpr std::string_view kRejection = "WAVEファイルが異常です";
inline constexpr std::string_view kCannotOpen = "ファイルを開けません－ ";
inline constexpr std::string_view kName = "ファイル名－ ";
inline constexpr std::string_view kSize = "ファイルサイズ－ ";
inline constexpr std::string_view kDate = "ファイルの日付－ ";
inline constexpr std::string_view kNoRiffTag = "ヘッダーが \"RIFF\" になっていません";
inline constexpr std::string_view kNoWaveFmtTag = "データヘッダーが \"WAVEfmt \" になっていません。";
inline constexpr std::string_view kFormat = "ファイル形式－ ";
inline constexpr std::string_view kPcm = "(PCM)";
inline constexpr std::string_view kNotPcm = "(PCMでない)";
inline constexpr std::string_view kChannels = "チャンネル数－ ";
inline constexpr std::string_view kMono = "(モノラル)";
inline constexpr std::string_view kStereo = "(ステレオ)";
inline constexpr std::string_view kRate = "サンプリングレート－ ";
inline constexpr std::string_view kHertz = "Hz";
inline constexpr std::string_view kBytesPerSecond = "１秒あたりのバイト数－ ";
inline constexpr std::string_view kBlock = "最小データ長－ ";
inline constexpr std::string_view kBytes = "バイト";
inline constexpr std::string_view kBits = "サンプリングビット数－ ";
inline constexpr std::string_view kBitUnit = "ビット";
inline constexpr std::string_view kEncoding = "符号化－ ";
inline constexpr std::string_view kContainer = "コンテナ－ ";
inline constexpr std::string_view kWarningRate = "サンプリングレート・ビット、１秒あたりのバイト数が矛盾してます。";
inline constexpr std::string_view kWarningBlock = "チャンネル数、サンプリングビット、最小データ長が矛盾してます。";
inline constexpr std::string_view kWarningFact = "factチャンクのサンプル数とデータ長が矛盾してます。";
inline constexpr std::string_view kWarningDs64 = "ds64チャンクのサンプル数とデータ長が矛盾してます。";
inline constexpr std::string_view kWarningNoStreamRate =
    "圧縮形式なのに１秒あたりのバイト数か最小データ長が0以下です(再生できないプレーヤーがあります)。";
inline constexpr std::string_view kWarningNegative =
    "チャンネル数かサンプリングレートが負の値になっているので、再生時間は分かりません。";
inline constexpr std::string_view kChunkId = "データテキスト－ ";
inline constexpr std::string_view kChunkSize = "データ長－ ";
inline constexpr std::string_view kPlayingTime = "再生時間 － ";
inline constexpr std::string_view kSeconds = "秒";
inline constexpr std::string_view kUnknown = "不明";
inline constexpr std::string_view kNoStrip = "この符号化形式の波形は表示できません。";

// "YYYY/MM/DD HH:MM:SS", zero-padded.
std::string FormatDateTime(const LocalDateTime& t);
// "1.00秒", or "不明" for a time that cannot be known.
std::string SecondsText(const std::optional<double>& seconds);
// A Japanese reason as a sentence: "。" added unless it ends one already, so
// that the system's words and the program's own end alike; a reason ending
// in ASCII (a system's English) stays as it is.
std::string EndSentence(std::string reason);
// `places` decimals rounded as printf's "%.*f", "." as the point, no
// grouping, and no sign on a value that rounds to zero.
std::string FormatDecimal(double value, int places);
// Two decimals rounded as printf's "%.2f", "." as the point, no grouping,
// whatever the user's locale.
std::string FormatSeconds(double seconds);

}  // namespace kelvorin::report
