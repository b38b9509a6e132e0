// PSN_APPLY of a sheet page.
#include "code64/ui64/sheet/sheet_apply.h"

#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/ui64/entry/sheet_commit.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "platform/ui/propsheet.h"

namespace {

constexpr std::uint16_t kItemUiStart = 989;         // wdmUIStart
constexpr std::uint16_t kItemPresentUiMode = 712;   // kdmPresentUIMode
constexpr std::uint16_t kCommandDocumentApply = 326;
constexpr std::uint32_t kEventDocumentApplied = 28;

// A page of the sheet runs the sheet-level apply: the document or device
// page, or a detail page while the settings are not shown in the simple mode.
bool RunsSheetApply(SettingsContext* ctx, const PageDescriptor* page) {
  if ((page->flags & (kPageDocumentSheet | kPageDeviceSheet)) != 0) return true;
  return (page->flags & kPageDetail) != 0 && CtxGetItemValue(ctx, kItemPresentUiMode) != 1;
}

void SetUiStart(SettingsContext* ctx, std::uint64_t valueId) {
  if (SettingsItem* item = CtxFindItem(ctx, kItemUiStart)) CtxWriteItemValueId(ctx, item, valueId);
}

}  // namespace

INT_PTR DlgApplySheet(SettingsContext* ctx, PageDescriptor* page, HWND hwnd) {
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
  SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, PSNRET_NOERROR);
  ctx->work->subDialogAccepted = 1;
  if (page->pageId == record->firstPageId && RunsSheetApply(ctx, page)) {
    const bool document = (page->flags & kPageDocumentSheet) != 0;
    if (document) UcfSendCommand(ctx, kCommandDocumentApply);
    if (EnvIsNT5OrLater() != 0) {
      SendMessageW(GetParent(hwnd), PSM_UNCHANGED, reinterpret_cast<WPARAM>(hwnd), 0);
      SetUiStart(ctx, 0);
      UiApplyDeviceSheet(ctx);
      SetUiStart(ctx, 1);
    } else {
      SetUiStart(ctx, 0);
    }
    DlgClearItemChanges(ctx);
    DlgRefreshPage(ctx, page, 1);
    if (document) UcfSendEvent(ctx, kEventDocumentApplied, nullptr);
  }
  record->applyInProgress = 0;
  return FALSE;
}
