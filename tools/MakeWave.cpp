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
//   repeat N ... end the statements between, N times over (a million empty
//                    chunks, a million cue points); in them the number i is
//                    how many times the innermost repeat has run them before
// Statements are parted by ";" or a line break, words by blanks.
#include "WaveBuilder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kelvorin::WaveBuilder;
using Statement = std::vector<std::string>;
// How many times the innermost repeat has run before; nothing outside one.
using RepeatIndex = std::optional<long long>;

[[noreturn]] void Refuse(const std::string& why)
{
    std::fprintf(stderr, "make-wave: %s\n", why.c_str());
    std::exit(2);
}

long long Number(const Statement& words, std::size_t i, long long otherwise, RepeatIndex index)
{
    if (i >= words.size())
        return otherwise;
    if (words[i] == "i") {
        if (!index)
            Refuse("i outside a repeat");
        return *index;
    }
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

void Run(const Statement& words, WaveBuilder& out, RiffSizePatch& riff, RepeatIndex index)
{
    // The number word i of the statement, or `otherwise` where it has none.
    const auto number = [&words, index](std::size_t i, long long otherwise) {
        return Number(words, i, otherwise, index);
    };
    const std::string& verb = words[0];
    if (verb == "header") {
        const long long channels = number(1, 0);
        const long long rate = number(2, 0);
        const long long bits = number(3, 0);
        const long long perSecond = number(4, channels * rate * bits / 8);
        const long long block = number(5, channels * bits / 8);
        out.Tag("RIFF").Int32(0).Tag("WAVE").Tag("fmt ").Int32(static_cast<std::int32_t>(number(6, 16)));
        out.Int16(1).Int16(static_cast<std::int16_t>(channels)).Int32(static_cast<std::int32_t>(rate));
        out.Int32(static_cast<std::int32_t>(perSecond)).Int16(static_cast<std::int16_t>(block));
        out.Int16(static_cast<std::int16_t>(bits));
    } else if (verb == "chunk" && words.size() == 3) {
        out.Raw(Unescape(words[1])).Int32(static_cast<std::int32_t>(number(2, 0)));
    } else if (verb == "le16" && words.size() == 2) {
        out.Int16(static_cast<std::int16_t>(number(1, 0)));
    } else if (verb == "le32" && words.size() == 2) {
        out.Int32(static_cast<std::int32_t>(number(1, 0)));
    } else if (verb == "le64" && words.size() == 2) {
        out.Int64(number(1, 0));
    } else if (verb == "riff" && words.size() <= 2) {
        riff.wanted = true;
        if (words.size() == 2)
            riff.size = static_cast<std::uint32_t>(number(1, 0));
    } else if (verb == "bytes" && (words.size() == 2 || words.size() == 3)) {
        out.Raw(WaveBuilder::Bytes(static_cast<std::size_t>(number(1, 0)), static_cast<std::uint8_t>(number(2, 1))));
    } else if (verb == "text" && words.size() == 2) {
        out.Raw(Unescape(words[1]));
    } else {
        Refuse("cannot read the statement starting with '" + verb + "'");
    }
}

// The statements of the program, each as its words.
std::vector<Statement> ReadStatements(std::string program)
{
    std::replace(program.begin(), program.end(), '\n', ';');
    std::vector<Statement> statements;
    std::string text;
    std::istringstream in(program);
    while (std::getline(in, text, ';')) {
        std::istringstream line(text);
        Statement words;
        for (std::string word; line >> word;)
            words.push_back(word);
        if (!words.empty())
            statements.push_back(std::move(words));
    }
    return statements;
}

// The "end" that closes the repeat at `first`, before `last`.
std::size_t FindEnd(const std::vector<Statement>& statements, std::size_t first, std::size_t last)
{
    int depth = 0;
    for (std::size_t i = first + 1; i < last; ++i) {
        if (statements[i][0] == "repeat")
            ++depth;
        else if (statements[i][0] == "end" && depth-- == 0)
            return i;
    }
    Refuse("a repeat without its end");
}

void RunStatements(const std::vector<Statement>& statements, std::size_t first, std::size_t last, WaveBuilder& out,
                   RiffSizePatch& riff, RepeatIndex index)
{
    for (std::size_t i = first; i < last; ++i) {
        const Statement& words = statements[i];
        if (words[0] != "repeat") {
            Run(words, out, riff, index);
            continue;
        }
        if (words.size() != 2)
            Refuse("repeat takes one count");
        const std::size_t end = FindEnd(statements, i, last);
        const long long count = Number(words, 1, 0, index);
        for (long long k = 0; k < count; ++k)
            RunStatements(statements, i + 1, end, out, riff, k);
        i = end;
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
    const std::vector<Statement> statements = ReadStatements(program);
    WaveBuilder out;
    RiffSizePatch riff;
    RunStatements(statements, 0, statements.size(), out, riff, std::nullopt);
    WaveBuilder::Bytes bytes = out.Written();
    if (riff.wanted && bytes.size() >= 8)
        kelvorin::PatchLe32(bytes, 4, riff.size.value_or(static_cast<std::uint32_t>(bytes.size() - 8)));
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
