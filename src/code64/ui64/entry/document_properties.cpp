// The document properties without a window and the entry points that run
// them.
#include "code64/ui64/entry/document_properties.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>

#include "code64/export_guard.h"
#include "code64/settings/context/context_hold.h"
#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/font_buffers.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_version.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/devmode_defaults.h"
#include "code64/settings/jobsettings/devmode_merge.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/ui64/entry/context_wrappers.h"
#include "code64/ui64/entry/devmode_flag_bytes.h"
#include "code64/ui64/entry/dll_module.h"
#include "code64/ui64/entry/document_commit.h"
#include "code64/ui64/entry/property_sheets.h"
#include "code64/ui64/entry/system_checks.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/install/install_rename.h"
#include "code64/ui64/install/install_tests.h"
#include "code64/ui64/install/remote_config.h"
#include "code64/ui64/pages/job_owner/user_code.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "platform/spooler/spool_scope.h"
#include "platform/win32.h"

namespace {

// The merge flags of the road on top of the caller's mode.
// The feature bit of the remote-configuration client.
constexpr int kFeatureRemoteConfig = 7;
constexpr std::uint32_t kNoUiMergeFlags = 0x22000008;
// dmSize and dmDriverExtra and the dmFields the merge reads lie within these
// leading bytes; a shorter public part is no DEVMODE.
constexpr WORD kMinDevmodeHeader = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);

void RunDriverDefaults(SettingsContext* ctx) {
  DmApplyDriverDefaults(ctx);
  FontFreeItemLists(ctx);
  SyncOpenItems(ctx);
}

// The caller's DEVMODE merged within its own sizes and never past the
// driver's whole DEVMODE (the bounded copy). A public part shorter than the
// merge reads or longer than the driver's whole DEVMODE is refused: the
// property sheets and DocumentProperties answer such a DEVMODE with a failure.
int MergeCallerDevmode(SettingsContext* ctx, const DEVMODEW* in, std::uint32_t flags) {
  if (in == nullptr) return DmMergePrivate(ctx, nullptr, flags);
  if (in->dmSize < kMinDevmodeHeader || in->dmSize > kDmTotalSize) return 0;
  DmBoundedDevmode bounded(in);
  return DmMergePrivateSized(ctx, bounded.get(), bounded.size(), flags);
}

// 1 on Windows NT 5.0 and later.
bool IsNt5OrLater() {
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof(v);
  return EnvGetOsVersion(&v) != 0 && v.dwMajorVersion >= 5;
}

// kdmCallSrc of the document roads: the caller counts as the driver's own
// on Windows 2000 before service pack 4, and for a user-default request
// unless it comes on service pack 4 from a process other than the shell.
int DocumentCallSrc(DWORD fMode, UiStampRoad road) {
  if (road == UiStampRoad::DeviceSheet) return 1;
  if (UiIsWin2000BeforeSp4() != 0) return 1;
  if ((fMode & DM_USER_DEFAULT) == 0) return 0;
  return UiIsWin2000Sp4() != 0 && UiIsExplorerProcess() == 0 ? 0 : 1;
}

}  // namespace

int UiMergeCallerDevmode(SettingsContext* ctx, const DEVMODEW* in, std::uint32_t flags) {
  return MergeCallerDevmode(ctx, in, flags);
}

void UiRepairSettingsBlock(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->block == nullptr) return;
  const auto* own = reinterpret_cast<const DEVMODEW*>(ctx->block);
  if (static_cast<std::uint32_t>(own->dmSize) + own->dmDriverExtra != DmGetTotalSize()) {
    RunDriverDefaults(ctx);
    return;
  }
  if (DmIsCurrentVersion(own) != 0) return;
  if (DmIsSameModel(own) != 0 && DmCheckVersion(own) == 1) {
    // The version step reads the older DEVMODE while it rewrites the block.
    BYTE older[kDmTotalSize];
    std::memcpy(older, ctx->block, kDmTotalSize);
    DmUpgradeVersion(reinterpret_cast<const DEVMODEW*>(older), ctx);
    return;
  }
  RunDriverDefaults(ctx);
}

UiStampedBytes UiStampEnvironment(SettingsContext* ctx, HANDLE printer, DWORD fMode, UiStampRoad road) {
  // The caller's rights: live tests only, never a byte that came in.
  CtxSetTSE(ctx, EnvIsTerminalServer(printer));
  CtxSetAdmin(ctx, CtxIsCallerAdmin(ctx));
  CtxSetOSKind(ctx, static_cast<int>(IsNt5OrLater() ? DmOSKind::NT5 : DmOSKind::NT4));
  if (road != UiStampRoad::DeviceSheet && UiIsWin2000BeforeSp4() != 0) {
    CtxSetOSKind(ctx, static_cast<int>(DmOSKind::NT5));
  }
  CtxSetCallSrc(ctx, DocumentCallSrc(fMode, road));
  if (road == UiStampRoad::DocumentSheet) CtxSetPropertyType(ctx, 0);
  if (road == UiStampRoad::DeviceSheet) CtxSetPropertyType(ctx, 1);
  CtxSetNoPermission(ctx, (fMode & DM_NOPERMISSION) != 0 ? 1 : 0);
  if (road == UiStampRoad::NoWindow) CtxSetServerClientMode(ctx, CtxIsRemotePrinter(ctx) != 0 ? 1 : 0);
  UiStampedBytes bytes{};
  const CompanionTools tools = RegReadCompanionTools(ctx);
  bytes.jbInstalled = tools.jobBinder != 0 ? 1 : 0;
  bytes.vlInstalled = tools.preview != 0 ? 1 : 0;
  CtxSetJBInstalled(ctx, bytes.jbInstalled);
  CtxSetVLInstalled(ctx, bytes.vlInstalled);
  UserCodeApplyProvider(ctx);
  bytes.userCodeGet = static_cast<BYTE>(CtxGetUserCodeGet(ctx));
  return bytes;
}

void UiRestoreStampedBytes(SettingsContext* ctx, const UiStampedBytes& bytes) {
  CtxSetJBInstalled(ctx, bytes.jbInstalled);
  CtxSetVLInstalled(ctx, bytes.vlInstalled);
  const int userCode = bytes.userCodeGet == 1 ? 1 : 0;
  CtxSetUserCodeGet(ctx, userCode);
  CtxSetUserCodeDLL(ctx, userCode);
}

namespace {

using Stretch = std::optional<plat::SpoolReadScope>;

// The context of the call: with the caller's stretch of reads open, the
// parked one is taken within it, and one built anew (which may install,
// write and take the driver mutex) is built outside it, a new stretch
// following. A request with fMode DM_COPY alone takes only a context parked
// for that mode, which the lookup by mode 0 does not tell apart: it takes
// the common road outside the stretch.
SettingsContext* OpenCallContext(HANDLE printer, DWORD fMode, const PRINTER_INFO_2W* info, Stretch* stretch) {
  const auto kind = static_cast<std::int32_t>(CallerKindDocNoUi);
  if (stretch == nullptr || !stretch->has_value()) {
    return CtxOpenWithInfoEx(printer, printer, nullptr, kind, static_cast<std::int32_t>(fMode), info);
  }
  if (fMode != DM_COPY) {
    if (SettingsContext* parked = CtxOpenParked(printer, printer, kind, info)) return parked;
  }
  stretch->reset();
  SettingsContext* ctx = CtxOpenWithInfoEx(printer, printer, nullptr, kind, static_cast<std::int32_t>(fMode), info);
  stretch->emplace();
  return ctx;
}

LONG DocumentPropertiesNoUi(DOCUMENTPROPERTYHEADER* header, const PRINTER_INFO_2W* info, int renamed,
                            Stretch* stretch) {
  if (header == nullptr) return -1;
  // A size given on entry bounds what is written into pdmOut.
  const DWORD outSize = header->cbOut;
  header->cbOut = kUiDevmodeSize;
  const DWORD fMode = header->fMode;
  if (fMode == 0 || header->pdmOut == nullptr) return kUiDevmodeSize;
  const DEVMODEW* in = header->pdmIn;
  if (in != nullptr && in->dmSize < kMinDevmodeHeader) return -1;
  HANDLE printer = header->hPrinter;
  // The steps of this call share one terminal-services answer, one answer
  // per companion tool, and the printer record the entry fetched.
  EnvCallScope oneCall;
  PrnCallRecordScope entryRecord(printer, info);
  CtxHold held(OpenCallContext(printer, fMode, info, stretch));
  SettingsContext* ctx = held.get();
  if (ctx == nullptr) return -1;
  UiRecord* record = UiRecordOf(ctx);
  if (ctx->model == nullptr || record == nullptr) {
    held.Close();
    return -1;
  }
  UiRepairSettingsBlock(ctx);
  record->callerDevmodeIn = header->pdmIn;
  record->callerDevmodeOut = header->pdmOut;
  record->callerMode = fMode;
  record->callerOutSize = outSize;
  // A printer set up under another name gets its settings carried to the
  // new name and is checked once it has its context. Its steps install and
  // write: outside any stretch of reads of the caller.
  if (renamed != 0) {
    plat::SpoolReadPause installing;
    InstHandleRenamedPrinter(ctx);
  }
  if (EnvTestFeatureBit(kFeatureRemoteConfig) != 0) RcfgImportTransferred(ctx);
  if (renamed != 0 && info != nullptr && InstEnsureInstalled(printer, 1, info) != 1) {
    held.Close();
    return -1;
  }
  const UiStampedBytes stamped = UiStampEnvironment(ctx, printer, fMode, UiStampRoad::NoWindow);
  if ((fMode & DM_MODIFY) != 0 && in != nullptr) {
    if (MergeCallerDevmode(ctx, in, fMode | kNoUiMergeFlags) == 0) {
      held.Close();
      return -1;
    }
    UiRestoreStampedBytes(ctx, stamped);
  }
  LONG answer = 1;
  if ((fMode & (DM_UPDATE | DM_COPY)) != 0) {
    // DM_UPDATE saves the settings, which may wait on the files' locks:
    // outside any stretch of reads of the caller.
    std::optional<plat::SpoolReadPause> saving;
    if ((fMode & DM_UPDATE) != 0) saving.emplace();
    if (UiUpdateOutputDevmode(ctx) < 0) answer = -1;
  }
  // The parked context must not keep the caller's buffers.
  record->callerDevmodeIn = nullptr;
  record->callerDevmodeOut = nullptr;
  record->callerOutSize = 0;
  const DWORD error = GetLastError();
  held.Close();
  SetLastError(error);
  return answer;
}

}  // namespace

LONG UiDocumentPropertiesNoUi(DOCUMENTPROPERTYHEADER* header, const PRINTER_INFO_2W* info, int renamed) {
  return DocumentPropertiesNoUi(header, info, renamed, nullptr);
}

LONG UiRunDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR deviceName, DEVMODEW* pdmOutput, DEVMODEW* pdmInput,
                             DWORD fMode) {
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof(DOCUMENTPROPERTYHEADER);
  header.hPrinter = hPrinter;
  header.pszPrinterName = deviceName;
  header.pdmIn = pdmInput;
  header.pdmOut = pdmOutput;
  header.cbOut = kUiDevmodeSize;  // the size a call with fMode 0 reports
  header.fMode = fMode;
  LONG answer = 0;
  if ((fMode & DM_PROMPT) != 0) {
    DWORD result = 0;
    answer = DlgRunCommonSheet(hWnd, DrvDocumentPropertySheets, reinterpret_cast<LPARAM>(&header), &result) < 0
                 ? -1
                 : static_cast<LONG>(result);
  } else {
    answer = UiDocumentPropertiesNoUi(&header, nullptr, 1);
  }
  return answer;
}

LONG UiDrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
  if (info != nullptr) return UiDocumentSheet(info, lParam);
  auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(lParam);
  if (header == nullptr) return -1;
  if (header->fMode == 0 || header->pdmOut == nullptr) {
    header->cbOut = kUiDevmodeSize;
    return kUiDevmodeSize;
  }
  UiHoldUserEnv();
  // The call's reads of the printer's stores (its record, its data, the
  // hives, the settings files) make one stretch (read_scope.h): they wait for
  // nothing, so they answer from one look taken at the call's start, and a
  // change made before the call is seen as by a context made for it. The
  // steps that install, write, build a context or call another program's
  // module run outside it.
  Stretch stretch(std::in_place);
  // The printer check: a printer not set up under another name must be
  // installed before its settings are worked on.
  int renamed = 0;
  MemBlock<PRINTER_INFO_2W> held = InstFetchRenameCheck(header->hPrinter, &renamed);
  PRINTER_INFO_2W* printerInfo = held.get();
  if (printerInfo == nullptr) return -1;
  LONG answer = -1;
  if (renamed != 0 || InstEnsureInstalled(header->hPrinter, 1, printerInfo) == 1) {
    answer = DocumentPropertiesNoUi(header, printerInfo, renamed, &stretch);
  }
  const DWORD error = GetLastError();
  held.reset();
  SetLastError(error);
  return answer;
}

LONG UiDrvDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR deviceName, DEVMODEW* pdmOutput,
                             DEVMODEW* pdmInput, DWORD fMode) {
  if (fMode == 0 || pdmOutput == nullptr) return kUiDevmodeSize;
  InstEnsureInstalled(hPrinter, 1, nullptr);
  const LONG answer = UiRunDocumentProperties(hWnd, hPrinter, deviceName, pdmOutput, pdmInput, fMode);
  if (answer > 0) return IDOK;
  if (answer == 0) return IDCANCEL;
  return answer;
}

LONG UiDrvAdvancedDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR deviceName, DEVMODEW* pdmOutput,
                                     DEVMODEW* pdmInput) {
  if (pdmOutput == nullptr) return kUiDevmodeSize;
  InstEnsureInstalled(hPrinter, 1, nullptr);
  // The sheet's own answer: accepted (and the output written) is 1, a
  // cancelled or failed sheet 0 with the output untouched.
  return UiRunDocumentProperties(hWnd, hPrinter, deviceName, pdmOutput, pdmInput, kUiAdvancedMode) > 0 ? 1 : 0;
}

KVDL_EXPORT LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
  return KvdlGuardExport(LONG{-1}, [&]() -> LONG {
    return UiDrvDocumentPropertySheets(info, lParam);
  });
}
KVDL_EXPORT LONG DrvDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pdmOutput,
                                       DEVMODEW* pdmInput, DWORD fMode) {
  return KvdlGuardExport(LONG{-1}, [&]() -> LONG {
    return UiDrvDocumentProperties(hWnd, hPrinter, pDeviceName, pdmOutput, pdmInput, fMode);
  });
}
KVDL_EXPORT LONG DrvAdvancedDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName,
                                               DEVMODEW* pdmOutput, DEVMODEW* pdmInput) {
  return KvdlGuardExport(LONG{-1}, [&]() -> LONG {
    return UiDrvAdvancedDocumentProperties(hWnd, hPrinter, pDeviceName, pdmOutput, pdmInput);
  });
}
