#include "DetailLines.h"

namespace kelvorin {
namespace {

std::string ValueText(const DetailField& field)
{
    return field.kind == DetailField::Kind::Integer ? std::to_string(field.integer) : field.text;
}

void AppendFieldLines(const std::vector<DetailField>& fields, const std::string& indent,
                      std::vector<std::string>& lines)
{
    for (const DetailField& field : fields) {
        switch (field.kind) {
        case DetailField::Kind::Text:
        case DetailField::Kind::Integer: lines.push_back(indent + field.label + "－ " + ValueText(field)); break;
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
