// Item reads by id: a million CtxGetItemValue calls over every numeric item
// (numbers and bits; texts and buffers read back their address) or over a few
// hot ones, against the same loop loading each value from a plain array
// indexed by id. The block holds a fixed pattern, so the values differ; both
// loops must add up to the same sum.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_check.h"
#include "bench_context.h"
#include "bench_machine.h"
#include "code64/settings/context/settings_items.h"

namespace {

using kvdlbench::BenchContext;

constexpr int kCalls = 1000000;
// Ids that the library reads on most paths: paper size, orientation-bound
// types, the watermark switch, the job binder, the conversion version and
// the font-list counts.
constexpr std::uint16_t kHotIds[] = {8, 60, 92, 94, 704, 1020, 10004, 10006};

struct ItemReads {
  BenchContext b;
  std::vector<std::uint16_t> ids;     // the ids read, in the order read
  std::vector<std::uint32_t> values;  // each item's value, indexed by id
  // Argument 0: every numeric item; 1: the hot ids.
  explicit ItemReads(const benchmark::State& state) {
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < kSettingsBlockSize; ++i) {
      seed = seed * 1103515245u + 12345u;
      b.ctx.block[i] = static_cast<BYTE>(seed >> 16);
    }
    DmInitSectionOffsets(b.ctx.block);
    const ItemTable* items = b.ctx.items;
    for (int i = 0; i < items->count; ++i) {
      const SettingsItem& row = items->rows[i];
      const ValueKind kind = ItemTypeKind(row.type);
      const bool numeric = kind >= ValueKind::Signed8 && kind <= ValueKind::Unsigned32;
      if ((numeric || IsBitKind(kind)) && ItemTypePart(row.type) != ItemPart::None) {
        ids.push_back(static_cast<std::uint16_t>(row.id));
      }
    }
    if (state.range(0) != 0) ids.assign(std::begin(kHotIds), std::end(kHotIds));
    values.assign(65536, 0);
    for (std::uint16_t id : ids) values[id] = static_cast<std::uint32_t>(CtxGetItemValue(&b.ctx, id));
  }

  std::uint64_t ReadItems() {
    std::uint64_t sum = 0;
    std::size_t at = 0;
    for (int n = 0; n < kCalls; ++n) {
      sum += CtxGetItemValue(&b.ctx, ids[at]);
      if (++at == ids.size()) at = 0;
    }
    return sum;
  }

  std::uint64_t LoadRaw() {
    std::uint64_t sum = 0;
    std::size_t at = 0;
    for (int n = 0; n < kCalls; ++n) {
      sum += values[ids[at]];
      if (++at == ids.size()) at = 0;
    }
    return sum;
  }
};

void BM_GetItemValueById(benchmark::State& state) {
  ItemReads r(state);
  const std::uint64_t expected = r.LoadRaw();
  for (auto _ : state) {
    if (r.ReadItems() != expected) {
      state.SkipWithError("item reads differ from the stored values");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_GetItemValueById)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RawIndexedLoad(benchmark::State& state) {
  ItemReads r(state);
  for (auto _ : state) benchmark::DoNotOptimize(r.LoadRaw());
  state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_RawIndexedLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Both in one run, as a ratio of thread CPU time: an item read is to cost at
// most 5 times a raw load.
void BM_ItemReadOverRawLoad(benchmark::State& state) {
  ItemReads r(state);
  double items = 0, raw = 0;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    const std::uint64_t read = r.ReadItems();
    items += kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    const std::uint64_t loaded = r.LoadRaw();
    benchmark::DoNotOptimize(loaded);
    raw += kvdlbench::ThreadCpuSeconds() - start;
    if (read != loaded) {
      state.SkipWithError("item reads differ from the stored values");
      break;
    }
  }
  if (state.error_occurred()) return;
  kvdlbench::AtMost(state, "ratio", raw > 0 ? items / raw : 0, 5,
                    "CtxGetItemValue by id vs load from an array indexed by id, thread CPU");
}
BENCHMARK(BM_ItemReadOverRawLoad)->Arg(0)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
