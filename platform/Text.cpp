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

}  // namespace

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

bool IsUtf8(std::string_view text)
{
    while (!text.empty()) {
        char32_t c = 0;
        const std::size_t length = DecodeSequence(text, c);
        if (length == 0)
            return false;
        text.remove_prefix(length);
    }
    return true;
}

}  // namespace kelvorin
