// Full settings contexts over the sample model: creating one (model from the
// process cache, default block, stored items, modules) against getting a
// parked one back from the context cache, and the default block built from
// a stored DEVMODE of this driver against one built from driver defaults.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_machine.h"
#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/jobsettings/devmode_defaults.h"
#include "code64/settings/model/model_cache.h"
#include "sample_model.h"

namespace {

constexpr std::uint16_t kFull = CtxFlagNoMutex | kBuildTypeFull;

// The bench machine with the sample model as printer P's description, a
// second printer S that stores P's default DEVMODE, and the library's locks.
struct DevmodeBench : kvdlbench::BenchMachine {
  HANDLE stored = nullptr;
  DevmodeBench() {
    EnvInitLocks();
    WCHAR* path = MdlGetDataFilePath(printer);
    const std::string text = kvdlbench::SampleModelText();
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    MemFree(path);
    SettingsContext* ctx = CtxCreate(printer, printer, nullptr, kFull, CallerKindUi, 0, nullptr);
    if (ctx == nullptr) return;
    std::u16string name = u"S", port = u"FILE:", driver = u"Bench";
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = name.data();
    pi.pPortName = port.data();
    pi.pDriverName = driver.data();
    pi.pDevMode = reinterpret_cast<DEVMODEW*>(ctx->block);
    stored = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    CtxRelease(ctx, CtxReleaseDestroy);
  }
  ~DevmodeBench() {
    if (stored != nullptr) ClosePrinter(stored);
    CtxPurgeCache(1);
    EnvDeleteLocks();
    MdlFreeModelCache();
  }
};

// info: the printer's PRINTER_INFO_2 handed in by the caller, so that the
// spooler is not asked (null: the library fetches it).
SettingsContext* CreateFull(HANDLE printer, std::uint16_t extra = 0, const PRINTER_INFO_2W* info = nullptr) {
  return CtxCreate(printer, printer, nullptr, static_cast<std::uint16_t>(kFull | extra), CallerKindUi, 0, info);
}


void BM_CreateFullContext(benchmark::State& state) {
  DevmodeBench b;
  for (auto _ : state) {
    SettingsContext* ctx = CreateFull(b.printer);
    benchmark::DoNotOptimize(ctx);
    CtxRelease(ctx, CtxReleaseDestroy);
  }
}
BENCHMARK(BM_CreateFullContext)->Unit(benchmark::kMicrosecond);

// Argument 1: the caller hands in the PRINTER_INFO_2.
void BM_ReuseParkedFullContext(benchmark::State& state) {
  DevmodeBench b;
  kvdlbench::PrinterInfo info;
  const PRINTER_INFO_2W* given = state.range(0) != 0 ? &info.pi : nullptr;
  SettingsContext* ctx = CreateFull(b.printer, 0, given);
  for (auto _ : state) {
    CtxRelease(ctx, CtxReleaseNormal);
    ctx = CreateFull(b.printer, CtxFlagReuse, given);
    benchmark::DoNotOptimize(ctx);
  }
  CtxRelease(ctx, CtxReleaseDestroy);
}
BENCHMARK(BM_ReuseParkedFullContext)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Both in one run with the PRINTER_INFO_2 handed in, as a ratio of thread
// CPU time: reuse is to be at least 100 times faster than a creation.
void BM_FullContextReuseSpeedup(benchmark::State& state) {
  DevmodeBench b;
  kvdlbench::PrinterInfo info;
  constexpr int kReuses = 100;
  double create = 0, reuse = 0;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    SettingsContext* ctx = CreateFull(b.printer, 0, &info.pi);
    create += kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kReuses; ++i) {
      CtxRelease(ctx, CtxReleaseNormal);
      ctx = CreateFull(b.printer, CtxFlagReuse, &info.pi);
    }
    reuse += (kvdlbench::ThreadCpuSeconds() - start) / kReuses;
    CtxRelease(ctx, CtxReleaseDestroy);
  }
  state.counters["speedup"] = reuse > 0 ? create / reuse : 0;
}
BENCHMARK(BM_FullContextReuseSpeedup)->Iterations(20)->Unit(benchmark::kMillisecond);

// Argument 1: printer S, whose stored DEVMODE is this driver's current one;
// 0: printer P, which stores none, so the driver defaults are built.
void BM_BuildDefault(benchmark::State& state) {
  DevmodeBench b;
  HANDLE printer = state.range(0) != 0 ? b.stored : b.printer;
  SettingsContext* ctx = CreateFull(printer);
  if (ctx == nullptr) return state.SkipWithError("no context");
  for (auto _ : state) {
    BYTE* block = DmBuildDefault(ctx, kBuildTypeFull);
    benchmark::DoNotOptimize(block);
    MemFree(block);
  }
  CtxRelease(ctx, CtxReleaseDestroy);
}
BENCHMARK(BM_BuildDefault)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
