// Temporary machines for benchmarks: a bare one, and one with a printer "P"
// (driver "Bench") added and opened by its administrator for benchmarks that
// need the spooler.
#pragma once
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/win32.h"

namespace kvdlbench {

// CPU time of the calling thread (user and system) in seconds: the ratios the
// benchmarks report are taken with it, so they hold on a loaded machine.
inline double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Waits until files written just now (the spooler's state after a printer
// was added, a settings file) are older than the window in which their time
// stamps are not yet trusted: until then every read checks them the slow way,
// so a benchmark that starts at once measures its set-up's freshness, not
// the steady state a caller sees.
inline void LetWritesSettle() { std::this_thread::sleep_for(std::chrono::milliseconds(150)); }

// A temporary machine folder, laid out and made current; removed afterwards.
struct TempMachine {
  std::string root;
  TempMachine() {
    char tmpl[] = "/tmp/kvdl-bench-XXXXXX";
    root = mkdtemp(tmpl) ? tmpl : "/tmp/kvdl-bench";
    plat::MachineInit(root);
  }
  ~TempMachine() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  TempMachine(const TempMachine&) = delete;
  TempMachine& operator=(const TempMachine&) = delete;
};

struct BenchMachine : TempMachine {
  HANDLE printer = nullptr;
  BenchMachine() {
    plat::SetThreadIdentity(u"admin");
    std::u16string drv = u"Bench", gr = u"kvdlgr.dll", model = u"m.kpd", ui = u"kvdlui.dll";
    DRIVER_INFO_3W di{3, drv.data(), nullptr, gr.data(), model.data(), ui.data(), nullptr, nullptr, nullptr, nullptr};
    AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di));
    std::u16string name = u"P", port = u"FILE:";
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = name.data();
    pi.pPortName = port.data();
    pi.pDriverName = drv.data();
    printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  }
  ~BenchMachine() {
    ClosePrinter(printer);
    plat::SetThreadIdentity(u"");
  }
};

// Printer P's PRINTER_INFO_2 as a caller would hand it in, so that the
// spooler is not asked (the cost that remains is the library's own).
struct PrinterInfo {
  std::u16string name = u"P", driver = u"Bench";
  PRINTER_INFO_2W pi{};
  PrinterInfo() {
    pi.pPrinterName = name.data();
    pi.pDriverName = driver.data();
  }
  PrinterInfo(const PrinterInfo&) = delete;
  PrinterInfo& operator=(const PrinterInfo&) = delete;
};

}  // namespace kvdlbench
