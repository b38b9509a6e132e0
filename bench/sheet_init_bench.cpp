// Page initialisation of the property sheets: on a context that is already
// initialised it stops at its guard and is to be at least 50 times faster
// than the full run on a fresh context, measured in the same run.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/settings/context/settings_context.h"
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

void BM_InitPageGuardSpeedup(benchmark::State& state) {
  kvdlbench::SamplePrinter p;
  if (!p.Ready(state)) return;
  UiInstallSeams();
  constexpr int kGuarded = 100;
  double fresh = 0, guarded = 0;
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
    CtxRelease(ctx, CtxReleaseDestroy);
    if (!kvdlbench::Check(state, bound, "initialisation bound no control of the first page")) break;
  }
  if (state.error_occurred()) return;
  const double speedup = guarded > 0 ? fresh / guarded : 0;
  state.counters["speedup"] = speedup;
  state.counters["fresh_us"] = fresh * 1e6 / static_cast<double>(state.iterations());
  state.counters["guarded_us"] = guarded * 1e6 / static_cast<double>(state.iterations());
  const std::string slow = "the guarded run is less than 50 times faster than a fresh one (" +
                           std::to_string(speedup) + " times)";
  kvdlbench::Check(state, speedup >= 50, slow.c_str());
}
BENCHMARK(BM_InitPageGuardSpeedup)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
