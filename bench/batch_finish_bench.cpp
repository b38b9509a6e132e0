// The batch-install finishing step of a full context: on a printer without
// "DrvInstSet" it is to add at most 5% to the creation of the context,
// creation with the step against without it, measured in the same run.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/settings_context.h"
#include "code64/ui64/entry/batch_install.h"
#include "code64/ui64/entry/ui_seams.h"

namespace {

constexpr std::uint16_t kFull = CtxFlagNoMutex | kBuildTypeFull;

// CPU seconds of one creation and destruction of a full context; negative
// when the creation failed.
double TimedCreation(HANDLE printer) {
  const double start = kvdlbench::ThreadCpuSeconds();
  SettingsContext* ctx = CtxCreate(printer, printer, nullptr, kFull, CallerKindUi, 0, nullptr);
  if (ctx == nullptr) return -1;
  CtxRelease(ctx, CtxReleaseDestroy);
  return kvdlbench::ThreadCpuSeconds() - start;
}

void BM_BatchFinishOverhead(benchmark::State& state) {
  kvdlbench::SamplePrinter p;
  if (!p.Ready(state)) return;
  UiInstallSeams();
  if (!kvdlbench::Check(state, CtxLibraryBuildSteps().batchInstall == InstFinishBatchInstall,
                        "the finishing step is not installed"))
    return;
  double with = 0, without = 0;
  for (auto _ : state) {
    // Alternating keeps drifts of the machine out of the comparison.
    CtxLibraryBuildSteps().batchInstall = nullptr;
    const double bare = TimedCreation(p.printer);
    CtxLibraryBuildSteps().batchInstall = InstFinishBatchInstall;
    const double stepped = TimedCreation(p.printer);
    if (!kvdlbench::Check(state, bare >= 0 && stepped >= 0, "context creation failed")) break;
    without += bare;
    with += stepped;
  }
  if (state.error_occurred()) return;
  const double overhead = without > 0 ? (with - without) / without : 0;
  state.counters["overhead_pct"] = overhead * 100;
  state.counters["with_ms"] = with * 1e3 / static_cast<double>(state.iterations());
  state.counters["without_ms"] = without * 1e3 / static_cast<double>(state.iterations());
  const std::string slow = "the finishing step adds more than 5% to a full context's creation (" +
                           std::to_string(overhead * 100) + "%)";
  kvdlbench::Check(state, overhead <= 0.05, slow.c_str());
}
BENCHMARK(BM_BatchFinishOverhead)->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace
