// The shipped presets at first use, the custom-setup save and the text
// settings file.
#include "code64/ui64/entry/shipped_presets.h"

#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/installer_presets.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/ui64/entry/install_data.h"
#include "code64/ui64/entry/install_paths.h"
#include "code64/ui64/entry/list_migration.h"
#include "code64/ui64/entry/ui_members.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/messages.h"
#include "code64/ui64/sheet/value_change.h"
#include "platform/text/text.h"

namespace {

constexpr const WCHAR* kPackInstallDoneKey = u"PackInstallDone";
constexpr const WCHAR* kPresetRefreshKey = u"PresetRefresh";
constexpr std::uint16_t kPageOption = 1011;
constexpr std::uint32_t kSubDialogModal = 4;
constexpr int kSyncAreaDevice = 2;
// The frame of the options page shown before any sheet window exists.
constexpr int kFrameWidth = 640, kFrameHeight = 480;
// The device items of the default settings file: the device record and the
// range of device items after the job items.
constexpr std::uint16_t kDeviceFirst = item::kdmServerLogCode, kDeviceLast = item::kdmLockDstResolutionBoth;
constexpr std::uint16_t kDeviceRangeFirst = item::wdmPrintPostTray1Name, kDeviceRangeLast = item::wdmMedia16NameCharSet;
// Keys of an item transfer are at most this long (characters).
constexpr int kKeyChars = 64;

int ReadPrinterKey(SettingsContext* ctx, const WCHAR* key) {
  return static_cast<int>(IniGetInt(CtxGetPrinterName(ctx), key, 0, CtxGetSettingsIniPath(ctx)));
}

// The shipped presets are in: the settings ini's key and the printer data.
void MarkPresetsInstalled(SettingsContext* ctx) {
  IniWriteString(CtxGetPrinterName(ctx), kPresetRefreshKey, u"1", CtxGetSettingsIniPath(ctx));
  const DWORD one = 1;
  PrnSetData(ctx->printer, &one, sizeof one, REG_BINARY, kPresetRefreshKey);
}

// The document sheet's question first: message 7004, then the options page
// as a dialog without Cancel. true when it was closed with OK.
bool AskOptionsFirst(SettingsContext* ctx) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr) return false;
  record->installOptionDialog = 1;
  DlgMessageBox(ctx, nullptr, kTextShippedPresetsNotice, MB_ICONINFORMATION, MB_OK);
  // No sheet window exists yet and the page's template is a child window:
  // a frame captioned with the printer's name holds it.
  HWND frame = CreateWindowExW(0, WC_STATICW, CtxGetPrinterName(ctx), WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0,
                               kFrameWidth, kFrameHeight, nullptr, nullptr, nullptr, nullptr);
  const int answer = frame != nullptr ? DlgOpenSubDialog(ctx, kSubDialogModal, kPageOption, frame) : 0;
  if (frame != nullptr) DestroyWindow(frame);
  record->installOptionDialog = 0;
  return answer == IDOK;
}

}  // namespace

int InstInstallShippedPresetsOnce(SettingsContext* ctx, ShippedPresetCaller caller) {
  if (ctx == nullptr || ctx->work == nullptr) return 1;
  const int packDone = ReadPrinterKey(ctx, kPackInstallDoneKey);
  if (caller == ShippedPresetCaller::DeviceSheet && packDone == 1) return 1;
  if (caller == ShippedPresetCaller::DocumentSheet && (CtxGetBiDirect(ctx) == 1 || packDone == 1)) {
    caller = ShippedPresetCaller::DeviceSaved;
  }
  if ((ReadPrinterKey(ctx, kPresetRefreshKey) & 0xFF) != 0) return 1;
  const bool terminalServer = CtxGetTSE(ctx) != 0;
  if (caller != ShippedPresetCaller::DeviceSaved && terminalServer) return 1;
  if (caller == ShippedPresetCaller::DocumentSheet) {
    if (!AskOptionsFirst(ctx)) return 1;
    SyncSaveArea(ctx->printer, ctx, kSyncAreaDevice, 0);
  } else if (caller == ShippedPresetCaller::DeviceSheet) {
    DlgMessageBox(ctx, nullptr, kTextShippedPresetsNotice, MB_ICONINFORMATION, MB_OK);
  }
  QstInstallShippedPresets(ctx, 0);
  MarkPresetsInstalled(ctx);
  return 1;
}

int InstSaveDefaultQst(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  WCHAR path[kPathChars] = {};
  if (InstReadDefaultQst(path, ctx) == 0) return 0;
  UiResolveDriverPath(path, kPathChars, ctx);
  // The ini may name any file: only the driver's and the settings folders
  // are written, and never through a link.
  if (QstIsInstallerPathAllowed(path, ctx) == 0 || EnvIsLinkedName(path) != 0) return 0;
  const WCHAR* section = IniGetLangSection(ctx);
  if (QstWriteHeader(path, nullptr, ctx, section, 0) == 0) return 0;
  WCHAR key[kKeyChars] = {};
  const std::uint32_t flags = QstFlagWrite | QstFlagDevice;
  QstTransferItemRange(path, flags, ctx, section, key, kDeviceFirst, kDeviceLast);
  QstTransferItemRange(path, flags, ctx, section, key, kDeviceRangeFirst, kDeviceRangeLast);
  return 1;
}

void InstSaveDeviceSetupIfOn(SettingsContext* ctx) {
  if (UiIsSaveDeviceSetupOn(ctx) != 1) return;
  InstSaveDefaultQst(ctx);
  QstTransferPrnSection(nullptr, QstFlagDevice, ctx);
}

int UiLoadTextSettings(HANDLE printer, const WCHAR* file, std::uint32_t flags, SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  constexpr std::uint32_t kPlainTransfer = QstFlagWrite | QstFlagQuiet;
  if ((flags & ~kPlainTransfer) != 0) return QstTransferItems(printer, file, flags, ctx);
  // The plain transfer is keyed by the driver's name, not the printer's.
  WCHAR saved[kPrinterNameChars] = {};
  plat::WCopy(saved, kPrinterNameChars, ctx->work->printerName);
  plat::WCopy(ctx->work->printerName, kPrinterNameChars, CtxGetDriverName(ctx));
  const int result = QstTransferItems(printer, file, flags, ctx);
  plat::WCopy(ctx->work->printerName, kPrinterNameChars, saved);
  return result;
}

int UiTransferTextSettings(HANDLE printer, const WCHAR* file, std::uint32_t flags, SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  WCHAR path[kPathChars] = {};
  const WCHAR* target = EnvMakeSettingsPath(path, kPathChars, kQstDeviceItemFile, ctx) != 0 ? path : file;
  return QstTransferItems(printer, target, flags | QstFlagQsdSection | QstFlagWrite, ctx);
}
