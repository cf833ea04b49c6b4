#pragma once

#include "toolkit/Twips.h"

#include <string_view>

// The main window's layout in twips. The window's row is its client area on
// the screen; the controls' rows are relative to the client area.
namespace kelvorin::form1 {

inline constexpr std::string_view kCaption = "Kelvorin";
inline constexpr std::string_view kCommand1Caption = "再生！";
inline constexpr std::string_view kCopyCaption = "コピー";
inline constexpr std::string_view kSelectAllCaption = "すべて選択";
inline constexpr std::string_view kRepairCopyCaption = "修復したコピーを保存…";
inline constexpr std::string_view kDetailsCaption = "詳細…";
inline constexpr std::string_view kOpenCaption = "開く…";
inline constexpr std::string_view kStopCaption = "停止";
inline constexpr std::string_view kScanCaption = "音を検査";
// Once a scan has read every sample: the strip from its envelope, or from
// one sample per column as before the scan. One of the two is offered.
inline constexpr std::string_view kEnvelopeCaption = "波形を包絡線で表示";
inline constexpr std::string_view kPicksCaption = "波形を1列1サンプルで表示";

// The menu's access keys, in the order of the captions above.
inline constexpr char kRepairCopyKey = 'R';
inline constexpr char kDetailsKey = 'D';
inline constexpr char kOpenKey = 'O';
inline constexpr char kStopKey = 'S';
inline constexpr char kScanKey = 'K';
inline constexpr char kWaveKey = 'W';  // both of the strip's two

// The scan's progress, beside the window while it reads the sound.
inline constexpr std::string_view kScanningCaption = "音声データを検査しています…";
inline constexpr std::string_view kCancelCaption = "キャンセル";
// Why a scan did not start, in the words of the scan's own lines.
inline constexpr std::string_view kScanFileChanged = "音声データは検査していません(ファイルが調べた後で変わりました)。";
inline constexpr std::string_view kScanFileGone = "音声データは検査していません(ファイルが見つかりません)。";

// The open dialog's file types; the dialog shows the patterns after the name.
// The names the installer registers, in any case.
inline constexpr std::string_view kWaveFilesFilter = "WAVE ファイル";
inline constexpr std::string_view kWaveFilesPatterns = "*.wav;*.wave;*.bwf;*.rf64";
// The save dialog's one type: a repaired copy is always a .wav.
inline constexpr std::string_view kRepairedFilePatterns = "*.wav";
inline constexpr std::string_view kAllFilesFilter = "すべてのファイル";
inline constexpr std::string_view kAllFilesPatterns = "*";

// Under the rejection line when the window was started without a file; two
// lines, so that the fixed list shows them whole.
inline constexpr std::string_view kOpenHint[] = {"ファイルを開くには Ctrl+O を押すか、",
                                                 "ここにファイルをドロップしてください。"};
// After the report, one line for each other file of those given together;
// Enter or a double-click on it shows its report.
inline constexpr std::string_view kOtherFile = "ほかのファイル－ ";
// After the report, when the user's policy file cannot be used.
inline constexpr std::string_view kPolicyUnusable = "規定ファイルを使えません－ ";
// Before the path, which may run past the list's edge: whole, damaged, or no
// WAVE file that can be read.
inline constexpr std::string_view kOtherWhole = "【正常】";
inline constexpr std::string_view kOtherDamaged = "【破損あり】";
inline constexpr std::string_view kOtherRejected = "【異常】";

// The line under the report of a file that cannot be read: the system's
// reason, in its own words.
inline constexpr std::string_view kReason = "理由－ ";
// After the size in bytes of a file too short to hold a WAVE header.
inline constexpr std::string_view kTooSmallReason = "バイトしかなく、WAVEファイルのヘッダーに足りません。";

// The details window: its caption after the chunk's id, and the lines above
// what the chunk's body says.
inline constexpr std::string_view kDetailsWindowCaption = " の詳細 - Kelvorin";
inline constexpr std::string_view kDetailsId = "データテキスト－ ";
inline constexpr std::string_view kDetailsOffset = "位置－ ";
inline constexpr std::string_view kDetailsSize = "データ長－ ";

inline constexpr TwipsRect kForm1 = {1485, 1455, 6630, 5040};
inline constexpr TwipsRect kList1 = {0, 0, 5295, 3480};
inline constexpr TwipsRect kCommand1 = {5400, 120, 1095, 495};
inline constexpr TwipsRect kPicture1 = {0, 3480, 6615, 1560};

}  // namespace kelvorin::form1
