// Item reads by id: 1 million CtxGetItemValue calls over every item id.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "code64/settings/context/item_tables.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"

namespace {

struct BenchContext {
  SettingsContext ctx{};
  BenchContext() {
    ctx.items = CtxCopyItemTable(CtxGetItemDefs());
    ctx.work = static_cast<SettingsWorkArea*>(MemAllocZero(sizeof(SettingsWorkArea)));
    ctx.block = static_cast<BYTE*>(MemAllocZero(kSettingsBlockSize));
    DmInitSectionOffsets(ctx.block);
  }
  ~BenchContext() {
    MemFree(ctx.block);
    MemFree(ctx.work);
    CtxFreeItemTable(ctx.items);
  }
};

void BM_GetItemValueById(benchmark::State& state) {
  BenchContext b;
  std::vector<std::uint16_t> ids;
  for (int i = 0; i < b.ctx.items->count; ++i) ids.push_back(static_cast<std::uint16_t>(b.ctx.items->rows[i].id));
  constexpr int kCalls = 1000000;
  for (auto _ : state) {
    std::uint64_t sum = 0;
    std::size_t at = 0;
    for (int n = 0; n < kCalls; ++n) {
      sum += CtxGetItemValue(&b.ctx, ids[at]);
      if (++at == ids.size()) at = 0;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_GetItemValueById)->Unit(benchmark::kMillisecond);

}  // namespace
