#pragma once

#include <string>
#include <vector>

// Expected report lines for tests, written out as the report shows them.
namespace kelvorin {

using Lines = std::vector<std::string>;

inline Lines Concat(Lines a, const Lines& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The format lines of a consistent 16-bit stereo file at 44100 Hz.
inline const Lines kStereo16FormatLines = {
    "ファイル形式－ 1(PCM)",        "チャンネル数－ 2(ステレオ)",
    "サンプリングレート－ 44100Hz", "１秒あたりのバイト数－ 176400バイト",
    "最小データ長－ 4バイト",       "サンプリングビット数－ 16ビット",
};

}  // namespace kelvorin
