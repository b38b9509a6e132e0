// Row 8's UI hook: the limitation dialog, where the administrator chooses
// the locks and sees the values they will hold, and its status dialog.
#include <string>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/static_tables.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/entry/item_display_text.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/pages/lock_module.h"
#include "code64/ui64/pages/preset_steps.h"
#include "code64/ui64/pages/settings_summary.h"
#include "code64/ui64/sheet/button_controls.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/messages.h"
#include "code64/ui64/sheet/offered_values.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/ui_hooks.h"

namespace {

constexpr int kFeatureLockDialogs = 2;
constexpr std::uint16_t kCheckResolution = 3147, kCheckNupAll = 3151, kButtonDefault = 3158;
constexpr std::uint16_t kTextNup = 3150;
constexpr std::uint16_t kStatusList = 3164;
// The N-up kind control whose offered kinds the all-kinds lock holds.
constexpr std::uint16_t kPageEdit = 1003, kControlNupKind = 2083;

// {value text, remembered value, the item whose value it is}.
struct RememberedText {
  std::uint16_t control, remembered, item;
};
constexpr RememberedText kRememberedTexts[] = {
    {3142, 1202, 13},   // source tray
    {3146, 1203, 54},   // media type
    {3144, 1207, 209},  // print type
    {3154, 1209, 15},   // colour
};

// The display string of a stored value of the item: the string of the
// value id the item's value map gives it.
std::u16string ValueText(SettingsContext* ctx, std::uint16_t itemId, std::uint64_t stored) {
  const SettingsItem* item = CtxFindItem(ctx, itemId);
  if (item == nullptr) return {};
  const auto valueId = static_cast<std::uint16_t>(CtxMapValueToId(ctx, item, stored));
  WCHAR text[kUiTextChars] = {};
  ResLoadString(ctx, UiValueStringId(valueId), text, kUiTextChars, 1);
  return text;
}

void SetText(const PageDescriptor* page, std::uint16_t controlId, const std::u16string& text) {
  if (page == nullptr || page->hwnd == nullptr) return;
  if (HWND window = GetDlgItem(page->hwnd, controlId)) SetWindowTextW(window, text.c_str());
}

void SetAnsiText(SettingsContext* ctx, std::uint16_t itemId, const char* text) {
  if (SettingsItem* item = CtxFindItem(ctx, itemId)) {
    CtxWriteItemValue(ctx, item, reinterpret_cast<std::uintptr_t>(text));
  }
}

// OK: the administrator confirms; the locked resolution is taken and the
// device sheet's apply will carry the locks.
std::uint32_t ConfirmLimitation(SettingsContext* ctx, PageDescriptor* page) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr) return 0;
  if (!LockCallerMayChange(ctx)) {
    if (page->hwnd != nullptr) PostMessageW(page->hwnd, WM_COMMAND, IDCANCEL, 0);
    return 1;
  }
  if (DlgWarnOkCancel(ctx, page->hwnd, kTextConfirmLimitation) != IDOK) return 1;
  CtxSetItemValue(ctx, item::wdmLock007Info, CtxGetItemValue(ctx, item::kdmLockDstResolutionBoth));
  record->lockSettingsChanged = 1;
  return 0;
}

// After a change that moves the N-up text: its text again and the page.
std::uint32_t ShowNupChange(SettingsContext* ctx, PageDescriptor* page) {
  LimitShowNupText(ctx, page);
  DlgRefreshPage(ctx, page, 0);
  return 1;
}

std::uint32_t ControlCommand(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::uint64_t wParam,
                             std::int64_t lParam) {
  const auto w = static_cast<WPARAM>(wParam);
  const auto l = static_cast<LPARAM>(lParam);
  switch (control->controlId) {
    case kCheckResolution: {
      CtlOnCommand(ctx, page, control, w, l);
      const bool checked = page->hwnd != nullptr && IsDlgButtonChecked(page->hwnd, kCheckResolution) == BST_CHECKED;
      CtxSetItemValue(ctx, item::kdmLock000InfoBitResolution, checked ? 1 : 0);
      return 1;
    }
    case kCheckNupAll: {
      // A box that already shows its value is no change.
      if (!CtlCheckDisagrees(ctx, page, control)) return 0;
      const std::uint64_t current = UiGetControlValue(ctx, control);
      CtlOnCommand(ctx, page, control, w, l);
      CtxSetItemValue(ctx, item::kdmLock000InfoBitNupKindAll, current == 0 ? 1 : 0);
      return ShowNupChange(ctx, page);
    }
    case kButtonDefault:
      CtlOnCommand(ctx, page, control, w, l);
      return ShowNupChange(ctx, page);
    default:
      return 0;
  }
}

}  // namespace

void LimitFillTexts(SettingsContext* ctx, PageDescriptor* page) {
  for (const RememberedText& row : kRememberedTexts) {
    SetText(page, row.control, ValueText(ctx, row.item, CtxGetItemValue(ctx, row.remembered)));
  }
  LimitShowNupText(ctx, page);
}

std::u16string LimitNupText(SettingsContext* ctx) {
  if (CtxGetItemValue(ctx, item::kdmLock000InfoBitNupKindAll) == 0) {
    return ValueText(ctx, item::kdmNUPPOSTKind, CtxGetItemValue(ctx, item::wdmLock003Info));
  }
  const ControlEntry* kinds =
      CtxFindControlById(ctx, CtxFindPage(ctx, kPageEdit), static_cast<std::int16_t>(kControlNupKind));
  std::u16string text;
  if (kinds == nullptr) return text;
  CtlForEachOfferedValue(ctx, kinds, [&](std::uint16_t value) {
    WCHAR name[kUiTextChars] = {};
    ResLoadString(ctx, UiValueStringId(value), name, kUiTextChars, 1);
    if (!text.empty()) text += u"\r\n";
    text += name;
  });
  return text;
}

void LimitShowNupText(SettingsContext* ctx, PageDescriptor* page) { SetText(page, kTextNup, LimitNupText(ctx)); }

void LimitLoadPresetName(SettingsContext* ctx) {
  const std::int32_t index = PresetIndexOf(ctx, item::kdmPresetNo);
  if (index >= 0) {
    DlgLoadPresetTexts(ctx, index);
    return;
  }
  SetAnsiText(ctx, item::wdmPresetName, "");
  SetAnsiText(ctx, item::wdmPresetComment, "");
}

std::uint32_t LimitDialogHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                              std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
  if (control == nullptr) {
    if (message == WM_INITDIALOG) {
      LimitFillTexts(ctx, page);
      LimitLoadPresetName(ctx);
      return 0;
    }
    return message == WM_COMMAND && LOWORD(wParam) == IDOK ? ConfirmLimitation(ctx, page) : 0;
  }
  // A command is its control's only when it names the control.
  if (message != kHookCommand || control->controlId != LOWORD(wParam)) return 0;
  return ControlCommand(ctx, page, control, wParam, lParam);
}

std::uint32_t LockControlHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                              std::uint32_t message, std::uint64_t wParam, std::int64_t lParam, void*) {
  if (ctx == nullptr || page == nullptr || EnvIsFeatureOn(ctx, kFeatureLockDialogs) == 0) return 0;
  if (page->pageId == kPageLimitation) return LimitDialogHook(ctx, page, control, message, wParam, lParam);
  if (page->pageId == kPageLimitationStatus && control != nullptr && control->controlId == kStatusList &&
      message == kHookRefreshControl) {
    BuildSettingsSummary(ctx, page, control);
  }
  return 0;
}
