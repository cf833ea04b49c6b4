// make-cp932-table OUT.inc
// Writes the double-byte half of the Japanese Windows code page (CP932) as a
// C++ table of UTF-16 code units, read from the C library's own iconv tables
// while building. The program then decodes chunk ids without opening iconv
// at run time: no converter to set up per thread, and no gconv modules to
// load, so kelvorin-report can be linked statically and start at once.
#include <iconv.h>

#include <cstdint>
#include <cstdio>

namespace {

// The lead bytes 0x81-0x9F and 0xE0-0xFC, the trail bytes 0x40-0xFC.
constexpr int kTrailCount = 0xFC - 0x40 + 1;

int LeadByte(int index) { return index < 31 ? 0x81 + index : 0xE0 + (index - 31); }

// The character of one pair, or 0 when CP932 has none there (or it lies
// outside the Basic Multilingual Plane, where CP932 puts nothing).
std::uint16_t Decode(iconv_t converter, int lead, int trail)
{
    char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    unsigned char out[8] = {};
    char* inPtr = in;
    char* outPtr = reinterpret_cast<char*>(out);
    std::size_t inLeft = sizeof in;
    std::size_t outLeft = sizeof out;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0 ||
        sizeof out - outLeft != 2)
        return 0;
    return static_cast<std::uint16_t>(out[0] | (out[1] << 8));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: make-cp932-table OUT.inc\n", stderr);
        return 2;
    }
    const iconv_t converter = iconv_open("UTF-16LE", "CP932");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        std::perror("make-cp932-table: iconv_open CP932");
        return 1;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "// Made by make-cp932-table from the C library's CP932 table. Rows: lead bytes\n"
                      "// 0x81-0x9F then 0xE0-0xFC; columns: trail bytes 0x40-0xFC; 0: no character.\n");
    for (int row = 0; row < 60; ++row) {
        std::fprintf(out, "{");
        for (int column = 0; column < kTrailCount; ++column)
            std::fprintf(out, "%u,", Decode(converter, LeadByte(row), 0x40 + column));
        std::fprintf(out, "},\n");
    }
    iconv_close(converter);
    return std::fclose(out) == 0 ? 0 : 1;
}
