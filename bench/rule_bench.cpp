// The rule evaluator: the disabled test of every paper choice of the sample
// model, and one 127-operand condition. Neither allocates per call: after
// the timing, 100 calls take no heap block.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_check.h"
#include "code64/settings/context/item_ids.h"
#include "heap_peak.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/rule_evaluator.h"
#include "sample_model.h"

namespace {

using kvdlbench::SampleContext;

void BM_PaperChoicesDisabled(benchmark::State& state) {
  SampleContext s;
  if (!s.Ready(state)) return;
  // The node belongs to the model in s.ctx, so s has to outlive each use of it.
  const ItemNode* paper = MdlFindNodeSlot(item::dmPaperSize, &s.ctx);
  if (paper == nullptr) {
    state.SkipWithError("no paper node");
    return;
  }
  std::vector<std::uint16_t> values;
  // Collects the value ids beforehand, so that the timed loop measures the rule tests and not the
  // walk along the choice chain.
  for (auto* c = static_cast<const ChoiceEntry*>(MdlNodeData(paper)); c != nullptr; c = MdlChoiceNext(c)) {
    values.push_back(MdlChoiceValueId(c));
  }
  if (!kvdlbench::Check(state, !values.empty(), "no paper choices")) return;
  // The untimed first pass sets the answer that each timed pass must repeat. Comparing the sums
  // also keeps the calls' results in use.
  int expected = 0;
  for (std::uint16_t v : values) expected += RuleIsDisabled(paper, v, &s.ctx);
  for (auto _ : state) {
    int disabled = 0;
    for (std::uint16_t v : values) disabled += RuleIsDisabled(paper, v, &s.ctx);
    if (!kvdlbench::Check(state, disabled == expected, "choices judged differently")) break;
  }
  // Counts choices, not passes, so the reported rate is per rule test: 1,000 iterations over 10
  // choices count as 10,000 items.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
  kvdlbench::AtMost(state, "heap_blocks_per_call", kvdlbench::HeapBlocksPerCall(100, [&] { RuleIsDisabled(paper, values.front(), &s.ctx); }), 0,
                    "heap blocks taken per call after the timing (none)");
}
BENCHMARK(BM_PaperChoicesDisabled);

// Builds the condition in postfix order, operands first, so that all 127 are pending before the
// first operator is reached.
void BM_Evaluate127Operands(benchmark::State& state) {
  SampleContext s;
  if (!s.Ready(state)) return;
  std::vector<RuleCell> cells;
  for (int i = 0; i < 127; ++i) {
    // The ids run from 1 to 100 and then start over: i = 100 gives 1 again and i = 126 gives 27.
    cells.push_back(RuleMakeCell(RuleCellKind::ItemRef, static_cast<std::uint16_t>(1 + i % 100)));
  }
  // Each Or joins two operands into one, so 126 of them reduce 127 operands to a single result.
  // Changing one count means changing the other.
  for (int i = 0; i < 126; ++i) cells.push_back(RuleMakeCell(RuleCellKind::Operator, std::uint16_t(RuleOp::Or)));
  // RuleEvaluate receives a bare pointer without a length, so this cell has to mark the end.
  cells.push_back(kRuleEndCell);
  const std::int32_t expected = RuleEvaluate(cells.data(), &s.ctx);
  for (auto _ : state) {
    if (!kvdlbench::Check(state, RuleEvaluate(cells.data(), &s.ctx) == expected, "condition judged differently")) break;
  }
  // Measured after the loop, so the counting does not enter the timing; the limit of 0 leaves no
  // room for even one block.
  kvdlbench::AtMost(state, "heap_blocks_per_call", kvdlbench::HeapBlocksPerCall(100, [&] { RuleEvaluate(cells.data(), &s.ctx); }), 0,
                    "heap blocks taken per call after the timing (none)");
}
BENCHMARK(BM_Evaluate127Operands);

}  // namespace
