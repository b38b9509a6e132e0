// The settings API's DEVMODE requests on one handle of the sample printer:
// request 4 (the settings re-validated in place) against request 1 (every
// stored setting reloaded), in one run, as a ratio of thread CPU time:
// re-validating is to cost at most half a reload.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/exclude/kvdlexc.h"
#include "code64/settings/context/settings_block.h"

extern "C" BOOL DllMain(HINSTANCE, DWORD reason, LPVOID);

namespace {

// Printer P with the sample model as its description and the settings API's
// DLL attached over its linked objects.
struct ApiBench : kvdlbench::SampleModelPrinter {
  ApiBench() { DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr); }
  ~ApiBench() { DllMain(nullptr, DLL_PROCESS_DETACH, nullptr); }
};

constexpr std::int32_t kDevmodeSize = static_cast<std::int32_t>(kDmTotalSize);

void BM_RevalidateAgainstReload(benchmark::State& state) {
  ApiBench b;
  if (!b.Ready(state)) return;
  const KvdlApiHandle h = KVDLDrvEnable("P");
  if (!kvdlbench::Check(state, h != 0, "KVDLDrvEnable failed")) return;
  std::vector<BYTE> dm(kDmTotalSize);
  auto* out = reinterpret_cast<DEVMODEW*>(dm.data());
  // Both requests warm.
  bool ok = KVDLDrvGetDevmode(h, 1, out) == kDevmodeSize && KVDLDrvGetDevmode(h, 4, out) == kDevmodeSize;
  double revalidate = 0, reload = 0;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    ok = ok && KVDLDrvGetDevmode(h, 4, out) == kDevmodeSize;
    revalidate += kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    ok = ok && KVDLDrvGetDevmode(h, 1, out) == kDevmodeSize;
    reload += kvdlbench::ThreadCpuSeconds() - start;
    // What request 1 hands out is the sample's own DEVMODE.
    ok = ok && out->dmSize == kDmPublicSize && out->dmDriverExtra == kDmPrivateSize &&
         DmGetPrivSignature(out) == kDmPrivSignatureValue;
  }
  KVDLDrvDisable(h);
  const double ratio = revalidate > 0 ? reload / revalidate : 0;
  if (!kvdlbench::Check(state, ok, "a DEVMODE request failed")) return;
  kvdlbench::AtLeast(state, "reload/revalidate", ratio, 2.0, "reload (request 1) vs re-validate (request 4), thread CPU");
}
BENCHMARK(BM_RevalidateAgainstReload)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
