// The default block of a full settings context over the sample model, built
// from a stored DEVMODE of this driver against one built from driver
// defaults, and merges of incoming DEVMODEs under the callers' flag words.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_machine.h"
#include "bench_printer.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/devmode_defaults.h"
#include "code64/settings/jobsettings/devmode_merge.h"

namespace {

constexpr std::uint16_t kFull = CtxFlagNoMutex | kBuildTypeFull;

SettingsContext* CreateFull(HANDLE printer) {
  return CtxCreate(printer, printer, nullptr, kFull, CallerKindUi, 0, nullptr);
}

// Printer P, and a second printer S that stores P's default DEVMODE.
struct DevmodeBench : kvdlbench::SamplePrinter {
  HANDLE stored = nullptr;
  DevmodeBench() {
    if (!error.empty()) return;
    SettingsContext* ctx = CreateFull(printer);
    if (ctx == nullptr) {
      error = "no full context of P (error " + std::to_string(GetLastError()) + ")";
      return;
    }
    std::u16string name = u"S", port = u"FILE:", driver = u"Bench";
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = name.data();
    pi.pPortName = port.data();
    pi.pDriverName = driver.data();
    pi.pDevMode = reinterpret_cast<DEVMODEW*>(ctx->block);
    stored = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    CtxRelease(ctx, CtxReleaseDestroy);
    if (stored == nullptr) error = "printer S not added";
  }
  ~DevmodeBench() {
    if (stored != nullptr) ClosePrinter(stored);
  }
};

// Argument 1: printer S, whose stored DEVMODE is this driver's current one;
// 0: printer P, which stores none, so the driver defaults are built.
void BM_BuildDefault(benchmark::State& state) {
  DevmodeBench b;
  if (!b.Ready(state)) return;
  HANDLE printer = state.range(0) != 0 ? b.stored : b.printer;
  SettingsContext* ctx = CreateFull(printer);
  if (ctx == nullptr) return state.SkipWithError("no context");
  for (auto _ : state) {
    BYTE* block = DmBuildDefault(ctx, kBuildTypeFull);
    if (block == nullptr) {
      state.SkipWithError("no default block");
      break;
    }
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
  if (!b.Ready(state)) return;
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
    if (DmMergePrivate(ctx, reinterpret_cast<const DEVMODEW*>(incoming.data()), flags) != 1) {
      state.SkipWithError("merge failed");
      break;
    }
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
  DevmodeBench b;
  if (!b.Ready(state)) return;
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
  if (!held) return state.SkipWithError("a merge under the locks did not end with the locked values");
  kvdlbench::AtMost(state, "slowdown", slowdown, 1.5, "merge under locks vs without, thread CPU");
}
BENCHMARK(BM_MergeUnderLocks)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
