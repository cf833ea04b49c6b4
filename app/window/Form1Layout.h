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

inline constexpr TwipsRect kForm1 = {1485, 1455, 6630, 5040};
inline constexpr TwipsRect kList1 = {0, 0, 5295, 3480};
inline constexpr TwipsRect kCommand1 = {5400, 120, 1095, 495};
inline constexpr TwipsRect kPicture1 = {0, 3480, 6615, 1560};

}  // namespace kelvorin::form1
