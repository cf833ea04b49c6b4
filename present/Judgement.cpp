/*
 * Judges an inspected file into a verdict and the list of problems that fail it, and turns that
 * judgement into report lines. JudgeFile stops at a rejection; otherwise it gathers format
 * warnings, the damage kinds the policy does not allow, the scan warnings no policy rule takes
 * over, and the policy's findings. ChunkNotes sits in the walk's chain of listeners, passing every
 * event on, and fills its ChunkFacts with the required chunk ids and the first bext chunk's text
 * fields, the facts JudgeFile takes as `chunks`.
 */
#include "Judgement.h"

#include "ScanLines.h"
#include "Verdicts.h"
#include "platform/Text.h"

#include <algorithm>

namespace kelvorin {

namespace {

// With no policy, or a policy without a damage list, no kind is allowed, so every damage kind
// becomes a problem.
bool DamageAllowed(const Judging& judging, std::string_view kind)
{
    if (judging.policy == nullptr || !judging.policy->damageAllowed)
        return false;
    const std::vector<std::string>& allowed = *judging.policy->damageAllowed;
    return std::find(allowed.begin(), allowed.end(), kind) != allowed.end();
}

// Keeps one problem per kind and name: a damage kind found ten times fails the file once.
void AddOnce(std::vector<Problem>& problems, Problem::Kind kind, std::string_view name)
{
    for (const Problem& problem : problems)
        if (problem.kind == kind && problem.name == name)
            return;
    problems.push_back({kind, std::string(name), {}, {}});
}

// The first field under `key` that is text; a field of another kind with that key is passed over.
const std::string* TextOf(const std::vector<DetailField>& fields, std::string_view key)
{
    for (const DetailField& field : fields)
        if (field.key == key && field.kind == DetailField::Kind::Text)
            return &field.text;
    return nullptr;
}

}  // namespace

std::string_view VerdictName(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Whole: return "whole";
    case Verdict::Damaged: return "damaged";
    case Verdict::Rejected: return "rejected";
    }
    // Reached only by a value outside the enum, which then reads as rejected.
    return "rejected";
}

std::string_view ProblemKindName(Problem::Kind kind)
{
    switch (kind) {
    case Problem::Kind::Rejected: return "rejected";
    case Problem::Kind::Format: return "format";
    case Problem::Kind::Damage: return "damage";
    case Problem::Kind::Scan: return "scan";
    case Problem::Kind::Policy: return "policy";
    }
    // Reached only by a value outside the enum, which then reads as a policy problem.
    return "policy";
}

Judgement JudgeFile(const Inspection& inspection, const ScanReport* scan, const ChunkFacts& chunks,
                    const Judging& judging)
{
    Judgement judgement;
    std::vector<Problem>& problems = judgement.problems;
    // A rejected file has only its rejection as a problem, since nothing further was read to
    // judge.
    if (!inspection.ok()) {
        judgement.verdict = Verdict::Rejected;
        problems.push_back({Problem::Kind::Rejected, std::string(RejectionName(inspection.rejection)), {}, {}});
        return judgement;
    }
    // Damage sets the verdict even when the policy allows it; allowed damage adds no problem, so a
    // file can be Damaged and still pass.
    if (!inspection.damage.empty() || !inspection.damageLeftOut.empty())
        judgement.verdict = Verdict::Damaged;
    for (const FormatWarning warning : inspection.warnings)
        AddOnce(problems, Problem::Kind::Format, FormatWarningName(warning));
    for (const Damage& damage : inspection.damage)
        if (!DamageAllowed(judging, DamageKindName(damage.kind)))
            AddOnce(problems, Problem::Kind::Damage, DamageKindName(damage.kind));
    // Kinds counted past the listed findings fail the file too, so a kind seen only beyond that
    // limit is not missed.
    for (const DamageCount& leftOut : inspection.damageLeftOut)
        if (!DamageAllowed(judging, DamageKindName(leftOut.kind)))
            AddOnce(problems, Problem::Kind::Damage, DamageKindName(leftOut.kind));
    if (scan != nullptr)
        for (const std::string& name : ScanWarningNames(*scan))
            if (judging.policy == nullptr || !PolicyRulesOnScanWarning(*judging.policy, name))
                AddOnce(problems, Problem::Kind::Scan, name);
    // Policy findings are not made unique; `scanned` decides whether the rules see the scan at
    // all.
    if (judging.policy != nullptr)
        for (PolicyFinding& finding :
             CheckPolicy(*judging.policy, inspection, chunks, judging.scanned ? scan : nullptr))
            problems.push_back(
                {Problem::Kind::Policy, std::move(finding.rule), std::move(finding.found), std::move(finding.wanted)});
    return judgement;
}

std::vector<std::string> JudgementLines(const Judgement& judgement)
{
    std::vector<std::string> lines;
    if (judgement.Pass())
        return lines;
    for (const Problem& problem : judgement.problems)
        if (problem.kind == Problem::Kind::Policy)
            lines.push_back(PolicyFindingLine({problem.name, problem.found, problem.wanted}));
    // The count is of every problem, not only the broken rules listed above it.
    lines.push_back("検査結果－ 不合格(問題 " + std::to_string(judgement.problems.size()) + " 件)");
    return lines;
}

std::string VerdictLine(const Judgement& judgement, bool underPolicy)
{
    std::string line = "判定－ ";
    switch (judgement.verdict) {
    case Verdict::Whole: line += "正常"; break;
    case Verdict::Damaged: line += "破損あり"; break;
    case Verdict::Rejected: line += "読めません"; break;
    }
    const std::string count = "問題 " + std::to_string(judgement.problems.size()) + " 件";
    // Without a policy, a failing file that was read shows its count, e.g. Damaged with 2 problems
    // gives "判定－ 破損あり(問題 2 件)"; a rejected file's one problem is its rejection, so no count.
    if (underPolicy)
        line += judgement.Pass() ? "、規定に合格" : "、規定に不合格(" + count + ")";
    else if (!judgement.Pass() && judgement.verdict != Verdict::Rejected)
        line += "(" + count + ")";
    return line;
}

Walking ChunkNotes::OnChunk(const WalkedChunk& chunk)
{
    if (policy_ == nullptr)
        return ForwardingListener::OnChunk(chunk);
    std::string id = DecodeChunkId(chunk.header.id);
    if (chunk.details != nullptr) {
        const std::vector<DetailField>& fields = chunk.details->fields;
        // A LIST chunk is noted with its list type, e.g. "LIST/INFO", so a policy can require one
        // kind of list.
        if (id == "LIST")
            if (const std::string* type = TextOf(fields, "listType"))
                id += "/" + *type;
        if (id == "bext" && !facts.bextSeen)
            for (const DetailField& field : fields)
                if (field.kind == DetailField::Kind::Text)
                    facts.bextFields.emplace_back(field.key, field.text);
    }
    // Set even when no details came, so a later bext chunk's fields are never taken.
    if (id == "bext")
        facts.bextSeen = true;
    const std::vector<std::string>& wanted = policy_->requiredChunks;
    // An id is kept only when the policy requires it and it is not noted yet, so `ids` holds each
    // required chunk at most once.
    if (std::find(wanted.begin(), wanted.end(), id) != wanted.end() &&
        std::find(facts.ids.begin(), facts.ids.end(), id) == facts.ids.end())
        facts.ids.push_back(std::move(id));
    return ForwardingListener::OnChunk(chunk);
}

}  // namespace kelvorin
