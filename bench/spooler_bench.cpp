// Reading printer data: the settings library reads every stored device item
// as one printer-data value, so this read is paid hundreds of times per
// settings context.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_machine.h"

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

void BM_GetPrinterData(benchmark::State& state) {
  BenchMachine m(static_cast<int>(state.range(0)));
  std::u16string name = u"Item7";
  BYTE buf[64];
  DWORD type = 0, need = 0;
  for (auto _ : state) benchmark::DoNotOptimize(GetPrinterDataW(m.printer, name.data(), &type, buf, 64, &need));
}
BENCHMARK(BM_GetPrinterData)->Arg(10)->Arg(300);

}  // namespace
