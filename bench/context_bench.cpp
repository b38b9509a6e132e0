// Creating a settings context from the template against getting a parked one
// back from the context cache: the cache exists because bursts of short
// requests (device-capability queries, a UI's repeated opens) would otherwise
// copy every table, and for a full context build the settings, each time.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/settings/context/settings_context.h"
#include "platform/win32.h"

namespace {

constexpr std::uint16_t kLight = 4;
constexpr std::uint16_t kFull = CtxFlagNoMutex | kBuildTypeFull;

// Argument 1: the caller hands in the printer's PRINTER_INFO_2, so the
// spooler is not asked (the cost that remains is the library's own).
struct Info : kvdlbench::PrinterInfo {
  const PRINTER_INFO_2W* For(const benchmark::State& state) const { return state.range(0) ? &pi : nullptr; }
};

SettingsContext* Create(HANDLE printer, std::uint16_t flags, std::int32_t kind, const PRINTER_INFO_2W* info) {
  return CtxCreate(printer, printer, nullptr, flags, kind, 0, info);
}

// Parks ctx (release type park) and asks for a context again: the parked
// one must come back, or what is measured would be a creation. Null, with
// the benchmark marked failed, otherwise (a context that came instead is
// destroyed).
SettingsContext* ParkAndReuse(benchmark::State& state, SettingsContext* ctx, std::uint16_t park, HANDLE printer,
                              std::uint16_t flags, std::int32_t kind, const PRINTER_INFO_2W* info) {
  CtxRelease(ctx, park);
  SettingsContext* back = Create(printer, static_cast<std::uint16_t>(CtxFlagReuse | flags), kind, info);
  if (back == ctx) return back;
  CtxRelease(back, CtxReleaseDestroy);
  state.SkipWithError(back == nullptr ? "reuse failed" : "reuse built a new context");
  return nullptr;
}

// A new context each time and its destruction. Light: the copy of the item
// and page tables, the constants and the work area; full: also the model
// from the process cache, the default block, the stored items and the
// modules.
void CreateEachTime(benchmark::State& state, std::uint16_t flags, std::int32_t kind) {
  kvdlbench::SamplePrinter p;
  if (!p.Ready(state)) return;
  Info info;
  for (auto _ : state) {
    SettingsContext* ctx = Create(p.printer, flags, kind, info.For(state));
    if (ctx == nullptr) {
      state.SkipWithError("context creation failed");
      break;
    }
    CtxRelease(ctx, CtxReleaseDestroy);
  }
}

// The same request answered from the cache: park, then take it back.
void ReuseEachTime(benchmark::State& state, std::uint16_t park, std::uint16_t flags, std::int32_t kind) {
  kvdlbench::SamplePrinter p;
  if (!p.Ready(state)) return;
  Info info;
  SettingsContext* ctx = Create(p.printer, flags, kind, info.For(state));
  if (ctx == nullptr) return state.SkipWithError("context creation failed");
  for (auto _ : state) {
    ctx = ParkAndReuse(state, ctx, park, p.printer, flags, kind, info.For(state));
    if (ctx == nullptr) break;
  }
  CtxRelease(ctx, CtxReleaseDestroy);
}

void BM_CreateLightContext(benchmark::State& state) { CreateEachTime(state, kLight, CallerKindDevCaps); }
BENCHMARK(BM_CreateLightContext)->Arg(0)->Arg(1);

void BM_ReuseParkedContext(benchmark::State& state) {
  ReuseEachTime(state, CtxReleaseDevCaps, kLight, CallerKindDevCaps);
}
BENCHMARK(BM_ReuseParkedContext)->Arg(0)->Arg(1);

void BM_CreateFullContext(benchmark::State& state) { CreateEachTime(state, kFull, CallerKindUi); }
BENCHMARK(BM_CreateFullContext)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ReuseParkedFullContext(benchmark::State& state) {
  ReuseEachTime(state, CtxReleaseNormal, kFull, CallerKindUi);
}
BENCHMARK(BM_ReuseParkedFullContext)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Full creation and full reuse in one run, as a ratio of thread CPU time:
// reuse is to be at least 100 times faster than a creation. Argument 1: the
// PRINTER_INFO_2 handed in. The counters create_us and reuse_us are the
// two sides of the ratio.
void BM_FullContextReuseSpeedup(benchmark::State& state) {
  kvdlbench::SamplePrinter p;
  if (!p.Ready(state)) return;
  Info info;
  // One creation first, as every later one finds it: the model compiled and
  // in the process cache, the printer's settings files made; its writes
  // settle before the timing starts.
  SettingsContext* first = Create(p.printer, kFull, CallerKindUi, info.For(state));
  if (first == nullptr) return state.SkipWithError("context creation failed");
  CtxRelease(first, CtxReleaseDestroy);
  kvdlbench::LetWritesSettle();
  constexpr int kReuses = 100;
  double create = 0, reuse = 0;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    SettingsContext* ctx = Create(p.printer, kFull, CallerKindUi, info.For(state));
    create += kvdlbench::ThreadCpuSeconds() - start;
    if (ctx == nullptr) {
      state.SkipWithError("context creation failed");
      break;
    }
    start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kReuses && ctx != nullptr; ++i) {
      ctx = ParkAndReuse(state, ctx, CtxReleaseNormal, p.printer, kFull, CallerKindUi, info.For(state));
    }
    reuse += (kvdlbench::ThreadCpuSeconds() - start) / kReuses;
    if (ctx == nullptr) break;
    CtxRelease(ctx, CtxReleaseDestroy);
  }
  if (state.error_occurred()) return;
  const double speedup = reuse > 0 ? create / reuse : 0;
  state.counters["create_us"] = create * 1e6 / static_cast<double>(state.iterations());
  state.counters["reuse_us"] = reuse * 1e6 / static_cast<double>(state.iterations());
  // The counters are not shown for a failed run: the message carries the figure.
  kvdlbench::AtLeast(state, "speedup", speedup, 100, "full context creation vs parked-context reuse, thread CPU");
}
BENCHMARK(BM_FullContextReuseSpeedup)->Arg(0)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
