// A temporary machine folder for a fuzz target: laid out, made current, and
// removed when the process exits.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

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

// Adds printer "F" (AddFuzzPrinter) with a copy of the model description
// file hostModel as its description, put into the driver directory under
// the file's own name first. Aborts when the copy cannot be made.
inline HANDLE AddFuzzPrinterOfModel(const std::string& hostModel) {
  const std::filesystem::path from(hostModel);
  const std::u16string name = plat::FromUtf8(from.filename().string());
  std::string to;
  std::error_code ec;
  if (!plat::MapPath(plat::DriverDirectory() + u"\\" + name, to)) std::abort();
  std::filesystem::create_directories(std::filesystem::path(to).parent_path(), ec);
  if (!std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec)) std::abort();
  return AddFuzzPrinter(name.c_str());
}

}  // namespace kvdlfuzz
