#pragma once

#include "Policy.h"
#include "scan/ScanReport.h"
#include "inspect/WaveWalk.h"

#include <string>
#include <string_view>
#include <vector>

namespace kelvorin {

// What became of a file: read whole, read with damage, or not read.
enum class Verdict { Whole, Damaged, Rejected };

// JSON "verdict": "whole", "damaged", "rejected".
std::string_view VerdictName(Verdict verdict);

// One finding that fails the file.
struct Problem {
    enum class Kind { Rejected, Format, Damage, Scan, Policy } kind;
    std::string name;    // the rejection, warning, damage kind or scan warning; a policy's rule
    std::string found;   // Policy only
    std::string wanted;  // Policy only
};

// JSON "kind": "rejected", "format", "damage", "scan", "policy".
std::string_view ProblemKindName(Problem::Kind kind);

// The file's verdict and every finding that fails it: a rejection, each
// format warning, each damage kind the policy does not allow, each scan
// warning the policy does not take over, each broken rule.
struct Judgement {
    Verdict verdict = Verdict::Whole;
    std::vector<Problem> problems;
    bool Pass() const { return problems.empty(); }
};

// What a call judges against.
struct Judging {
    const Policy* policy = nullptr;
    bool scanned = false;  // the [scan] rules apply
};

Judgement JudgeFile(const Inspection& inspection, const ScanReport* scan, const ChunkFacts& chunks,
                    const Judging& judging);

// The report's lines after a failing file: each broken rule, then one line
// that says the file failed.
std::vector<std::string> JudgementLines(const Judgement& judgement);

// The window's last report line: the verdict, and under a policy whether
// the file meets it ("判定－ 正常、規定に合格").
std::string VerdictLine(const Judgement& judgement, bool underPolicy);

// Notes the chunks and the bext fields a policy asks of (those only, so
// that a file of a million chunks costs nothing more), and passes every
// event on; asks for the chunks' details only when the policy needs them.
class ChunkNotes final : public ForwardingListener {
public:
    ChunkNotes(WalkListener& next, const Policy* policy) : ForwardingListener(next), policy_(policy) {}
    Walking OnChunk(const WalkedChunk& chunk) override;
    bool WantsDetails() const override
    {
        return (policy_ != nullptr && policy_->NeedsDetails()) || ForwardingListener::WantsDetails();
    }
    ChunkFacts facts;

private:
    const Policy* policy_;
};

}  // namespace kelvorin
