/*
 * Turns a chunk's details into indented report lines: one line per text or integer field and, for
 * a list, one heading line per entry with that entry's fields nested two spaces deeper, followed
 * by a line counting the entries past the cap.
 */
#include "ChunkDetails.h"

namespace kelvorin {
namespace {

void AppendFieldLines(const std::vector<DetailField>& fields, const std::string& indent,
                      std::vector<std::string>& lines)
{
    for (const DetailField& field : fields) {
        switch (field.kind) {
        case DetailField::Kind::Text: lines.push_back(indent + field.label + "－ " + field.text); break;
        case DetailField::Kind::Integer:
            lines.push_back(indent + field.label + "－ " + std::to_string(field.integer));
            break;
        case DetailField::Kind::Entries:
            // Entries are numbered from 1 and handled by recursion, so a list inside an entry
            // indents further still.
            for (std::size_t i = 0; i < field.entries.size(); ++i) {
                lines.push_back(indent + field.label + " " + std::to_string(i + 1) + "－");
                AppendFieldLines(field.entries[i], indent + "  ", lines);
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
    return lines;
}

}  // namespace kelvorin
