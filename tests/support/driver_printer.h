// A driver and a printer using it, added as an administrator would add them
// (the thread's identity is kept), for tests that print through the spooler.
#pragma once
#include <string>

#include "platform/win32.h"

namespace kvdltest {

// The driver's graphics DLL, data file and configuration DLL, as leaves of
// the driver directory.
struct DriverFiles {
  std::u16string graphics;
  std::u16string data;
  std::u16string config;
};

// Adds the driver (adding it again fails harmlessly) and a local printer of
// it on FILE:; false when the printer cannot be added. The printer keeps
// printed jobs, as a printer set up to look at its jobs does: the tests read
// a job's spool file after the job has printed, which the spooler would
// otherwise delete.
inline bool AddDriverAndPrinter(const std::u16string& printer, std::u16string driver, DriverFiles files) {
  std::u16string saved = plat::ThreadIdentity();
  plat::SetThreadIdentity(u"admin");
  DRIVER_INFO_3W di{};
  di.cVersion = 3;
  di.pName = driver.data();
  di.pDriverPath = files.graphics.data();
  di.pDataFile = files.data.data();
  di.pConfigFile = files.config.data();
  AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di));
  std::u16string p = printer, port = u"FILE:", processor = u"winprint", datatype = u"RAW";
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = p.data();
  pi.pPortName = port.data();
  pi.pDriverName = driver.data();
  pi.pPrintProcessor = processor.data();
  pi.pDatatype = datatype.data();
  pi.Attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS;
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  if (h) ClosePrinter(h);
  plat::SetThreadIdentity(saved);
  return h != nullptr;
}

}  // namespace kvdltest
