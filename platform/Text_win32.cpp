// Chunk ids on Windows: decoded with the system's ANSI code page, which is
// 932 on a Japanese system. The rules around the decoder are the same as on
// Linux: printable ASCII unchanged, and anything that would not show as a
// character (a control, a byte or pair the code page has no character for,
// a lead byte without its trail) becomes U+FFFD.
#include "Text.h"


#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace kelvorin {

namespace {

// Whether a byte may follow a lead byte in the double-byte code pages Windows
// uses as ANSI code pages. A byte outside the range is read on its own, so
// "lead, line feed" gives two replacements, not one.
bool IsTrailByte(UINT codePage, std::uint8_t b)
{
    switch (codePage) {
    case 932: return b >= 0x40 && b <= 0xFC && b != 0x7F;
    case 949: return (b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A) || (b >= 0x81 && b <= 0xFE);
    case 950: return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE);
    default: return b >= 0x40 && b <= 0xFE && b != 0x7F;
    }
}

// The code page's character for these bytes, or U+FFFD when they are not
// exactly one printable character there.
char32_t Decode(UINT codePage, const std::uint8_t* bytes, int count)
{
    wchar_t wide[4] = {};
    const int n =
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(bytes), count, wide, 4);
    char32_t c = kReplacementCharacter;
    if (n == 1 && !(wide[0] >= 0xD800 && wide[0] <= 0xDFFF))
        c = wide[0];
    else if (n == 2 && wide[0] >= 0xD800 && wide[0] <= 0xDBFF && wide[1] >= 0xDC00 && wide[1] <= 0xDFFF)
        c = 0x10000 + ((char32_t(wide[0]) - 0xD800) << 10) + (char32_t(wide[1]) - 0xDC00);
    return IsControl(c) ? kReplacementCharacter : c;
}

}  // namespace

std::string DecodeChunkId(const std::array<std::uint8_t, 4>& id) { return DecodeAnsiText(id.data(), id.size()); }

std::string DecodeAnsiText(const std::uint8_t* bytes, std::size_t size)
{
    const UINT codePage = GetACP();
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = bytes[i];
        if (b >= 0x20 && b <= 0x7E) {
            out += static_cast<char>(b);
        } else if (IsDBCSLeadByteEx(codePage, b)) {
            if (i + 1 < size && IsTrailByte(codePage, bytes[i + 1])) {
                AppendUtf8(out, Decode(codePage, bytes + i, 2));
                ++i;
            } else {
                AppendUtf8(out, kReplacementCharacter);
            }
        } else {
            AppendUtf8(out, Decode(codePage, bytes + i, 1));
        }
    }
    return out;
}

}  // namespace kelvorin
