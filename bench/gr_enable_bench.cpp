// The graphics DLL's device record: DrvEnablePDEV + DrvDisablePDEV pairs on
// a printer of the sample model, with the settings context parked at each
// disable and reused by the next enable within 500 ms, against the context
// cache purged before each pair. The target: reuse gives at least 3 times
// the pairs per second of the purged run (the counter "speedup", thread CPU
// time, both measured in the same run).
#include <benchmark/benchmark.h>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/gr64/gr_pdev.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/model/model_cache.h"
#include "sample_model.h"

extern "C" BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace {

// Printer P with the sample model as its description and the DLL's process
// attach run over its linked objects.
struct GrBench : kvdlbench::SampleModelPrinter {
  GrBench() {
    static int anchor;
    DllMain(reinterpret_cast<HINSTANCE>(&anchor), DLL_PROCESS_ATTACH, nullptr);
  }
  ~GrBench() {
    static int anchor;
    DllMain(reinterpret_cast<HINSTANCE>(&anchor), DLL_PROCESS_DETACH, nullptr);
  }
  // One enable and disable; false when the enable fails.
  bool Pair() {
    GDIINFO gdi{};
    DEVINFO devinfo{};
    DHPDEV d = DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof gdi, reinterpret_cast<ULONG*>(&gdi), sizeof devinfo,
                             &devinfo, nullptr, nullptr, printer);
    if (!d || gdi.ulLogPixelsX == 0) return false;
    DrvDisablePDEV(d);
    return true;
  }
};

void BM_EnableDisablePdev(benchmark::State& state) {
  GrBench b;
  if (!b.Ready(state)) return;
  const bool purge = state.range(0) != 0;
  for (auto _ : state) {
    if (purge) CtxPurgeCache(1);
    if (!b.Pair()) return state.SkipWithError("DrvEnablePDEV failed");
  }
  state.SetItemsProcessed(state.iterations());
}
// Argument 0: the parked context is reused; 1: the cache is purged first.
BENCHMARK(BM_EnableDisablePdev)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_EnableDisableReuseSpeedup(benchmark::State& state) {
  GrBench b;
  if (!b.Ready(state)) return;
  constexpr int kPairs = 20;
  double purged = 0, reused = 0;
  if (!b.Pair()) return state.SkipWithError("DrvEnablePDEV failed");
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kPairs; ++i) {
      CtxPurgeCache(1);
      if (!b.Pair()) return state.SkipWithError("DrvEnablePDEV failed");
    }
    purged += kvdlbench::ThreadCpuSeconds() - start;
    if (!b.Pair()) return state.SkipWithError("DrvEnablePDEV failed");  // parks a context again
    start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kPairs; ++i)
      if (!b.Pair()) return state.SkipWithError("DrvEnablePDEV failed");
    reused += kvdlbench::ThreadCpuSeconds() - start;
  }
  state.counters["reused_pairs_per_s"] = reused > 0 ? kPairs * state.iterations() / reused : 0;
  state.counters["purged_pairs_per_s"] = purged > 0 ? kPairs * state.iterations() / purged : 0;
  kvdlbench::AtLeast(state, "speedup", reused > 0 ? purged / reused : 0, 3,
                     "enable+disable with the context purged vs parked and reused, thread CPU");
}
BENCHMARK(BM_EnableDisableReuseSpeedup)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
