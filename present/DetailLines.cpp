#include "DetailLines.h"

#include <string_view>

namespace kelvorin {
namespace {

std::string ValueText(const DetailField& field)
{
    return field.kind == DetailField::Kind::Integer ? std::to_string(field.integer) : field.text;
}

// The lines of a text: split at CR LF, LF and CR.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\r' && text[at] != '\n')
            continue;
        lines.push_back(text.substr(start, at - start));
        if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n')
            ++at;
        start = at + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

// "LABEL－ VALUE"; a value of many lines goes on with one line per line,
// indented under its label.
void AppendValueLines(const DetailField& field, const std::string& indent, std::vector<std::string>& lines)
{
    const std::string value = ValueText(field);
    const std::vector<std::string_view> parts = SplitLines(value);
    lines.push_back(indent + field.label + "－ " + std::string(parts.front()));
    for (std::size_t i = 1; i < parts.size(); ++i)
        lines.push_back(indent + "  " + std::string(parts[i]));
}

void AppendFieldLines(const std::vector<DetailField>& fields, const std::string& indent,
                      std::vector<std::string>& lines)
{
    for (const DetailField& field : fields) {
        switch (field.kind) {
        case DetailField::Kind::Text:
        case DetailField::Kind::Integer: AppendValueLines(field, indent, lines); break;
        case DetailField::Kind::Entries:
            for (std::size_t i = 0; i < field.entries.size(); ++i) {
                const std::vector<DetailField>& entry = field.entries[i];
                if (entry.size() == 1 && entry.front().kind != DetailField::Kind::Entries) {
                    AppendFieldLines(entry, indent, lines);
                    continue;
                }
                lines.push_back(indent + field.label + " " + std::to_string(i + 1) + "－");
                AppendFieldLines(entry, indent + "  ", lines);
            }
            if (field.entriesLeftOut > 0)
                lines.push_back(indent + field.label + "－ ほか " + std::to_string(field.entriesLeftOut) + " 件");
            break;
        }
    }
}

}  // namespace

std::vector<std::string> DetailLines(const ChunkDetails& details)
{
    std::vector<std::string> lines;
    AppendFieldLines(details.fields, "  ", lines);
    if (!details.damage.empty())
        lines.push_back("  破損－ 本体が足りません(" + std::to_string(details.neededBytes) + "バイト中 " +
                        std::to_string(details.presentBytes) + "バイト)。");
    return lines;
}

}  // namespace kelvorin
