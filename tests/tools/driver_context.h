// A settings context of a printer of the test's machine, built inside the
// test process as the driver's UI DLL builds one (full build from the stored
// DEVMODE, items synchronised): what kvdlhost stored is checked against what
// the driver reads, and files the driver writes are given to kvdlhost.
#pragma once
#include <string>

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/settings_context.h"
#include "platform/win32.h"

namespace kvdltest {

class DriverContext {
 public:
  explicit DriverContext(const std::u16string& printer) {
    CtxProcessAttach(CtxLibraryHost::Ui);
    std::u16string name = printer;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterW(name.data(), &printer_, &defaults)) printer_ = nullptr;
    if (printer_ != nullptr) ctx_ = CtxCreate(printer_, printer_, nullptr, kBuildTypeFull, CallerKindUi, 0, nullptr);
  }
  ~DriverContext() {
    CtxRelease(ctx_, CtxReleaseNormal);
    CtxProcessDetach();
    if (printer_ != nullptr) ClosePrinter(printer_);
  }
  DriverContext(const DriverContext&) = delete;
  DriverContext& operator=(const DriverContext&) = delete;

  HANDLE printer() const { return printer_; }
  SettingsContext* ctx() const { return ctx_; }

 private:
  HANDLE printer_ = nullptr;
  SettingsContext* ctx_ = nullptr;
};

}  // namespace kvdltest
