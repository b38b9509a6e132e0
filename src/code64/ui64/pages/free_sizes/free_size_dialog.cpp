// Row 3's UI hook: the custom-size dialog's slot list (owner-drawn, its
// highlight on the current slot), its name, size, tray and Default controls;
// the size input dialog's edits, spins and the controls that keep the inch
// size inside its limits; and the unit dialog's OK.
#include <algorithm>
#include <cstdint>
#include <span>

#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/jobsettings/free_size_slots.h"
#include "code64/settings/jobsettings/ucf_custom_size.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/pages/free_sizes/free_sizes.h"
#include "code64/ui64/pages/lists/list_entries.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/list_controls.h"
#include "code64/ui64/sheet/offered_values.h"
#include "code64/ui64/sheet/pictures.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/ui_hooks.h"
#include "platform/win32.h"

namespace {

constexpr std::uint16_t kPageUnit = 1013, kPageFreeSize = 1017, kPageFreeSizeInput = 1041;

// Dialog 1017.
constexpr std::uint16_t kSlotList = 2364, kTrayCombo = 2217, kDefaultButton = 2227;
constexpr std::uint16_t kSlotEdits[] = {2365, 2220, 2224, 2392, 2394, 2398, 2400};
constexpr std::uint16_t kSlotSpins[] = {2221, 2225, 2393, 2395, 2399, 2401};
// Dialog 1041.
constexpr std::uint16_t kInputEdits[] = {2682, 2683, 2684, 2689, 2690, 2691};
constexpr std::uint16_t kInputSpins[] = {2685, 2686, 2687, 2692, 2693, 2694};
constexpr std::uint16_t kInchClampControls[] = {2697, 2701, 2702, 2704};

// A slot's list entry carries the slot's string id as its data.
constexpr LPARAM kSlotDataFirst = kStringFreeSizeFirst;
// A slot's list text: a name of at most 63 characters.
constexpr int kSlotTextChars = kSlotNameChars + 1;

bool Holds(std::span<const std::uint16_t> ids, std::uint16_t id) { return std::ranges::find(ids, id) != ids.end(); }

bool IsCommandOf(const ControlEntry* control, std::uint32_t message, std::uint64_t wParam) {
  return message == kHookCommand && control->controlId == LOWORD(wParam);
}
bool IsEditChange(std::uint64_t wParam) { return HIWORD(wParam) == EN_KILLFOCUS || HIWORD(wParam) == EN_CHANGE; }
bool IsSpinScroll(const ControlEntry* control, std::uint32_t message, std::int64_t lParam) {
  return message == WM_VSCROLL && reinterpret_cast<HWND>(lParam) == control->hwnd;
}

// The slot of an entry's data; -1 for data of no slot.
std::int32_t SlotOfData(LRESULT data) {
  const LRESULT slot = data - kSlotDataFirst;
  return slot >= 0 && slot < PrsCountFreeSizeSlots() ? static_cast<std::int32_t>(slot) : -1;
}

std::int32_t CurrentSlot(SettingsContext* ctx) {
  const UiRecord* record = UiRecordOf(ctx);
  return record != nullptr ? record->customSizeSlot : -1;
}
void SetCurrentSlot(SettingsContext* ctx, std::int32_t slot) {
  if (UiRecord* record = UiRecordOf(ctx)) record->customSizeSlot = slot;
}

ControlEntry* SlotList(SettingsContext* ctx, PageDescriptor* page) {
  return CtxFindControlById(ctx, page, static_cast<std::int16_t>(kSlotList));
}

// Selects the list entry of the current slot.
void SelectCurrentEntry(SettingsContext* ctx, PageDescriptor* page) {
  const ControlEntry* list = SlotList(ctx, page);
  const std::int32_t slot = CurrentSlot(ctx);
  if (list == nullptr || list->hwnd == nullptr || slot < 0) return;
  const LRESULT entry = CtlFindListEntry(list->hwnd, static_cast<std::uint64_t>(kSlotDataFirst + slot));
  if (entry >= 0) SendMessageW(list->hwnd, LB_SETCURSEL, static_cast<WPARAM>(entry), 0);
}

void RepaintList(SettingsContext* ctx, PageDescriptor* page) {
  const ControlEntry* list = SlotList(ctx, page);
  if (list != nullptr && list->hwnd != nullptr) InvalidateRect(list->hwnd, nullptr, TRUE);
}

// The selected entry's slot, or -1 (no selection, data of no slot).
std::int32_t SelectedSlot(const ControlEntry* list) {
  if (list->hwnd == nullptr) return -1;
  const LRESULT selected = SendMessageW(list->hwnd, LB_GETCURSEL, 0, 0);
  if (selected < 0) return -1;
  return SlotOfData(SendMessageW(list->hwnd, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
}

// Makes the slot current and loads it into the work items.
void LoadSlot(SettingsContext* ctx, std::int32_t slot) {
  SetCurrentSlot(ctx, slot);
  PrsFreeSizeSlotToItems(ctx, slot);
}

// ---- Dialog 1017 ----

// One entry per slot, slot 0 current and loaded, then the list's own step
// as for a selection. A list that already holds the slots stays as it is.
void InitSlotList(SettingsContext* ctx, PageDescriptor* page, ControlEntry* list) {
  const std::int32_t slots = PrsCountFreeSizeSlots();
  if (list->hwnd != nullptr && SendMessageW(list->hwnd, LB_GETCOUNT, 0, 0) == slots) return;
  if (list->hwnd != nullptr) {
    SendMessageW(list->hwnd, LB_RESETCONTENT, 0, 0);
    WCHAR text[kSlotTextChars] = {};
    for (std::int32_t i = 0; i < slots; ++i) {
      ResLoadString(ctx, static_cast<std::uint32_t>(kSlotDataFirst + i), text, kSlotTextChars, 1);
      const LRESULT entry = SendMessageW(list->hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
      if (entry >= 0) SendMessageW(list->hwnd, LB_SETITEMDATA, static_cast<WPARAM>(entry), kSlotDataFirst + i);
    }
    SendMessageW(list->hwnd, LB_SETCURSEL, 0, 0);
  }
  LoadSlot(ctx, 0);
  CtlOnCommand(ctx, page, list, static_cast<WPARAM>(LBN_SELCHANGE) << 16, 0);
}

// A slot's entry: its text on the face colour while the list is greyed, on
// the highlight while it is the current slot, else on the window colour.
std::uint32_t DrawSlotEntry(SettingsContext* ctx, PageDescriptor* page, ControlEntry* list,
                            const DRAWITEMSTRUCT* item) {
  if (item == nullptr || item->hDC == nullptr || (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) == 0) return 0;
  const std::int32_t slot = SlotOfData(static_cast<LRESULT>(item->itemData));
  if (slot < 0) return 0;
  const bool disabled = CtlIsGreyed(list);
  const bool current = slot == CurrentSlot(ctx);
  const int background = disabled ? COLOR_BTNFACE : current ? COLOR_HIGHLIGHT : COLOR_WINDOW;
  const int textColour = disabled ? COLOR_GRAYTEXT : current ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
  WCHAR text[kSlotTextChars] = {};
  ResLoadString(ctx, static_cast<std::uint32_t>(item->itemData), text, kSlotTextChars, 1);
  CtlFillRect(item->hDC, &item->rcItem, GetSysColor(background));
  const COLORREF oldBack = SetBkColor(item->hDC, GetSysColor(background));
  CtlDrawEntryText(ctx, page, list, item, text, 0, textColour, 0);
  SetBkColor(item->hDC, oldBack);
  if ((item->itemAction & ODA_FOCUS) != 0 || (item->itemState & ODS_FOCUS) != 0) DrawFocusRect(item->hDC, &item->rcItem);
  return 1;
}

// A selection saves the slot being edited and loads the chosen one; a
// selection of none keeps the current slot.
void SelectSlot(SettingsContext* ctx, PageDescriptor* page, ControlEntry* list, std::uint64_t wParam,
                std::int64_t lParam) {
  CtlOnCommand(ctx, page, list, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
  FreeSizeSaveCurrentSlot(ctx);
  const std::int32_t slot = SelectedSlot(list);
  if (slot < 0) return;
  LoadSlot(ctx, slot);
  CtlOnCommand(ctx, page, list, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
  RepaintList(ctx, page);
  DlgRefreshPage(ctx, page, 0);
}

std::uint32_t SlotListMessage(SettingsContext* ctx, PageDescriptor* page, ControlEntry* list, std::uint32_t message,
                              std::uint64_t wParam, std::int64_t lParam) {
  if (message == kHookInitControl) {
    InitSlotList(ctx, page, list);
    return 1;
  }
  if (message == WM_DRAWITEM) return DrawSlotEntry(ctx, page, list, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
  if (!IsCommandOf(list, message, wParam)) return 0;
  switch (HIWORD(wParam)) {
    case LBN_SELCHANGE:
      SelectSlot(ctx, page, list, wParam, lParam);
      return 1;
    case LBN_SETFOCUS:
      if (CurrentSlot(ctx) >= 0) {
        SelectCurrentEntry(ctx, page);
        if (page->hwnd != nullptr) {
          SendMessageW(page->hwnd, WM_LBUTTONDOWN, 0, 0);
          SendMessageW(page->hwnd, WM_LBUTTONUP, 0, 0);
        }
      }
      return 1;
    case LBN_KILLFOCUS:
      return 1;
    default:
      return 0;
  }
}

// The edit or spin has taken its value: the slot keeps it and the list
// shows the current slot.
std::uint32_t SlotEdited(SettingsContext* ctx, PageDescriptor* page) {
  SelectCurrentEntry(ctx, page);
  FreeSizeSaveCurrentSlot(ctx);
  RepaintList(ctx, page);
  return 1;
}

// Default: every slot back to the driver's names and default sizes, each
// run through the button's own step, then slot 0 current.
std::uint32_t DefaultSlots(SettingsContext* ctx, PageDescriptor* page, ControlEntry* button, std::uint64_t wParam,
                           std::int64_t lParam) {
  FreeSizeLoadDefaults(ctx);
  for (std::int32_t i = 0; i < PrsCountFreeSizeSlots(); ++i) {
    PrsFreeSizeSlotToItems(ctx, i);
    CtlOnCommand(ctx, page, button, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
    SetCurrentSlot(ctx, i);
    PrsItemsToFreeSizeSlot(ctx, i);
  }
  ControlEntry* list = SlotList(ctx, page);
  std::int32_t first = 0;
  if (list != nullptr && list->hwnd != nullptr) {
    SendMessageW(list->hwnd, LB_SETCURSEL, 0, 0);
    if (const std::int32_t selected = SelectedSlot(list); selected >= 0) first = selected;
  }
  LoadSlot(ctx, first);
  RepaintList(ctx, page);
  DlgRefreshPage(ctx, page, 0);
  return 1;
}

}  // namespace

std::uint32_t FreeSizeDialogHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                 std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
  if (ctx == nullptr || page == nullptr || control == nullptr) return 0;
  const std::uint16_t id = control->controlId;
  if (id == kSlotList) return SlotListMessage(ctx, page, control, message, wParam, lParam);
  if (Holds(kSlotSpins, id) && IsSpinScroll(control, message, lParam)) {
    CtlOnMessage(ctx, page, control, WM_VSCROLL, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
    return SlotEdited(ctx, page);
  }
  if (!IsCommandOf(control, message, wParam)) return 0;
  if (Holds(kSlotEdits, id)) {
    if (!IsEditChange(wParam)) return 0;
    CtlOnCommand(ctx, page, control, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
    return SlotEdited(ctx, page);
  }
  if (id == kTrayCombo) {
    // The new tray is applied first, so the slot saved holds it.
    CtlOnCommand(ctx, page, control, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
    FreeSizeSaveCurrentSlot(ctx);
    return 1;
  }
  if (id == kDefaultButton) return DefaultSlots(ctx, page, control, wParam, lParam);
  return 0;
}

std::uint32_t FreeSizeInputHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
  if (ctx == nullptr || page == nullptr || control == nullptr) return 0;
  const std::uint16_t id = control->controlId;
  if (Holds(kInputSpins, id) && IsSpinScroll(control, message, lParam)) {
    CtlOnMessage(ctx, page, control, WM_VSCROLL, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
    return 1;
  }
  if (!IsCommandOf(control, message, wParam)) return 0;
  if (Holds(kInputEdits, id)) {
    if (!IsEditChange(wParam)) return 0;
    CtlOnCommand(ctx, page, control, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
    return 1;
  }
  if (Holds(kInchClampControls, id) && UcfIsInchMode(ctx)) {
    CtlOnCommand(ctx, page, control, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
    UcfClampInchSize(ctx);
    return 1;
  }
  return 0;
}

std::uint32_t FreeSizeControlHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                  std::uint32_t message, std::uint64_t wParam, std::int64_t lParam, void*) {
  if (ctx == nullptr || page == nullptr) return 0;
  switch (page->pageId) {
    case kPageFreeSize:
      return FreeSizeDialogHook(ctx, page, control, message, wParam, lParam);
    case kPageFreeSizeInput:
      return FreeSizeInputHook(ctx, page, control, message, wParam, lParam);
    case kPageUnit:
      if (control == nullptr && message == WM_COMMAND && LOWORD(wParam) == IDOK) FreeSizeOnUnitChange(ctx);
      return 0;
    default:
      return 0;
  }
}
