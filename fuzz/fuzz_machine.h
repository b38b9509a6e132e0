// A temporary machine folder for a fuzz target: laid out, made current, and
// removed when the process exits.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/win32.h"

namespace kvdlfuzz {

inline std::string& MachineFolder() {
  static std::string root;
  return root;
}

// Makes the machine once (prefix: "/tmp/kvdl-NAME-fuzz"); aborts when it
// cannot, as no input could be run.
inline const std::string& MakeTempMachine(const std::string& prefix) {
  std::string& root = MachineFolder();
  if (!root.empty()) return root;
  std::string dir = prefix + "-XXXXXX";
  if (!mkdtemp(dir.data()) || !plat::MachineInit(dir)) std::abort();
  root = dir;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(MachineFolder(), ec);
  });
  return root;
}

// Adds driver "Fuzz" (graphics and UI DLLs by name, the model description
// file model of the driver directory) and its printer "F" on port FILE:, as
// the administrator; the printer stays open until the process exits. Aborts
// when either cannot be added, as no input could be run.
inline HANDLE AddFuzzPrinter(const char16_t* model) {
  static HANDLE printer = nullptr;
  if (printer != nullptr) return printer;
  plat::SetThreadIdentity(u"admin");
  std::u16string drv = u"Fuzz", gr = u"kvdlgr.dll", modelFile = model, ui = u"kvdlui.dll";
  DRIVER_INFO_3W di{3, drv.data(), nullptr, gr.data(), modelFile.data(), ui.data(), nullptr, nullptr, nullptr, nullptr};
  if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di))) std::abort();
  std::u16string name = u"F", port = u"FILE:";
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = name.data();
  pi.pPortName = port.data();
  pi.pDriverName = drv.data();
  printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  if (printer == nullptr) std::abort();
  std::atexit([] { ClosePrinter(printer); });
  return printer;
}

}  // namespace kvdlfuzz
