// What every entry point of the UI DLL pays before it works on a printer,
// each against one GetPrinterW level 2 of the same printer in the same
// iterations: the renamed-printer test with the caller's PRINTER_INFO_2
// given (at most three such calls), and the installation check of an
// installed, current connection (at most two).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_machine.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/static_tables.h"
#include "code64/ui64/entry/install_tests.h"
#include "code64/ui64/entry/settings_dir.h"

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
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBatch);
  kvdlbench::AtMost(state, "renamed_test_per_getprinter", ratio, 3.0, "renamed-printer test vs GetPrinterW level 2, time");
}
BENCHMARK(BM_RenamedPrinterTestAgainstGetPrinter);

// Printer P shared and connected to as \\SRV\P, the connection marked
// installed by this driver version: the check's first-use step reads the
// marks and does nothing, and with no shared client folder there is no
// client step either. The check fetches the record itself, as the entry
// points without one make it do.
void BM_InstallCheckOfACurrentConnectionAgainstGetPrinter(benchmark::State& state) {
  kvdlbench::BenchMachine machine;
  if (!kvdlbench::Check(state, machine.printer != nullptr, "printer P not added")) return;
  DWORD need = 0;
  GetPrinterW(machine.printer, 2, nullptr, 0, &need);
  std::vector<BYTE> record(need);
  if (!kvdlbench::Check(state, need != 0 && GetPrinterW(machine.printer, 2, record.data(), need, &need),
                        "GetPrinterW level 2 fails")) {
    return;
  }
  auto* shared = reinterpret_cast<PRINTER_INFO_2W*>(record.data());
  std::u16string share = u"P", connectionName = u"\\\\SRV\\P";
  shared->pShareName = share.data();
  shared->Attributes |= PRINTER_ATTRIBUTE_SHARED;
  HANDLE connection = nullptr;
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!kvdlbench::Check(state,
                        SetPrinterW(machine.printer, 2, record.data(), 0) != FALSE &&
                            AddPrinterConnectionW(connectionName.data()) != FALSE &&
                            OpenPrinterW(connectionName.data(), &connection, &use) != FALSE,
                        "the connection \\\\SRV\\P cannot be made")) {
    return;
  }
  WCHAR ini[kMaxPathChars] = {};
  const WCHAR* version = CtxGetConstText(nullptr, DrvConstModelVersion);
  if (!kvdlbench::Check(state,
                        PrnPrepareSettingsDir(connection) != 0 && EnvGetSettingsIniPath(ini, 0, connection) != 0 &&
                            version != nullptr &&
                            IniWriteString(connectionName.c_str(), u"BatchInstallDone", u"1", ini) != FALSE &&
                            IniWriteString(connectionName.c_str(), u"DrvInstVersion", version, ini) != FALSE,
                        "the connection's marks cannot be written")) {
    ClosePrinter(connection);
    return;
  }
  kvdlbench::LetWritesSettle();
  GetPrinterW(connection, 2, nullptr, 0, &need);
  std::vector<BYTE> fetched(need);
  // One untimed check, as GetPrinterW has its untimed size query above: the
  // first check of a process pays one-off costs (the driver mutex made, the
  // terminal-server test's first run, the change watches placed) that are
  // not the steady state this compares, and a failed first trial of one
  // iteration would stop the run on them.
  if (!kvdlbench::Check(state, InstEnsureInstalled(connection, 1, nullptr) == 1, "the check fails")) {
    ClosePrinter(connection);
    return;
  }

  double checkSeconds = 0, getSeconds = 0;
  bool ok = true;
  for (auto _ : state) {
    double t0 = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kBatch; ++i) ok &= InstEnsureInstalled(connection, 1, nullptr) == 1;
    double t1 = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kBatch; ++i) ok &= GetPrinterW(connection, 2, fetched.data(), need, &need) != FALSE;
    double t2 = kvdlbench::ThreadCpuSeconds();
    checkSeconds += t1 - t0;
    getSeconds += t2 - t1;
    if (!kvdlbench::Check(state, ok, "the check fails, or GetPrinterW fails")) break;
  }
  ClosePrinter(connection);
  if (!ok) return;
  const double ratio = checkSeconds / getSeconds;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBatch);
  kvdlbench::AtMost(state, "check_per_getprinter", ratio, 2.0, "installation check vs GetPrinterW level 2, time");
}
BENCHMARK(BM_InstallCheckOfACurrentConnectionAgainstGetPrinter);

}  // namespace
