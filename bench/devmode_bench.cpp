// Full settings contexts over the sample model: creating one (model from the
// process cache, default block, stored items, modules) against getting a
// parked one back from the context cache, and the default block built from
// a stored DEVMODE of this driver against one built from driver defaults,
// and merges of incoming DEVMODEs under the callers' flag words.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench_machine.h"
#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/devmode_defaults.h"
#include "code64/settings/jobsettings/devmode_merge.h"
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

// Merges into a full context of printer P. Argument 0: the flag word (the
// graphics DLL's, a print job's, every step); argument 1: the incoming
// DEVMODE, the context's own (0), of the previous version (1), of another
// model (2). The block is put back before each merge.
void BM_MergeDevmode(benchmark::State& state) {
  DevmodeBench b;
  SettingsContext* ctx = CreateFull(b.printer);
  if (ctx == nullptr) return state.SkipWithError("no context");
  const std::vector<BYTE> block(ctx->block, ctx->block + kSettingsBlockSize);
  std::vector<BYTE> incoming(ctx->block, ctx->block + kDmTotalSize);
  const auto flags = static_cast<std::uint32_t>(state.range(0));
  if (state.range(1) == 1) {
    const std::uint32_t older = kDmPrivVersionValue - 1;
    std::memcpy(incoming.data() + kDmPrivVersion, &older, sizeof older);
  } else if (state.range(1) == 2) {
    incoming[kDmMachineId] ^= 0xFF;
  }
  for (auto _ : state) {
    std::memcpy(ctx->block, block.data(), block.size());
    benchmark::DoNotOptimize(DmMergePrivate(ctx, reinterpret_cast<const DEVMODEW*>(incoming.data()), flags));
  }
  CtxRelease(ctx, CtxReleaseDestroy);
}
BENCHMARK(BM_MergeDevmode)
    ->ArgsProduct({{0x10008, 0x1000008, 0x2220000A}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

// A merge under the six locks of the sample printer (tray, media, N-up kind,
// duplex, resolution, colour) against the same merge without a lock, as a
// ratio of thread CPU time: the locks may make a merge at most 1.5 times
// slower. The incoming DEVMODE asks for other values than the locked ones; a
// merge that does not end with the locked ones fails the run.
void BM_MergeUnderLocks(benchmark::State& state) {
  // The settings library as a DLL has it after process attach: the job
  // settings' steps build the block and apply the locks.
  static const bool attached = (CtxProcessAttach(CtxLibraryHost::Api), true);
  (void)attached;
  DevmodeBench b;
  struct LockValue {
    std::u16string name;
    DWORD value;
  };
  for (LockValue v : {LockValue{u"LockTrayData", 1}, LockValue{u"LockMediaData", 1},
                      LockValue{u"LockNUPPOSTKindData", 2}, LockValue{u"LockNUPTypeData", 1},
                      LockValue{u"LockDuplexTypeData", 17}, LockValue{u"LockColorData", 1}}) {
    SetPrinterDataW(b.printer, v.name.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&v.value), sizeof v.value);
  }
  SettingsContext* ctx = CreateFull(b.printer);
  if (ctx == nullptr) return state.SkipWithError("no context");
  constexpr std::uint16_t kLockBits[] = {10419, 10420, 10421, 10423, 10425, 10426};
  constexpr std::uint16_t kLockedResolution = 10434;  // code 1: 300 x 300
  CtxSetItemValue(ctx, kLockedResolution, 1);
  const std::vector<BYTE> open(ctx->block, ctx->block + kSettingsBlockSize);
  for (std::uint16_t bit : kLockBits) CtxSetItemValue(ctx, bit, 1);
  const std::vector<BYTE> locked(ctx->block, ctx->block + kSettingsBlockSize);
  std::vector<BYTE> incoming(ctx->block, ctx->block + kDmTotalSize);
  auto* asked = reinterpret_cast<DEVMODEW*>(incoming.data());
  asked->dmDefaultSource = 3;
  asked->dmColor = 2;
  asked->dmDuplex = 1;
  asked->dmPrintQuality = 1200;
  asked->dmMediaType = 2;
  asked->dmFields |= DM_DEFAULTSOURCE | DM_COLOR | DM_DUPLEX | DM_PRINTQUALITY | DM_MEDIATYPE;
  constexpr int kMerges = 20;
  constexpr std::uint32_t kFlags = 0xc;
  double openTime = 0, lockedTime = 0;
  bool held = true;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kMerges; ++i) {
      std::memcpy(ctx->block, open.data(), open.size());
      DmMergePrivate(ctx, asked, kFlags);
    }
    openTime += kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kMerges; ++i) {
      std::memcpy(ctx->block, locked.data(), locked.size());
      DmMergePrivate(ctx, asked, kFlags);
    }
    lockedTime += kvdlbench::ThreadCpuSeconds() - start;
    const auto* merged = reinterpret_cast<const DEVMODEW*>(ctx->block);
    held = held && merged->dmDefaultSource == 1 && merged->dmColor == 1 && merged->dmPrintQuality == 300 &&
           merged->dmMediaType == 1 && merged->dmDuplex != 1;
  }
  CtxRelease(ctx, CtxReleaseDestroy);
  const double slowdown = openTime > 0 ? lockedTime / openTime : 0;
  state.counters["slowdown"] = slowdown;
  if (!held) return state.SkipWithError("a merge under the locks did not end with the locked values");
  if (slowdown > 1.5) state.SkipWithError("the locks make a merge more than 1.5 times slower");
}
BENCHMARK(BM_MergeUnderLocks)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
