// Reading printer data: the settings library reads every stored device item
// as one printer-data value, so this read is paid hundreds of times per
// settings context. Run with the lookup caches on and off: the cached read
// must be at least 5 times faster (the counter "speedup" of the cached run, in
// thread CPU time, the median of five rounds that time both side by side).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include "bench_check.h"
#include "bench_machine.h"
#include "platform/files/path_cache.h"

namespace {

// The bench machine's printer holding `values` values of 64 bytes.
struct BenchMachine : kvdlbench::BenchMachine {
  explicit BenchMachine(int values) {
    BYTE bytes[64] = {};
    for (int i = 0; i < values; ++i) {
      std::u16string v = plat::FromUtf8("Item" + std::to_string(i));
      SetPrinterDataW(printer, v.data(), REG_BINARY, bytes, sizeof bytes);
    }
  }
};

double TimeReads(HANDLE printer, int rounds) {
  std::u16string name = u"Item7";
  BYTE buf[64];
  DWORD type = 0, need = 0;
  double start = kvdlbench::ThreadCpuSeconds();
  for (int i = 0; i < rounds; ++i) benchmark::DoNotOptimize(GetPrinterDataW(printer, name.data(), &type, buf, 64, &need));
  return kvdlbench::ThreadCpuSeconds() - start;
}

// range(0): values of the printer; range(1): 1 with the lookup caches, 0 without.
void BM_GetPrinterData(benchmark::State& state) {
  BenchMachine m(static_cast<int>(state.range(0)));
  // Let the state file's time stamp age past the window in which it is not
  // yet trusted, so the cached run measures the steady state.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  bool cached = state.range(1) != 0;
  plat::SetLookupCachesEnabled(cached);
  std::u16string name = u"Item7";
  BYTE buf[64];
  DWORD type = 0, need = 0;
  for (auto _ : state) {
    if (!kvdlbench::Check(state, GetPrinterDataW(m.printer, name.data(), &type, buf, 64, &need) == ERROR_SUCCESS,
                          "printer data not read")) {
      break;
    }
  }
  if (cached) {
    const double speedup = kvdlbench::MedianOfRounds(5, [&] {
      plat::SetLookupCachesEnabled(true);
      const double fast = TimeReads(m.printer, 500);
      plat::SetLookupCachesEnabled(false);
      return TimeReads(m.printer, 500) / fast;
    });
    kvdlbench::AtLeast(state, "speedup", speedup, 5, "GetPrinterDataW without the lookup caches vs with, thread CPU");
  }
  plat::SetLookupCachesEnabled(true);
}
BENCHMARK(BM_GetPrinterData)->Args({10, 1})->Args({10, 0})->Args({300, 1})->Args({300, 0});

}  // namespace
