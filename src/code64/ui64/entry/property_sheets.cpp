// The document and device property sheets and PrinterProperties.
#include "code64/ui64/entry/property_sheets.h"

#include <cstring>

#include "code64/export_guard.h"
#include "code64/settings/context/bidi_flags.h"
#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/job_control.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/print_notify.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/devmode_merge.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/sync_item_answers.h"
#include "code64/ui64/entry/context_wrappers.h"
#include "code64/ui64/entry/devmode_flag_bytes.h"
#include "code64/ui64/entry/dll_module.h"
#include "code64/ui64/entry/document_properties.h"
#include "code64/ui64/entry/item_reads.h"
#include "code64/ui64/entry/sheet_commit.h"
#include "code64/ui64/entry/shipped_presets.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/install/install_data.h"
#include "code64/ui64/install/install_defaults.h"
#include "code64/ui64/install/install_rename.h"
#include "code64/ui64/install/install_tests.h"
#include "code64/ui64/install/remote_config.h"
#include "code64/ui64/pages/job_owner/job_owner_data.h"
#include "code64/ui64/pages/job_owner/job_owner_session.h"
#include "code64/ui64/pages/zulmo/zulmo_page.h"
#include "code64/ui64/sheet/device_query_flags.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "platform/win32.h"

namespace {

// Merge flags: the device sheet's (no incoming DEVMODE), the document
// sheet's, and the document sheet's while the print notification is asked.
// The feature bit of the remote-configuration client.
constexpr int kFeatureRemoteConfig = 7;
constexpr std::uint32_t kDeviceMergeFlags = 0x400000A;
constexpr std::uint32_t kDocumentMergeFlags = 0x2000000;
constexpr std::uint32_t kDocumentNotifyMergeFlags = 0x2400000;
// Job-owner attribute masks of the document sheet's destruction: the job
// settings, the password, the owner's name read back.
constexpr std::uint32_t kAttrDocumentClose = 158;
constexpr std::uint32_t kAttrPassword = 4096;
constexpr std::uint32_t kAttrNetworkKey = 8192;
constexpr std::uint32_t kAttrReadOwner = 1;
// UiGetAuthFieldsMask: user name and password present.
constexpr std::uint16_t kAuthUserName = 1;
constexpr std::uint16_t kAuthPassword = 2;
constexpr std::uint32_t kNotifyUserNameMissing = 9;
constexpr DWORD kPermissionProbe = 1;

// The printer's record fetched and whether it was set up under another
// name; a printer not renamed must pass the installation check. The record
// is freed with the object.
struct PrinterCheck {
  MemBlock<PRINTER_INFO_2W> info;
  int renamed = 0;
  PrinterCheck() = default;
  PrinterCheck(const PrinterCheck&) = delete;
  PrinterCheck& operator=(const PrinterCheck&) = delete;
  ~PrinterCheck() {
    const DWORD error = GetLastError();
    info.reset();
    SetLastError(error);
  }
  bool Run(HANDLE printer) {
    info = InstFetchRenameCheck(printer, &renamed);
    if (info == nullptr) return false;
    return renamed != 0 || InstEnsureInstalled(printer, 1, info.get()) == 1;
  }
};

// A sheet's context opened on the printer with its model and UI record and
// its block made whole; null (nothing left open) otherwise.
// Which sheet a start is for.
enum class SheetRoad : int { Device, Document };

SettingsContext* OpenSheetContext(HANDLE printer, const PRINTER_INFO_2W* info) {
  SettingsContext* ctx = CtxOpenWithInfo(printer, printer, nullptr, static_cast<std::int32_t>(CallerKindUi), info);
  if (ctx == nullptr) return nullptr;
  if (ctx->model == nullptr || UiRecordOf(ctx) == nullptr) {
    CtxClose(ctx);
    return nullptr;
  }
  UiRepairSettingsBlock(ctx);
  // The sheet's saves ask the modules about every row; one round of answers
  // serves them all.
  SyncKeepItemAnswers(ctx);
  return ctx;
}

// A printer set up under another name gets its settings carried to the new
// name and must pass the installation check once it has its context.
// The document sheet first imports a configuration transferred from a print
// server.
bool RenamedPrinterInstalled(HANDLE printer, SettingsContext* ctx, const PrinterCheck& check, SheetRoad road) {
  if (check.renamed != 0) InstHandleRenamedPrinter(ctx);
  if (road == SheetRoad::Document && EnvTestFeatureBit(kFeatureRemoteConfig) != 0) RcfgImportTransferred(ctx);
  if (check.renamed == 0) return true;
  return InstEnsureInstalled(printer, 1, check.info.get()) == 1;
}

// The device answer a local printer's flag file holds is loaded when its
// BidiFlag is on.
void LoadFlagFileAnswer(SettingsContext* ctx) {
  if (CtxGetServerClientMode(ctx) != 1 && BidiIsIniFlagOn(ctx) != 0) BidiLoadIniSection(ctx);
}

// Whether the device-query refresh of the document sheet is pending: the
// device's default trays not yet taken while the printer's BidiFlag is on.
struct RefreshState {
  int done;
  int queryOn;
  bool Pending() const { return done == 0 && queryOn == 1; }
};
RefreshState ReadRefreshState(SettingsContext* ctx) {
  return RefreshState{UiIsBidiExDone(ctx), UiIsDeviceQueryFlagOn(ctx) != 0 ? 1 : 0};
}

void FreeSavedBlock(UiRecord* record) {
  MemFree(record->savedBlock);
  record->savedBlock = nullptr;
  record->savedBlockSize = 0;
}

// A sheet's context closed and forgotten by the callback record.
void CloseSheetContext(PROPSHEETUI_INFO* info, SettingsContext* ctx) {
  if (UiRecord* record = UiRecordOf(ctx)) {
    FreeSavedBlock(record);
    record->sheetCallback = nullptr;
    record->sheetHandle = nullptr;
    record->callerDevmodeIn = nullptr;
    record->callerDevmodeOut = nullptr;
    record->callerOutSize = 0;
  }
  info->UserData = 0;
  CtxClose(ctx);
}

void SetSheetFields(SettingsContext* ctx, const PROPSHEETUI_INFO* info, UiSheetKind kind) {
  UiRecord* record = UiRecordOf(ctx);
  record->sheetCallback = reinterpret_cast<void*>(info->pfnComPropSheet);
  record->sheetHandle = info->hComPropSheet;
  record->appliedMark = 0;
  record->sheetKind = kind;
}

// The reasons both sheets answer alike once they have a context.
LONG CommonReason(PROPSHEETUI_INFO* info, LPARAM lParam, LPWSTR title, SettingsContext* ctx) {
  switch (info->Reason) {
    case PROPSHEETUI_REASON_GET_ICON:
      return -1;
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
      if (ctx == nullptr || header == nullptr) return -1;
      header->Flags = kUiSheetHeaderFlags;
      // A header without a printer name (PrinterProperties) shows the
      // context's.
      header->pTitle = title != nullptr ? title : const_cast<LPWSTR>(CtxGetPrinterName(ctx));
      header->hInst = UiGetModule();
      header->IconID = kUiSheetIconId;
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
      const auto* result = reinterpret_cast<const SETRESULT_INFO*>(lParam);
      if (ctx == nullptr || result == nullptr) return -1;
      info->Result = static_cast<ULONG_PTR>(result->Result);
      return 1;
    }
    default:
      return ctx != nullptr ? 1 : -1;
  }
}

void PassResultOk(PROPSHEETUI_INFO* info) {
  info->Result = CPSUI_OK;
  info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_RESULT, 0, CPSUI_OK);
}

// The start both sheets share: the context on the checked printer, a renamed
// printer's installation, the display-language defaults and the
// terminal-server and administrator marks; null when a step fails.
SettingsContext* OpenMarkedSheetContext(HANDLE printer, const PrinterCheck& check, SheetRoad road) {
  SettingsContext* ctx = OpenSheetContext(printer, check.info.get());
  if (ctx == nullptr) return nullptr;
  if (!RenamedPrinterInstalled(printer, ctx, check, road)) {
    CtxClose(ctx);
    return nullptr;
  }
  UiApplyDisplayLanguageDefaults(ctx);
  CtxSetTSE(ctx, EnvIsTerminalServer(printer));
  CtxSetAdmin(ctx, CtxIsCallerAdmin(ctx));
  return ctx;
}

// ---- The device sheet ----

LONG InitDeviceSheet(PROPSHEETUI_INFO* info, const DEVICEPROPERTYHEADER* header, const PrinterCheck& check) {
  HANDLE printer = header->hPrinter;
  SettingsContext* ctx = OpenMarkedSheetContext(printer, check, SheetRoad::Device);
  if (ctx == nullptr) return -1;
  LoadFlagFileAnswer(ctx);
  UiSendDeviceQueryEvent(ctx, nullptr);
  const DWORD permission = (header->Flags & DPS_NOPERMISSION) != 0 ? DM_NOPERMISSION : 0;
  UiStampEnvironment(ctx, printer, permission, UiStampRoad::DeviceSheet);
  JcReadAttributesIfEnabled(ctx, kAttrNetworkKey);
  if (CtxGetNoPermission(ctx) == 0 && CtxGetBiDirect(ctx) == 0) {
    InstInstallShippedPresetsOnce(ctx, ShippedPresetCaller::DeviceSheet);
  }
  if (DmMergePrivate(ctx, nullptr, kDeviceMergeFlags) == 0) {
    CtxClose(ctx);
    return -1;
  }
  info->UserData = reinterpret_cast<ULONG_PTR>(ctx);
  UiUpdatePrinterDirectoryEntry(printer);
  CtxApplyLocaleDefaults(ctx);
  CtxSetCallSrc(ctx, 1);
  CtxSetPropertyType(ctx, 1);
  CtxSetNoPermission(ctx, permission != 0 ? 1 : 0);
  SetSheetFields(ctx, info, UiSheetKind::Device);
  if (DlgAddSheetPages(ctx, static_cast<std::uint32_t>(UiSheetKind::Device)) < 0) {
    CloseSheetContext(info, ctx);
    return -1;
  }
  // The UI plug-in's page follows the driver's own; a plug-in that cannot
  // give one leaves the sheet as it is.
  if (ZulmoPageEnabled(ctx) != 0) ZulmoPageAdd(ctx);
  return 1;
}

LONG DestroyDeviceSheet(PROPSHEETUI_INFO* info, SettingsContext* ctx) {
  if (ctx->work->subDialogAccepted == 1) {
    UiDeviceAuthStep(ctx);
    UiCommitDeviceSheet(ctx);
    InstSaveDeviceSetupIfOn(ctx);
    InstInstallShippedPresetsOnce(ctx, ShippedPresetCaller::DeviceSaved);
    if (BidiCanRewriteStoredFlag(ctx) != 0) BidiDeleteIniSection(ctx);
    PassResultOk(info);
  } else {
    info->Result = 0;
  }
  // The plug-in's page is gone with the sheet's windows: the plug-in goes.
  ZulmoPageRelease(ctx);
  CloseSheetContext(info, ctx);
  return 1;
}

// ---- The document sheet ----

// The shipped presets at the document sheet's start, for a caller that may
// write printer data; an old system first proves it can write a printer
// item.
void InstallShippedPresetsAtDocumentStart(SettingsContext* ctx) {
  if (CtxGetNoPermission(ctx) != 0) return;
  if (UiIsWin2000BeforeSp4() != 0) {
    SettingsItem* item = CtxFindItem(ctx, item::kdmSourceOptionTypeDuplex);
    if (item == nullptr || SyncWritePrinterItem(ctx->printer, ctx, item) == 0) return;
  } else if (CtxGetCallSrc(ctx) != 1) {
    return;
  }
  InstInstallShippedPresetsOnce(ctx, ShippedPresetCaller::DocumentSheet);
}

// The allocation and the context of a document sheet's start that failed
// go together.
LONG FailDocumentInit(PROPSHEETUI_INFO* info, SettingsContext* ctx, BYTE* saved) {
  MemFree(saved);
  CloseSheetContext(info, ctx);
  return -1;
}

LONG InitDocumentSheet(PROPSHEETUI_INFO* info, DOCUMENTPROPERTYHEADER* header, const PrinterCheck& check) {
  HANDLE printer = header->hPrinter;
  SettingsContext* ctx = OpenMarkedSheetContext(printer, check, SheetRoad::Document);
  if (ctx == nullptr) return -1;
  std::uint32_t mergeFlags = kDocumentMergeFlags;
  if (CtxGetFlagByte(ctx, DmFlagByte::PresentUIMode) == 0) {
    CtxLoadPrintNotifyFlags(ctx, kPrintNotifyAvailabilityOnly);
    mergeFlags = kDocumentNotifyMergeFlags;
  }
  LoadFlagFileAnswer(ctx);
  UiDeviceQueryAtSheetStart(ctx, nullptr);
  // A pending refresh takes the device's trays, and the block is captured
  // after the merge so that closing unchanged still keeps them.
  const RefreshState refresh = ReadRefreshState(ctx);
  BYTE* saved = nullptr;
  const std::uint32_t blockSize = CtxGetSettingsBlockSize();
  if (refresh.Pending()) {
    UiApplyDeviceDefaultTrays(ctx);
    saved = static_cast<BYTE*>(MemAllocZero(blockSize));
    if (saved == nullptr) return FailDocumentInit(info, ctx, nullptr);
  }
  const UiStampedBytes stamped = UiStampEnvironment(ctx, printer, header->fMode, UiStampRoad::DocumentSheet);
  InstallShippedPresetsAtDocumentStart(ctx);
  if (UiMergeCallerDevmode(ctx, header->pdmIn, mergeFlags | header->fMode) == 0) {
    return FailDocumentInit(info, ctx, saved);
  }
  UiRestoreStampedBytes(ctx, stamped);
  info->UserData = reinterpret_cast<ULONG_PTR>(ctx);
  CtxApplyLocaleDefaults(ctx);
  if (saved != nullptr) {
    UiApplyDeviceDefaultTrays(ctx);
    std::memcpy(saved, CtxGetSettingsBlock(ctx), blockSize);
  }
  UiRecord* record = UiRecordOf(ctx);
  record->callerDevmodeIn = header->pdmIn;
  record->callerDevmodeOut = header->pdmOut;
  record->callerMode = header->fMode;
  record->callerOutSize = header->cbOut;
  SetSheetFields(ctx, info, UiSheetKind::Document);
  record->savedBlock = saved;
  record->savedBlockSize = saved != nullptr ? blockSize : 0;
  if (DlgAddSheetPages(ctx, static_cast<std::uint32_t>(UiSheetKind::Document)) < 0) {
    return FailDocumentInit(info, ctx, nullptr);
  }
  return 1;
}

// The job-owner attributes of the document sheet's OK; an absent user name
// or password is emptied. The session is not tried when OK's apply, just
// before, found no library to load and nothing has connected since: the
// attribute transfers would move nothing all the same.
void DocumentAuthStep(SettingsContext* ctx) {
  const UiRecord* record = UiRecordOf(ctx);
  const bool noLibrary = record != nullptr && record->okFoundNoJobLibrary != 0 && JcLibraryWouldNotLoad(ctx);
  if (!noLibrary) JobOwnerOpenSession(ctx);
  JobOwnerWriteAttributes(ctx, kAttrDocumentClose);
  const std::uint16_t present = UiGetAuthFieldsMask(ctx, kAuthUserName | kAuthPassword);
  if ((present & kAuthUserName) == 0) {
    JobOwnerNotify(ctx, kNotifyUserNameMissing);
    if (SettingsItem* item = CtxFindItem(ctx, item::wdmAuthenticationUserName)) CtxSetItemText(ctx, item, u"");
  }
  if ((present & kAuthPassword) == 0) {
    if (SettingsItem* item = CtxFindItem(ctx, item::wdmAuthenticationPassword)) CtxSetItemText(ctx, item, u"");
    JobOwnerWriteAttributes(ctx, kAttrPassword);
  }
  JobOwnerReadAttributes(ctx, kAttrReadOwner);
  JobOwnerCloseSession(ctx);
}

LONG DestroyDocumentSheet(PROPSHEETUI_INFO* info, SettingsContext* ctx) {
  UiRecord* record = UiRecordOf(ctx);
  const RefreshState refresh = ReadRefreshState(ctx);
  if (ctx->work->subDialogAccepted == 1) {
    DocumentAuthStep(ctx);
    if ((record->callerMode & (DM_UPDATE | DM_COPY)) != 0) UiCommitDocumentSheet(ctx);
    if (refresh.Pending()) UiSetBidiExDone(ctx);
    InstSaveDeviceSetupIfOn(ctx);
    PassResultOk(info);
  } else if (record->appliedMark != 0 && EnvIsNT5OrLater() != 0) {
    if (refresh.Pending()) UiSetBidiExDone(ctx);
    PassResultOk(info);
  } else if (!refresh.Pending()) {
    info->Result = 0;
  } else {
    // The refresh was captured and nothing changed: the captured settings
    // are the sheet's result. A copy of another size is not put back.
    if (record->savedBlock != nullptr && record->savedBlockSize == CtxGetSettingsBlockSize()) {
      std::memcpy(CtxGetSettingsBlock(ctx), record->savedBlock, record->savedBlockSize);
      FreeSavedBlock(record);
      UiCommitDocumentSheet(ctx);
    }
    UiSetBidiExDone(ctx);
    PassResultOk(info);
  }
  CloseSheetContext(info, ctx);
  return 1;
}

}  // namespace

void UiApplyDisplayLanguageDefaults(SettingsContext* ctx) {
  WCHAR path[kPathChars] = {};
  if (InstGetDefaultsIniPath(path, ctx) == 0 || EnvFileExists(path) == 0) return;
  const WCHAR* section = UiGetDefaultsSection(ctx);
  const auto done = static_cast<INT>(IniGetInt(section, u"KvdlInstDone", -1, path));
  if (done == 1) {
    CtxSetItemValue(ctx, item::kdmLanguageID, IniGetInt(section, u"DispLang", 0, path) & 0xFF);
  } else if (done == 0) {
    InstApplyPendingDefaults(section, ctx);
  }
}

LONG UiDocumentSheet(PROPSHEETUI_INFO* info, LPARAM lParam) {
  if (info == nullptr) return -1;
  auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
  auto* ctx = reinterpret_cast<SettingsContext*>(info->UserData);
  // The context goes at destruction whatever the printer's state.
  if (info->Reason == PROPSHEETUI_REASON_DESTROY) return ctx != nullptr ? DestroyDocumentSheet(info, ctx) : -1;
  if (header == nullptr) return -1;
  PrinterCheck check;
  if (!check.Run(header->hPrinter)) return -1;
  if (info->Reason == PROPSHEETUI_REASON_INIT) return InitDocumentSheet(info, header, check);
  return CommonReason(info, lParam, header->pszPrinterName, ctx);
}

LONG UiDrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
  if (info == nullptr) return -1;
  auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
  auto* ctx = reinterpret_cast<SettingsContext*>(info->UserData);
  if (info->Reason == PROPSHEETUI_REASON_DESTROY) {
    if (ctx == nullptr) return -1;
    UiUpdatePrinterDirectoryEntry(ctx->printer);
    return DestroyDeviceSheet(info, ctx);
  }
  if (header == nullptr) return -1;
  PrinterCheck check;
  if (!check.Run(header->hPrinter)) return -1;
  if (info->Reason == PROPSHEETUI_REASON_INIT) return InitDeviceSheet(info, header, check);
  if (ctx != nullptr) UiUpdatePrinterDirectoryEntry(header->hPrinter);
  return CommonReason(info, lParam, header->pszPrinterName, ctx);
}

BOOL UiPrinterProperties(HWND hWnd, HANDLE hPrinter) {
  DEVICEPROPERTYHEADER header{};
  header.cbSize = sizeof(DEVICEPROPERTYHEADER);
  header.hPrinter = hPrinter;
  // The probe leaves "Permission" behind where it may be written.
  if (UiProbeWritePermission(hPrinter, &kPermissionProbe, sizeof kPermissionProbe) == 0) {
    header.Flags |= DPS_NOPERMISSION;
  }
  DWORD result = 1;
  // A sheet that could not run is no success.
  if (DlgRunCommonSheet(hWnd, DrvDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &result) < 0) return FALSE;
  return result != 0 ? TRUE : FALSE;
}

KVDL_EXPORT LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
  return KvdlGuardExport(LONG{-1}, [&]() -> LONG {
    return UiDrvDevicePropertySheets(info, lParam);
  });
}
KVDL_EXPORT BOOL PrinterProperties(HWND hWnd, HANDLE hPrinter) {
  return KvdlGuardExport(BOOL{FALSE}, [&]() -> BOOL {
    return UiPrinterProperties(hWnd, hPrinter);
  });
}
