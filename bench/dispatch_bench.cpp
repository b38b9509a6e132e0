// Feature-module dispatch and the validation walk: event 4 sent once per
// item of the item table over ten rows with handlers (as item
// synchronisation does), and the walk over the 600 default-handler rows
// against the sample model. Neither allocates per call: after the timing,
// 100 calls take no heap block.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench_check.h"
#include "heap_peak.h"
#include "code64/settings/context/default_handlers.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/jobsettings/devmode_validation.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "sample_model.h"

namespace {

using kvdlbench::SampleContext;

std::uint32_t PassEvent(SettingsContext*, std::uint32_t, void*, void*) { return 0; }

// Row 4 lets the chapter items through and vetoes the rest, as the chapter
// module does in mode 2.
std::uint32_t ChapterVeto(SettingsContext*, std::uint32_t code, void* payload, void*) {
  if (code != UcfEvSyncSaveItem) return 0;
  auto* e = static_cast<UcfSyncItemEvent*>(payload);
  if (e->item->id >= item::wdmChapterNum && e->item->id <= item::wdmChapterUseTray8) return 0;
  e->veto = 1;
  return 1;
}

constexpr UcfModule kRows[kUcfModuleCount] = {
    {0, nullptr, nullptr, nullptr, PassEvent}, {0, nullptr, nullptr, nullptr, PassEvent},
    {0, nullptr, nullptr, nullptr, PassEvent}, {0, nullptr, nullptr, nullptr, PassEvent},
    {8, nullptr, nullptr, nullptr, ChapterVeto}, {0, nullptr, nullptr, nullptr, PassEvent},
    {0, nullptr, nullptr, nullptr, PassEvent}, {0, nullptr, nullptr, nullptr, PassEvent},
    {0, nullptr, nullptr, nullptr, PassEvent}, {0, nullptr, nullptr, nullptr, PassEvent},
};

void BM_UcfSendEventPerItem(benchmark::State& state) {
  SampleContext s;
  UcfSetModuleTable(kRows, kUcfModuleCount);
  UcfInstallModules(&s.ctx);
  const std::int32_t count = s.ctx.items->count;
  // Every item but the chapter ones is vetoed.
  int expected = 0;
  for (std::int32_t i = 0; i < count; ++i)
    expected += s.ctx.items->rows[i].id < item::wdmChapterNum || s.ctx.items->rows[i].id > item::wdmChapterUseTray8;
  for (auto _ : state) {
    int vetoed = 0;
    for (std::int32_t i = 0; i < count; ++i) {
      UcfSyncItemEvent event{2, &s.ctx.items->rows[i], 0};
      UcfSendEvent(&s.ctx, UcfEvSyncSaveItem, &event);
      vetoed += static_cast<int>(event.veto);
    }
    if (!kvdlbench::Check(state, vetoed == expected, "events not dispatched to the vetoing row")) break;
  }
  state.SetItemsProcessed(state.iterations() * count);
  kvdlbench::AtMost(state, "heap_blocks_per_call", kvdlbench::HeapBlocksPerCall(100, [&] {
                       UcfSyncItemEvent event{2, &s.ctx.items->rows[0], 0};
                       UcfSendEvent(&s.ctx, UcfEvSyncSaveItem, &event);
                     }), 0,
                    "heap blocks taken per call after the timing (none)");
  UcfRemoveModules(&s.ctx);
  UcfSetModuleTable(nullptr, 0);
}
BENCHMARK(BM_UcfSendEventPerItem);

void BM_ValidateItemsByTable(benchmark::State& state) {
  SampleContext s;
  if (!s.Ready(state)) return;
  // The zeroed block has values the model refuses: the first walk must repair
  // some (it reached the model), and later walks keep the repaired block.
  const std::vector<BYTE> zeroed(s.ctx.block, s.ctx.block + kSettingsBlockSize);
  DmValidateItemsByTable(s.ctx.block, &s.ctx, DefModeMerge);
  const std::vector<BYTE> repaired(s.ctx.block, s.ctx.block + kSettingsBlockSize);
  if (!kvdlbench::Check(state, repaired != zeroed, "the walk repaired nothing")) return;
  for (auto _ : state) DmValidateItemsByTable(s.ctx.block, &s.ctx, DefModeMerge);
  kvdlbench::Check(state, std::equal(repaired.begin(), repaired.end(), s.ctx.block), "a valid block was changed");
  state.SetItemsProcessed(state.iterations() * kDefaultHandlerRowCount);
  kvdlbench::AtMost(state, "heap_blocks_per_call", kvdlbench::HeapBlocksPerCall(100, [&] { DmValidateItemsByTable(s.ctx.block, &s.ctx, DefModeMerge); }), 0,
                    "heap blocks taken per call after the timing (none)");
}
BENCHMARK(BM_ValidateItemsByTable);

}  // namespace
