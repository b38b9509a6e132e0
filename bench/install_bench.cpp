// The driver-default DEVMODE of DrvConvertDevMode: once a printer's batch
// installation is done and it has a stored DEVMODE, the quick road is to be
// at least 20 times faster than the first-time road (an installation) on
// the same printer, both measured in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_block.h"
#include "code64/ui64/entry/convert_devmode_install.h"
#include "code64/ui64/entry/ui_seams.h"

namespace {

// CPU seconds of one driver-default request into out; negative on failure.
double TimedDefault(std::u16string& name, std::vector<BYTE>& out) {
  LONG size = static_cast<LONG>(out.size());
  const double start = kvdlbench::ThreadCpuSeconds();
  const BOOL ok = DrvConvertDevMode(name.data(), nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size,
                                    CDM_DRIVER_DEFAULT);
  const double spent = kvdlbench::ThreadCpuSeconds() - start;
  return ok && DmIsCurrentVersion(reinterpret_cast<const DEVMODEW*>(out.data())) ? spent : -1;
}

bool StoreDevmode(HANDLE printer, std::vector<BYTE>& dm) {
  DWORD need = 0;
  GetPrinterW(printer, 2, nullptr, 0, &need);
  std::vector<BYTE> info(need);
  if (need == 0 || !GetPrinterW(printer, 2, info.data(), need, &need)) return false;
  auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
  pi->pDevMode = reinterpret_cast<DEVMODEW*>(dm.data());
  pi->pSecurityDescriptor = nullptr;
  return SetPrinterW(printer, 2, info.data(), 0) != FALSE;
}

void BM_DriverDefaultQuickRoad(benchmark::State& state) {
  kvdlbench::SamplePrinter p;
  if (!p.Ready(state)) return;
  UiInstallSeams();
  std::u16string name = u"P";
  std::u16string batchDone = u"BatchInstallDone";
  std::vector<BYTE> out(kDmTotalSize, 0);
  double first = 0, quick = 0;
  for (auto _ : state) {
    // The first-time road: the batch installation not done.
    DeletePrinterDataW(p.printer, batchDone.data());
    const double install = TimedDefault(name, out);
    if (!kvdlbench::Check(state, install >= 0, "the first-time road failed")) break;
    // The quick road: done, with the DEVMODE the installation gave stored.
    DWORD one = 1;
    SetPrinterDataW(p.printer, batchDone.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&one), sizeof one);
    if (!kvdlbench::Check(state, StoreDevmode(p.printer, out), "the DEVMODE could not be stored")) break;
    const double fast = TimedDefault(name, out);
    if (!kvdlbench::Check(state, fast >= 0, "the quick road failed")) break;
    first += install;
    quick += fast;
  }
  if (state.error_occurred()) return;
  const double ratio = quick > 0 ? first / quick : 0;
  state.counters["first_ms"] = first * 1e3 / static_cast<double>(state.iterations());
  state.counters["quick_ms"] = quick * 1e3 / static_cast<double>(state.iterations());
  kvdlbench::AtLeast(state, "ratio", ratio, 20, "first-time road (installation) vs quick road, time");
}
BENCHMARK(BM_DriverDefaultQuickRoad)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
