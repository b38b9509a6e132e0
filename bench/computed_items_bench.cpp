// The computed items: a sweep over all 192 ids as a rule test asks them,
// with every input looked up by id (the first read in a context) and with
// the remembered items (every later read). Argument: the machine id
// (157 has no paper-kind table; 158 walks its tables and tray list).
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench_check.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_tables.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/model/computed_inputs.h"
#include "code64/settings/model/computed_items.h"

namespace {

struct JudgeBenchContext {
  SettingsContext ctx{};
  explicit JudgeBenchContext(std::uint16_t machine) {
    ctx.items = CtxCopyItemTable(CtxGetItemDefs());
    ctx.work = static_cast<SettingsWorkArea*>(MemAllocZero(sizeof(SettingsWorkArea)));
    ctx.block = static_cast<BYTE*>(MemAllocZero(kSettingsBlockSize));
    ctx.constants = static_cast<DriverConstants*>(MemAllocZero(sizeof(DriverConstants)));
    std::memcpy(ctx.constants, CtxGetTemplateConstants(), sizeof(DriverConstants));
    ctx.constants->slot[DrvConstMachineId].number = machine;
    DmInitSectionOffsets(ctx.block);
    // A job on automatic selection with A4 loaded in trays 1 and 2 and a
    // cover from tray 3.
    const std::pair<std::uint16_t, std::uint64_t> settings[] = {
        {item::kdmMachineID, machine}, {item::dmOrientation, 1},      {item::dmDefaultSource, 7},
        {item::kdmOutPaperSize, 9},    {item::kdmFuncSelectNup, 1},   {item::kdmNUPType, 2},
        {item::kdmCoverInputTray, 2},  {item::kdmFuncSelectCover, 1}, {item::kdmTray1Paper, 9},
        {item::kdmTray2Paper, 9},      {item::kdmTray3Paper, 8},      {item::kdmTrayOrient1, 1},
    };
    for (const auto& [id, value] : settings) CtxSetItemValue(&ctx, id, value);
  }
  ~JudgeBenchContext() {
    MemFree(ctx.constants);
    MemFree(ctx.block);
    MemFree(ctx.work);
    CtxFreeItemTable(ctx.items);
  }
};

std::int32_t Sweep(SettingsContext* ctx) {
  std::int32_t sum = 0;
  for (std::uint16_t id = kRuleComputedFirst; id <= kRuleComputedLast; ++id) sum += JudgeComputedItem(ctx, id);
  return sum;
}

void BM_ComputedSweepFirstRead(benchmark::State& state) {
  JudgeBenchContext b(static_cast<std::uint16_t>(state.range(0)));
  const std::int32_t expected = Sweep(&b.ctx);
  for (auto _ : state) {
    JudgeResetInputs(b.ctx.work);
    if (!kvdlbench::Check(state, Sweep(&b.ctx) == expected, "first reads differ")) break;
  }
  state.SetItemsProcessed(state.iterations() * kComputedCount);
}
BENCHMARK(BM_ComputedSweepFirstRead)->Arg(157)->Arg(158);

void BM_ComputedSweepCached(benchmark::State& state) {
  JudgeBenchContext b(static_cast<std::uint16_t>(state.range(0)));
  const std::int32_t expected = Sweep(&b.ctx);
  JudgeResetInputs(b.ctx.work);
  if (!kvdlbench::Check(state, Sweep(&b.ctx) == expected, "cached reads differ from first reads")) return;
  for (auto _ : state) {
    if (!kvdlbench::Check(state, Sweep(&b.ctx) == expected, "cached reads differ")) break;
  }
  state.SetItemsProcessed(state.iterations() * kComputedCount);
}
BENCHMARK(BM_ComputedSweepCached)->Arg(157)->Arg(158);

}  // namespace
