// The settings of a property sheet leaving its context.
#include "code64/ui64/entry/sheet_commit.h"

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/job_control.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/jobsettings/public_fields.h"
#include "code64/ui64/entry/document_commit.h"
#include "code64/ui64/entry/font_tables.h"
#include "code64/ui64/entry/shipped_presets.h"
#include "code64/ui64/entry/ui_members.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/pages/job_owner_session.h"
#include "code64/ui64/pages/user_code.h"
#include "platform/spooler/spooler.h"
#include "platform/ui/propsheet.h"
#include "platform/win32.h"

namespace {

enum : std::uint16_t {
  kAdvancedDevicePage = 4019,
  kNetworkKeyControl = 2988,
};
// Job-owner attribute masks: the network key; every attribute the sheets
// read back; the document sheet's own attributes; the job owner's name.
constexpr std::uint32_t kAttrNetworkKey = 8192;
constexpr std::uint32_t kAttrAllOwner = 14495;
constexpr std::uint32_t kAttrDocumentSheet = 6302;
constexpr std::uint32_t kAttrOwnerName = 1;
// UiGetAuthFieldsMask: the network key asked for and present.
constexpr std::uint16_t kAuthNetworkKey = 4;
constexpr int kSyncModeCommit = 3;
constexpr int kSyncModeApply = 4;

bool IsDeviceSheet(const UiRecord* record) {
  return (static_cast<std::uint16_t>(record->sheetKind) & static_cast<std::uint16_t>(UiSheetKind::Device)) != 0;
}

// The device settings saved; whether the device-record items and the font
// lists reached printer data.
int SaveDeviceSettings(SettingsContext* ctx, int mode) {
  if (ctx == nullptr || ctx->block == nullptr) return 0;
  UserCodeSaveIfOn(ctx);
  DmSyncPublicFields(ctx->block, ctx, mode);
  return InstSaveDeviceState(ctx->printer, ctx);
}

}  // namespace

void UiDeviceAuthStep(SettingsContext* ctx) {
  const std::uint16_t present = UiGetAuthFieldsMask(ctx, kAuthNetworkKey);
  JobOwnerOpenSession(ctx);
  if ((present & kAuthNetworkKey) == 0) {
    // An absent key is written empty, and the key's edit shows it so.
    if (SettingsItem* key = CtxFindItem(ctx, item::wdmAuthenticationNetworkKey)) CtxSetItemText(ctx, key, u"");
    JobOwnerWriteAttributes(ctx, kAttrNetworkKey);
    PageDescriptor* page = CtxFindPage(ctx, kAdvancedDevicePage);
    if (page != nullptr && page->hwnd != nullptr) SetDlgItemTextW(page->hwnd, kNetworkKeyControl, u"");
  } else {
    JobOwnerWriteAttributes(ctx, kAttrNetworkKey);
  }
  if (CtxGetItemValue(ctx, item::kdmPrnFuncAuthenticationMode) == 0)
    CtxSetItemValue(ctx, item::kdmPrnFuncAuthenticationSecureMode, 0);
  JobOwnerCloseSession(ctx);
}

void UiUpdatePrinterDirectoryEntry(HANDLE printer) {
  PRINTER_INFO_7W entry{};
  entry.pszObjectGUID = nullptr;
  entry.dwAction = DSPRINT_UPDATE;
  SetPrinterW(printer, 7, reinterpret_cast<LPBYTE>(&entry), 0);
}

void UiPassSheetResultOk(SettingsContext* ctx) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr || record->sheetCallback == nullptr) return;
  auto pass = reinterpret_cast<PFNCOMPROPSHEET>(record->sheetCallback);
  pass(record->sheetHandle, CPSFUNC_SET_RESULT, 0, CPSUI_OK);
}

int UiSaveDeviceSettings(SettingsContext* ctx, int mode) {
  SaveDeviceSettings(ctx, mode);
  return 1;
}

int UiCommitDeviceSheet(SettingsContext* ctx) { return UiSaveDeviceSettings(ctx, kSyncModeCommit); }

int UiCommitDocumentSheet(SettingsContext* ctx) { return UiCommitDocumentSettings(ctx, kSyncModeCommit); }

int UiSaveSheet(SettingsContext* ctx) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr) return 0;
  if (IsDeviceSheet(record)) {
    UiDeviceAuthStep(ctx);
    InstInstallShippedPresetsOnce(ctx, ShippedPresetCaller::DeviceSaved);
    return SaveDeviceSettings(ctx, kSyncModeCommit);
  }
  JobOwnerOpenSession(ctx);
  JobOwnerWriteAttributes(ctx, kAttrDocumentSheet);
  JobOwnerReadAttributes(ctx, kAttrOwnerName);
  JobOwnerCloseSession(ctx);
  return UiCommitDocumentSettingsSaved(ctx, kSyncModeApply);
}

int UiApplyDeviceSheet(SettingsContext* ctx) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr) return 0;
  const BYTE presentUiMode = CtxGetFlagByte(ctx, DmFlagByte::PresentUIMode);
  record->appliedMark = 1;
  const int result = UiSaveSheet(ctx);
  // Later saves compare against the applied state.
  CtxFreeSnapshotLists(ctx);
  CtxTakeOpenSnapshot(ctx);
  // The save's job-owner session has just looked for the library: when it
  // found none to load, a read-back's connect would find the same.
  if (!JcLibraryWouldNotLoad(ctx)) JcReadAttributesIfEnabled(ctx, kAttrAllOwner);
  CtxSetPresentUIMode(ctx, presentUiMode);
  if (record->sheetCallback != nullptr) {
    if (IsDeviceSheet(record)) {
      UiUpdatePrinterDirectoryEntry(ctx->printer);
      UiPassSheetResultOk(ctx);
    } else if ((record->callerMode & (DM_UPDATE | DM_COPY)) != 0) {
      UiPassSheetResultOk(ctx);
    }
  }
  return result;
}
