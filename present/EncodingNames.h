#pragma once

#include "inspect/InspectionTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What a format's samples are called: one table of format tags with the
// report's Japanese name and the JSON name. The report, the JSON and the
// window all name a format from here.
namespace kelvorin {

// The name of a tag for the report: the table's text, or "不明な形式 0xF1AC".
std::string EncodingText(std::uint16_t tag);

// What the report says of a format's encoding, after its label: the
// table's name ("A-law"), or for the extensible layout the sub-format, the
// valid bits and the channel positions ("拡張形式 PCM、有効ビット数 20、
// チャンネル配置 FL FR FC LFE BL BR"). Nothing for plain PCM, which the
// format line already names.
std::optional<std::string> DescribeEncoding(const FormatChunk& format);

// JSON "format.name": the table's name of the naming tag; nothing for a tag
// the table does not know.
std::optional<std::string_view> EncodingJsonName(const FormatChunk& format);

// JSON "encoding": what the walk made of the format ("other" for any it
// does not decode).
std::string_view EncodingJsonName(Encoding encoding);

// The speaker positions of an extensible channel mask, in bit order and
// parted by spaces ("FL FR FC LFE"); a set bit past the named ones shows as
// its number ("bit31").
std::string ChannelPositions(std::uint32_t mask);

}  // namespace kelvorin
