// Installation of a printer's stored settings, step by step.
#include "code64/ui64/install/install_printer.h"

#include <cstring>

#include "code64/settings/context/context_hold.h"
#include "code64/settings/context/bidi_flags.h"
#include "code64/settings/context/font_buffers.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/job_control.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/print_notify.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/devmode_defaults.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/settings/jobsettings/public_fields.h"
#include "code64/settings/model/model_readers.h"
#include "code64/ui64/entry/font_tables.h"
#include "code64/ui64/entry/lock_values.h"
#include "code64/ui64/install/batch_install.h"
#include "code64/ui64/install/install_data.h"
#include "code64/ui64/install/install_defaults.h"
#include "code64/ui64/install/install_paths.h"
#include "code64/ui64/install/install_programs.h"
#include "code64/ui64/install/list_migration.h"
#include "code64/ui64/install/merge_keys.h"
#include "code64/ui64/install/remote_config.h"
#include "code64/ui64/install/settings_dir.h"
#include "code64/ui64/install/status_data.h"
#include "code64/ui64/pages/job_owner/job_owner_data.h"
#include "code64/ui64/pages/job_owner/job_owner_session.h"
#include "code64/ui64/pages/job_owner/user_code.h"
#include "code64/ui64/pages/zulmo/zulmo_page.h"
#include "code64/ui64/sheet/device_query_flags.h"
#include "platform/win32.h"

namespace {

// Job-control attributes 256 to 258, the job-owner fields a printer of this
// machine starts without, and the items job control fills per job.
constexpr std::uint32_t kInstallJobControlMask = 1792;
constexpr std::uint32_t kInstallEraseMask = 158;
constexpr std::uint32_t kJobOwnerItemsMask = 14495;
// Sync areas and flags: the custom-function items alone, the device record.
constexpr int kAreaDevice = 2;
constexpr std::uint32_t kSyncCustomFunctions = 4;
constexpr std::uint16_t kReleaseInstall = CtxReleaseKeepFonts1;
constexpr std::uint16_t kBuildTypeFirst = 3;
constexpr std::uint16_t kBuildTypeOther = 1;

// What a call installs: its kind narrowed to 0, 1 or 2 and the markers the
// wider kinds leave.
struct InstallRun {
  HANDLE printer;
  SettingsContext* ctx;
  int kind;
  int userUpgrade;
  int connectionCheck;
  int packageInstall;
};

InstallRun Narrow(HANDLE printer, int kind) {
  InstallRun r{printer, nullptr, kind, 0, 0, 0};
  if (kind == InstKindUserUpgrade) r.userUpgrade = 1;
  if (kind == InstKindConnectionCheck) r.connectionCheck = 1;
  if (r.userUpgrade != 0 || r.connectionCheck != 0) r.kind = InstKindConnection;
  return r;
}

SettingsContext* MakeContext(HANDLE printer, int kind) {
  std::uint16_t flags = CtxFlagNoMutex | CtxFlagNoAdminCheck;
  flags |= kind == InstKindFirst ? kBuildTypeFirst : kBuildTypeOther;
  if (kind == InstKindBatch) flags |= CtxFlagSyncItems;
  return CtxOpenWithFlags(printer, printer, nullptr, flags, static_cast<std::int32_t>(CallerKindUi));
}

// The printer's section of the driver-directory ini and of KVDL.ini.
void ApplyDirectoryKeys(const InstallRun& r) {
  const WCHAR* name = CtxGetPrinterName(r.ctx);
  const WCHAR* driverIni = CtxGetDriverIniPath(r.ctx);
  if (driverIni != nullptr) InstApplyDirectoryKeys(r.printer, name, driverIni);
  WCHAR batchIni[kMaxPathChars] = {};
  if (InstMakeSystemIniPath(batchIni, kMaxPathChars) != 0) InstApplyDirectoryKeys(r.printer, name, batchIni);
}

// The custom-function items from the model default to printer data.
void SaveCustomFunctions(const InstallRun& r) {
  CtxSetItemValue(r.ctx, item::wdmCustomFunc1, MdlGetItemDefault(item::wdmCustomFunc1, r.ctx));
  SyncSaveArea(r.printer, r.ctx, kAreaDevice, kSyncCustomFunctions);
}

// Once the settings directory was configured elsewhere, the default tree
// goes: for a connection whose client folder exists, or for a printer of
// this machine once the registry names a directory.
void RemoveMovedDefaultDir(const InstallRun& r) {
  if (CtxGetItemValue(r.ctx, item::wdmCustomFunc1) == 0 && CtxGetItemValue(r.ctx, item::kdmHidden2Func7) == 0) return;
  WCHAR dir[kMaxPathChars] = {};
  bool moved = false;
  if (r.kind == InstKindConnection && r.userUpgrade == 0) {
    moved = EnvResolveDirValue(r.printer, kSettingsDirClientValue, dir, kMaxPathChars) == 1;
  } else if (r.kind == InstKindDefault) {
    moved = RegReadHklmValue(kDriverRegKey, kSettingsDirRegValue, dir, sizeof(dir)) != 0;
  }
  if (moved) EnvRemoveDefaultSettingsDir(r.printer, nullptr);
}

void WriteSettingsKey(SettingsContext* ctx, const WCHAR* key, const WCHAR* value) {
  const WCHAR* ini = CtxGetSettingsIniPath(ctx);
  if (ini != nullptr && ini[0] != 0) IniWriteString(CtxGetPrinterName(ctx), key, value, ini);
}

// A connection's model is registered only when a module asks for it.
void RegisterModel(const InstallRun& r) {
  if (r.kind == InstKindConnection) {
    InstRegisterEvent event{r.kind, 0};
    SeamSendEvent(r.ctx, kUiEventRegisterConnection, &event);
    if (event.answer == 1) InstRegisterStatusData(r.ctx);
  } else if (CtxIsRemotePrinter(r.ctx) == 0) {
    InstRegisterStatusData(r.ctx);
  }
}

// The driver files, the batch or default settings, the job-owner data and
// the keys of the settings ini.
void ImportSettings(InstallRun& r) {
  if (InstImportDriverFiles(r.ctx, 0) == 0) return;
  JobOwnerResetFlags(r.ctx);
  JcWriteAttributesIfEnabled(r.ctx, kInstallJobControlMask);
  if (r.kind != InstKindConnection) {
    JobOwnerOpenSession(r.ctx);
    JobOwnerEraseAttributes(r.ctx, kInstallEraseMask);
    JobOwnerCloseSession(r.ctx);
  }
  const bool batchSession = InstHasBatchSection(r.ctx) != 0;
  if (batchSession) JobOwnerOpenSession(r.ctx);
  const int prepared = InstPrepareBatchInstall(r.ctx);
  if (prepared == 0 || InstApplyBatchInstall(0, r.ctx, r.userUpgrade) == 0) {
    InstApplyDefaultSettingsFile(0, r.kind, r.ctx);
    r.packageInstall = 0;
  }
  UserCodeInitIfOn(r.ctx);
  InstWriteMergeKeys(r.ctx, 0, nullptr);
  if (r.packageInstall != 0) WriteSettingsKey(r.ctx, kInstPackDoneKey, u"1");
  if (r.kind != InstKindConnection) WriteSettingsKey(r.ctx, kInstVersionKey, CtxGetConstText(r.ctx, DrvConstModelVersion));
  RegisterModel(r);
  if (batchSession) JobOwnerCloseSession(r.ctx);
}

// Kinds 0 and 1: the device state from the model, the lock default, the
// driver's file names, the device-query flags cleared, and the UI plug-in's
// capability mark.
void SaveDeviceState(const InstallRun& r) {
  CtxLoadPrintNotifyFlags(r.ctx, 0);
  UserCodeApplyProvider(r.ctx);
  JobOwnerClearItems(r.ctx, kJobOwnerItemsMask);
  if (BidiGetRemoteStatusMode(r.ctx) == 1) {
    FontSaveAllListsFromModel(r.printer, r.ctx);
  } else {
    InstSaveDeviceStateFromModel(r.printer, r.ctx);
  }
  InstWriteLockDefault(r.printer, r.ctx, r.kind);
  InstWriteDriverPrinterData(r.printer, r.ctx);
  BidiSaveFlag(r.printer, 0, r.ctx);
  PrnWriteBidiExFlag(r.printer, 0);
  BidiSaveFunc(r.printer, 0, r.ctx);
  // The printer is marked as one the UI plug-in may serve.
  if (ZulmoPageEnabled(r.ctx) != 0) {
    const std::uint32_t capable = 1;
    InstWriteCapabilityFlag(r.printer, &capable);
  }
}

void CopyDevmodeOut(const InstallRun& r, DEVMODEW* out) {
  if (out == nullptr || r.kind != InstKindDefault || r.ctx->block == nullptr) return;
  DmInitPrivateFlags(r.ctx);
  std::memcpy(out, r.ctx->block, DmGetTotalSize());
}

void FinishRemote(const InstallRun& r) {
  InstSecureSettingsDir(r.ctx);
  if (r.userUpgrade != 0) return;
  if (r.kind == InstKindFirst) {
    InstSetupRemoteStatus(r.printer, r.ctx);
  } else if (r.kind == InstKindConnection && r.connectionCheck == 0 && BidiGetRemoteStatusMode(r.ctx) == 1) {
    RcfgClearSavedInformation(r.printer, r.ctx);
  }
}

}  // namespace

int InstInstallPrinter(HANDLE printer, DEVMODEW* out, int kind) {
  InstallRun r = Narrow(printer, kind);
  CtxHold held(MakeContext(printer, kind));
  r.ctx = held.get();
  if (r.ctx == nullptr) return 0;
  if (r.kind == InstKindBatch) r.kind = InstKindDefault;
  const bool nt5 = EnvIsNT5OrLater() != 0;

  ApplyDirectoryKeys(r);
  if (nt5) PrnPrepareSettingsDir(printer);
  SaveCustomFunctions(r);
  if (nt5) RemoveMovedDefaultDir(r);
  r.packageInstall = InstHasBatchKeys(CtxGetPrinterName(r.ctx));
  InstRunExpandPrograms(r.ctx);
  if (nt5) {
    CtxSetOSKindNT5(r.ctx);
  } else {
    CtxSetOSKindNT4(r.ctx);
  }
  if (r.kind != InstKindConnection) InstWriteHelpFileName(r.ctx);
  // The locale's paper changes dmPaperSize: the paper sizes and the page
  // geometry follow it as they follow any other change of the defaults.
  InstApplyPendingDefaults(UiGetDefaultsSection(r.ctx), r.ctx);
  DmSyncPublicFields(r.ctx->block, r.ctx, kDeriveAfterDefaults);
  InstWritePrinterInfo(printer, nullptr, 0, r.ctx);
  if (r.kind != InstKindConnection) {
    InstWritePrinterNameData(printer);
    InstWriteDriverNameData(printer);
    FontSaveDefaultSubstTable(printer, r.ctx);
  }
  BidiDeleteIniSection(r.ctx);
  ImportSettings(r);
  InstRepairFreeSizeAndStamps(r.ctx);
  SeamSendEvent(r.ctx, kUiEventListsRepaired, nullptr);
  if (r.kind == InstKindDefault || r.kind == InstKindFirst) SaveDeviceState(r);
  if (r.userUpgrade == 0) InstWriteLogFileName(r.kind != InstKindConnection ? 1 : 0, r.ctx);
  CopyDevmodeOut(r, out);
  FinishRemote(r);
  InstTakeServerLocks(printer, r.ctx, r.kind, r.userUpgrade);
  // The release type leaves the font lists to a caller that takes them over;
  // the installation hands them to nobody, so they go here.
  FontFreeItemLists(r.ctx);
  CtxReleaseAs(held.Take(), kReleaseInstall);
  return 1;
}
