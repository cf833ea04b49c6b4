#include "Text.h"

#include <cstdint>

namespace kelvorin {

namespace {


bool IsContinuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at the start of `text` (no
// overlong forms, no surrogates, nothing past U+10FFFF), or 0 when there is
// none; `codePoint` receives what it encodes.
std::size_t DecodeSequence(std::string_view text, char32_t& codePoint)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t b0 = byte(0);
    if (b0 < 0x80) {
        codePoint = b0;
        return 1;
    }
    std::size_t length = 0;
    std::uint8_t low = 0x80;  // the range the second byte must fall in
    std::uint8_t high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0)
            low = 0xA0;
        if (b0 == 0xED)
            high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0)
            low = 0x90;
        if (b0 == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    char32_t c = b0 & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (!IsContinuation(byte(i)))
            return 0;
        c = (c << 6) | (byte(i) & 0x3F);
    }
    codePoint = c;
    return length;
}

// Windows-1252's characters for 0x80 to 0x9F, where it differs from
// Latin-1; 0 where it has none. Written out: 32 fixed values, the same on
// every machine, need no converter.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char32_t Windows1252Character(std::uint8_t b)
{
    if (b >= 0x80 && b <= 0x9F)
        return kWindows1252High[b - 0x80] != 0 ? kWindows1252High[b - 0x80] : kReplacementCharacter;
    return b;  // ASCII, and Latin-1 from 0xA0
}

// Line ends and tabs stay in chunk text, as written (a report shows each
// line on its own); any other control could reach a terminal as an escape
// sequence or hide text.
bool IsKeptControl(char32_t c) { return c == '\r' || c == '\n' || c == '\t'; }

// UTF-8 text with every control but a line end or tab replaced.
ChunkText ReplaceControls(std::string_view text)
{
    ChunkText out;
    out.text.reserve(text.size());
    while (!text.empty()) {
        char32_t c = 0;
        const std::size_t length = DecodeSequence(text, c);
        if (IsControl(c) && !IsKeptControl(c)) {
            AppendUtf8(out.text, kReplacementCharacter);
            out.replaced = true;
        } else {
            out.text.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return out;
}

// Windows-1252 as UTF-8; `missing` says whether a byte had no character.
std::string DecodeWindows1252(std::string_view bytes, bool& missing)
{
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char b : bytes) {
        const char32_t c = Windows1252Character(static_cast<std::uint8_t>(b));
        missing = missing || c == kReplacementCharacter;
        AppendUtf8(text, c);
    }
    return text;
}

}  // namespace

ChunkText DecodeChunkText(std::string_view bytes)
{
    if (IsUtf8(bytes))
        return ReplaceControls(bytes);
    if (std::optional<std::string> cp932 = DecodeWholeCp932(bytes))
        return ReplaceControls(*cp932);
    bool missing = false;
    ChunkText text = ReplaceControls(DecodeWindows1252(bytes, missing));
    text.replaced = text.replaced || missing;
    return text;
}

std::string HexOfBytes(const std::uint8_t* bytes, std::size_t size)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 0x0F];
    }
    return hex;
}

std::string ShowPath(std::string_view path)
{
    std::string shown;
    shown.reserve(path.size());
    bool inBadRun = false;
    while (!path.empty()) {
        char32_t c = 0;
        const std::size_t length = DecodeSequence(path, c);
        if (length == 0) {
            if (!inBadRun)
                AppendUtf8(shown, kReplacementCharacter);
            inBadRun = true;
            path.remove_prefix(1);
            continue;
        }
        inBadRun = false;
        if (IsControl(c))
            AppendUtf8(shown, kReplacementCharacter);
        else
            shown.append(path.substr(0, length));
        path.remove_prefix(length);
    }
    return shown;
}

std::size_t Utf8SequenceLength(std::string_view text)
{
    char32_t c = 0;
    return text.empty() ? 0 : DecodeSequence(text, c);
}

bool IsUtf8(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        // Most text is ASCII, which needs no decoding.
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        char32_t c = 0;
        const std::size_t length = DecodeSequence(text.substr(at), c);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

}  // namespace kelvorin
