// The spooler's burst of device-capability queries (count, then fill, of the
// paper codes, paper names, paper sizes, tray ids and tray names) answered on
// the parked capability context, against the same burst with a fresh context
// for every call (the parked one destroyed before each), in the same run: the
// capability cache exists for these bursts and must make them at least 20
// times faster. Every answer and every filled list is checked against the
// first burst's.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/settings/context/settings_context.h"
#include "code64/ui64/entry/device_caps.h"

KVDL_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID);

namespace {

constexpr WORD kBurstIndexes[] = {DC_PAPERS, DC_PAPERNAMES, DC_PAPERSIZE, DC_BINS, DC_BINNAMES};
constexpr int kBurstLength = sizeof kBurstIndexes / sizeof kBurstIndexes[0];
// Bytes per listed entry the fill may write at most: a 64-character paper
// name (128 bytes) is the widest of the five lists.
constexpr DWORD kEntryBytes = 128;
constexpr double kLeastSpeedUp = 20.0;

// The UI DLL as the spooler has it loaded: its process attach done on P with
// the sample model as its description.
struct LoadedUiDll : kvdlbench::SampleModelPrinter {
  LoadedUiDll() { DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr); }
  ~LoadedUiDll() { DllMain(nullptr, DLL_PROCESS_DETACH, nullptr); }
};

// What one burst answered: each index's count and fill answers and its list.
struct BurstAnswers {
  DWORD counts[kBurstLength] = {};
  DWORD fills[kBurstLength] = {};
  std::vector<BYTE> lists[kBurstLength];
};

// One burst; fresh: every call starts without a parked context.
void Burst(HANDLE printer, bool fresh, BurstAnswers& out) {
  for (int i = 0; i < kBurstLength; ++i) {
    if (fresh) CtxPurgeCache(1);
    out.counts[i] = DrvDeviceCapabilities(printer, nullptr, kBurstIndexes[i], nullptr, nullptr);
    if (out.counts[i] == static_cast<DWORD>(-1) || out.lists[i].size() < out.counts[i] * kEntryBytes) return;
    if (fresh) CtxPurgeCache(1);
    out.fills[i] = DrvDeviceCapabilities(printer, nullptr, kBurstIndexes[i], out.lists[i].data(), nullptr);
  }
}

// Clears the lists, so that a fill that writes nothing shows.
void Clear(BurstAnswers& a) {
  for (auto& list : a.lists) std::memset(list.data(), 0xEE, list.size());
}

bool Same(const BurstAnswers& a, const BurstAnswers& b) {
  for (int i = 0; i < kBurstLength; ++i) {
    if (a.counts[i] != b.counts[i] || a.fills[i] != b.fills[i] || a.lists[i] != b.lists[i]) return false;
  }
  return true;
}

void BM_CapsBurstParkedAgainstFresh(benchmark::State& state) {
  LoadedUiDll dll;
  if (!dll.Ready(state)) return;
  // The reference burst: every list counts entries and its fill writes as
  // many as counted.
  BurstAnswers reference;
  for (int i = 0; i < kBurstLength; ++i) {
    const DWORD n = DrvDeviceCapabilities(dll.printer, nullptr, kBurstIndexes[i], nullptr, nullptr);
    if (!kvdlbench::Check(state, n != static_cast<DWORD>(-1) && n > 0 && n < 1000, "a count query fails")) return;
    reference.lists[i].resize(n * kEntryBytes);
  }
  BurstAnswers parked = reference, fresh = reference;
  Clear(reference);
  Burst(dll.printer, false, reference);
  for (int i = 0; i < kBurstLength; ++i) {
    if (!kvdlbench::Check(state, reference.fills[i] == reference.counts[i], "a fill answers another count")) return;
  }
  // The first calls set the printer up and wrote its files; the timed
  // bursts start once those writes have settled, as a spooler's do.
  kvdlbench::LetWritesSettle();

  double parkedSeconds = 0, freshSeconds = 0;
  BurstAnswers before = reference;
  for (auto _ : state) {
    // The spooler's burst finds the context its own previous burst parked,
    // as the first timed burst finds the reference burst's: after a fresh
    // burst the parked context is the one its last call made, which has
    // answered a single list, so an untimed burst comes first.
    Clear(before);
    Burst(dll.printer, false, before);
    Clear(parked);
    Clear(fresh);
    const double t0 = kvdlbench::ThreadCpuSeconds();
    Burst(dll.printer, false, parked);
    const double t1 = kvdlbench::ThreadCpuSeconds();
    Burst(dll.printer, true, fresh);
    const double t2 = kvdlbench::ThreadCpuSeconds();
    parkedSeconds += t1 - t0;
    freshSeconds += t2 - t1;
    if (!kvdlbench::Check(state, Same(before, reference) && Same(parked, reference) && Same(fresh, reference),
                          "a burst answers differently from the first")) {
      return;
    }
  }
  const double ratio = parkedSeconds > 0 ? freshSeconds / parkedSeconds : 0;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBurstLength * 2);
  // The counter is not shown for a failed run: the message carries it.
  kvdlbench::AtLeast(state, "fresh_per_parked", ratio, kLeastSpeedUp, "capability burst fresh context vs parked context, time");
}
BENCHMARK(BM_CapsBurstParkedAgainstFresh)->Unit(benchmark::kMillisecond);

}  // namespace
