// make-wave OUT 'STATEMENT; STATEMENT; ...'
// Writes a file byte by byte from a short description, for the scripts'
// hand-made fixtures (the edges and lies a reader must survive). Statements:
//   header CHANNELS RATE BITS [BYTES_PER_SECOND [BLOCK [FMT_SIZE]]]
//            "RIFF", a RIFF size of 0, "WAVE", "fmt ", FMT_SIZE (16) and the
//            16-byte PCM record; the derived fields follow from the first three
//   chunk ID SIZE    an id (escapes allowed) and a declared size
//   le16 VALUE, le32 VALUE, le64 VALUE   a little-endian integer, negative
//                    ones included
//   riff [SIZE]      once all is written, the RIFF size is set to SIZE, or
//                    without it to what the file holds after the size field
//                    (else it stays as written: 0 after "header")
//   bytes N [BYTE]   N bytes of BYTE (a number, default 1)
//   text TEXT        the bytes of TEXT; \xHH, \0, \n and \\ stand for bytes
// Statements are parted by ";" or a line break, words by blanks.
#include "WaveBuilder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kelvorin::WaveBuilder;

[[noreturn]] void Refuse(const std::string& why)
{
    std::fprintf(stderr, "make-wave: %s\n", why.c_str());
    std::exit(2);
}

long long Number(const std::vector<std::string>& words, std::size_t i, long long otherwise)
{
    if (i >= words.size())
        return otherwise;
    char* end = nullptr;
    const long long value = std::strtoll(words[i].c_str(), &end, 0);
    if (end == words[i].c_str() || *end != '\0')
        Refuse("not a number: " + words[i]);
    return value;
}

WaveBuilder::Bytes Unescape(const std::string& text)
{
    WaveBuilder::Bytes bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            bytes.push_back(static_cast<std::uint8_t>(text[i]));
            continue;
        }
        const char c = text[++i];
        if (c == 'x' && i + 2 < text.size()) {
            bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else if (c == '0') {
            bytes.push_back(0);
        } else if (c == 'n') {
            bytes.push_back('\n');
        } else {
            bytes.push_back(static_cast<std::uint8_t>(c));
        }
    }
    return bytes;
}

// The RIFF size to set once all is written, if a statement asked for one.
struct RiffSizePatch {
    bool wanted = false;
    std::optional<std::uint32_t> size;  // nothing: what the file holds
};

void Run(const std::vector<std::string>& words, WaveBuilder& out, RiffSizePatch& riff)
{
    const std::string& verb = words[0];
    if (verb == "header") {
        const long long channels = Number(words, 1, 0);
        const long long rate = Number(words, 2, 0);
        const long long bits = Number(words, 3, 0);
        const long long perSecond = Number(words, 4, channels * rate * bits / 8);
        const long long block = Number(words, 5, channels * bits / 8);
        out.Tag("RIFF").Int32(0).Tag("WAVE").Tag("fmt ").Int32(static_cast<std::int32_t>(Number(words, 6, 16)));
        out.Int16(1).Int16(static_cast<std::int16_t>(channels)).Int32(static_cast<std::int32_t>(rate));
        out.Int32(static_cast<std::int32_t>(perSecond)).Int16(static_cast<std::int16_t>(block));
        out.Int16(static_cast<std::int16_t>(bits));
    } else if (verb == "chunk" && words.size() == 3) {
        out.Raw(Unescape(words[1])).Int32(static_cast<std::int32_t>(Number(words, 2, 0)));
    } else if (verb == "le16" && words.size() == 2) {
        out.Int16(static_cast<std::int16_t>(Number(words, 1, 0)));
    } else if (verb == "le32" && words.size() == 2) {
        out.Int32(static_cast<std::int32_t>(Number(words, 1, 0)));
    } else if (verb == "le64" && words.size() == 2) {
        out.Int64(Number(words, 1, 0));
    } else if (verb == "riff" && words.size() <= 2) {
        riff.wanted = true;
        if (words.size() == 2)
            riff.size = static_cast<std::uint32_t>(Number(words, 1, 0));
    } else if (verb == "bytes" && (words.size() == 2 || words.size() == 3)) {
        out.Raw(WaveBuilder::Bytes(static_cast<std::size_t>(Number(words, 1, 0)),
                                   static_cast<std::uint8_t>(Number(words, 2, 1))));
    } else if (verb == "text" && words.size() == 2) {
        out.Raw(Unescape(words[1]));
    } else {
        Refuse("cannot read the statement starting with '" + verb + "'");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: make-wave OUT 'STATEMENT; ...' (see the source for the statements)\n", stderr);
        return 2;
    }
    std::string program;
    for (int i = 2; i < argc; ++i)
        program.append(argv[i]).append(";");
    WaveBuilder out;
    RiffSizePatch riff;
    std::string statement;
    std::istringstream statements(program);
    while (std::getline(statements, statement, ';')) {
        std::istringstream line(statement);
        std::vector<std::string> words;
        for (std::string word; line >> word;)
            words.push_back(word);
        if (!words.empty())
            Run(words, out, riff);
    }
    WaveBuilder::Bytes bytes = out.Written();
    if (riff.wanted && bytes.size() >= 8) {
        const std::uint32_t size = riff.size.value_or(static_cast<std::uint32_t>(bytes.size() - 8));
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(size >> (8 * i));
    }
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
