// STARTDOCPRE of the UI DLL's document events (the language resource DLL
// loaded as data, its three strings, escape 122 on a printer DC of the
// recording test driver) against a bare LoadLibraryExW(LOAD_LIBRARY_AS_DATAFILE)
// and FreeLibrary of the same DLL, in the same run. The target: the event
// costs at most 3 times the bare load and free.
#include <benchmark/benchmark.h>
#include <limits.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "bench_check.h"
#include "bench_machine.h"
#include "code64/ui64/entry/document_event.h"
#include "code64/ui64/pages/doc_event_strings.h"
#include "platform/gdi/printer_dc.h"
#include "platform/win32.h"

namespace {

std::string BinDir() {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  return std::filesystem::path(std::string(self, static_cast<std::size_t>(n))).parent_path().string();
}

// A built DLL copied into the machine's driver directory.
bool Install(const char* built) {
  std::string host;
  std::error_code ec;
  return plat::MapPath(plat::DriverDirectory() + u"\\" + plat::FromUtf8(built), host) &&
         std::filesystem::copy_file(BinDir() + "/" + built, host, std::filesystem::copy_options::overwrite_existing,
                                    ec);
}

// Printer R of the recording driver, its "HelpFileName" naming the English
// language DLL stand-in; the printer opened by its administrator.
HANDLE AddPrinter() {
  for (const char* dll : {"kvdlrec.dll", "QX36L790.DLL", "KVDLFILT.DLL", "QX36L7us.dll"})
    if (!Install(dll)) return nullptr;
  std::u16string drv = u"Rec", file = u"kvdlrec.dll";
  DRIVER_INFO_3W di{3, drv.data(), nullptr, file.data(), file.data(), file.data(), nullptr, nullptr, nullptr, nullptr};
  AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di));
  std::u16string name = u"R", port = u"FILE:";
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = name.data();
  pi.pPortName = port.data();
  pi.pDriverName = drv.data();
  HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  std::u16string value = u"HelpFileName", help = u"QX36L7us.hlp";
  if (printer != nullptr &&
      SetPrinterDataW(printer, value.data(), REG_SZ, reinterpret_cast<LPBYTE>(help.data()),
                      static_cast<DWORD>((help.size() + 1) * sizeof(WCHAR))) != ERROR_SUCCESS) {
    ClosePrinter(printer);
    return nullptr;
  }
  return printer;
}

// The text of a row of the recording driver's kept table.
std::u16string KeptText(HMODULE driver, int row) {
  auto rows = reinterpret_cast<std::size_t (*)(void*, std::size_t)>(GetProcAddress(driver, "RecDriverEscapeRows"));
  EscapeTextRow kept[kEscapeTextRows] = {};
  if (rows == nullptr || rows(kept, sizeof kept) != sizeof kept) return u"?";
  return std::u16string(kept[row].text);
}

void BM_StartDocPreAgainstBareDataLoad(benchmark::State& state) {
  kvdlbench::TempMachine machine;
  plat::SetThreadIdentity(u"admin");
  HANDLE printer = AddPrinter();
  HDC dc = printer != nullptr ? CreateDCW(nullptr, u"R", nullptr, nullptr) : nullptr;
  const std::u16string dllPath = plat::DriverDirectory() + u"\\QX36L7us.dll";
  HMODULE driver = dc != nullptr ? GetModuleHandleW(u"kvdlrec.dll") : nullptr;
  bool ok = kvdlbench::Check(state, printer != nullptr && dc != nullptr && driver != nullptr, "printer DC not made");

  // One event shows the texts reached the graphics DLL.
  ok = ok && kvdlbench::Check(state, UiDocumentEvent(DocEventDriverSteps(), printer, dc, DOCUMENTEVENT_STARTDOCPRE) == 1,
                              "STARTDOCPRE not handled") &&
       kvdlbench::Check(state, KeptText(driver, 2) == u"Page n of N", "the texts did not reach the driver");

  constexpr int kRounds = 200;
  double eventSeconds = 0, loadSeconds = 0;
  for (auto _ : state) {
    if (!ok) break;
    double start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kRounds && ok; ++i)
      ok = UiDocumentEvent(DocEventDriverSteps(), printer, dc, DOCUMENTEVENT_STARTDOCPRE) == 1;
    eventSeconds += kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kRounds && ok; ++i) {
      HMODULE m = LoadLibraryExW(dllPath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
      ok = m != nullptr && FreeLibrary(m);
    }
    loadSeconds += kvdlbench::ThreadCpuSeconds() - start;
    ok = kvdlbench::Check(state, ok, "an event or a bare load failed");
  }
  if (dc != nullptr) DeleteDC(dc);
  if (printer != nullptr) ClosePrinter(printer);
  plat::SetThreadIdentity(u"");
  if (!ok || eventSeconds <= 0 || loadSeconds <= 0) return;
  const double ratio = eventSeconds / loadSeconds;
  const double rounds = static_cast<double>(kRounds) * static_cast<double>(state.iterations());
  state.counters["events_per_second"] = rounds / eventSeconds;
  state.counters["bare_loads_per_second"] = rounds / loadSeconds;
  kvdlbench::AtMost(state, "cost_to_bare_load", ratio, 3.0, "STARTDOCPRE vs bare data-file load+free, time");
}
BENCHMARK(BM_StartDocPreAgainstBareDataLoad)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
