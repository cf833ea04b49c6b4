#pragma once

#include "InspectionTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What the walk makes of a format tag: one table of the tags it decodes.
// Their names, in the report and the JSON, are present/'s
// (present/EncodingNames.h).
namespace kelvorin {

// What the walk makes of a tag: Encoding::Other for any it does not know.
Encoding EncodingOf(std::uint16_t tag);

// The tag of an encoding the table names once (not Encoding::Other).
std::uint16_t TagOf(Encoding encoding);

// "0xFFFE": a tag as four upper-case hexadecimal digits.
std::string TagHex(std::uint16_t tag);

// The tag whose name tells what the samples are: the sub-format's in the
// extensible layout, nothing when that layout names no tag-based one.
std::optional<std::uint16_t> NamingTag(const FormatChunk& format);

}  // namespace kelvorin
