// kelvorin-docs: the sections of the documents that are made from the
// tables, so that an option or a damage kind is described once, beside the
// code that handles it.
//   kelvorin-docs check SOURCE_DIR    exit 1 when a section differs
//   kelvorin-docs update SOURCE_DIR   write the sections in place
// Each section stands between a BEGIN NAME and an END NAME marker line (a
// troff comment in a manual page, an HTML comment in Markdown); the rest of
// the file is the writer's.
#include "app/report/Options.h"
#include "present/JsonFields.h"
#include "present/Verdicts.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin {
namespace {

// Hyphens as troff's minus, so that a name can be searched for and copied.
std::string TroffName(std::string_view name)
{
    std::string text;
    for (const char c : name)
        text.append(c == '-' ? "\\-" : std::string(1, c));
    return text;
}

// The paragraph's tag line: "-j, --jobs N" in bold with N in italics.
std::string TroffOptionTag(const OptionDoc& option)
{
    const std::string longName = TroffName(option.longName);
    if (option.shortName != '\0') {
        std::string tag = ".BR \\-" + std::string(1, option.shortName) + " \", \" " + longName;
        if (!option.value.empty())
            tag.append(" \" \\fI").append(option.value).append("\\fR\"");
        return tag;
    }
    if (option.value.empty())
        return ".B " + longName;
    return ".BI " + longName + " \" " + std::string(option.value) + "\"";
}

std::string MakeManOptions()
{
    std::string text;
    for (const OptionDoc& option : OptionDocs())
        text.append(".TP\n").append(TroffOptionTag(option)).append("\n").append(option.manual).append("\n");
    return text;
}

// Japanese has no spaces for troff to break a line at: it may break after
// "、" and "。" and before a parenthesis ("\\:" is a break point that
// prints nothing).
std::string AddBreakPoints(std::string_view text)
{
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        if (text.substr(at).starts_with("\\(")) {  // a troff character: \(dq
            out.append(text.substr(at, 4));
            at += 4;
            continue;
        }
        if (text.substr(at).starts_with("(") && !out.empty())
            out.append("\\:");
        const bool mark = text.substr(at).starts_with("、") || text.substr(at).starts_with("。");
        const std::size_t size = text.substr(at).starts_with("(") ? std::string_view("(").size()
                                 : mark                           ? std::string_view("、").size()
                                                                  : 1;
        out.append(text.substr(at, size));
        if (mark && at + size < text.size())
            out.append("\\:");
        at += size;
    }
    return out;
}

// One argument of a troff font macro, quoted when it holds a space or is
// empty.
std::string TroffArgument(std::string_view text)
{
    const std::string broken = AddBreakPoints(text);
    if (!broken.empty() && broken.find(' ') == std::string::npos)
        return broken;
    return "\"" + broken + "\"";
}

// A line whose figures are named in braces, quoted, with each figure's
// name in italics and in capitals: "チャンク CHUNK が途中で…".
std::string TroffLine(std::string_view line)
{
    std::vector<std::string> parts;  // roman, italic, roman, ...
    std::string roman = "\\(dq";
    for (std::size_t at = 0; at < line.size();) {
        const std::size_t open = line.find('{', at);
        const std::size_t close = open == std::string_view::npos ? open : line.find('}', open);
        if (close == std::string_view::npos) {
            roman.append(line.substr(at));
            break;
        }
        roman.append(line.substr(at, open - at));
        parts.push_back(roman);
        roman.clear();
        std::string name(line.substr(open + 1, close - open - 1));
        for (char& c : name)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        parts.push_back("\\%" + name);  // \% : never hyphenated
        at = close + 1;
    }
    roman.append("\\(dq");
    if (parts.empty())
        return AddBreakPoints(roman);
    parts.push_back(roman);
    std::string text = ".RI";
    for (const std::string& part : parts)
        text.append(" ").append(TroffArgument(part));
    return text;
}

std::string MakeManDamage()
{
    std::string text;
    for (const DamageDoc& damage : DamageDocs()) {
        text.append(".TP\n.B ").append(TroffName(damage.name)).append("\n").append(TroffLine(damage.line)).append("\n");
        if (!damage.manual.empty())
            text.append(damage.manual).append("\n");
    }
    return text;
}

std::string MakeManJsonFields()
{
    std::string text;
    for (const JsonFieldDoc& field : JsonFieldDocs())
        text.append(".TP\n.B ").append(field.key).append("\n").append(field.manual).append("\n");
    return text;
}

// "-j N, --jobs N", as Markdown code.
std::string MarkdownOptionNames(const OptionDoc& option)
{
    const std::string value = option.value.empty() ? "" : " " + std::string(option.value);
    std::string names;
    if (option.shortName != '\0')
        names.append("`-").append(1, option.shortName).append(value).append("`, ");
    return names.append("`").append(option.longName).append(value).append("`");
}

std::string MakeReadmeOptions()
{
    std::string text;
    for (const OptionDoc& option : OptionDocs()) {
        std::string help = option.help;
        for (char& c : help)
            c = c == '\n' ? ' ' : c;
        text.append("- ").append(MarkdownOptionNames(option)).append(": ").append(help).append("\n");
    }
    return text;
}

struct Section {
    std::string_view file;  // in the source folder
    std::string_view name;
    std::string_view begin;  // the marker line, NAME where the name goes
    std::string_view end;
    std::string (*make)();
};

constexpr std::string_view kManBegin = ".\\\" BEGIN NAME: made by kelvorin-docs from the tables; edit them, not this";
constexpr std::string_view kManEnd = ".\\\" END NAME";
constexpr std::string_view kMarkdownBegin = "<!-- BEGIN NAME: made by kelvorin-docs from the option table; edit it, not this -->";
constexpr std::string_view kMarkdownEnd = "<!-- END NAME -->";

constexpr Section kSections[] = {
    {"docs/man/kelvorin-report.1.in", "options", kManBegin, kManEnd, MakeManOptions},
    {"docs/man/kelvorin-report.1.in", "json-fields", kManBegin, kManEnd, MakeManJsonFields},
    {"docs/man/kelvorin-report.1.in", "damage", kManBegin, kManEnd, MakeManDamage},
    {"README.md", "options", kMarkdownBegin, kMarkdownEnd, MakeReadmeOptions},
};

std::string Marker(std::string_view pattern, std::string_view name)
{
    std::string text(pattern);
    return text.replace(text.find("NAME"), 4, name);
}

bool ReadWhole(const std::string& path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    *text = bytes.str();
    return static_cast<bool>(in);
}

// Puts the section's text between its markers; false when a marker is
// missing.
bool PlaceSection(std::string& file, const Section& section)
{
    const std::string begin = Marker(section.begin, section.name) + "\n";
    const std::string end = Marker(section.end, section.name) + "\n";
    const std::size_t from = file.find(begin);
    const std::size_t to = from == std::string::npos ? from : file.find(end, from);
    if (to == std::string::npos)
        return false;
    file.replace(from + begin.size(), to - from - begin.size(), section.make());
    return true;
}

int Run(std::string_view command, const std::string& sourceDir)
{
    const bool update = command == "update";
    int status = 0;
    for (const Section& section : kSections) {
        const std::string path = sourceDir + "/" + std::string(section.file);
        std::string file;
        if (!ReadWhole(path, &file)) {
            std::cerr << "kelvorin-docs: cannot read " << path << "\n";
            return 2;
        }
        std::string made = file;
        if (!PlaceSection(made, section)) {
            std::cerr << "kelvorin-docs: " << section.file << " has no section " << section.name << "\n";
            return 2;
        }
        if (made == file)
            continue;
        if (update) {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << made;
            if (!out) {
                std::cerr << "kelvorin-docs: cannot write " << path << "\n";
                return 2;
            }
            std::cout << "kelvorin-docs: wrote " << section.name << " in " << section.file << "\n";
        } else {
            std::cerr << "kelvorin-docs: " << section.name << " in " << section.file
                      << " differs from the tables; run: kelvorin-docs update SOURCE_DIR\n";
            status = 1;
        }
    }
    return status;
}

}  // namespace
}  // namespace kelvorin

int main(int argc, char** argv)
{
    const std::string_view command = argc == 3 ? argv[1] : "";
    if (command != "check" && command != "update") {
        std::cerr << "usage: kelvorin-docs check|update SOURCE_DIR\n";
        return 2;
    }
    return kelvorin::Run(command, argv[2]);
}
