// Creating a light (build type 4) settings context from the template against
// getting a parked one back from the context cache: the cache exists because
// bursts of short requests (device-capability queries) would otherwise copy
// every table each time.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_machine.h"
#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/settings_context.h"
#include "platform/win32.h"

namespace {

// The bench machine with the settings library's locks made, and every parked
// context destroyed before the machine goes.
struct BenchMachine : kvdlbench::BenchMachine {
  BenchMachine() { EnvInitLocks(); }
  ~BenchMachine() {
    CtxPurgeCache(1);
    EnvDeleteLocks();
  }
};

constexpr std::uint16_t kLight = 4;

// Argument 1: the caller hands in the printer's PRINTER_INFO_2, so the
// spooler is not asked (the cost that remains is the library's own).
struct Info : kvdlbench::PrinterInfo {
  const PRINTER_INFO_2W* For(const benchmark::State& state) const { return state.range(0) ? &pi : nullptr; }
};

// A new context each time: the copy of the item and page tables, the
// constants and the work area, then its destruction.
void BM_CreateLightContext(benchmark::State& state) {
  BenchMachine m;
  Info info;
  for (auto _ : state) {
    SettingsContext* ctx = CtxCreate(m.printer, m.printer, nullptr, kLight, CallerKindDevCaps, 0, info.For(state));
    benchmark::DoNotOptimize(ctx);
    CtxRelease(ctx, CtxReleaseDestroy);
  }
}
BENCHMARK(BM_CreateLightContext)->Arg(0)->Arg(1);

// The same request answered from the cache: park, then take it back.
void BM_ReuseParkedContext(benchmark::State& state) {
  BenchMachine m;
  Info info;
  SettingsContext* ctx = CtxCreate(m.printer, m.printer, nullptr, kLight, CallerKindDevCaps, 0, info.For(state));
  for (auto _ : state) {
    CtxRelease(ctx, CtxReleaseDevCaps);
    ctx = CtxCreate(m.printer, m.printer, nullptr, CtxFlagReuse | kLight, CallerKindDevCaps, 0, info.For(state));
    benchmark::DoNotOptimize(ctx);
  }
  CtxRelease(ctx, CtxReleaseDestroy);
}
BENCHMARK(BM_ReuseParkedContext)->Arg(0)->Arg(1);

}  // namespace
