// The batch-install finishing step of a full context: on a printer without
// "DrvInstSet" it is to add at most 5% to the creation of the context,
// creation with the step against without it, measured in the same run. The
// two creations of an iteration swap places every iteration: a creation
// right after another finds the caches warmer, so a fixed order would
// measure the order, not the step.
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
  auto timed = [&](bool step) {
    CtxLibraryBuildSteps().batchInstall = step ? InstFinishBatchInstall : nullptr;
    const double seconds = TimedCreation(p.printer);
    CtxLibraryBuildSteps().batchInstall = InstFinishBatchInstall;
    return seconds;
  };
  // One untimed creation each way first, so neither side pays a first touch.
  if (!kvdlbench::Check(state, timed(false) >= 0 && timed(true) >= 0, "context creation failed")) return;
  double with = 0, without = 0;
  bool stepFirst = false;
  for (auto _ : state) {
    const double first = timed(stepFirst), second = timed(!stepFirst);
    if (!kvdlbench::Check(state, first >= 0 && second >= 0, "context creation failed")) break;
    without += stepFirst ? second : first;
    with += stepFirst ? first : second;
    stepFirst = !stepFirst;
  }
  if (state.error_occurred()) return;
  const double overhead = without > 0 ? (with - without) / without : 0;
  state.counters["with_ms"] = with * 1e3 / static_cast<double>(state.iterations());
  state.counters["without_ms"] = without * 1e3 / static_cast<double>(state.iterations());
  kvdlbench::AtMost(state, "overhead_pct", overhead * 100, 5,
                    "full context creation with the finishing step vs without, interleaved, thread CPU");
}
BENCHMARK(BM_BatchFinishOverhead)->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace
