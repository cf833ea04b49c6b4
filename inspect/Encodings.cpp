#include "Encodings.h"

#include <array>
#include <bit>
#include <cstdio>

namespace kelvorin {

namespace {

constexpr std::uint16_t kExtensibleTagValue = 0xFFFE;

// The registered tags met in WAVE files, in tag order.
constexpr EncodingRow kEncodings[] = {
    {0x0001, Encoding::Pcm, "PCM", "pcm"},
    {0x0002, Encoding::MsAdpcm, "MS ADPCM", "ms-adpcm"},
    {0x0003, Encoding::Float, "IEEE 浮動小数点", "float"},
    {0x0006, Encoding::ALaw, "A-law", "alaw"},
    {0x0007, Encoding::MuLaw, "µ-law", "mulaw"},
    {0x0011, Encoding::ImaAdpcm, "IMA ADPCM", "ima-adpcm"},
    {0x0031, Encoding::Gsm, "GSM 6.10", "gsm"},
    {0x0050, Encoding::Other, "MPEG レイヤー1/2", "mpeg"},
    {0x0055, Encoding::Mp3, "MPEG レイヤー3", "mp3"},
    {0x00FF, Encoding::Other, "AAC", "aac"},
    {0x2000, Encoding::Other, "AC-3", "ac3"},
    {0xF1AC, Encoding::Other, "FLAC", "flac"},
};

// The speaker of each bit of an extensible channel mask, from bit 0.
constexpr std::array<std::string_view, 18> kSpeakers = {
    "FL", "FR", "FC", "LFE", "BL", "BR", "FLC", "FRC", "BC", "SL", "SR", "TC", "TFL", "TFC", "TFR", "TBL", "TBC", "TBR",
};

constexpr std::string_view kUnknownFormat = "不明な形式";
constexpr std::string_view kExtensible = "拡張形式";
constexpr std::string_view kNoExtension = "(拡張フィールドがありません)";
constexpr std::string_view kValidBits = "、有効ビット数 ";
constexpr std::string_view kAgainstBits = "(サンプリングビット数と矛盾)";
constexpr std::string_view kPositions = "、チャンネル配置 ";
constexpr std::string_view kNoPositions = "指定なし";
constexpr std::string_view kAgainstChannels = "(チャンネル数と矛盾)";

std::uint16_t TagOf(const FormatChunk& format) { return static_cast<std::uint16_t>(format.record.FormatTag); }

// The valid bits, and whether they fit in the container's bits per sample.
std::string ValidBitsText(const FormatExtension& x, std::int16_t bitsPerSample)
{
    std::string text = std::to_string(x.validBits);
    if (x.validBits > bitsPerSample)
        text.append(kAgainstBits);
    return text;
}

// The positions, and whether the channels can hold them all.
std::string PositionsText(const FormatExtension& x, std::int16_t channels)
{
    if (x.channelMask == 0)
        return std::string(kNoPositions);
    std::string text = ChannelPositions(x.channelMask);
    if (std::popcount(x.channelMask) > channels)
        text.append(kAgainstChannels);
    return text;
}

std::string DescribeExtensible(const FormatChunk& format)
{
    std::string text(kExtensible);
    if (!format.extension)
        return text.append(kNoExtension);
    const FormatExtension& x = *format.extension;
    text += ' ';
    text += x.subFormat ? EncodingText(*x.subFormat) : std::string(kUnknownFormat);
    text.append(kValidBits).append(ValidBitsText(x, format.record.BitsPerSample));
    text.append(kPositions).append(PositionsText(x, format.record.Channels));
    return text;
}

}  // namespace

const EncodingRow* FindEncoding(std::uint16_t tag)
{
    for (const EncodingRow& row : kEncodings)
        if (row.tag == tag)
            return &row;
    return nullptr;
}

Encoding EncodingOf(std::uint16_t tag)
{
    const EncodingRow* row = FindEncoding(tag);
    return row != nullptr ? row->encoding : Encoding::Other;
}

std::uint16_t TagOf(Encoding encoding)
{
    for (const EncodingRow& row : kEncodings)
        if (row.encoding == encoding)
            return row.tag;
    return 0;
}

std::string TagHex(std::uint16_t tag)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(tag));
    return text;
}

std::optional<std::uint16_t> NamingTag(const FormatChunk& format)
{
    if (TagOf(format) != kExtensibleTagValue)
        return TagOf(format);
    if (format.extension)
        return format.extension->subFormat;
    return std::nullopt;
}

std::string EncodingText(std::uint16_t tag)
{
    const EncodingRow* row = FindEncoding(tag);
    if (row != nullptr)
        return std::string(row->text);
    return std::string(kUnknownFormat).append(" ").append(TagHex(tag));
}

std::optional<std::string> DescribeEncoding(const FormatChunk& format)
{
    const std::uint16_t tag = TagOf(format);
    if (tag == 0x0001)
        return std::nullopt;
    if (tag == kExtensibleTagValue)
        return DescribeExtensible(format);
    return EncodingText(tag);
}

std::optional<std::string_view> EncodingJsonName(const FormatChunk& format)
{
    const std::optional<std::uint16_t> tag = NamingTag(format);
    const EncodingRow* row = tag ? FindEncoding(*tag) : nullptr;
    if (row == nullptr)
        return std::nullopt;
    return row->json;
}

std::string ChannelPositions(std::uint32_t mask)
{
    std::string text;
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
