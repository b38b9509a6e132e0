// Reading printer data: the settings library reads every stored device item
// as one printer-data value, so this read is paid hundreds of times per
// settings context.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/win32.h"

namespace {

// A temporary machine with one printer holding `values` values of 64 bytes.
struct BenchMachine {
  std::string root;
  HANDLE printer = nullptr;
  explicit BenchMachine(int values) {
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
    BYTE bytes[64] = {};
    for (int i = 0; i < values; ++i) {
      std::u16string v = plat::FromUtf8("Item" + std::to_string(i));
      SetPrinterDataW(printer, v.data(), REG_BINARY, bytes, sizeof bytes);
    }
  }
  ~BenchMachine() {
    ClosePrinter(printer);
    plat::SetThreadIdentity(u"");
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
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
