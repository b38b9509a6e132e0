// A temporary machine with one printer "P" (driver "Bench"), added and opened
// by its administrator, for benchmarks that need the spooler.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/win32.h"

namespace kvdlbench {

struct BenchMachine {
  std::string root;
  HANDLE printer = nullptr;
  BenchMachine() {
    char tmpl[] = "/tmp/kvdl-bench-XXXXXX";
    root = mkdtemp(tmpl);
    plat::MachineInit(root);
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
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  BenchMachine(const BenchMachine&) = delete;
  BenchMachine& operator=(const BenchMachine&) = delete;
};

}  // namespace kvdlbench
