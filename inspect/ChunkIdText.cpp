#include "ChunkIdText.h"

#include "Utf8.h"

#include <iconv.h>

namespace kelvorin {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsLeadByte(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsTrailByte(std::uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// CP932 to UTF-8 through the C library, opened when a thread first needs it.
struct Converter {
    Converter() : descriptor(iconv_open("UTF-8", "CP932")) {}
    ~Converter()
    {
        if (Usable())
            iconv_close(descriptor);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool Usable() const { return descriptor != reinterpret_cast<iconv_t>(-1); }
    iconv_t descriptor;
};

// One double-byte character through the C library's CP932 table; false when
// the pair has no character there.
bool AppendDoubleByte(std::string& out, std::uint8_t lead, std::uint8_t trail)
{
    // One converter per thread: an iconv descriptor keeps state, and a lock
    // around one shared would make inspecting files on many threads queue here.
    static thread_local const Converter converter;
    if (!converter.Usable())
        return false;

    char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    char buffer[8];
    char* inPtr = in;
    char* outPtr = buffer;
    std::size_t inLeft = sizeof in;
    std::size_t outLeft = sizeof buffer;
    iconv(converter.descriptor, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter.descriptor, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
        return false;
    out.append(buffer, outPtr);
    return true;
}

}  // namespace

std::string DecodeChunkId(const std::array<std::uint8_t, 4>& id)
{
    std::string out;
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t b = id[i];
        if (b >= 0x20 && b <= 0x7E) {
            out += static_cast<char>(b);
        } else if (b >= 0xA1 && b <= 0xDF) {
            AppendUtf8(out, 0xFF61 + (b - 0xA1));  // half-width katakana
        } else if (IsLeadByte(b) && i + 1 < 4 && IsTrailByte(id[i + 1])) {
            if (!AppendDoubleByte(out, b, id[i + 1]))
                AppendUtf8(out, kReplacement);
            ++i;
        } else {
            AppendUtf8(out, kReplacement);  // C0, DEL, C1 and bytes with no character
        }
    }
    return out;
}

}  // namespace kelvorin
