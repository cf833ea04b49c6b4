#include "Text.h"

#include <cstdint>

namespace kelvorin {

namespace {

bool IsLeadByte(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsTrailByte(std::uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// CP932's double-byte characters, taken from the C library's iconv tables
// when building (make-cp932-table), indexed by lead and trail byte.
constexpr std::uint16_t kDoubleByte[60][0xFC - 0x40 + 1] = {
#include "Cp932Table.inc"
};

// The user-defined characters (lead bytes 0xF0 to 0xF9).
bool IsPrivateUse(char32_t c) { return c >= 0xE000 && c <= 0xF8FF; }

// The character at `at`, and the bytes it takes: 0 when the bytes there
// are no character in CP932 (a lead byte without its trail takes 1).
std::size_t DecodeCharacter(const std::uint8_t* bytes, std::size_t size, std::size_t at, char32_t& c)
{
    const std::uint8_t b = bytes[at];
    if (b < 0x80) {
        c = b;
        return 1;
    }
    if (b >= 0xA1 && b <= 0xDF) {
        c = 0xFF61 + (b - 0xA1);  // half-width katakana
        return 1;
    }
    if (!IsLeadByte(b) || at + 1 >= size || !IsTrailByte(bytes[at + 1]))
        return 0;
    const int row = b <= 0x9F ? b - 0x81 : 31 + (b - 0xE0);
    c = kDoubleByte[row][bytes[at + 1] - 0x40];
    return c == 0 ? 0 : 2;
}

// CP932 text as a chunk id shows it: controls and bytes with no character
// as U+FFFD.
std::string DecodeCp932Text(const std::uint8_t* bytes, std::size_t size)
{
    std::string out;
    for (std::size_t i = 0; i < size;) {
        char32_t c = 0;
        const std::size_t length = DecodeCharacter(bytes, size, i, c);
        if (length == 0) {
            // A lead byte takes its trail along when the pair has no
            // character; a lone byte is replaced alone.
            const bool pair = IsLeadByte(bytes[i]) && i + 1 < size && IsTrailByte(bytes[i + 1]);
            AppendUtf8(out, kReplacementCharacter);
            i += pair ? 2 : 1;
            continue;
        }
        AppendUtf8(out, IsControl(c) ? kReplacementCharacter : c);
        i += length;
    }
    return out;
}

}  // namespace

std::string DecodeChunkId(const std::array<std::uint8_t, 4>& id) { return DecodeCp932Text(id.data(), id.size()); }

std::optional<std::string> DecodeWholeCp932(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::string out;
    out.reserve(text.size() * 3 / 2);
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const std::size_t length = DecodeCharacter(bytes, text.size(), i, c);
        if (length == 0 || IsPrivateUse(c))
            return std::nullopt;
        AppendUtf8(out, c);
        i += length;
    }
    return out;
}

}  // namespace kelvorin
