// The driver-default road and the conversion road of DrvConvertDevMode
// with their installation steps.
#include "code64/ui64/entry/convert_devmode_install.h"

#include <cstring>
#include <string>
#include <string_view>

#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/print_notify.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/settings_version.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/devmode_defaults.h"
#include "code64/settings/jobsettings/devmode_merge.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/settings/model/model_readers.h"
#include "code64/ui64/entry/batch_install.h"
#include "code64/ui64/entry/install_data.h"
#include "code64/ui64/entry/install_printer.h"
#include "code64/ui64/entry/install_stamps.h"
#include "code64/ui64/entry/list_migration.h"
#include "code64/ui64/entry/printer_event.h"
#include "code64/ui64/entry/remote_config.h"
#include "code64/ui64/entry/settings_dir.h"
#include "code64/ui64/entry/status_data.h"
#include "code64/ui64/entry/ui_members.h"
#include "code64/ui64/pages/job_owner_data.h"
#include "code64/ui64/pages/user_lists.h"
#include "platform/win32.h"

namespace {

// The quick road reuses a parked full context of the printer.
constexpr std::uint16_t kQuickFlags = CtxFlagNoMutex | CtxFlagNoAdminCheck | CtxFlagReuse | CtxFlagAnyHandle;
constexpr std::uint16_t kUpgradeFlags = CtxFlagNoMutex | CtxFlagNoAdminCheck;
constexpr std::uint32_t kUpgradeMergeFlags = 0x4000008;
constexpr std::uint32_t kUpgradeImportFlags = 0x1000;
constexpr std::uint32_t kUpgradeSyncFlags = 0x80000004;
constexpr int kAreaDevice = 2;
// The server type of a configured terminal server: no first-install stamp.
constexpr std::uint32_t kServerTypeConfigured = 17;
constexpr std::int32_t kUiKind = static_cast<std::int32_t>(CallerKindUi);

// The printer and the context of a road, closed on every way out.
struct RoadHandles {
  HANDLE printer = nullptr;
  SettingsContext* ctx = nullptr;
  RoadHandles() = default;
  RoadHandles(const RoadHandles&) = delete;
  RoadHandles& operator=(const RoadHandles&) = delete;
  ~RoadHandles() {
    if (ctx != nullptr) CtxClose(ctx);
    if (printer != nullptr) ClosePrinter(printer);
  }
};

DEVMODEW* ContextDevmode(SettingsContext* ctx) { return reinterpret_cast<DEVMODEW*>(ctx->block); }

// The context's DEVMODE into the caller's output in the output's own layout.
void CopyContextOut(SettingsContext* ctx, DEVMODEW* out) {
  if (out != nullptr) DmCopyOldSpecDevmode(ContextDevmode(ctx), out);
}

bool NameHasClient(const WCHAR* name) {
  std::u16string_view text = kvdl_text::Bounded(name, kPrinterNameChars);
  return text.find(u"\\Client") != std::u16string_view::npos;
}

// A terminal server's own DEVMODE of the printer, when the remote
// configuration delivers one: a current one is taken as it is, an older one
// of this model converted and upgraded; anything else leaves the installed
// default. Its server type goes to *serverType.
BOOL TakeServerDevmode(HANDLE printer, const WCHAR* name, DEVMODEW* out, std::uint32_t* serverType) {
  SettingsContext* ctx = CtxOpenWithFlags(printer, printer, nullptr, kUpgradeFlags, kUiKind);
  if (ctx == nullptr) return FALSE;
  DmBoundedDevmode server(nullptr);
  if (RcfgFetchDevMode(printer, ctx, server.get(), serverType) != 0) {
    if (DmIsCurrentVersion(server.get()) != 0) {
      std::memcpy(out, server.get(), kDmTotalSize);
    } else if (DmIsSameModel(server.get()) != 0 && DmCheckVersion(server.get()) == 1) {
      LONG size = static_cast<LONG>(kDmTotalSize);
      if (UiConvertDevModeCore(name, server.get(), ContextDevmode(ctx), &size, CDM_CONVERT) == UiConvertDone) {
        DmUpgradeVersion(server.get(), ctx);
        DmMergePrivate(ctx, nullptr, kUpgradeMergeFlags);
        std::memcpy(out, ctx->block, kDmTotalSize);
      }
    }
  }
  CtxClose(ctx);
  return TRUE;
}

// The stored settings brought to this driver's minor version.
void UpgradeMinorVersion(SettingsContext* ctx, DEVMODEW* in, DEVMODEW* out) {
  if (CtxIsRemotePrinter(ctx) == 0) InstCheckStatusData(ctx);
  if (out != nullptr) DmCopyOldSpecDevmode(out, ContextDevmode(ctx));
  InstImportDriverFiles(ctx, kUpgradeImportFlags);
  CtxLoadChapterSettings(ctx);
  CtxSetItemValue(ctx, item::wdmCustomFunc1, MdlGetItemDefault(item::wdmCustomFunc1, ctx));
  SyncSaveArea(ctx->printer, ctx, kAreaDevice, kUpgradeSyncFlags);
  DmUpgradeVersion(in, ctx);
  if (EnvIsFeatureOn(ctx, 1) != 0) CtxLoadPrintNotifyFlags(ctx, 1);
  DmMergePrivate(ctx, nullptr, kUpgradeMergeFlags);
  PageRefreshUserLists(ctx->printer, ctx);
  CopyContextOut(ctx, out);
  InstWritePrinterInfo(ctx->printer, nullptr, 1, ctx);
  InstSecureSettingsDir(ctx);
  if (EnvIsFeatureOn(ctx, 2) != 0 && UiIsAdminLockOn(ctx) != 0 && CtxIsDefaultLocked(ctx) != 0) {
    CtxRebuildLockDefault(ctx);
  }
}

// Settings of the current version: the driver files and lists refreshed.
void RefreshCurrentVersion(SettingsContext* ctx) {
  if (CtxIsRemotePrinter(ctx) == 0) InstCheckStatusData(ctx);
  InstImportDriverFiles(ctx, kUpgradeImportFlags);
  InstWritePrinterInfo(ctx->printer, nullptr, 1, ctx);
  CtxSetItemValue(ctx, item::wdmCustomFunc1, MdlGetItemDefault(item::wdmCustomFunc1, ctx));
  SyncSaveArea(ctx->printer, ctx, kAreaDevice, kUpgradeSyncFlags);
  InstSecureSettingsDir(ctx);
}

// An installation whose DEVMODE goes out in the caller's layout. 1/0.
int InstallInto(HANDLE printer, DEVMODEW* out, int kind) {
  DmBoundedDevmode installed(nullptr);
  if (InstInstallPrinter(printer, out != nullptr ? installed.get() : nullptr, kind) == 0) return 0;
  if (out != nullptr && kind == InstKindBatch) DmCopyOldSpecDevmode(installed.get(), out);
  return 1;
}

// The stored settings upgraded or installed for the DEVMODE converted into
// out (already copied in the caller's layout). The stamp type, 0 on failure.
int UpgradeStoredSettings(RoadHandles& road, const WCHAR* name, DEVMODEW* in, int relation, DEVMODEW* out) {
  InstallLock lock;
  if (InstHasBatchKeys(name) != 0 || InstHasDriverIniBatchKeys(name, road.printer) != 0) {
    return InstallInto(road.printer, out, InstKindBatch) != 0 ? InstStampBatch : 0;
  }
  // Another driver's DEVMODE is a printer newly using this driver.
  if (DmIsSameModel(in) == 0) relation = 2;
  if (relation == 1) {
    UpgradeMinorVersion(road.ctx, in, out);
    return InstStampRecreated;
  }
  if (relation == 2) {
    if (InstallInto(road.printer, nullptr, InstKindFirst) == 0) return 0;
    if (out != nullptr) {
      DmApplyDriverDefaults(road.ctx);
      if (EnvIsFeatureOn(road.ctx, 1) != 0) CtxLoadPrintNotifyFlags(road.ctx, 0);
      CopyContextOut(road.ctx, out);
    }
    return InstStampInstalled;
  }
  RefreshCurrentVersion(road.ctx);
  return InstStampRecreated;
}

}  // namespace

BOOL DriverDefaultRoad(const WCHAR* name, DEVMODEW* out) {
  RoadHandles road;
  road.printer = UiOpenPrinterByName(name, kClientPrinterAccess);
  const bool remote = road.printer != nullptr && PrnIsRemoteHandle(road.printer) != 0;
  if (road.printer != nullptr && !remote) {
    ClosePrinter(road.printer);
    road.printer = UiOpenPrinterByName(name, PRINTER_ALL_ACCESS);
  }
  if (road.printer == nullptr) return FALSE;
  InstallScope scope;
  if (remote || (InstIsBatchInstallDone(road.printer) != 0 && InstHasPrinterDevmode(road.printer) != 0)) {
    road.ctx = CtxOpenWithFlags(road.printer, road.printer, nullptr, kQuickFlags, kUiKind);
    if (road.ctx == nullptr) return FALSE;
    DmApplyDriverDefaults(road.ctx);
    std::memcpy(out, road.ctx->block, kDmTotalSize);
    return TRUE;
  }
  {
    InstallLock lock;
    if (InstInstallPrinter(road.printer, out, InstKindDefault) == 0) return FALSE;
  }
  std::uint32_t serverType = 0;
  if (EnvTestFeatureBit(7) != 0 && TakeServerDevmode(road.printer, name, out, &serverType) == FALSE) return FALSE;
  const int mode = NameHasClient(name) || serverType == kServerTypeConfigured ? InstStampMachine : InstStampMachineFirst;
  return InstWriteStamps(road.printer, InstStampInstalled, mode) != 0 ? TRUE : FALSE;
}

BOOL ConvertRoad(const WCHAR* name, const DEVMODEW* pdmIn, DEVMODEW* out) {
  // The version and model tests read a bounded copy, so nothing past what
  // the caller gave; unlike the document properties, a public part of any
  // size is taken here, since the spooler converts whatever it stored.
  DmBoundedDevmode in(pdmIn);
  const int relation = DmCheckVersion(pdmIn != nullptr ? in.get() : nullptr);
  RoadHandles road;
  road.printer = UiOpenPrinterByName(name, UiIsClientConnection(name) != 0 ? kClientPrinterAccess : PRINTER_ALL_ACCESS);
  if (road.printer == nullptr) return FALSE;
  // A machine without the settings ini has nothing stored to upgrade.
  WCHAR ini[kMaxPathChars] = {};
  if (EnvGetSettingsIniPath(ini, 0, road.printer) != 0 && ini[0] != 0 && EnvFileExists(ini) == 0) return TRUE;
  int type = 0;
  {
    InstallScope scope;
    road.ctx = CtxOpenWithFlags(road.printer, road.printer, nullptr, kUpgradeFlags, kUiKind);
    if (road.ctx == nullptr) return FALSE;
    JobOwnerInitSession(road.ctx);
    InstWritePrinterNameData(road.printer);
    type = UpgradeStoredSettings(road, name, in.get(), relation, out);
  }
  if (type == 0) return FALSE;
  return InstWriteStamps(road.printer, type, InstStampMachine) != 0 ? TRUE : FALSE;
}

int UiIsClientConnection(const WCHAR* printerName) {
  HANDLE printer = UiOpenPrinterByName(printerName, kClientPrinterAccess);
  if (printer == nullptr) return 0;
  const int remote = PrnIsRemoteHandle(printer) != 0 ? 1 : 0;
  ClosePrinter(printer);
  return remote;
}
