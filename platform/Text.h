#pragma once

// Text as the programs show it: UTF-8 made, checked and shown safely, and
// chunk text decoded, the same on every machine. Text.cpp holds the UTF-8
// and Windows-1252 rules; Text_cp932.cpp the Japanese code page (CP932),
// through a table made from iconv while building.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvorin {

// U+FFFD, shown for what cannot be shown as it is.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// C0, DEL and C1: characters that would split a line or reach a terminal
// as an escape sequence.
inline bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Appends one code point to UTF-8 text.
inline void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Bytes as lower-case hexadecimal digits, two a byte, in order: an id's
// bytes, a digest, a UMID.
std::string HexOfBytes(const std::uint8_t* bytes, std::size_t size);

// A path as the report shows it: control characters (C0, DEL, C1) become
// U+FFFD, and so does each run of bytes that is not valid UTF-8, so that no
// name can split a report line or reach a terminal as an escape sequence.
// The file itself is still opened by its real name.
std::string ShowPath(std::string_view path);

// Whether the text is well-formed UTF-8: no overlong forms, no surrogates,
// nothing past U+10FFFF, no cut sequence.
bool IsUtf8(std::string_view text);
// The length of the well-formed UTF-8 sequence that starts the text, as
// IsUtf8 judges it; 0 when there is none.
std::size_t Utf8SequenceLength(std::string_view text);

// The four bytes of a chunk id as UTF-8 text, decoded as the Japanese code
// page (CP932, where 0x5C is a backslash and 0x7E a tilde) on every machine,
// whatever its own code page. Printable ASCII shows unchanged; control
// characters and bytes that do not decode show as U+FFFD, so no id can break
// a report line.
std::string DecodeChunkId(const std::array<std::uint8_t, 4>& id);

// CP932 text as UTF-8, controls kept, when every byte belongs to a
// character there other than a user-defined one (which text other than
// CP932 lands on as often as not); nothing otherwise.
std::optional<std::string> DecodeWholeCp932(std::string_view bytes);

// Text a chunk holds, as UTF-8.
struct ChunkText {
    std::string text;
    // Some byte became U+FFFD: a control, or a byte with no character.
    bool replaced = false;
};

// Chunk text as written: taken as it is when it is UTF-8, else read as CP932
// when every byte is a character there, else as Windows-1252 (which leaves
// only five bytes without one). Line ends (CR LF, LF, CR) and tabs stay as
// they are; every other control becomes U+FFFD. The same on every machine.
ChunkText DecodeChunkText(std::string_view bytes);

}  // namespace kelvorin
