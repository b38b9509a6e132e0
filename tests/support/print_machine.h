// A machine set up to print through the recording test driver: the driver,
// the output library and the output filter stand-ins copied into the driver
// directory, a driver whose graphics DLL is kvdlrec.dll and printers using
// it. The process PATH is saved and restored, since binding the output
// appends the driver directory to it.
#pragma once
#include <filesystem>
#include <string>

#include "driver/in_process.h"
#include "platform/win32.h"
#include "support/test_machine.h"

namespace kvdltest {

// Copies a built DLL into the machine's driver directory under a name, once:
// a file already there may be loaded and must not be rewritten.
inline void InstallDll(const TestMachine& machine, const std::string& built, const std::u16string& as) {
  std::filesystem::copy_file(BinDir() + "/" + built, machine.Host(plat::DriverDirectory() + u"\\" + as),
                             std::filesystem::copy_options::skip_existing);
}

// Installs the files (once) and adds the driver and a printer.
inline bool AddRecordingPrinter(const TestMachine& machine, const std::u16string& printer) {
  InstallDll(machine, "kvdlrec.dll", u"kvdlrec.dll");
  InstallDll(machine, "QX36L790.DLL", u"QX36L790.DLL");
  InstallDll(machine, "KVDLFILT.DLL", u"KVDLFILT.DLL");
  return AddRecordingDriverPrinter(printer);
}

// Saves the process PATH and puts it back.
class PathGuard {
 public:
  PathGuard() {
    DWORD need = GetEnvironmentVariableW(u"PATH", nullptr, 0);
    saved_.resize(need);
    had_ = need && GetEnvironmentVariableW(u"PATH", saved_.data(), need) == need - 1;
    if (had_) saved_.resize(need - 1);
  }
  ~PathGuard() { SetEnvironmentVariableW(u"PATH", had_ ? saved_.c_str() : nullptr); }
  PathGuard(const PathGuard&) = delete;
  PathGuard& operator=(const PathGuard&) = delete;

 private:
  std::u16string saved_;
  bool had_ = false;
};

}  // namespace kvdltest
