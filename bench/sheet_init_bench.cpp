// Page initialisation of the property sheets: on a context that is already
// initialised it stops at its guard. The guarded run is compared with the
// reads its guard makes, done plainly: the start item found and read, and
// the first page's controls looked at for a bound one. It may cost at most
// 3 times those reads (thread CPU time, measured in the same run). The full
// run on a fresh context is reported beside it.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/context/settings_items.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/entry/ui_seams.h"
#include "code64/ui64/sheet/sheet_engine.h"

namespace {

constexpr std::uint16_t kFull = CtxFlagNoMutex | kBuildTypeFull;

// Whether the first page's controls are bound, as the guard reads it.
bool Bound(SettingsContext* ctx) {
  const PageDescriptor& first = ctx->pages->rows[0];
  for (int i = 0; i < first.controlCount; ++i) {
    if (first.controls[i].node != nullptr) return true;
  }
  return false;
}

void BM_InitPageGuardAgainstItsReads(benchmark::State& state) {
  kvdlbench::SamplePrinter p;
  if (!p.Ready(state)) return;
  UiInstallSeams();
  constexpr int kGuarded = 1000;
  double fresh = 0, guarded = 0, reads = 0;
  for (auto _ : state) {
    SettingsContext* ctx = CtxCreate(p.printer, p.printer, nullptr, kFull, CallerKindUi, 0, nullptr);
    if (!kvdlbench::Check(state, ctx != nullptr && UiRecordOf(ctx) != nullptr, "context creation failed")) break;
    double start = kvdlbench::ThreadCpuSeconds();
    DlgInitPage(ctx, nullptr);
    fresh += kvdlbench::ThreadCpuSeconds() - start;
    const bool bound = Bound(ctx);
    start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kGuarded; ++i) DlgInitPage(ctx, nullptr);
    guarded += (kvdlbench::ThreadCpuSeconds() - start) / kGuarded;
    start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kGuarded; ++i) {
      SettingsItem* uiStart = CtxFindItem(ctx, item::wdmUIStart);
      benchmark::DoNotOptimize(uiStart != nullptr ? CtxReadItemValueId(ctx, uiStart) : 0);
      benchmark::DoNotOptimize(Bound(ctx));
    }
    reads += (kvdlbench::ThreadCpuSeconds() - start) / kGuarded;
    CtxRelease(ctx, CtxReleaseDestroy);
    if (!kvdlbench::Check(state, bound, "initialisation bound no control of the first page")) break;
  }
  if (state.error_occurred()) return;
  state.counters["fresh_us"] = fresh * 1e6 / static_cast<double>(state.iterations());
  state.counters["guarded_ns"] = guarded * 1e9 / static_cast<double>(state.iterations());
  state.counters["reads_ns"] = reads * 1e9 / static_cast<double>(state.iterations());
  kvdlbench::AtMost(state, "guard/reads", reads > 0 ? guarded / reads : 0, 3,
                    "guarded DlgInitPage vs the reads its guard makes, done plainly, thread CPU");
}
BENCHMARK(BM_InitPageGuardAgainstItsReads)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
