// Row 0's UI hook: the preset selector, name edit and maintenance button of
// every main page, and the preset page's icon list and buttons; the
// save-preset and maintenance dialogs have files of their own.
#include "code64/ui64/pages/preset_page.h"

#include <string>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/print_notify.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/pages/preset_entries.h"
#include "code64/ui64/pages/preset_steps.h"
#include "code64/ui64/pages/user_lists.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/offered_values.h"
#include "code64/ui64/sheet/reinit_lists.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/ui_hooks.h"
#include "code64/ui64/sheet/value_change.h"
#include "platform/ui/menus.h"
#include "platform/win32.h"

namespace {

// The preset controls of the main pages, one row a page.
struct PresetPageControls {
  std::uint16_t pageId;
  std::int16_t selector;     // combo of kdmPresetNo (the preset page: its icon list)
  std::int16_t nameEdit;     // edit of wdmPresetName, 0 for none
  std::int16_t maintenance;  // opens the maintenance dialog
};
constexpr PresetPageControls kPresetPages[] = {
    {kPresetPageId, kPresetIconList, 0, 2002},
    {1002, 2036, 2388, 2037},
    {1003, 2078, 2389, 2079},
    {1004, 2095, 2390, 2096},
    {1005, 2109, 2391, 2114},
    {1042, 2713, 2733, 2714},
    {4016, 2921, 2924, 2922},
    {4030, 3112, 3113, 3114},
};

const PresetPageControls* RowOfPage(const PageDescriptor* page) {
  for (const PresetPageControls& row : kPresetPages) {
    if (row.pageId == page->pageId) return &row;
  }
  return nullptr;
}

// The preset page's own buttons.
enum : std::int16_t { kButtonMaintain = 2002, kButtonChange = 2003, kButtonDefault = 2034, kButtonUtility = 3010 };
// The nested sheet of the detail pages the Change button opens.
constexpr std::uint32_t kSubDialogSheet = 16;
constexpr std::uint16_t kEditSheetPage = 1003;
// Change flags: the nested sheet may overwrite the current entry, may save
// a new one; a dialog asks the preset page to settle a control's forced
// values (the control id in the low 16 bits).
constexpr std::uint32_t kChangeMayOverwrite = 0x40000000;
constexpr std::uint32_t kChangeMaySaveNew = 0x80000000;
constexpr std::uint32_t kChangeSettleControl = 0x20000000;
constexpr std::int32_t kMaxEntries = 16;
// The stamp items re-checked when the nested sheet was cancelled.
// Print-notification flags reloaded before the utility button acts.
constexpr std::uint32_t kNotifyFlagsReload = 1;

bool IsCommandOf(const ControlEntry* control, std::uint64_t wParam) {
  return LOWORD(wParam) == control->controlId;
}

bool ControlEnabled(SettingsContext* ctx, PageDescriptor* page, std::int16_t id) {
  const ControlEntry* control = PresetControlOf(ctx, page, id);
  return control != nullptr && control->hwnd != nullptr && IsWindowEnabled(control->hwnd) != 0;
}

void PostCommand(const PageDescriptor* page, std::int16_t id) {
  if (page->hwnd != nullptr) PostMessageW(page->hwnd, WM_COMMAND, static_cast<WORD>(id), 0);
}

// ---- Selectors ----

// The combo lists an entry per offered value while it holds fewer than
// Count, each under its entry's name with the value id as item data.
std::uint32_t FillSelector(SettingsContext* ctx, ControlEntry* control) {
  if (control->item == nullptr) return 0;
  HWND combo = control->hwnd;
  if (combo == nullptr) return 1;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  const LRESULT count = PrsGetPresetCount(ctx);
  WCHAR key[kPresetTextChars] = {};
  CtlForEachOfferedValue(ctx, control, [&](std::uint16_t value) {
    if (SendMessageW(combo, CB_GETCOUNT, 0, 0) >= count) return;
    ResLoadString(ctx, value, key, kPresetTextChars, 0);
    const std::u16string name = PrsReadPrinterValue(ctx, (std::u16string(key) + u"Name").c_str());
    const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), value);
  });
  const std::int32_t selected = PresetIndexOf(ctx, item::kdmPresetNo);
  if (selected >= 0) SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  return 1;
}

// Another entry chosen: applied afresh from its file, announced on the
// preset page's icon list, the selectors rebuilt and the sheet told.
std::uint32_t ChooseInSelector(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control) {
  const LRESULT position = control->hwnd != nullptr ? SendMessageW(control->hwnd, CB_GETCURSEL, 0, 0) : CB_ERR;
  if (position < 0 || position >= kMaxEntries) return 1;
  const auto data = static_cast<std::uint64_t>(SendMessageW(control->hwnd, CB_GETITEMDATA, static_cast<WPARAM>(position), 0));
  if (data == CtxGetItemValueId(ctx, item::kdmPresetNo)) return 1;
  PrsPresetSnapshot(ctx, nullptr, PresetSnapshotMode::Free);
  PrsApplyPresetIndex(ctx, static_cast<std::int32_t>(position));
  CtxSetItemValueId(ctx, item::kdmPresetNo, data);
  if (ControlEntry* icons = PresetIconListOf(ctx)) DlgOnValueChanged(ctx, page, icons, 0, 0);
  DlgRefreshPresetControls(ctx);
  DlgRefreshPage(ctx, page, 1);
  if (page->hwnd != nullptr) SendMessageW(GetParent(page->hwnd), PSM_CHANGED, reinterpret_cast<WPARAM>(page->hwnd), 0);
  return 1;
}

// ---- Maintenance buttons ----

// The dialog opens on the sheet's entry; afterwards the entry it left
// selected becomes the sheet's (entry 0 when it is gone).
std::uint32_t RunMaintenance(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::uint64_t wParam,
                             std::int64_t lParam) {
  ControlEntry* icons = PresetIconListOf(ctx);
  CtxSetItemValueId(ctx, kItemMaintenanceEntry, CtxGetItemValueId(ctx, item::kdmPresetNo));
  PrsApplyPresetIndex(ctx, PresetIndexOf(ctx, item::kdmPresetNo));
  if (icons != nullptr) DlgOnValueChanged(ctx, page, icons, 0, 0);
  CtlOnCommand(ctx, page, control, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
  PresetApplyPendingDeviceItems(ctx);
  std::int32_t index = PresetIndexOf(ctx, kItemMaintenanceEntry);
  if (index < 0 || index >= PrsGetPresetCount(ctx)) index = 0;
  PresetPick(ctx, page, icons, item::kdmPresetNo, index);
  DlgRefreshPresetControls(ctx);
  DlgRefreshPage(ctx, page, 1);
  return 1;
}

// ---- The preset page ----

// The icon list's popup menu at a client point of the list: the entry under
// the pointer selected first, each item greyed while the button it presses
// is.
void ShowIconListMenu(SettingsContext* ctx, PageDescriptor* page, ControlEntry* list, std::int64_t lParam) {
  HWND window = list->hwnd;
  if (window == nullptr || IsWindowEnabled(window) == 0) return;
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, static_cast<LPARAM>(lParam));
  SendMessageW(window, WM_LBUTTONUP, 0, static_cast<LPARAM>(lParam));
  HMENU menu = LoadMenuW(ctx->resDll, MAKEINTRESOURCEW(kPresetMenuId));
  if (menu == nullptr) return;
  if (HMENU items = GetSubMenu(menu, 0)) {
    EnableMenuItem(items, 0, MF_BYPOSITION | (ControlEnabled(ctx, page, kButtonMaintain) ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(items, 1, MF_BYPOSITION | (ControlEnabled(ctx, page, kButtonChange) ? MF_ENABLED : MF_GRAYED));
    POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ClientToScreen(window, &at);
    TrackPopupMenu(items, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, page->hwnd, nullptr);
  }
  DestroyMenu(menu);
}

// Every message of the icon list is left to its control type (answer 0);
// the menu's items, a double click and a right click act on the side.
std::uint32_t IconListMessage(SettingsContext* ctx, PageDescriptor* page, ControlEntry* list, std::uint32_t message,
                              std::uint64_t wParam, std::int64_t lParam) {
  if (message == WM_COMMAND) {
    if (LOWORD(wParam) == kPresetMenuChange) PostCommand(page, kButtonChange);
    if (LOWORD(wParam) == kPresetMenuMaintain) PostCommand(page, kButtonMaintain);
  } else if (message == WM_LBUTTONDBLCLK) {
    if (ControlEnabled(ctx, page, kButtonChange)) PostCommand(page, kButtonChange);
  } else if (message == WM_RBUTTONDOWN) {
    ShowIconListMenu(ctx, page, list, lParam);
  }
  return 0;
}

// The nested sheet was cancelled: a stamp left on must still name a stored
// stamp of a known kind, else the watermark goes off.
void RecheckStamp(SettingsContext* ctx) {
  const auto stamp = static_cast<std::int32_t>(CtxGetItemValueId(ctx, item::kdmWmID));
  const std::uint64_t on = CtxGetItemValueId(ctx, item::kdmFuncSelectWaterMark);
  const std::uint64_t kind = CtxGetItemValueId(ctx, item::kdmWmKind);
  const bool stored = stamp >= 0 && stamp < PrsGetStampCount(ctx);
  if (on != 0 && stored && kind >= 1 && kind <= 3) {
    PrsLoadStamp(ctx, stamp);
    CtxSetItemValueId(ctx, item::kdmWmID, static_cast<std::uint64_t>(stamp));
  } else if (on == 0 || !stored) {
    CtxSetItemValueId(ctx, item::kdmFuncSelectWaterMark, 0);
    CtxSetItemValueId(ctx, item::kdmWmID, 0);
  }
}

// Change: the detail pages as a nested sheet, which may overwrite the
// current entry (when it is writable) and save a new one (while there is
// room); a new entry becomes the sheet's.
std::uint32_t ChangeSettings(SettingsContext* ctx, PageDescriptor* page, ControlEntry* button) {
  const std::int32_t before = PrsGetPresetCount(ctx);
  if (PresetIsEntryWritable(ctx, PresetIndexOf(ctx, item::kdmPresetNo)) != 0) {
    CtxAddChangeFlags(ctx, kChangeMayOverwrite | (before != kMaxEntries ? kChangeMaySaveNew : 0));
  } else {
    CtxAddChangeFlags(ctx, kChangeMaySaveNew);
  }
  ControlEntry* icons = PresetControlOf(ctx, page, kPresetIconList);
  if (CtxGetItemValueId(ctx, item::kdmPresetNo) == kPresetNoEntry && icons != nullptr) {
    DlgResolveConflict(ctx, page, icons->node, icons->eventCode);
  }
  DlgOpenSubDialog(ctx, kSubDialogSheet, kEditSheetPage, page->hwnd);
  if (ctx->work->subDialogAccepted == 0) RecheckStamp(ctx);
  const std::int32_t after = PrsGetPresetCount(ctx);
  if (after == before + 1) PresetPick(ctx, page, icons, item::kdmPresetNo, after - 1);
  if (button->hwnd != nullptr) InvalidateRect(button->hwnd, nullptr, TRUE);
  return 1;
}

// Default: entry 0 for the sheet. Answered 0, so the control type still
// sees the press.
std::uint32_t BackToDefault(SettingsContext* ctx, PageDescriptor* page) {
  PresetPick(ctx, page, PresetControlOf(ctx, page, kPresetIconList), item::kdmPresetNo, 0);
  DlgRefreshPresetControls(ctx);
  DlgRefreshPage(ctx, page, 1);
  return 0;
}

// A dialog asked the preset page to settle one of its controls' forced
// values; the same flag of other pages' controls is theirs.
void SettleRequestedControl(SettingsContext* ctx, PageDescriptor* page) {
  const std::uint32_t flags = ctx->work->changeFlags;
  if ((flags & kChangeSettleControl) == 0) return;
  ControlEntry* control = PresetControlOf(ctx, page, static_cast<std::int16_t>(flags & 0xFFFF));
  if (control == nullptr) return;
  DlgResolveConflict(ctx, page, control->node, control->eventCode);
  CtxClearChangeFlags(ctx, kChangeSettleControl);
}

std::uint32_t PresetPageHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::uint32_t message,
                             std::uint64_t wParam) {
  if (control == nullptr) {
    SettleRequestedControl(ctx, page);
    return 0;
  }
  if (message != WM_COMMAND || !IsCommandOf(control, wParam)) return 0;
  switch (control->controlId) {
    case kButtonDefault: return BackToDefault(ctx, page);
    case kButtonUtility:
      CtxLoadPrintNotifyFlags(ctx, kNotifyFlagsReload);
      CtlOnCommand(ctx, page, control, static_cast<WPARAM>(wParam), 0);
      return 1;
    case kButtonChange: return ChangeSettings(ctx, page, control);
    default: return 0;
  }
}

}  // namespace

// ---- Shared steps ----

ControlEntry* PresetControlOf(SettingsContext* ctx, PageDescriptor* page, std::int16_t id) {
  return page != nullptr ? CtxFindControlById(ctx, page, id) : nullptr;
}

ControlEntry* PresetIconListOf(SettingsContext* ctx) {
  return PresetControlOf(ctx, CtxFindPage(ctx, static_cast<std::int16_t>(kPresetPageId)), kPresetIconList);
}

std::int32_t PresetIndexOf(SettingsContext* ctx, std::uint16_t item) {
  const std::uint64_t valueId = CtxGetItemValueId(ctx, item);
  if (valueId < kPresetFirstEntry || valueId >= kPresetFirstEntry + kMaxEntries) return -1;
  return static_cast<std::int32_t>(valueId - kPresetFirstEntry);
}

void PresetPick(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::uint16_t item,
                std::int32_t index) {
  PrsApplyPresetIndex(ctx, index);
  CtxSetItemValueId(ctx, item, kPresetFirstEntry + static_cast<std::uint64_t>(index));
  if (control != nullptr) DlgOnValueChanged(ctx, page, control, 0, 0);
}

std::uint32_t PresetControlHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                std::uint32_t message, std::uint64_t wParam, std::int64_t lParam, void*) {
  if (ctx == nullptr || ctx->work == nullptr || page == nullptr) return 0;
  if (page->pageId == kPresetMaintenancePageId) {
    return PresetMaintenanceHook(ctx, page, control, message, wParam, lParam);
  }
  if (page->pageId == kPresetSavePageId) {
    return control == nullptr ? PresetSaveDialogHook(ctx, page, message, wParam) : 0;
  }
  const PresetPageControls* row = RowOfPage(page);
  if (row == nullptr) return 0;
  if (page->pageId == kPresetPageId) {
    if (control != nullptr && control->controlId == kPresetIconList) {
      return IconListMessage(ctx, page, control, message, wParam, lParam);
    }
    const std::uint32_t answer = PresetPageHook(ctx, page, control, message, wParam);
    if (answer != 0 || control == nullptr) return answer;
  }
  if (control == nullptr) return 0;
  const std::int16_t id = control->controlId;
  if (id == row->selector) {
    if (message == kHookInitControl) return FillSelector(ctx, control);
    // Only a changed selection chooses: the focus coming back to the
    // selector (after the save-preset dialog set "no preset") must not apply
    // the entry it still shows, or the save would overwrite that entry.
    if (message == WM_COMMAND && IsCommandOf(control, wParam)) {
      return HIWORD(wParam) == CBN_SELCHANGE ? ChooseInSelector(ctx, page, control) : 1;
    }
    return 0;
  }
  if (message != WM_COMMAND || !IsCommandOf(control, wParam)) return 0;
  if (row->nameEdit != 0 && id == row->nameEdit) {
    if (HIWORD(wParam) != EN_KILLFOCUS) return 0;
    CtlOnCommand(ctx, page, control, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
    DlgRefreshPresetControls(ctx);
    return 1;
  }
  if (id == row->maintenance) return RunMaintenance(ctx, page, control, wParam, lParam);
  return 0;
}
