// The settings API's handle cycle: KVDLDrvEnable and KVDLDrvDisable of one
// handle against creating and destroying a full settings context of the same
// printer, in one run, as a ratio of thread CPU time: the cycle is to cost at
// most 3 times a context.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/exclude/api_levels.h"
#include "code64/exclude/kvdlexc.h"
#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/model/model_cache.h"
#include "sample_model.h"

extern "C" BOOL DllMain(HINSTANCE, DWORD reason, LPVOID);

namespace {

// Printer P with the sample model as its description and the settings API's
// DLL attached over its linked objects.
struct ApiBench : kvdlbench::SampleModelPrinter {
  ApiBench() { DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr); }
  ~ApiBench() { DllMain(nullptr, DLL_PROCESS_DETACH, nullptr); }
};

void BM_EnableDisableAgainstContext(benchmark::State& state) {
  ApiBench b;
  if (!b.Ready(state)) return;
  // Both paths warm: the model compiled and cached, the settings ini made.
  KVDLDrvDisable(KVDLDrvEnable("P"));
  CtxRelease(CtxCreate(b.printer, b.printer, nullptr, kBuildTypeFull, CallerKindDrvApi, 0, nullptr),
             CtxReleaseDestroy);
  double cycle = 0, context = 0;
  bool ok = true;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    const KvdlApiHandle h = KVDLDrvEnable("P");
    ok = ok && h != 0 && KVDLDrvDisable(h) == 1;
    cycle += kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    SettingsContext* ctx = CtxCreate(b.printer, b.printer, nullptr, kBuildTypeFull, CallerKindDrvApi, 0, nullptr);
    ok = ok && ctx != nullptr;
    CtxRelease(ctx, CtxReleaseDestroy);
    context += kvdlbench::ThreadCpuSeconds() - start;
  }
  const double ratio = context > 0 ? cycle / context : 0;
  if (!ok) return state.SkipWithError("an enable, disable or context creation failed");
  kvdlbench::AtMost(state, "ratio", ratio, 3.0, "KVDLDrvEnable+Disable vs full context create+destroy, thread CPU");
}
BENCHMARK(BM_EnableDisableAgainstContext)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
