// Item reads by id: 1 million CtxGetItemValue calls over every item id.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_context.h"
#include "code64/settings/context/settings_items.h"

namespace {

using kvdlbench::BenchContext;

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
