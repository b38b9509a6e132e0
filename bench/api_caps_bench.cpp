// A flag capability through KVDLDrvGetCaps (the dispatch reopens the printer
// for every question) against a bare OpenPrinterW and ClosePrinter pair on
// the same printer, in one run, as a ratio of rates: the question is to keep
// at least 0.5 times the pair's rate. And the all-capabilities record at
// level 16 against that flag capability on the same handle: at most 300
// times its time.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/exclude/api_handles.h"
#include "code64/exclude/api_levels.h"
#include "code64/exclude/kvdlexc.h"

extern "C" BOOL DllMain(HINSTANCE, DWORD reason, LPVOID);

namespace {

struct ApiBench : kvdlbench::SampleModelPrinter {
  ApiBench() { DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr); }
  ~ApiBench() { DllMain(nullptr, DLL_PROCESS_DETACH, nullptr); }
};

// Capability 31: the watermark function is offered (1 on the sample).
constexpr std::uint32_t kWatermarkOffered = 31;
constexpr int kCallsPerIteration = 20;

void BM_FlagCapabilityAgainstPrinterOpen(benchmark::State& state) {
  ApiBench b;
  if (!b.Ready(state)) return;
  const KvdlApiHandle h = KVDLDrvEnable("P");
  if (h == 0) return state.SkipWithError("no settings API handle on P");
  std::u16string name = u"P";
  double capsTime = 0, pairTime = 0;
  bool ok = KVDLDrvGetCaps(h, kWatermarkOffered, nullptr) == 1;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kCallsPerIteration; ++i) ok = ok && KVDLDrvGetCaps(h, kWatermarkOffered, nullptr) == 1;
    capsTime += kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kCallsPerIteration; ++i) {
      HANDLE p = nullptr;
      ok = ok && OpenPrinterW(name.data(), &p, nullptr) && ClosePrinter(p);
    }
    pairTime += kvdlbench::ThreadCpuSeconds() - start;
    if (!ok) break;
  }
  KVDLDrvDisable(h);
  ApiResetProcessState();
  const double ratio = capsTime > 0 ? pairTime / capsTime : 0;
  if (!ok) return state.SkipWithError("capability 31 did not answer 1, or the printer did not open");
  kvdlbench::AtLeast(state, "ratio", ratio, 0.5, "flag capability vs OpenPrinterW+ClosePrinter, rate");
}
BENCHMARK(BM_FlagCapabilityAgainstPrinterOpen)->Iterations(50)->Unit(benchmark::kMillisecond);

constexpr double kMaxRecordToFlagRatio = 300;

void BM_AllCapsAgainstFlagCapability(benchmark::State& state) {
  ApiBench b;
  if (!b.Ready(state)) return;
  const KvdlApiHandle h = KVDLDrvEnable("P");
  if (h == 0) return state.SkipWithError("no settings API handle on P");
  ApiSetRequestedLevel(16);
  ApiBuildSupportedBitmaps(16);
  ApiSetCurrentLevel(16);
  // The language DLL the driver package installs beside the driver: the
  // names come from it.
  ApiFindHandle(h)->context->resDll = LoadLibraryW(u"QX36L7us.dll");
  double recordTime = 0, flagTime = 0;
  bool ok = true;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    const std::int32_t address = KVDLDrvGetCaps(h, kKvdlCapsCollectAll, nullptr);
    const auto* rec = reinterpret_cast<AllCapsRecord*>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(address)));
    ok = ok && address > 0 && rec->cap31 == 1 && rec->cap2Count > 0;
    ok = ok && KVDLDrvGetCaps(h, kKvdlCapsFreeAll, const_cast<AllCapsRecord*>(rec)) == 1;
    recordTime += kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kCallsPerIteration; ++i) ok = ok && KVDLDrvGetCaps(h, kWatermarkOffered, nullptr) == 1;
    flagTime += (kvdlbench::ThreadCpuSeconds() - start) / kCallsPerIteration;
    if (!ok) break;
  }
  KVDLDrvDisable(h);
  ApiResetProcessState();
  const double ratio = flagTime > 0 ? recordTime / flagTime : 0;
  if (!ok) return state.SkipWithError("the record was not collected and freed, or capability 31 did not answer 1");
  kvdlbench::AtMost(state, "ratio", ratio, kMaxRecordToFlagRatio, "level-16 record vs flag capability, time");
}
BENCHMARK(BM_AllCapsAgainstFlagCapability)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
