// The rule evaluator: the disabled test of every paper choice of the sample
// model, and one 127-operand condition. Neither allocates per call.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "code64/settings/context/item_tables.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/model/model_compiler.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/rule_evaluator.h"
#include "sample_model.h"

namespace {

struct SampleContext {
  SettingsContext ctx{};
  std::vector<std::uint64_t> image;
  SampleContext() {
    ctx.items = CtxCopyItemTable(CtxGetItemDefs());
    ctx.work = static_cast<SettingsWorkArea*>(MemAllocZero(sizeof(SettingsWorkArea)));
    ctx.block = static_cast<BYTE*>(MemAllocZero(kSettingsBlockSize));
    DmInitSectionOffsets(ctx.block);
    RuleAllocStack(&ctx);
    const std::string text = kvdlbench::SampleModelText();
    ModelParseResult* r = MdlParseBuffer(text.data(), text.size());
    if (r == nullptr) return;
    const std::uint64_t size = MdlImageSize(r);
    image.assign((size + 7) / 8, 0);
    r->header.imageSize = static_cast<std::uint32_t>(size);
    if (MdlFlattenModel(image.data(), r) == 0) return;
    MdlRelocateImage(image.data());
    ctx.model = image.data();
  }
  ~SampleContext() {
    RuleFreeStack(&ctx);
    MemFree(ctx.block);
    MemFree(ctx.work);
    CtxFreeItemTable(ctx.items);
  }
};

void BM_PaperChoicesDisabled(benchmark::State& state) {
  SampleContext s;
  const ItemNode* paper = MdlFindNodeSlot(kMdlItemPaperSize, &s.ctx);
  if (paper == nullptr) {
    state.SkipWithError("no paper node");
    return;
  }
  std::vector<std::uint16_t> values;
  for (auto* c = static_cast<const ChoiceEntry*>(MdlNodeData(paper)); c != nullptr; c = MdlChoiceNext(c)) {
    values.push_back(MdlChoiceValueId(c));
  }
  for (auto _ : state) {
    int disabled = 0;
    for (std::uint16_t v : values) disabled += RuleIsDisabled(paper, v, &s.ctx);
    benchmark::DoNotOptimize(disabled);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_PaperChoicesDisabled);

void BM_Evaluate127Operands(benchmark::State& state) {
  SampleContext s;
  std::vector<RuleCell> cells;
  for (int i = 0; i < 127; ++i) {
    cells.push_back(RuleMakeCell(RuleCellKind::ItemRef, static_cast<std::uint16_t>(1 + i % 100)));
  }
  for (int i = 0; i < 126; ++i) cells.push_back(RuleMakeCell(RuleCellKind::Operator, std::uint16_t(RuleOp::Or)));
  cells.push_back(kRuleEndCell);
  for (auto _ : state) benchmark::DoNotOptimize(RuleEvaluate(cells.data(), &s.ctx));
}
BENCHMARK(BM_Evaluate127Operands);

}  // namespace
