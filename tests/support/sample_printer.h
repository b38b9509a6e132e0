// Printers of the sample model (models/KX5500AA.KPD) whose graphics DLL is
// kvdlgr.dll: the description copied into the driver directory, the driver
// and the printer added by an administrator.
#pragma once
#include <fstream>
#include <sstream>
#include <string>

#include "platform/win32.h"
#include "support/driver_printer.h"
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
  AddDriverAndPrinter(name, u"KVDL Sample", DriverFiles{u"kvdlgr.dll", u"KX5500AA.KPD", u"kvdlui.dll"});
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  std::u16string p = name;
  if (!OpenPrinterW(p.data(), &printer, &defaults)) return nullptr;
  return printer;
}

}  // namespace kvdltest
