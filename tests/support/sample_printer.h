// Printers of the sample model (models/KX5500AA.KPD) whose graphics DLL is
// kvdlgr.dll: the description copied into the driver directory, the driver
// and the printer added by an administrator.
#pragma once
#include <fstream>
#include <sstream>
#include <string>

#include "platform/win32.h"
#include "support/test_machine.h"

namespace kvdltest {

inline std::string SampleModelText() {
  std::ifstream in(KVDL_SOURCE_DIR "/models/KX5500AA.KPD", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Adds a driver of the sample model with kvdlgr.dll as its graphics DLL and
// a printer using it, as an administrator; the printer opened for use.
inline HANDLE AddSamplePrinter(const TestMachine& machine, const std::u16string& name) {
  machine.WriteFile(plat::DriverDirectory() + u"\\KX5500AA.KPD", SampleModelText());
  std::u16string saved = plat::ThreadIdentity();
  plat::SetThreadIdentity(u"admin");
  std::u16string driver = u"KVDL Sample", gr = u"kvdlgr.dll", model = u"KX5500AA.KPD", ui = u"kvdlui.dll";
  DRIVER_INFO_3W di{};
  di.cVersion = 3;
  di.pName = driver.data();
  di.pDriverPath = gr.data();
  di.pDataFile = model.data();
  di.pConfigFile = ui.data();
  AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di));  // fails harmlessly when added before
  std::u16string p = name, port = u"FILE:", processor = u"winprint", datatype = u"RAW";
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = p.data();
  pi.pPortName = port.data();
  pi.pDriverName = driver.data();
  pi.pPrintProcessor = processor.data();
  pi.pDatatype = datatype.data();
  pi.Attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_QUEUED;
  HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  if (added) ClosePrinter(added);
  plat::SetThreadIdentity(saved);
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(p.data(), &printer, &defaults)) return nullptr;
  return printer;
}

}  // namespace kvdltest
