// Row 9's hidden functions: the dialog a Ctrl+Shift double click on a
// version picture opens for a user who may change the printer, its switches
// kept as printer data at OK, and the disk-limit dialog it leads to.
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/ui64/entry/ui_members.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/pages/job_field_kit.h"
#include "code64/ui64/pages/job_field_pages.h"
#include "code64/ui64/sheet/messages.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/value_change.h"
#include "platform/spooler/spooler.h"

namespace {

constexpr std::uint16_t kPageHiddenFunctions = 1065, kPageDiskLimit = 4029, kPageUserCodeConfirm = 1028;
constexpr std::uint16_t kDiskLimitEdit = 3110;
constexpr std::uint32_t kModalDialog = 4;
// The disk limit holds no valid value.
constexpr std::int32_t kNoDiskLimit = -1;

// The switches kept as printer data while they are on.
struct StoredSwitch {
  std::uint16_t item;
  const WCHAR* valueName;
};
constexpr StoredSwitch kStoredSwitches[] = {{item::kdmHidden2Func3, u"QMFSave"}, {item::kdmHidden2Func4, u"QDFSave"}};

bool IsOk(ControlEntry* control, std::uint32_t message, std::uint64_t wParam) {
  return control == nullptr && message == WM_COMMAND && LOWORD(wParam) == IDOK;
}

// A 32-bit printer-data value written, or deleted for 0 (a value already
// missing counts as deleted). The spooler's error, ERROR_SUCCESS when kept.
DWORD StoreDword(SettingsContext* ctx, const WCHAR* name, std::uint32_t value, bool deleteZero) {
  auto* valueName = const_cast<LPWSTR>(name);
  if (deleteZero && value == 0) {
    const DWORD error = DeletePrinterDataW(ctx->printer, valueName);
    return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
  }
  return SetPrinterDataW(ctx->printer, valueName, REG_DWORD, reinterpret_cast<LPBYTE>(&value), sizeof value);
}

// A refused write keeps the dialog open with the system's reason.
bool Stored(SettingsContext* ctx, const PageDescriptor* page, DWORD error) {
  if (error == ERROR_SUCCESS) return true;
  DlgShowSystemError(ctx, error, page->hwnd);
  return false;
}

std::uint32_t HiddenFunctionsOk(SettingsContext* ctx, PageDescriptor* page) {
  for (const StoredSwitch& s : kStoredSwitches) {
    const auto value = static_cast<std::uint32_t>(CtxGetItemValue(ctx, s.item));
    if (!Stored(ctx, page, StoreDword(ctx, s.valueName, value, true))) return 1;
  }
  if (CtxGetItemValue(ctx, item::kdmHidden2Func5) == 0) return 0;
  if (DlgOpenSubDialog(ctx, kModalDialog, kPageDiskLimit, page->hwnd) == IDOK) return 0;
  DlgRefreshPage(ctx, page, 1);
  return 1;
}

std::uint32_t DiskLimitOk(SettingsContext* ctx, PageDescriptor* page) {
  const auto limit = static_cast<std::int32_t>(CtxGetItemValue(ctx, item::kdmDiskSpace));
  if (limit == kNoDiskLimit) {
    JobFocus(page, kDiskLimitEdit);
    return 1;
  }
  return Stored(ctx, page, StoreDword(ctx, u"DiskLimit", static_cast<std::uint32_t>(limit), false)) ? 0 : 1;
}

}  // namespace

std::uint32_t JobHiddenFunctionsDialog(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                       std::uint32_t message, std::uint64_t wParam) {
  return IsOk(control, message, wParam) ? HiddenFunctionsOk(ctx, page) : 0;
}

std::uint32_t JobDiskLimitDialog(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                 std::uint32_t message, std::uint64_t wParam) {
  return IsOk(control, message, wParam) ? DiskLimitOk(ctx, page) : 0;
}

std::uint32_t JobUserCodeInputDialog(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                     std::uint32_t message, std::uint64_t wParam) {
  if (!IsOk(control, message, wParam)) return 0;
  return DlgOpenSubDialog(ctx, kModalDialog, kPageUserCodeConfirm, page->hwnd) == IDNO ? 1 : 0;
}

// Only a sheet the driver opened itself, for a user the sheet lets change
// the printer: both bytes are stamped by the sheet when it opens, never
// taken from a stored DEVMODE.
std::uint32_t JobHiddenFunctionsEvent(SettingsContext* ctx, void* payload) {
  const auto* event = static_cast<const UcfHiddenClickEvent*>(payload);
  UiRecord* record = UiRecordOf(ctx);
  if (event == nullptr || event->page == nullptr || record == nullptr) return 1;
  if (CtxGetCallSrc(ctx) != 1 || CtxGetNoPermission(ctx) != 0 || record->sheetKind == UiSheetKind::None) return 1;
  if (DlgOpenSubDialog(ctx, kModalDialog, kPageHiddenFunctions, event->page->hwnd) != IDOK) return 1;
  PageDescriptor* current = CtxFindPage(ctx, static_cast<std::int16_t>(record->currentPage));
  if (current != nullptr && current->hwnd != nullptr) {
    SendMessageW(GetParent(current->hwnd), PSM_CHANGED, reinterpret_cast<WPARAM>(current->hwnd), 0);
  }
  return 1;
}
