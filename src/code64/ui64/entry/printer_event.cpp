// DrvPrinterEvent and DrvUpgradePrinter.
#include "code64/ui64/entry/printer_event.h"

#include <string>

#include "code64/export_guard.h"
#include "code64/settings/context/context_hold.h"
#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/ui64/install/batch_install.h"
#include "code64/ui64/install/install_data.h"
#include "code64/ui64/install/install_printer.h"
#include "code64/ui64/install/install_stamps.h"
#include "code64/ui64/install/install_tests.h"
#include "code64/ui64/install/install_user.h"
#include "code64/ui64/pages/job_owner/job_owner_data.h"
#include "code64/ui64/pages/job_owner/job_owner_session.h"
#include "platform/win32.h"

HANDLE UiOpenPrinterByName(const WCHAR* name, ACCESS_MASK access) {
  if (name == nullptr) return nullptr;
  std::u16string text(kvdl_text::Bounded(name, kPrinterNameChars));
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  HANDLE h = nullptr;
  return OpenPrinterW(text.data(), &h, &defaults) ? h : nullptr;
}

namespace {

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

// The rights tried in turn when a connection is added, and when a
// connection or printer is removed.
constexpr ACCESS_MASK kAddConnectionAccess[] = {PRINTER_ALL_ACCESS, 0x20008};
constexpr ACCESS_MASK kRemoveAccess[] = {PRINTER_ALL_ACCESS, 0xF0003, PRINTER_ACCESS_USE};

template <std::size_t N>
HANDLE OpenWithFallback(const WCHAR* name, const ACCESS_MASK (&rights)[N]) {
  for (ACCESS_MASK access : rights) {
    HANDLE h = UiOpenPrinterByName(name, access);
    if (h != nullptr) return h;
  }
  return nullptr;
}

// The job-owner attributes told about a removed connection, and about a
// removed printer.
constexpr std::uint32_t kConnectionRemovedFields[] = {2, 3, 4, 5, 8, 9, 10};
constexpr std::uint32_t kPrinterRemovedFields[] = {256, 257, 258};

// "BatchInstallDone" and "DrvInstVersion" of the machine settings ini's
// printer section: set after a connection's installation, so that the
// installation check does not install it again, and reset when the
// connection is removed, so that a connection added again is installed
// again.
int MarkConnection(HANDLE printer, const WCHAR* name, bool installed) {
  WCHAR ini[kMaxPathChars] = {};
  if (EnvGetSettingsIniPath(ini, 0, printer) == 0 || ini[0] == 0) return 0;
  std::u16string section(kvdl_text::Bounded(name, kPrinterNameChars));
  const WCHAR* version = installed ? CtxGetConstText(nullptr, DrvConstModelVersion) : u"";
  EnvDriverMutexScope lock(nullptr);
  const bool marked = InstWriteBatchInstallDone(ini, section.c_str(), installed ? 1 : 0) != 0;
  return IniWriteString(section.c_str(), kInstVersionKey, version != nullptr ? version : u"", ini) != FALSE && marked
             ? 1
             : 0;
}

// Tells the job-owner library about the given attributes of the printer.
void NotifyJobOwner(HANDLE printer, const std::uint32_t* fields, std::size_t count, bool clearUserCode) {
  SettingsContext* ctx = CtxOpen(printer, printer, nullptr, static_cast<std::int32_t>(CallerKindUi));
  if (ctx == nullptr) return;
  JobOwnerOpenSession(ctx);
  if (clearUserCode) {
    CtxSetItemText(ctx, CtxFindItem(ctx, item::kdmUserCode), u"");
    JobOwnerWriteAttributes(ctx, 1);
  }
  for (std::size_t i = 0; i < count; ++i) JobOwnerNotify(ctx, fields[i]);
  JobOwnerCloseSession(ctx);
  CtxClose(ctx);
}

}  // namespace

BOOL UiAddConnection(const WCHAR* printerName) {
  HANDLE printer = OpenWithFallback(printerName, kAddConnectionAccess);
  if (printer == nullptr) return FALSE;
  // The machine-wide steps as the spooler itself.
  HANDLE token = UiRevertToPrinterSelf();
  int ok = 0;
  {
    InstallLock lock;
    ok = InstInstallPrinter(printer, nullptr, InstKindConnection);
  }
  if (ok != 0) ok = InstWriteStamps(printer, InstStampInstalled, InstStampMachine);
  if (ok != 0) ok = MarkConnection(printer, printerName, true);
  // The per-user steps as the client: as the spooler they would set up the
  // spooler account's own copy. Only a terminal server keeps users' copies.
  UiImpersonateClient(token);
  if (ok != 0 && EnvIsTerminalServerCached(printer) != 0) {
    ok = InstCreateUserCopies(printer);
    if (ok != 0) ok = InstUpgradeUserSettings(printer, InstStampInstalled);
    if (ok != 0 && InstCopyDefaultQstToUser(printer, nullptr) != 0) ok = 0;
  }
  ClosePrinter(printer);
  return ok != 0 ? TRUE : FALSE;
}

BOOL UiDeleteConnection(const WCHAR* printerName) {
  HANDLE printer = OpenWithFallback(printerName, kRemoveAccess);
  if (printer == nullptr) return FALSE;
  HANDLE token = UiRevertToPrinterSelf();
  NotifyJobOwner(printer, kConnectionRemovedFields, std::size(kConnectionRemovedFields), true);
  MarkConnection(printer, printerName, false);
  UiImpersonateClient(token);
  ClosePrinter(printer);
  return TRUE;
}

BOOL UiDeletePrinter(const WCHAR* printerName) {
  HANDLE printer = OpenWithFallback(printerName, kRemoveAccess);
  if (printer == nullptr) return FALSE;
  NotifyJobOwner(printer, kPrinterRemovedFields, std::size(kPrinterRemovedFields), false);
  ClosePrinter(printer);
  return TRUE;
}

HANDLE UiRevertToPrinterSelf() { return RevertToPrinterSelf(); }

BOOL UiImpersonateClient(HANDLE token) { return token != nullptr ? ImpersonatePrinterClient(token) : FALSE; }

namespace {

// A printer the call opened, closed however the call ends (memory running
// out part way included).
struct OpenedPrinter {
  HANDLE handle;
  ~OpenedPrinter() {
    if (handle != nullptr) ClosePrinter(handle);
  }
};

}  // namespace

BOOL UiInitializePrinter(const WCHAR* printerName) {
  const OpenedPrinter opened{UiOpenPrinterByName(printerName, PRINTER_ALL_ACCESS)};
  HANDLE printer = opened.handle;
  if (printer == nullptr) return FALSE;
  // The installation runs as the printer's own identity; the client's
  // comes back however it ends.
  struct BackToClient {
    HANDLE token;
    ~BackToClient() { UiImpersonateClient(token); }
  } client{UiRevertToPrinterSelf()};
  InstallScope scope;
  return InstallIfDue(printer) != 0 ? TRUE : FALSE;
}

KVDL_EXPORT BOOL DrvPrinterEvent(LPWSTR printerName, INT event, DWORD, LPARAM) {
  return KvdlGuardExport(BOOL{FALSE}, [&]() -> BOOL {
    switch (event) {
      case PRINTER_EVENT_ADD_CONNECTION:
        return UiAddConnection(printerName);
      case PRINTER_EVENT_DELETE_CONNECTION:
        UiDeleteConnection(printerName);
        return TRUE;
      case PRINTER_EVENT_INITIALIZE:
        return UiInitializePrinter(printerName);
      case PRINTER_EVENT_DELETE:
        UiDeletePrinter(printerName);
        return TRUE;
      default:
        return TRUE;
    }
  });
}

KVDL_EXPORT BOOL DrvUpgradePrinter(DWORD level, LPBYTE info) {
  return KvdlGuardExport(BOOL{FALSE}, [&]() -> BOOL {
    const auto* upgrade = reinterpret_cast<const DRIVER_UPGRADE_INFO_1*>(info);
    const OpenedPrinter opened{
        level == 1 && upgrade != nullptr ? UiOpenPrinterByName(upgrade->pPrinterName, PRINTER_ALL_ACCESS) : nullptr};
    HANDLE printer = opened.handle;
    if (printer == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    BOOL ok = FALSE;
    if (InstEnsureInstalled(printer, 1, nullptr) == 1) {
      CtxHold ctx(CtxOpen(printer, printer, nullptr, static_cast<std::int32_t>(CallerKindUi)));
      if (ctx.get() != nullptr) {
        ok = InstWriteDriverPrinterData(printer, ctx.get()) != 0 ? TRUE : FALSE;
        ctx.Close();
      }
    }
    return ok;
  });
}
