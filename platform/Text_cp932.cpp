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

// One double-byte character; false when the pair has no character in CP932.
bool AppendDoubleByte(std::string& out, std::uint8_t lead, std::uint8_t trail)
{
    const int row = lead <= 0x9F ? lead - 0x81 : 31 + (lead - 0xE0);
    const std::uint16_t character = kDoubleByte[row][trail - 0x40];
    if (character == 0)
        return false;
    AppendUtf8(out, character);
    return true;
}

}  // namespace

std::string DecodeChunkId(const std::array<std::uint8_t, 4>& id) { return DecodeAnsiText(id.data(), id.size()); }

std::string DecodeAnsiText(const std::uint8_t* bytes, std::size_t size)
{
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = bytes[i];
        if (b >= 0x20 && b <= 0x7E) {
            out += static_cast<char>(b);
        } else if (b >= 0xA1 && b <= 0xDF) {
            AppendUtf8(out, 0xFF61 + (b - 0xA1));  // half-width katakana
        } else if (IsLeadByte(b) && i + 1 < size && IsTrailByte(bytes[i + 1])) {
            if (!AppendDoubleByte(out, b, bytes[i + 1]))
                AppendUtf8(out, kReplacementCharacter);
            ++i;
        } else {
            AppendUtf8(out, kReplacementCharacter);  // C0, DEL, C1 and bytes with no character
        }
    }
    return out;
}

}  // namespace kelvorin
