// Item synchronisation on the sample model and a spooler printer: a full
// load of a context's stored items (the first one also writes the packed
// groups and font lists), and a device save of only the changed items
// against one of every item.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench_check.h"
#include "bench_library.h"
#include "bench_machine.h"
#include "code64/settings/context/font_buffers.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "sample_model.h"

namespace {

struct SyncBench {
  kvdlbench::BenchMachine machine;
  kvdlbench::SampleContext sample;
  kvdlbench::SettingsLibrary library{CtxLibraryHost::Api};
  SyncBench() {
    sample.ctx.printer = machine.printer;
    sample.ctx.work->openSnapshot = static_cast<BYTE*>(MemAllocZero(kSettingsBlockSize));
    // The first load writes what the printer lacks.
    SyncOpenItems(&sample.ctx);
  }
  ~SyncBench() {
    FontFreeItemLists(&sample.ctx);
    MemFree(sample.ctx.work->openSnapshot);
    sample.ctx.work->openSnapshot = nullptr;
  }
};

void BM_SyncOpenItems(benchmark::State& state) {
  SyncBench b;
  if (!b.sample.Ready(state)) return;
  for (auto _ : state) {
    if (!kvdlbench::Check(state, SyncOpenItems(&b.sample.ctx) == 1, "items not loaded")) break;
  }
}
BENCHMARK(BM_SyncOpenItems)->Unit(benchmark::kMicrosecond);

// Area 2 after one item changed since the snapshot: changed-only (flags 0)
// against every device item (kSyncSaveAll).
void BM_SyncSaveDevice(benchmark::State& state) {
  SyncBench b;
  if (!b.sample.Ready(state)) return;
  SettingsContext* ctx = &b.sample.ctx;
  std::memcpy(ctx->work->openSnapshot, ctx->block, kSettingsBlockSize);
  CtxSetItemValue(ctx, item::kdmLogging, CtxGetItemValue(ctx, item::kdmLogging) + 1);
  auto flags = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    if (!kvdlbench::Check(state, SyncSaveArea(ctx->printer, ctx, SyncAreaDevice, flags) == 1, "items not saved")) break;
  }
}
BENCHMARK(BM_SyncSaveDevice)->Arg(0)->Arg(static_cast<std::int64_t>(kSyncSaveAll))->Unit(benchmark::kMicrosecond);

}  // namespace
