/*
 * Maps WAVE format tags to the walk's Encoding values through one small table, searched in order
 * both ways, and writes tags as hex text. NamingTag looks past the extensible tag 0xFFFE to the
 * sub-format's tag.
 */
#include "Encodings.h"

#include <cstdio>

namespace kelvorin {

namespace {

constexpr std::uint16_t kExtensibleTagValue = 0xFFFE;

struct EncodingRow {
    std::uint16_t tag = 0;
    Encoding encoding = Encoding::Other;
};

// The tags the walk tells apart; any other is Encoding::Other.
constexpr EncodingRow kEncodings[] = {
    {0x0001, Encoding::Pcm},     {0x0002, Encoding::MsAdpcm}, {0x0003, Encoding::Float},
    {0x0006, Encoding::ALaw},    {0x0007, Encoding::MuLaw},   {0x0011, Encoding::ImaAdpcm},
    {0x0031, Encoding::Gsm},     {0x0055, Encoding::Mp3},
};

std::uint16_t TagOf(const FormatChunk& format) { return static_cast<std::uint16_t>(format.record.FormatTag); }

const EncodingRow* FindEncoding(std::uint16_t tag)
{
    for (const EncodingRow& row : kEncodings)
        if (row.tag == tag)
            return &row;
    return nullptr;
}

}  // namespace

Encoding EncodingOf(std::uint16_t tag)
{
    const EncodingRow* row = FindEncoding(tag);
    return row != nullptr ? row->encoding : Encoding::Other;
}

std::uint16_t TagOf(Encoding encoding)
{
    // Each encoding stands once in the table, so the first match is its only tag; Encoding::Other
    // stands nowhere and gives 0.
    for (const EncodingRow& row : kEncodings)
        if (row.encoding == encoding)
            return row.tag;
    return 0;
}

std::string TagHex(std::uint16_t tag)
{
    // Eight bytes hold "0x", four digits and the terminator, as a 16-bit tag never needs more
    // digits.
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(tag));
    return text;
}

std::optional<std::uint16_t> NamingTag(const FormatChunk& format)
{
    if (TagOf(format) != kExtensibleTagValue)
        return TagOf(format);
    // An extension whose sub-format GUID is not tag-based passes on its empty subFormat.
    if (format.extension)
        return format.extension->subFormat;
    return std::nullopt;
}

}  // namespace kelvorin
