// PSN_APPLY of a sheet page.
#include "code64/ui64/sheet/sheet_apply.h"

#include <cstring>

#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/job_control.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/lock_data.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/entry/device_caps.h"
#include "code64/ui64/entry/lock_values.h"
#include "code64/ui64/entry/sheet_commit.h"
#include "code64/ui64/entry/ui_members.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/messages.h"
#include "code64/ui64/sheet/preset_command.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "platform/ui/propsheet.h"

namespace {

constexpr std::uint16_t kItemLockBits = item::kdmLock000InfoBitDefault;
constexpr BYTE kLockBitSmallTrayFixed = 0x2;
constexpr std::uint16_t kCommandDocumentApply = 326;
constexpr std::uint32_t kEventDocumentApplied = 28;
// The lock pages' events after an apply: locks loaded and applied, then the
// default lock stored or not.
constexpr std::uint32_t kEventLockDefaultStored = 61, kEventLockDefaultNone = 62;
constexpr int kFeatureLocks = 2;

// A page of the sheet runs the sheet-level apply: the document or device
// page, or a detail page while the settings are not shown in the simple mode.
bool RunsSheetApply(SettingsContext* ctx, const PageDescriptor* page) {
  if ((page->flags & (kPageDocumentSheet | kPageDeviceSheet)) != 0) return true;
  return (page->flags & kPageDetail) != 0 && CtxGetItemValue(ctx, item::kdmPresentUIMode) != 1;
}

void SetUiStart(SettingsContext* ctx, std::uint64_t valueId) {
  if (SettingsItem* item = CtxFindItem(ctx, item::wdmUIStart)) CtxWriteItemValueId(ctx, item, valueId);
}

bool LocksEdited(SettingsContext* ctx, const UiRecord* record) {
  return UiIsAdminLockOn(ctx) == 0 && record->lockSettingsChanged != 0;
}

// A failed write of lock data is told with the system's text rather than
// passed over as stored.
void ReportIfFailed(SettingsContext* ctx, HWND hwnd, int ok) {
  if (ok != 0) return;
  const DWORD error = GetLastError();
  DlgShowSystemError(ctx, error != 0 ? error : ERROR_WRITE_FAULT, hwnd);
}

// The administrator's lock settings after an apply: the lock-default copy
// stored when the default is locked, and the lock values of a local printer.
void StoreLockSettings(SettingsContext* ctx, HWND hwnd, UiRecord* record) {
  if (LocksEdited(ctx, record)) {
    UcfSendEvent(ctx, kUiEventLocksLoaded, nullptr);
    UcfSendEvent(ctx, kUiEventLocksApplied, nullptr);
    if (CtxIsDefaultLocked(ctx) != 0 && ctx->work->lockDefault != nullptr) {
      std::memcpy(ctx->work->lockDefault, CtxGetSettingsBlock(ctx), CtxGetSettingsBlockSize());
      ReportIfFailed(ctx, hwnd, LockWriteDefaultData(ctx->printer, ctx));
      PrsSaveDefaultSection(ctx);
      UcfSendEvent(ctx, kEventLockDefaultStored, nullptr);
    } else {
      UcfSendEvent(ctx, kEventLockDefaultNone, nullptr);
    }
    if (CtxIsRemotePrinter(ctx) == 0) ReportIfFailed(ctx, hwnd, UiWriteLockValues(ctx->printer, ctx));
  }
  record->lockSettingsChanged = 0;
}

}  // namespace

void DlgApplySmallTrayLock(SettingsContext* ctx, const SizeLimitTrayRow* trays) {
  if (CtxIsTrayLocked(ctx) == 0) {
    CtxSetItemValue(ctx, item::kdmLockInfoLockSmallPaperTray, 0);
    return;
  }
  BYTE bits = 0;
  UiReadLockBits(ctx->printer, &bits, kItemLockBits);
  if ((bits & kLockBitSmallTrayFixed) != 0 || trays == nullptr) return;
  SettingsItem* source = CtxFindItem(ctx, item::dmDefaultSource);
  const std::uint64_t locked = CtxGetItemValue(ctx, item::wdmLock001Info);
  for (const SizeLimitTrayRow* row = trays; row->trayValueId != 0; ++row) {
    if (source == nullptr || CtxMapIdToValue(ctx, source, row->trayValueId) != locked) continue;
    if (row->itemId == 0 || CtxGetItemValue(ctx, static_cast<std::uint16_t>(row->itemId)) == 0) continue;
    CtxSetItemValue(ctx, item::kdmLockInfoLockSmallPaperTray, 1);
    return;
  }
}

void DlgRefuseApply(SettingsContext* ctx, PageDescriptor* page, HWND hwnd) {
  HWND current = reinterpret_cast<HWND>(SendMessageW(GetParent(hwnd), PSM_GETCURRENTPAGEHWND, 0, 0));
  PageDescriptor* shown = current != nullptr ? UiFindPageByHwnd(ctx, current) : page;
  if (shown != nullptr) DlgRefreshPage(ctx, shown, 1);
  SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
}

INT_PTR DlgApplySheet(SettingsContext* ctx, PageDescriptor* page, HWND hwnd, bool closing) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr || page == nullptr) return FALSE;
  record->applyInProgress = 1;
  // OK turned into a preset button stores the preset first; its command
  // presses OK again once the preset is stored.
  if ((CtxGetChangeFlags(ctx) & kChangePresetBeforeOk) != 0) {
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
    const int command = GetDlgItem(GetParent(hwnd), kPresetUpdateId) != nullptr ? kPresetUpdateId : kPresetRegisterId;
    PostMessageW(hwnd, WM_COMMAND, static_cast<WPARAM>(command), 0);
    record->applyInProgress = 0;
    return TRUE;
  }
  // The page's own alert may refuse: the sheet stays on its current page.
  ctx->work->subDialogAccepted = 1;
  if (DlgTestPageAlert(ctx, page) == 1 || ctx->work->subDialogAccepted == 0) {
    DlgRefuseApply(ctx, page, hwnd);
    record->applyInProgress = 0;
    return TRUE;
  }
  SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, PSNRET_NOERROR);
  ctx->work->subDialogAccepted = 1;
  if (page->pageId == record->firstPageId && RunsSheetApply(ctx, page)) {
    const bool document = (page->flags & kPageDocumentSheet) != 0;
    const bool device = (page->flags & kPageDeviceSheet) != 0;
    if (document) UcfSendCommand(ctx, kCommandDocumentApply);
    if (device && LocksEdited(ctx, record)) DlgApplySmallTrayLock(ctx, TblGetSizeLimitTrays());
    record->okFoundNoJobLibrary = 0;
    if (EnvIsNT5OrLater() != 0) {
      SendMessageW(GetParent(hwnd), PSM_UNCHANGED, reinterpret_cast<WPARAM>(hwnd), 0);
      SetUiStart(ctx, 0);
      UiApplyDeviceSheet(ctx);
      SetUiStart(ctx, 1);
      record->okFoundNoJobLibrary = closing && JcLibraryWouldNotLoad(ctx) ? 1 : 0;
    } else {
      SetUiStart(ctx, 0);
    }
    DlgClearItemChanges(ctx);
    if (closing) {
      DlgRefreshClosingPage(ctx, page);
    } else {
      DlgRefreshPage(ctx, page, 1);
    }
    if (document) UcfSendEvent(ctx, kEventDocumentApplied, nullptr);
    if (device && EnvIsFeatureOn(ctx, kFeatureLocks) != 0) StoreLockSettings(ctx, hwnd, record);
  }
  record->applyInProgress = 0;
  return FALSE;
}
