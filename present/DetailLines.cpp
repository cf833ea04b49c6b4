#include "DetailLines.h"

#include <string_view>

namespace kelvorin {
namespace {

// The report's name of each field, by its key; in a LIST's items by
// "INFO/id" or "adtl/key" alone, as an INFO item's id may be any four
// letters. A key not here (an INFO item's id of no known kind) is its own
// name.
struct FieldLabel {
    std::string_view key;
    std::string_view label;
};

constexpr FieldLabel kFieldLabels[] = {
    // bext
    {"description", "説明"},
    {"originator", "作成者"},
    {"originatorReference", "作成者の参照番号"},
    {"originationDate", "作成日"},
    {"originationTime", "作成時刻"},
    {"timeReference", "タイムリファレンス(サンプル)"},
    {"timeReferenceTime", "タイムリファレンス(時刻)"},
    {"version", "バージョン"},
    {"umid", "UMID"},
    {"loudnessValue", "ラウドネス値(0.01 LUFS)"},
    {"loudnessRange", "ラウドネスレンジ(0.01 LU)"},
    {"maxTruePeakLevel", "最大トゥルーピーク(0.01 dBTP)"},
    {"maxMomentaryLoudness", "最大モーメンタリーラウドネス(0.01 LUFS)"},
    {"maxShortTermLoudness", "最大ショートタームラウドネス(0.01 LUFS)"},
    {"codingHistory", "符号化履歴"},
    // iXML
    {"project", "プロジェクト"},
    {"scene", "シーン"},
    {"take", "テイク"},
    {"tape", "テープ"},
    {"note", "メモ"},
    {"parsedBytes", "読んだバイト数"},
    {"document", "文書"},
    // LIST: INFO items by their ids, and adtl's labels and notes
    {"listType", "リストの種類"},
    {"items", "項目"},
    {"INFO/INAM", "題名"},
    {"INFO/IART", "アーティスト"},
    {"INFO/ICMT", "コメント"},
    {"INFO/ICRD", "作成日"},
    {"INFO/ISFT", "ソフトウェア"},
    {"INFO/IPRD", "アルバム"},
    {"INFO/IGNR", "ジャンル"},
    {"INFO/ICOP", "著作権"},
    {"INFO/IENG", "技術者"},
    {"INFO/IKEY", "キーワード"},
    {"INFO/ISBJ", "主題"},
    {"INFO/ISRC", "提供元"},
    {"INFO/ITRK", "トラック番号"},
    {"INFO/ICMS", "依頼者"},
    {"adtl/cueId", "キューID"},
    {"adtl/sampleLength", "長さ(フレーム)"},
    {"adtl/purpose", "目的"},
    {"adtl/position", "位置(フレーム)"},
    {"adtl/time", "時刻"},
    {"adtl/label", "ラベル"},
    {"adtl/note", "注記"},
    {"adtl/text", "テキスト"},
    // cue
    {"pointCount", "キューポイント数"},
    {"points", "キューポイント"},
    {"id", "ID"},
    {"position", "位置(フレーム)"},
    {"time", "時刻"},
    // smpl
    {"midiUnityNote", "MIDIユニティノート"},
    {"midiPitchFraction", "ピッチの端数"},
    {"smpteFormat", "SMPTE形式"},
    {"smpteOffset", "SMPTEオフセット"},
    {"loopCount", "ループ数"},
    {"loops", "ループ"},
    {"cuePointId", "キューポイントID"},
    {"type", "種類"},
    {"start", "開始(フレーム)"},
    {"end", "終了(フレーム)"},
    {"playCount", "再生回数"},
    // fact
    {"sampleCount", "サンプル数"},
};

std::string_view FindLabel(std::string_view key)
{
    for (const FieldLabel& row : kFieldLabels)
        if (row.key == key)
            return row.label;
    return {};
}

// The field's name in the list `parent` ("" at the top; a LIST's items
// by the list's type).
std::string LabelOf(const DetailField& field, std::string_view parent)
{
    const bool inList = parent == "INFO" || parent == "adtl";
    const std::string_view label = inList ? FindLabel(std::string(parent) + "/" + field.key) : FindLabel(field.key);
    return label.empty() ? field.key : std::string(label);
}

// What the entries of a list field are named under: a LIST's items as
// INFO's or as adtl's (whose subchunks any other list type lists too), any
// other list by its own key.
std::string_view EntriesParent(const std::vector<DetailField>& fields, const DetailField& list)
{
    if (list.key != "items")
        return list.key;
    for (const DetailField& field : fields)
        if (field.key == "listType" && field.text == "INFO")
            return "INFO";
    return "adtl";
}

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
void AppendValueLines(const DetailField& field, std::string_view parent, const std::string& indent,
                      std::vector<std::string>& lines)
{
    const std::string value = ValueText(field);
    const std::vector<std::string_view> parts = SplitLines(value);
    lines.push_back(indent + LabelOf(field, parent) + "－ " + std::string(parts.front()));
    for (std::size_t i = 1; i < parts.size(); ++i)
        lines.push_back(indent + "  " + std::string(parts[i]));
}

void AppendFieldLines(const std::vector<DetailField>& fields, std::string_view parent, const std::string& indent,
                      std::vector<std::string>& lines)
{
    for (const DetailField& field : fields) {
        switch (field.kind) {
        case DetailField::Kind::Text:
        case DetailField::Kind::Integer: AppendValueLines(field, parent, indent, lines); break;
        case DetailField::Kind::Entries: {
            const std::string label = LabelOf(field, parent);
            for (std::size_t i = 0; i < field.entries.size(); ++i) {
                const std::vector<DetailField>& entry = field.entries[i];
                const std::string_view entriesParent = EntriesParent(fields, field);
                if (entry.size() == 1 && entry.front().kind != DetailField::Kind::Entries) {
                    AppendFieldLines(entry, entriesParent, indent, lines);
                    continue;
                }
                lines.push_back(indent + label + " " + std::to_string(i + 1) + "－");
                AppendFieldLines(entry, entriesParent, indent + "  ", lines);
            }
            if (field.entriesLeftOut > 0)
                lines.push_back(indent + label + "－ ほか " + std::to_string(field.entriesLeftOut) + " 件");
            break;
        }
        }
    }
}

}  // namespace

std::vector<std::string> DetailLines(const ChunkDetails& details)
{
    std::vector<std::string> lines;
    AppendFieldLines(details.fields, "", "  ", lines);
    if (!details.damage.empty())
        lines.push_back("  破損－ 本体が足りません(" + std::to_string(details.neededBytes) + "バイト中 " +
                        std::to_string(details.presentBytes) + "バイト)。");
    return lines;
}

}  // namespace kelvorin
