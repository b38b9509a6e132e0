// Printers of the recording test driver; and the driver and the output
// library stand-in as in-process modules of the driver directory, for
// programs that link their objects (the fuzz target and the benchmark)
// instead of loading the built DLLs.
#pragma once
#include <string>
#include <utility>

#include "platform/win32.h"
#include "support/driver_printer.h"

extern "C" {
BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);  // the output library's
HANDLE DrvSplStartDocEx(HANDLE printer, DWORD jobId);
HANDLE DrvSplStartDoc(HANDLE printer, DWORD jobId);
BOOL DrvSplStartPage(HANDLE output);
BOOL DrvSplWritePrinter(HANDLE output, LPVOID bytes, DWORD count, LPDWORD written);
BOOL DrvSplEndPage(HANDLE output);
BOOL DrvSplEndDoc(HANDLE output);
BOOL DrvSplClose(HANDLE output);
void RecDriverReset();
}

namespace kvdltest {

// Adds a driver whose every file is one DLL of the driver directory, and a
// printer using it, as an administrator; the thread's identity is kept.
// False when the printer cannot be added.
inline bool AddDriverPrinter(const std::u16string& printer, std::u16string driver, std::u16string dll) {
  return AddDriverAndPrinter(printer, std::move(driver), DriverFiles{dll, dll, dll});
}

// Adds the recording driver (kvdlrec.dll of the driver directory) and a
// printer using it.
inline bool AddRecordingDriverPrinter(const std::u16string& printer) {
  return AddDriverPrinter(printer, u"KVDL Recording", u"kvdlrec.dll");
}

// Registers both modules (the programs link their objects) and adds a
// printer using them.
inline bool AddInProcessRecordingPrinter(const std::u16string& printer) {
  auto fn = [](auto f) { return reinterpret_cast<void*>(f); };
  plat::RegisterModule(u"kvdlrec.dll", {{"DrvEnableDriver", fn(DrvEnableDriver)}}, nullptr, nullptr, 0,
                       plat::DriverDirectory());
  plat::RegisterModule(u"QX36L790.DLL",
                       {{"DrvSplStartDocEx", fn(DrvSplStartDocEx)}, {"DrvSplStartDoc", fn(DrvSplStartDoc)},
                        {"DrvSplStartPage", fn(DrvSplStartPage)}, {"DrvSplWritePrinter", fn(DrvSplWritePrinter)},
                        {"DrvSplEndPage", fn(DrvSplEndPage)}, {"DrvSplEndDoc", fn(DrvSplEndDoc)},
                        {"DrvSplClose", fn(DrvSplClose)}},
                       DllMain, nullptr, 0, plat::DriverDirectory());
  return AddRecordingDriverPrinter(printer);
}

}  // namespace kvdltest
