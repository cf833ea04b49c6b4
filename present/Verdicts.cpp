/*
 * Maps the inspection's and the repair's enum results to JSON names, English reasons and Japanese
 * report lines, with one constant table per enum. RowOf finds a value's row by a linear search,
 * and the public functions at the end are thin lookups into these tables. Damage lines are
 * templates whose {key}s FillFigures replaces with the Figures that DamageFigures also hands out,
 * and DamageDocs returns the same rows, so a line, its figures and its manual entry come from one
 * place. Repair results are worded from the step kinds, statuses and problems in the same way, and
 * RepairLines turns a whole result into the report's lines.
 */
#include "Verdicts.h"

#include "ReportText.h"
#include "platform/Text.h"

#include <algorithm>
#include <variant>

namespace kelvorin {

namespace {

// Overloads for signed and unsigned 64-bit values, both written as plain decimal digits with no
// grouping and no locale.
std::string Number(std::uint64_t value) { return std::to_string(value); }
std::string Number(std::int64_t value) { return std::to_string(value); }

// A figure as the report writes it: a count as digits, a time as "1.50秒".
std::string FigureText(const Figure& figure)
{
    struct Text {
        // Booleans read as the JSON words true and false, not as Japanese.
        std::string operator()(bool value) const { return value ? "true" : "false"; }
        std::string operator()(std::int64_t value) const { return Number(value); }
        std::string operator()(std::uint64_t value) const { return Number(value); }
        // A time has two decimals and 秒, or reads 不明 when unknown, so 1.5 gives "1.50秒".
        std::string operator()(const std::optional<double>& value) const { return report::SecondsText(value); }
        std::string operator()(const std::string& value) const { return value; }
    };
    // std::visit calls the overload that matches whichever alternative the figure holds.
    return std::visit(Text{}, figure.value);
}

// A line whose "{key}"s name figures, with each figure's text in its place.
std::string FillFigures(std::string_view line, const std::vector<Figure>& figures)
{
    std::string text;
    // Walks the line one placeholder at a time: the text before each brace pair is copied, then
    // the figure's text; a '{' with no '}' after it is copied with the rest as plain text.
    for (std::size_t at = 0; at < line.size();) {
        const std::size_t open = line.find('{', at);
        const std::size_t close = open == std::string_view::npos ? open : line.find('}', open);
        if (close == std::string_view::npos) {
            text.append(line.substr(at));
            break;
        }
        text.append(line.substr(at, open - at));
        // "端数 {bytes}バイト" with bytes 3 gives "端数 3バイト".
        const std::string_view key = line.substr(open + 1, close - open - 1);
        // A key with no figure leaves nothing in its place; two figures with the same key would
        // both be written.
        for (const Figure& figure : figures)
            if (figure.key == key)
                text.append(FigureText(figure));
        // Scanning resumes just past the closing brace, so the text after the last placeholder is
        // copied on the next pass.
        at = close + 1;
    }
    return text;
}

// Finds a value's row; every value has one.
template <typename Row, std::size_t N, typename Value>
const Row& RowOf(const Row (&rows)[N], Value value)
{
    // A linear search over the table in row order.
    return *std::find_if(std::begin(rows), std::end(rows), [&](const Row& row) { return row.value == value; });
}

// --- Rejections ---------------------------------------------------------

struct RejectionRow {
    // Each rejection has its JSON name, an English reason built from the inspection, and the
    // Japanese lines the report shows for it, which may be none.
    Rejection value;
    std::string_view name;
    std::string (*reason)(const Inspection&);
    std::vector<std::string> (*lines)(const Inspection&);
};

// The plain rejection line, shared by the rows that need nothing more.
std::vector<std::string> RejectionLine(const Inspection&) { return {std::string(report::kRejection)}; }

// The None row gives an empty name, an empty reason and no lines. Unreadable's reason is the
// inspection's own text; TooSmall's counts the file's size, or 0 when no file facts were read, so
// a 20-byte file gives "20 bytes: too short".
const RejectionRow kRejections[] = {
    {Rejection::None, "", [](const Inspection&) { return std::string(); },
     [](const Inspection&) { return std::vector<std::string>(); }},
    {Rejection::EmptyPath, "empty-path", [](const Inspection&) { return std::string("empty path"); }, RejectionLine},
    {Rejection::Unreadable, "unreadable", [](const Inspection& i) { return i.reason; },
     [](const Inspection& i) {
         // A file that could not even be queried gets no file lines, so the
         // rejection line heads its report.
         std::vector<std::string> lines;
         if (!i.file)
             lines.emplace_back(report::kRejection);
         lines.push_back(std::string(report::kCannotOpen).append(ShowPath(i.path)));
         return lines;
     }},
    {Rejection::TooSmall, "too-small",
     [](const Inspection& i) { return Number(i.file ? i.file->size : 0) + " bytes: too short"; }, RejectionLine},
    {Rejection::NoRiff, "no-riff", [](const Inspection&) { return std::string("no RIFF header"); },
     [](const Inspection&) { return std::vector<std::string>{std::string(report::kNoRiffTag)}; }},
    {Rejection::NoWave, "no-wave-fmt", [](const Inspection&) { return std::string("no WAVE header"); },
     [](const Inspection&) { return std::vector<std::string>{std::string(report::kNoWaveFmtTag)}; }},
    {Rejection::NoFormatChunk, "no-wave-fmt", [](const Inspection&) { return std::string("no format chunk"); },
     [](const Inspection&) { return std::vector<std::string>{std::string(report::kNoWaveFmtTag)}; }},
};

// --- Damage -------------------------------------------------------------

// Each row's line is one whole sentence with its figures named in braces;
// the figures are JSON's, so the line, the JSON and the manual's DAMAGE
// section (made from these rows) cannot part.
struct DamageRow {
    // Whether the damage belongs to one chunk, as IsDamageOfAChunk reports it.
    DamageKind value;
    std::string_view name;
    bool ofAChunk;
    std::string_view line;
    std::string_view otherLine;          // a second form, when `takesOther` says so
    bool (*takesOther)(const Damage&);  // null: the line has one form
    // The figures may hold keys the line never names, such as offset or first_offset; those reach
    // only the other users of the figures.
    std::vector<Figure> (*figures)(const Damage&);
    std::string_view manual;  // the manual's words after the line (troff)
};

// A chunk declaring 1000 bytes with 400 present gives a Truncated line ending "(1000バイト中
// 400バイト)。", with the id written by DecodeChunkId. Two rows have a second form: SizesWrapped uses
// its shorter one when bytes is 0, that is when only the RIFF size went round, and StaleDataSize
// uses its other one when doubtful is set.
const DamageRow kDamage[] = {
    {DamageKind::Truncated, "truncated", true, "チャンク {chunk} が途中で切れています({declared_size}バイト中 {present_bytes}バイト)。",
     "", nullptr,
     [](const Damage& d) { return std::vector<Figure>{{"chunk", DecodeChunkId(d.chunk.id)},
                                    {"offset", d.chunk.offset},
                                    {"declared_size", d.chunk.size},
                                    {"present_bytes", d.presentBytes}}; },
     R"(The walk ends there; a data chunk keeps its declared length and reads as
silence past the end of the file.)"},
    {DamageKind::TrailingBytes, "trailing-bytes", false, "RIFFの終わりの後に余分なデータがあります({bytes}バイト)。",
     "", nullptr,
     [](const Damage& d) { return std::vector<Figure>{{"bytes", d.bytes}}; },
     R"(The walk stops at the end of the RIFF body and does not read what follows
as chunks.)"},
    {DamageKind::RiffSize, "riff-size", false, "RIFFのサイズがファイルと矛盾してます({riff_size}バイト、ファイルは {file_size}バイト)。",
     "", nullptr,
     [](const Damage& d) { return std::vector<Figure>{{"riff_size", d.declaredRiffSize}, {"file_size", d.fileSize}}; },
     R"(Not for a cut or unfinished file, and not for a last odd body whose pad
byte is missing.)"},
    {DamageKind::NoData, "no-data", false, "データチャンクがありません。",
     "", nullptr,
     [](const Damage&) { return std::vector<Figure>(); },
     R"()"},
    {DamageKind::Unfinished, "unfinished", true, "データ長が書き込まれていません。録音は {bytes}バイト({playing_time})あります。",
     "", nullptr,
     [](const Damage& d) { return std::vector<Figure>{{"bytes", d.bytes}, {"playing_time", d.playingSeconds}}; },
     R"(The rest of the file is taken as the data: the strip draws it, and the data
length line still shows the declared size.)"},
    {DamageKind::SizesWrapped, "sizes-wrapped", false, "サイズが4GiBを超えて一巡しています(RIFFのサイズは {riff_size}バイト)。データは {data_size}バイト({playing_time})あります。",
     "サイズが4GiBを超えて一巡しています(RIFFのサイズは {riff_size}バイト)。", [](const Damage& d) { return d.bytes == 0; },
     [](const Damage& d) { return std::vector<Figure>{
             {"riff_size", d.declaredRiffSize}, {"data_size", d.bytes}, {"playing_time", d.playingSeconds}}; },
     R"(A writer without RF64 went past 4 GiB and kept each size modulo 2^32. The
RIFF size went round when whole turns of 4 GiB added to it reach the end of
the file; the data size, when they reach the end of the file or the next
chunk. The walk goes on at the true sizes, and the time is that of the
whole data; the data length line shows the declared size. Without the data
part when only the RIFF size went round.)"},
    {DamageKind::ChunksAfterRiff, "chunks-after-riff", false, "RIFFのサイズが後ろのチャンクを含みません(RIFFのサイズは {riff_size}バイト、その後に {bytes}バイト)。",
     "", nullptr,
     [](const Damage& d) { return std::vector<Figure>{{"riff_size", d.declaredRiffSize}, {"bytes", d.bytes}}; },
     R"(Bytes after the RIFF end that read as whole chunks (a tag a tagger
appended, a data chunk the RIFF size leaves out) are walked and listed as
chunks; only bytes that are not whole chunks are trailing bytes. A pad byte
present but not counted in the RIFF size is whole.)"},
    {DamageKind::MissingPad, "missing-pad", true, "チャンク {chunk} の後に埋め草の1バイトがありません。",
     "", nullptr,
     [](const Damage& d) { return std::vector<Figure>{{"chunk", DecodeChunkId(d.chunk.id)}, {"offset", d.chunk.offset}}; },
     R"(The next chunk stands one byte early, where readers that count the pad
byte do not find it.)"},
    {DamageKind::CutHeader, "cut-header", false, "最後のチャンクの見出しが途中で切れています(8バイト中 {present_bytes}バイト)。",
     "", nullptr,
     [](const Damage& d) { return std::vector<Figure>{{"offset", d.chunk.offset}, {"present_bytes", d.presentBytes}}; },
     R"()"},
    {DamageKind::PartialFrame, "partial-frame", true, "データ長がブロックの倍数ではありません(端数 {bytes}バイト)。",
     "", nullptr,
     [](const Damage& d) { return std::vector<Figure>{{"bytes", d.bytes}}; },
     R"(For PCM, float, A-law and \(*m-law data.)"},
    {DamageKind::StaleDataSize, "stale-data-size", true, "データ長が更新されていません。データの後に録音がさらに {bytes}バイト({playing_time})あります。",
     "データの後に {bytes}バイトがあります。更新されていないデータ長の後の録音かもしれませんが、データの何倍もあるので音とはみなしません。", [](const Damage& d) { return d.doubtful; },
     [](const Damage& d) { return std::vector<Figure>{{"chunk", DecodeChunkId(d.chunk.id)},
                                    {"offset", d.chunk.offset},
                                    {"declared_size", d.chunk.size},
                                    {"bytes", d.bytes},
                                    {"playing_time", d.playingSeconds},
                                    {"doubtful", d.doubtful}}; },
     R"(A writer that stopped updating its header (a recorder that rewrote it now
and then and then died, Python's wave module writing to a pipe) leaves the
data size of an earlier moment and the rest of the sound after it. The
bytes from the data's declared end to the end of the file are that sound,
whatever the RIFF size says, when no chunk starts there (a printable id,
its body whole or cut, or any id whose chunks run whole to the end of the
file), they hold at least one frame, they are not all zero and no ID3 tag
starts them: the strip, Play, the scan and
.B playable_frames
take them in, and the data length line still shows the declared size.
Fewer bytes than a frame, zeros and tags stay trailing bytes. More than 64
times the bytes the data declares may be anything: their line begins
.RI \(dqデータの後に " N" バイトがあります。\(dq
and says they are not taken as sound
.RB ( doubtful
true); they are not taken in, and a repair refuses the file.)"},
    {DamageKind::TwoDataChunks, "two-data-chunks", false, "データチャンクが2つ以上あります。報告と波形は最後のデータチャンク(オフセット {offset})のものです。",
     "", nullptr,
     [](const Damage& d) { return std::vector<Figure>{{"offset", d.chunk.offset}, {"first_offset", d.firstOffset}}; },
     R"(Readers part on such a file: sox plays the first data chunk, ffmpeg the
last, libsndfile refuses it. The report, the strip and the scan describe
the last, as a second data chunk replaces the first; Play and a repair
refuse the file.)"},
    {DamageKind::Md5Mismatch, "md5-mismatch", false, "音声データのMD5がMD5チャンクの値と一致しません。",
     "", nullptr,
     [](const Damage& d) { return std::vector<Figure>{{"offset", d.chunk.offset}}; },
     R"(Told only with
.BR \-\-scan ,
when an
.B "MD5 "
chunk of 16 bytes holds another value than the data's MD5 (see
.BR "SOUND SCAN" ).)"},
};

// --- Format warnings ----------------------------------------------------

struct FormatWarningRow {
    FormatWarning value;
    std::string_view name;
    std::string_view line;
};

// Each format warning's line is one of ReportText's fixed sentences.
const FormatWarningRow kFormatWarnings[] = {
    {FormatWarning::BytesPerSecond, "bytes-per-second", report::kWarningRate},
    {FormatWarning::BlockAlign, "block-align", report::kWarningBlock},
    {FormatWarning::FactSamples, "fact-samples", report::kWarningFact},
    {FormatWarning::Ds64Samples, "ds64-samples", report::kWarningDs64},
    {FormatWarning::NegativeField, "negative-field", report::kWarningNegative},
    {FormatWarning::NoStreamRate, "no-stream-rate", report::kWarningNoStreamRate},
};

// --- Repairs ------------------------------------------------------------

struct RepairKindRow {
    // The line and the figures take the same step, so a repair's sentence and its JSON figures are
    // built side by side.
    RepairKind value;
    std::string_view name;
    std::string (*line)(const RepairStep&);
    std::vector<Figure> (*figures)(const RepairStep&);
};

// Prefixes ds64の when the step wrote into the ds64 chunk instead of the ordinary header.
std::string Where(const RepairStep& step) { return step.inDs64 ? "ds64の" : ""; }

// A step from 0 to 44100 with a pad byte reads "修復: データ長を 0 から 44100バイトにしました(埋め草1バイト付き)。".
std::string DataSizeLine(const RepairStep& step)
{
    return "修復: " + Where(step) + "データ長を " + Number(step.from) + " から " + Number(step.to) + "バイトにしました" +
           (step.padByte ? "(埋め草1バイト付き)。" : "。");
}

// Shared by every step that rewrites a data length, PartialFrame included, so all of them carry
// the same JSON keys.
std::vector<Figure> DataSizeFigures(const RepairStep& step)
{
    return {{"chunk", DecodeChunkId(step.chunk.id)},
            {"offset", step.chunk.offset},
            {"from", step.from},
            {"to", step.to},
            {"ds64", step.inDs64},
            {"pad_byte", step.padByte}};
}

// The four data-length kinds share one sentence and one set of figures; the others word their own.
// DroppedChunk uses from for the declared size and to for the bytes present, and the kinds that
// remove or count things carry the count in to.
const RepairKindRow kRepairKinds[] = {
    {RepairKind::UnfinishedData, "unfinished-data", DataSizeLine, DataSizeFigures},
    {RepairKind::CutData, "cut-data", DataSizeLine, DataSizeFigures},
    {RepairKind::StaleData, "stale-data-size", DataSizeLine, DataSizeFigures},
    {RepairKind::WrappedData, "wrapped-data", DataSizeLine, DataSizeFigures},
    {RepairKind::DroppedChunk, "dropped-chunk",
     [](const RepairStep& step) {
         return "修復: 途中で切れたチャンク " + DecodeChunkId(step.chunk.id) + "(" + Number(step.from) + "バイト中 " +
                Number(step.to) + "バイト)を除きました。";
     },
     [](const RepairStep& step) {
         return std::vector<Figure>{{"chunk", DecodeChunkId(step.chunk.id)},
                                    {"offset", step.chunk.offset},
                                    {"declared_size", step.from},
                                    {"present_bytes", step.to}};
     }},
    {RepairKind::TrailingBytes, "trailing-bytes",
     [](const RepairStep& step) { return "修復: RIFFの終わりの後の " + Number(step.to) + "バイトを除きました。"; },
     [](const RepairStep& step) { return std::vector<Figure>{{"bytes", step.to}}; }},
    {RepairKind::RiffSize, "riff-size",
     [](const RepairStep& step) {
         return "修復: " + Where(step) + "RIFFのサイズを " + Number(step.from) + " から " + Number(step.to) +
                "バイトにしました。";
     },
     [](const RepairStep& step) {
         return std::vector<Figure>{{"from", step.from}, {"to", step.to}, {"ds64", step.inDs64}};
     }},
    {RepairKind::PadByte, "pad-byte",
     [](const RepairStep& step) {
         return "修復: チャンク " + DecodeChunkId(step.chunk.id) + " の後に埋め草の1バイトを入れました。";
     },
     [](const RepairStep& step) {
         return std::vector<Figure>{{"chunk", DecodeChunkId(step.chunk.id)}, {"offset", step.chunk.offset}};
     }},
    {RepairKind::MorePadBytes, "more-pad-bytes",
     [](const RepairStep& step) {
         // to holds the number of further places that got a pad byte.
         return "修復: ほかに " + Number(step.to) + "か所、チャンクの後に埋め草の1バイトを入れました。";
     },
     [](const RepairStep& step) { return std::vector<Figure>{{"count", step.to}}; }},
    {RepairKind::DroppedHeader, "dropped-header",
     [](const RepairStep& step) {
         return "修復: 途中で切れたチャンクの見出し(" + Number(step.to) + "バイト)を除きました。";
     },
     [](const RepairStep& step) { return std::vector<Figure>{{"bytes", step.to}}; }},
    {RepairKind::PartialFrame, "partial-frame",
     [](const RepairStep& step) {
         // Also says the odd bytes were removed, while its figures are the data-length ones.
         return "修復: データ長を " + Number(step.from) + " から " + Number(step.to) +
                "バイトにし、端数のバイトを除きました" + (step.padByte ? "(埋め草1バイト付き)。" : "。");
     },
     DataSizeFigures},
    {RepairKind::FactCount, "fact-count",
     [](const RepairStep& step) {
         return "修復: factチャンクのサンプル数を " + Number(step.from) + " から " + Number(step.to) + "にしました。";
     },
     [](const RepairStep& step) {
         return std::vector<Figure>{{"chunk", DecodeChunkId(step.chunk.id)},
                                    {"offset", step.chunk.offset},
                                    {"from", step.from},
                                    {"to", step.to}};
     }},
    {RepairKind::Ds64Count, "ds64-count",
     [](const RepairStep& step) {
         return "修復: ds64チャンクのサンプル数を " + Number(step.from) + " から " + Number(step.to) + "にしました。";
     },
     [](const RepairStep& step) { return std::vector<Figure>{{"from", step.from}, {"to", step.to}}; }},
    {RepairKind::ToRf64, "to-rf64",
     [](const RepairStep&) {
         // A fixed sentence with no figures.
         return std::string("修復: 4GiBを超えるサイズを書けるよう、RF64にしてds64チャンクを加えました。");
     },
     [](const RepairStep&) { return std::vector<Figure>(); }},
};

struct RepairStatusRow {
    RepairStatus value;
    std::string_view name;
};

// Statuses carry only a name; RepairLines writes their sentences.
const RepairStatusRow kRepairStatuses[] = {
    {RepairStatus::Repaired, "repaired"},
    {RepairStatus::AlreadyRepaired, "already-repaired"},
    {RepairStatus::NothingToRepair, "nothing-to-repair"},
    {RepairStatus::Rejected, "rejected"},
    {RepairStatus::CannotRepair, "cannot-repair"},
    {RepairStatus::WriteFailed, "write-failed"},
};

struct RepairProblemRow {
    RepairProblem value;
    // An English phrase, returned as the problem's name by RepairProblemName.
    std::string_view name;
    std::string (*text)(const RepairResult&);  // the Japanese reason
};

// None reads empty; NoData borrows the damage table's line so both say the same, and StillDamaged
// appends RepairDetail's account of what remained.
const RepairProblemRow kRepairProblems[] = {
    {RepairProblem::None, "", [](const RepairResult&) { return std::string(); }},
    {RepairProblem::NoData, "no data chunk",
     [](const RepairResult&) { return std::string(RowOf(kDamage, DamageKind::NoData).line); }},
    {RepairProblem::FormatCut, "the format chunk is cut",
     [](const RepairResult&) { return std::string("フォーマットチャンクが途中で切れています。"); }},
    {RepairProblem::NeedsRf64, "the copy would pass 4 GiB and need RF64",
     [](const RepairResult&) { return std::string("コピーが4GiBを超えます(RF64でなければ書けません)。"); }},
    {RepairProblem::StillDamaged, "the copy still shows damage",
     [](const RepairResult& r) { return "修復したコピーにまだ破損がありました(" + RepairDetail(r) + ")。"; }},
    {RepairProblem::DoubtfulSound, "the bytes after the data may not be sound",
     [](const RepairResult&) {
         return std::string("データの後のバイトが音かどうか分かりません(データ長の何倍もあります)。");
     }},
    {RepairProblem::TwoDataChunks, "the file has more than one data chunk",
     [](const RepairResult&) {
         return std::string("データチャンクが2つ以上あり、どれを残すか決められません。");
     }},
    {RepairProblem::InputChanged, "the file changed after it was inspected",
     [](const RepairResult&) { return std::string("ファイルが検査の後で変わりました。"); }},
    {RepairProblem::TargetExists, "the target exists",
     [](const RepairResult& r) { return ShowPath(r.outPath) + " はすでにあります。"; }},
    {RepairProblem::TargetIsInput, "the target is the input file",
     [](const RepairResult& r) { return ShowPath(r.outPath) + " は元のファイルです。"; }},
    {RepairProblem::CannotWrite, "the copy could not be written",
     [](const RepairResult& r) { return ShowPath(r.outPath) + ": " + r.detail; }},
};

// The row's text gets the whole result, so rows can name outPath and detail.
std::string RepairProblemText(const RepairResult& result) { return RowOf(kRepairProblems, result.problem).text(result); }

// The original and its copy, for a report of many files.
std::string FromInputToCopy(const RepairResult& result)
{
    return ShowPath(result.inputPath) + " → " + ShowPath(result.outPath);
}

}  // namespace

// The functions from here on look values up in the tables above; each value must have a row, as
// RowOf requires.
std::string_view RejectionName(Rejection rejection) { return RowOf(kRejections, rejection).name; }

std::string RejectionReason(const Inspection& inspection)
{
    return RowOf(kRejections, inspection.rejection).reason(inspection);
}

std::vector<std::string> RejectionLines(const Inspection& inspection)
{
    // Unreadable may give one line or two; None gives none.
    return RowOf(kRejections, inspection.rejection).lines(inspection);
}

std::string_view FormatWarningName(FormatWarning warning) { return RowOf(kFormatWarnings, warning).name; }
std::string_view FormatWarningLine(FormatWarning warning) { return RowOf(kFormatWarnings, warning).line; }

std::string_view DamageKindName(DamageKind kind) { return RowOf(kDamage, kind).name; }
bool IsDamageOfAChunk(DamageKind kind) { return RowOf(kDamage, kind).ofAChunk; }
std::string DamageLine(const Damage& damage)
{
    const DamageRow& row = RowOf(kDamage, damage.kind);
    // takesOther is tested for null first, since only two rows set it.
    const bool other = row.takesOther != nullptr && row.takesOther(damage);
    return FillFigures(other ? row.otherLine : row.line, row.figures(damage));
}
std::vector<Figure> DamageFigures(const Damage& damage) { return RowOf(kDamage, damage.kind).figures(damage); }

// One entry per damage row, in table order, with both forms of the line and the troff text.
std::vector<DamageDoc> DamageDocs()
{
    std::vector<DamageDoc> docs;
    for (const DamageRow& row : kDamage)
        docs.push_back({row.name, row.line, row.otherLine, row.manual});
    return docs;
}

// Five more missing pads give "ほかに同じ破損が 5か所あります(missing-pad)。".
std::string DamageLeftOutLine(const DamageCount& leftOut)
{
    return "ほかに同じ破損が " + Number(leftOut.count) + "か所あります(" + std::string(DamageKindName(leftOut.kind)) +
           ")。";
}

std::string_view RepairKindName(RepairKind kind) { return RowOf(kRepairKinds, kind).name; }
std::string RepairStepLine(const RepairStep& step) { return RowOf(kRepairKinds, step.kind).line(step); }
std::vector<Figure> RepairStepFigures(const RepairStep& step) { return RowOf(kRepairKinds, step.kind).figures(step); }
std::string_view RepairStatusName(RepairStatus status) { return RowOf(kRepairStatuses, status).name; }
std::string_view RepairProblemName(RepairProblem problem) { return RowOf(kRepairProblems, problem).name; }

// TargetExists and TargetIsInput get sentences of their own that name no path; every other problem
// is worded by its row from a RepairResult holding only the problem.
std::string RepairProblemReason(RepairProblem problem)
{
    switch (problem) {
    case RepairProblem::TargetExists: return "同じ名前のファイルがすでにあります。";
    case RepairProblem::TargetIsInput: return "元のファイルそのものです。";
    default: {
        RepairResult result;
        result.problem = problem;
        return RepairProblemText(result);
    }
    }
}

// For StillDamaged, gives the copy's rejection name if the copy was rejected, otherwise its damage
// names joined by commas, such as "truncated, missing-pad"; any other problem returns detail as it
// is.
std::string RepairDetail(const RepairResult& result)
{
    if (result.problem != RepairProblem::StillDamaged)
        return result.detail;
    if (result.copyRejection != Rejection::None)
        return std::string(RejectionName(result.copyRejection));
    std::string names;
    for (const DamageKind kind : result.damageLeft)
        names.append(names.empty() ? "" : ", ").append(DamageKindName(kind));
    return names;
}

// Repaired lists every step before the line naming the saved copy; each other status gives a
// single line.
std::vector<std::string> RepairLines(const RepairResult& result)
{
    std::vector<std::string> lines;
    switch (result.status) {
    case RepairStatus::Repaired:
        for (const RepairStep& step : result.steps)
            lines.push_back(RepairStepLine(step));
        // The input and its copy are joined by an arrow.
        lines.push_back("修復したコピーを保存しました: " + FromInputToCopy(result));
        break;
    case RepairStatus::AlreadyRepaired:
        lines.push_back("同じ内容の修復したコピーがすでにあります: " + FromInputToCopy(result));
        break;
    case RepairStatus::NothingToRepair:
        lines.push_back("修復するところはありません。コピーは作りませんでした。");
        break;
    case RepairStatus::Rejected: lines.push_back("WAVEファイルとして読めないので修復できません。"); break;
    // CannotRepair and WriteFailed both take their reason from the problem table.
    case RepairStatus::CannotRepair: lines.push_back("修復できません: " + RepairProblemText(result)); break;
    case RepairStatus::WriteFailed: lines.push_back("修復したコピーを保存できません: " + RepairProblemText(result)); break;
    }
    return lines;
}

}  // namespace kelvorin
