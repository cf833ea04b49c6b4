/*
 * Turns a WAVE format chunk's tag into the report's text and the JSON's format name, both looked
 * up in one table of registered tags. DescribeEncoding gives nothing for PCM and the table's text
 * for other known tags. For an unknown tag it gives kUnknownFormat and the tag in hex. For the
 * extensible tag it builds a sentence from the extension's sub-format, valid bits and channel
 * mask. These are checked against the record's bits per sample and channel count, with a note
 * appended where they disagree.
 */
#include "EncodingNames.h"

#include "inspect/Encodings.h"

#include <array>
#include <bit>

namespace kelvorin {

namespace {

// The extensible tag, whose actual encoding is named by the extension's sub-format instead.
constexpr std::uint16_t kExtensibleTagValue = 0xFFFE;

struct EncodingName {
    std::uint16_t tag = 0;
    std::string_view text;  // the report's name: "IEEE 浮動小数点"
    std::string_view json;  // JSON "format.name": "float"
};

// The registered tags met in WAVE files, in tag order.
constexpr EncodingName kEncodingNames[] = {
    {0x0001, "PCM", "pcm"},
    {0x0002, "MS ADPCM", "ms-adpcm"},
    {0x0003, "IEEE 浮動小数点", "float"},
    {0x0006, "A-law", "alaw"},
    {0x0007, "µ-law", "mulaw"},
    {0x0011, "IMA ADPCM", "ima-adpcm"},
    {0x0031, "GSM 6.10", "gsm"},
    {0x0050, "MPEG レイヤー1/2", "mpeg"},
    {0x0055, "MPEG レイヤー3", "mp3"},
    {0x00FF, "AAC", "aac"},
    {0x2000, "AC-3", "ac3"},
    {0xF1AC, "FLAC", "flac"},
};

// The speaker of each bit of an extensible channel mask, from bit 0.
constexpr std::array<std::string_view, 18> kSpeakers = {
    "FL", "FR", "FC", "LFE", "BL", "BR", "FLC", "FRC", "BC", "SL", "SR", "TC", "TFL", "TFC", "TFR", "TBL", "TBC", "TBR",
};

constexpr std::string_view kUnknownFormat = "不明な形式";
constexpr std::string_view kNoExtension = "拡張形式(拡張フィールドがありません)";
constexpr std::string_view kAgainstBits = "(サンプリングビット数と矛盾)";
constexpr std::string_view kNoPositions = "指定なし";
constexpr std::string_view kAgainstChannels = "(チャンネル数と矛盾)";

// Linear search over the twelve rows; null for a tag not in the table.
const EncodingName* FindName(std::uint16_t tag)
{
    for (const EncodingName& row : kEncodingNames)
        if (row.tag == tag)
            return &row;
    return nullptr;
}

std::uint16_t FormatTagOf(const FormatChunk& format) { return static_cast<std::uint16_t>(format.record.FormatTag); }

// The valid bits, and whether they fit in the container's bits per sample.
std::string ValidBitsText(const FormatExtension& x, std::int16_t bitsPerSample)
{
    std::string text = std::to_string(x.validBits);
    // For example, 24 valid bits in a 16-bit container gives "24" followed by kAgainstBits; equal
    // or fewer adds nothing.
    if (x.validBits > bitsPerSample)
        text.append(kAgainstBits);
    return text;
}

// The positions, and whether the channels can hold them all.
std::string PositionsText(const FormatExtension& x, std::int16_t channels)
{
    // A zero mask assigns no positions and is written as kNoPositions rather than an empty list.
    if (x.channelMask == 0)
        return std::string(kNoPositions);
    std::string text = ChannelPositions(x.channelMask);
    // For example, mask 0x3F has six bits set (FL FR FC LFE BL BR), so with 2 channels
    // kAgainstChannels is appended. Fewer set bits than channels is not flagged.
    if (std::popcount(x.channelMask) > channels)
        text.append(kAgainstChannels);
    return text;
}

// "拡張形式 SUB、有効ビット数 BITS、チャンネル配置 POSITIONS", whole.
std::string DescribeExtensible(const FormatChunk& format)
{
    if (!format.extension)
        return std::string(kNoExtension);
    const FormatExtension& x = *format.extension;
    // The sub-format is named through EncodingText, so an unlisted sub-format still shows its hex
    // tag.
    const std::string sub = x.subFormat ? EncodingText(*x.subFormat) : std::string(kUnknownFormat);
    return "拡張形式 " + sub + "、有効ビット数 " + ValidBitsText(x, format.record.BitsPerSample) + "、チャンネル配置 " +
           PositionsText(x, format.record.Channels);
}

}  // namespace

std::string EncodingText(std::uint16_t tag)
{
    const EncodingName* row = FindName(tag);
    if (row != nullptr)
        return std::string(row->text);
    // Unlisted tag: kUnknownFormat, a space, then TagHex of the tag.
    return std::string(kUnknownFormat).append(" ").append(TagHex(tag));
}

std::optional<std::string> DescribeEncoding(const FormatChunk& format)
{
    const std::uint16_t tag = FormatTagOf(format);
    // PCM needs no description, so no text is given for it.
    if (tag == 0x0001)
        return std::nullopt;
    if (tag == kExtensibleTagValue)
        return DescribeExtensible(format);
    return EncodingText(tag);
}

std::optional<std::string_view> EncodingJsonName(const FormatChunk& format)
{
    const std::optional<std::uint16_t> tag = NamingTag(format);
    // A tag NamingTag does not give, or one absent from the table, yields no JSON name.
    const EncodingName* row = tag ? FindName(*tag) : nullptr;
    if (row == nullptr)
        return std::nullopt;
    return row->json;
}

std::string_view EncodingJsonName(Encoding encoding)
{
    // Encoding::Other skips the lookup; any encoding whose tag is not listed also gives "other".
    const EncodingName* row = encoding == Encoding::Other ? nullptr : FindName(TagOf(encoding));
    return row != nullptr ? row->json : "other";
}

std::string ChannelPositions(std::uint32_t mask)
{
    std::string text;
    // Walks all 32 bits from bit 0, separated by single spaces. Bits 0 to 17 take speaker names;
    // higher ones become "bit" and the index. For example, mask 0x40003 gives "FL FR bit18".
    for (unsigned bit = 0; bit < 32; ++bit) {
        if ((mask & (std::uint32_t{1} << bit)) == 0)
            continue;
        if (!text.empty())
            text += ' ';
        if (bit < kSpeakers.size())
            text.append(kSpeakers[bit]);
        else
            text.append("bit").append(std::to_string(bit));
    }
    return text;
}

}  // namespace kelvorin
