// DrvPrinterEvent and DrvUpgradePrinter.
#include "code64/ui64/entry/printer_event.h"

#include <string>

#include "code64/settings/context/path_text.h"
#include "code64/ui64/entry/batch_install.h"
#include "code64/ui64/entry/install_data.h"
#include "code64/ui64/entry/install_printer.h"
#include "code64/ui64/entry/install_stamps.h"
#include "code64/ui64/entry/install_tests.h"
#include "platform/win32.h"

namespace {

HANDLE OpenByName(const WCHAR* name, ACCESS_MASK access) {
  if (name == nullptr) return nullptr;
  std::u16string text(kvdl_text::Bounded(name, kPrinterNameChars));
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  HANDLE h = nullptr;
  return OpenPrinterW(text.data(), &h, &defaults) ? h : nullptr;
}

// The first installation of a printer not yet set up; 1 also when nothing
// is due.
int InstallIfDue(HANDLE printer) {
  if (InstIsBatchInstallDone(printer) != 0) return 1;
  // A printer the batch-install file names with batch keys is installed
  // by the conversion that follows, with those keys.
  if (EnvIsNT5OrLater() != 0 && InstPrinterHasBatchSection(printer) != 0) return 1;
  {
    InstallLock lock;
    if (InstInstallPrinter(printer, nullptr, InstKindFirst) == 0) return 0;
  }
  return InstWriteStamps(printer, InstStampInstalled, InstStampMachine);
}

}  // namespace

HANDLE UiRevertToPrinterSelf() { return RevertToPrinterSelf(); }

BOOL UiImpersonateClient(HANDLE token) { return token != nullptr ? ImpersonatePrinterClient(token) : FALSE; }

BOOL UiInitializePrinter(const WCHAR* printerName) {
  HANDLE printer = OpenByName(printerName, PRINTER_ALL_ACCESS);
  if (printer == nullptr) return FALSE;
  HANDLE token = UiRevertToPrinterSelf();
  int ok = 0;
  {
    InstallScope scope;
    ok = InstallIfDue(printer);
  }
  UiImpersonateClient(token);
  ClosePrinter(printer);
  return ok != 0 ? TRUE : FALSE;
}

// Connections and printer removal join with the installation check; until
// then they have nothing to do.
KVDL_EXPORT BOOL DrvPrinterEvent(LPWSTR printerName, INT event, DWORD, LPARAM) {
  if (event == PRINTER_EVENT_INITIALIZE) return UiInitializePrinter(printerName);
  return TRUE;
}

KVDL_EXPORT BOOL DrvUpgradePrinter(DWORD level, LPBYTE info) {
  const auto* upgrade = reinterpret_cast<const DRIVER_UPGRADE_INFO_1*>(info);
  HANDLE printer = level == 1 && upgrade != nullptr ? OpenByName(upgrade->pPrinterName, PRINTER_ALL_ACCESS) : nullptr;
  if (printer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BOOL ok = FALSE;
  if (InstEnsureInstalled(printer, 1, nullptr) == 1) {
    SettingsContext* ctx = CtxOpen(printer, printer, nullptr, static_cast<std::int32_t>(CallerKindUi));
    if (ctx != nullptr) {
      ok = InstWriteDriverPrinterData(printer, ctx) != 0 ? TRUE : FALSE;
      CtxClose(ctx);
    }
  }
  ClosePrinter(printer);
  return ok;
}
