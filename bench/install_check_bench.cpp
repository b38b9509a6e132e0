// The renamed-printer test every entry point of the UI DLL pays, with the
// caller's PRINTER_INFO_2 given, against one GetPrinterW level 2 of the same
// printer in the same iterations: the test must cost at most three such
// calls.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_check.h"
#include "bench_machine.h"
#include "code64/ui64/entry/install_tests.h"

namespace {

constexpr int kBatch = 100;

void BM_RenamedPrinterTestAgainstGetPrinter(benchmark::State& state) {
  kvdlbench::BenchMachine machine;
  if (!kvdlbench::Check(state, machine.printer != nullptr, "printer P not added")) return;
  // The printer was set up under its name: the test reads both of its
  // printer-data values and compares the name.
  std::u16string stored = u"P", value = u"KVDLPrinterName";
  if (!kvdlbench::Check(state,
                        SetPrinterDataW(machine.printer, value.data(), REG_SZ,
                                        reinterpret_cast<LPBYTE>(stored.data()), 4) == ERROR_SUCCESS,
                        "KVDLPrinterName not written")) {
    return;
  }
  DWORD need = 0;
  GetPrinterW(machine.printer, 2, nullptr, 0, &need);
  std::vector<BYTE> buffer(need);
  if (!kvdlbench::Check(state, need != 0 && GetPrinterW(machine.printer, 2, buffer.data(), need, &need),
                        "GetPrinterW level 2 fails")) {
    return;
  }
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  std::vector<BYTE> fetched(need);

  double testSeconds = 0, getSeconds = 0;
  bool ok = true;
  for (auto _ : state) {
    double t0 = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kBatch; ++i) ok &= InstIsRenamedPrinter(machine.printer, info) == 0;
    double t1 = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kBatch; ++i) ok &= GetPrinterW(machine.printer, 2, fetched.data(), need, &need) != FALSE;
    double t2 = kvdlbench::ThreadCpuSeconds();
    testSeconds += t1 - t0;
    getSeconds += t2 - t1;
    if (!kvdlbench::Check(state, ok, "the printer counts as renamed, or GetPrinterW fails")) return;
  }
  const double ratio = testSeconds / getSeconds;
  state.counters["renamed_test_per_getprinter"] = ratio;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBatch);
  if (ratio > 3.0) state.SkipWithError("the renamed-printer test costs more than three GetPrinterW level 2 calls");
}
BENCHMARK(BM_RenamedPrinterTestAgainstGetPrinter);

}  // namespace
