#pragma once

#include "InspectionTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What the samples of a format are called: one table of format tags, each
// with what the walk makes of it, the report's Japanese name and the JSON
// name. The report, the JSON and the strip all name a format from here.
namespace kelvorin {

struct EncodingRow {
    std::uint16_t tag = 0;
    Encoding encoding = Encoding::Other;
    std::string_view text;  // the report's name: "IEEE 浮動小数点"
    std::string_view json;  // JSON "format.name": "float"
};

// The row of a format tag, or null for a tag the table does not know.
const EncodingRow* FindEncoding(std::uint16_t tag);

// What the walk makes of a tag: Encoding::Other for any it does not know.
Encoding EncodingOf(std::uint16_t tag);

// The tag of an encoding the table names once (not Encoding::Other).
std::uint16_t TagOf(Encoding encoding);

// "0xFFFE": a tag as four upper-case hexadecimal digits.
std::string TagHex(std::uint16_t tag);

// The tag whose name tells what the samples are: the sub-format's in the
// extensible layout, nothing when that layout names no tag-based one.
std::optional<std::uint16_t> NamingTag(const FormatChunk& format);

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

// The speaker positions of an extensible channel mask, in bit order and
// parted by spaces ("FL FR FC LFE"); a set bit past the named ones shows as
// its number ("bit31").
std::string ChannelPositions(std::uint32_t mask);

}  // namespace kelvorin
