#pragma once

#include "inspect/RepairCopy.h"
#include "inspect/InspectionTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kelvorin {

// Each kind of verdict is one table in Verdicts.cpp: a row per value, with
// its JSON name, its English reason or figures, and its Japanese line. A new
// rejection, damage kind or repair step is one row there.

// --- Rejections ---------------------------------------------------------

// JSON "rejected": "too-small", "no-riff", ...; empty for none.
std::string_view RejectionName(Rejection rejection);
// JSON "reason": the system's words for a file that could not be read, an
// English phrase for any other rejection.
std::string RejectionReason(const Inspection& inspection);
// The report's Japanese lines for the rejection, after any file lines.
std::vector<std::string> RejectionLines(const Inspection& inspection);

// --- Damage -------------------------------------------------------------

// A figure of a damage in JSON: a count, a size, a time or text.
struct Figure {
    std::string_view key;
    std::variant<bool, std::int64_t, std::uint64_t, std::optional<double>, std::string> value;
};

// JSON "warnings" and "damage": "truncated", "trailing-bytes", ...
std::string_view DamageKindName(DamageKind kind);
// Whether the damage is told among its chunk's lines.
bool IsDamageOfAChunk(DamageKind kind);
// The report's Japanese line, in the style of the two format warnings.
std::string DamageLine(const Damage& damage);
// What JSON gives of the damage, in order.
std::vector<Figure> DamageFigures(const Damage& damage);
// What the manual tells of each damage kind, in the table's order: its
// name, its line with the figures in braces (and a second form, or
// empty), and the words after it (troff).
struct DamageDoc {
    std::string_view name;
    std::string_view line;
    std::string_view otherLine;
    std::string_view manual;
};
std::vector<DamageDoc> DamageDocs();
// The line that counts the findings of a kind past those told.
std::string DamageLeftOutLine(const DamageCount& leftOut);

// --- Format warnings ----------------------------------------------------

// JSON "warnings": "bytes-per-second", "block-align", ...
std::string_view FormatWarningName(FormatWarning warning);
// The report's Japanese line.
std::string_view FormatWarningLine(FormatWarning warning);

// --- Repairs ------------------------------------------------------------

std::string_view RepairKindName(RepairKind kind);        // "cut-data", "to-rf64", ...
std::string_view RepairStatusName(RepairStatus status);  // "repaired", "cannot-repair", ...
std::string_view RepairProblemName(RepairProblem problem);  // "no data chunk", ...; empty for none
// Why a copy could not be written, in Japanese and without its path, for
// a write error that names the path before it.
std::string RepairProblemReason(RepairProblem problem);
// What a failed repair adds to its reason: the system's words, or the
// damage the copy still showed, by name; empty for nothing.
std::string RepairDetail(const RepairResult& result);
// A step's Japanese line, and what JSON gives of it.
std::string RepairStepLine(const RepairStep& step);
std::vector<Figure> RepairStepFigures(const RepairStep& step);
// The outcome as Japanese lines in the report's style, for after the
// report: each change made and where the copy went, or why there is none.
std::vector<std::string> RepairLines(const RepairResult& result);

}  // namespace kelvorin
