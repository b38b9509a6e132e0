// Row 2's UI hook: the profile selector of the colour-matching dialog, the
// user quality dialog opened bound to the kind being adjusted, the profile
// dialogs' browse button and blank start, the density dialog's follow-up,
// and the print-quality page's quality sets.
#include <utility>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/ucf_cmm_list.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/pages/cmm_profile.h"
#include "code64/ui64/pages/quality_page.h"
#include "code64/ui64/pages/user_lists.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/file_dialogs.h"
#include "code64/ui64/sheet/list_controls.h"
#include "code64/ui64/sheet/offered_values.h"
#include "code64/ui64/sheet/pictures.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/ui_hooks.h"
#include "code64/ui64/sheet/value_change.h"
#include "platform/win32.h"

namespace {

// Pages and controls.
constexpr std::uint16_t kPagePrintQuality = 1006, kPageUserQuality = 1021, kPageSaveUser = 1033,
                        kPageSelector = 4010, kPageAddProfile = 4011, kPageModifyProfile = 4012,
                        kPageReference = 4003, kPageDensity = 4024;
constexpr std::uint16_t kUserNameEdit = 2281, kSaveNameEdit = 2455, kSaveSlotChoice = 2457;
constexpr std::uint16_t kReferenceButton = 2826;
constexpr std::uint16_t kUseUserSet = 2133, kQualityList = 2134, kEditQualitySet = 2136;
constexpr std::uint16_t kMacroRadioList = 2122;
constexpr std::uint16_t kMacroRadios[] = {2126, 2127, 2128};

// Items and codes.
constexpr std::uint16_t kCmdAdjustText = 104, kCmdAdjustPage = 108, kCmdClearDensity = 308;
constexpr std::uint32_t kChangeBlankProfile = 0x10000000;
// Profile values of the selector's model: value ids 565 on.
constexpr std::uint16_t kFirstProfileValue = 565;
// kdmUserPrintMacro's value ids of quality sets 0 to 7 and the slots of the
// save dialog (wdmUserSetType): 6137 + set.
constexpr std::uint16_t kFirstSetValueId = 135, kSetCount = 8;
constexpr std::uint16_t kFirstSlotValueId = 6137;
// The list's pictures: set + 6137, greyed set + 6152.
constexpr std::uint16_t kSetPicture = 6137, kSetPictureGrey = 6152;
// The picture's square is the row's height and this much wider.
constexpr int kPictureMargin = 10;
constexpr int kNameChars = 261;

bool IsCommandOf(const ControlEntry* control, std::uint32_t message, std::uint64_t wParam) {
  return control != nullptr && message == WM_COMMAND && control->controlId == LOWORD(wParam);
}

void Focus(const PageDescriptor* page, std::uint16_t id) {
  if (page->hwnd == nullptr) return;
  if (HWND child = GetDlgItem(page->hwnd, id)) SetFocus(child);
}

LRESULT ListSelection(SettingsContext* ctx, PageDescriptor* page) {
  const ControlEntry* list = CtxFindControlById(ctx, page, kQualityList);
  return list != nullptr && list->hwnd != nullptr ? SendMessageW(list->hwnd, LB_GETCURSEL, 0, 0) : LB_ERR;
}

// ---- Page 4010: the profile selector ----

// The built-in modes the rules allow and the user's profiles under their
// names, up to the first profile the list does not hold.
void FillSelector(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control) {
  UiRecord* record = UiRecordOf(ctx);
  const auto* node = static_cast<const ItemNode*>(control->node);
  if (control->hwnd != nullptr) SendMessageW(control->hwnd, CB_RESETCONTENT, 0, 0);
  const std::int32_t count = UcfGetCmmCount(ctx);
  const std::int32_t capacity = UcfGetCmmMax(ctx);
  SettingsItem* name = UcfCmmControlItem(ctx, kCmmNameControl, false);
  for (const void* choice = node != nullptr ? MdlNodeData(node) : nullptr; choice != nullptr && record != nullptr;
       choice = MdlNextOptionNode(node, static_cast<const ChoiceEntry*>(choice))) {
    const ValueRule* entry = nullptr;
    const std::uint16_t value = UiResolveOptionValue(node, choice, &entry);
    if (value == 0) break;
    const bool profile = value >= kFirstProfileValue && value < kFirstProfileValue + capacity;
    if (!profile && entry != nullptr && RuleIsDisabled(node, value, ctx) != 0) continue;
    WCHAR* text = record->textBuffer;
    text[0] = 0;
    if (profile) {
      if (value - kFirstProfileValue >= count) break;
      UcfLoadCmmProfile(ctx, value - kFirstProfileValue);
      if (name != nullptr) CtxGetItemText(ctx, name, text, kUiTextChars);
    } else {
      ResLoadString(ctx, value, text, kUiTextChars, 1);
    }
    if (control->hwnd == nullptr) continue;
    const LRESULT i = SendMessageW(control->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (i >= 0) SendMessageW(control->hwnd, CB_SETITEMDATA, static_cast<WPARAM>(i), value);
  }
  UcfSendEvent(ctx, UcfEvProfilesChanged, nullptr);
  control->item->flags = (control->item->flags & ~kItemFlagChangedMask) | kItemFlagChanged;
  CtlRefreshControl(ctx, page, control);
}

std::uint32_t SelectorHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::uint32_t message,
                           std::uint64_t wParam, std::int64_t lParam) {
  if (control->controlId != kCmmSelectorControl) return 0;
  if (message == kHookInitControl) {
    if (control->item != nullptr) FillSelector(ctx, page, control);
    return 1;
  }
  if (!IsCommandOf(control, message, wParam)) return 0;
  CtlOnCommand(ctx, page, control, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
  UcfLoadCmmProfile(ctx, UcfCurrentCmmIndex(ctx));
  return 1;
}

}  // namespace

void CmmRefillSelector(SettingsContext* ctx) {
  PageDescriptor* page = CtxFindPage(ctx, kPageSelector);
  ControlEntry* selector = page != nullptr ? CtxFindControlById(ctx, page, kCmmSelectorControl) : nullptr;
  if (selector == nullptr || selector->item == nullptr || selector->hwnd == nullptr) return;
  FillSelector(ctx, page, selector);
  UcfLoadCmmProfile(ctx, UcfCurrentCmmIndex(ctx));
}

namespace {

// ---- Pages 4011 and 4012: adding and changing a profile ----

std::uint32_t ProfileDialogHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
  if (control == nullptr) {
    // An added profile starts blank.
    if ((CtxGetChangeFlags(ctx) & kChangeBlankProfile) != 0) {
      for (std::int16_t id : {kCmmNameControl, kCmmFileControl}) {
        if (SettingsItem* item = UcfCmmControlItem(ctx, id, false)) CtxSetItemText(ctx, item, u"");
      }
      CtxClearChangeFlags(ctx, kChangeBlankProfile);
    }
    return 0;
  }
  if (control->controlId != kReferenceButton || !IsCommandOf(control, message, wParam)) return 0;
  // The reference dialog shows and checks colour profiles for this button.
  PageDescriptor* reference = CtxFindPage(ctx, kPageReference);
  const std::uint32_t flags = reference != nullptr ? reference->flags : 0;
  if (reference != nullptr) reference->flags = flags | kProfilePage;
  CtlOnCommand(ctx, page, control, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
  if (reference != nullptr) reference->flags = flags;
  return 1;
}

// ---- Page 1006: the user's quality sets ----

// The user-set switch: ticked applies the set chosen in the list, cleared
// goes back to the printer macro chosen.
std::uint32_t UseUserSet(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::uint64_t wParam,
                         std::int64_t lParam) {
  const bool ticked = control->hwnd != nullptr && SendMessageW(control->hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
  const bool inUse = CtxReadItemValue(ctx, control->item) != 0;
  if (ticked == inUse) return 0;
  if (ticked) {
    const LRESULT i = ListSelection(ctx, page);
    if (i >= 0) PrsApplyQualityIndex(ctx, static_cast<std::int32_t>(i));
  } else {
    std::uint16_t id = kMacroRadioList;
    const std::uint64_t macro = CtxGetItemValueId(ctx, item::kdmPrintMacro);
    for (std::uint16_t radio : kMacroRadios) {
      if (macro == radio) id = radio;
    }
    if (const ControlEntry* radio = CtxFindControlById(ctx, page, static_cast<std::int16_t>(id))) {
      DlgResolveConflict(ctx, page, radio->node, radio->eventCode);
    }
  }
  CtlOnCommand(ctx, page, control, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
  UcfSendEvent(ctx, UcfEvProfilesChanged, nullptr);
  return 1;
}

// The name of the quality set a value id stands for, read by applying the
// set under an undo level that puts the sheet's settings back on every path.
void SetName(SettingsContext* ctx, std::uint64_t valueId, WCHAR* name, std::size_t chars) {
  name[0] = 0;
  if (valueId < kFirstSetValueId || valueId >= kFirstSetValueId + kSetCount) return;
  UserListUndoLevel undo(ctx);
  PrsApplyQualityIndex(ctx, static_cast<std::int32_t>(valueId - kFirstSetValueId));
  UiGetControlText(ctx, kUserNameEdit, name, chars);
}

// One entry of the list: its background, its set's name after the square
// of its picture, and the focus rectangle.
std::uint32_t DrawSetEntry(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                           const DRAWITEMSTRUCT* item) {
  if (item->itemAction != ODA_DRAWENTIRE && item->itemAction != ODA_SELECT) return 0;
  UiRecord* record = UiRecordOf(ctx);
  if (item->itemData != 0 && record != nullptr) {
    const bool disabled = CtlIsGreyed(control);
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    const int background = disabled ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
    CtlFillRect(item->hDC, &item->rcItem, GetSysColor(background));
    const RECT& r = item->rcItem;
    const RECT square{r.left, r.top, r.left + (r.bottom - r.top) + kPictureMargin, r.bottom};
    WCHAR name[kNameChars] = {};
    SetName(ctx, item->itemData, name, kNameChars);
    const COLORREF oldBack = SetBkColor(item->hDC, GetSysColor(background));
    const int textColour = disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
    CtlDrawEntryText(ctx, page, control, item, name, square.right - square.left, textColour, 0);
    SetBkColor(item->hDC, oldBack);
    // The picture goes onto the entry's DC through the paint DC.
    const auto picture =
        static_cast<std::uint16_t>(item->itemID + (disabled ? kSetPictureGrey : kSetPicture));
    HDC saved = std::exchange(record->paintDC, item->hDC);
    PicPlaceBitmap(ctx, page, control, nullptr, &square, picture, kPicTransparent, 1);
    record->paintDC = saved;
  }
  if ((item->itemAction & ODA_FOCUS) != 0 || (item->itemState & ODS_FOCUS) != 0) {
    DrawFocusRect(item->hDC, &item->rcItem);
  }
  return 1;
}

// A set chosen in the list is applied and becomes the list's value.
std::uint32_t ChooseSet(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control) {
  const LRESULT i = control->hwnd != nullptr ? SendMessageW(control->hwnd, LB_GETCURSEL, 0, 0) : LB_ERR;
  if (i < 0) return 1;
  PrsApplyQualityIndex(ctx, static_cast<std::int32_t>(i));
  const auto value = static_cast<std::uint64_t>(SendMessageW(control->hwnd, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
  UiSetControlValue(ctx, control, value);
  DlgOnValueChanged(ctx, page, control, value, 0);
  DlgResolveConflict(ctx, page, control->node, control->eventCode);
  UcfSendEvent(ctx, UcfEvProfilesChanged, nullptr);
  return 1;
}

// The edit button: the chosen set opened in the user quality dialog and,
// after OK, saved into the slot the user picked there.
std::uint32_t EditSet(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::uint64_t wParam,
                      std::int64_t lParam) {
  const LRESULT i = ListSelection(ctx, page);
  if (i < 0) return 0;
  PrsApplyQualityIndex(ctx, static_cast<std::int32_t>(i));
  CtlOnCommand(ctx, page, control, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
  if (ctx->work->subDialogAccepted == 0) return 1;
  DlgRaiseItemEvent(ctx, 1);
  const ControlEntry* slot = CtxFindControlById(ctx, CtxFindPage(ctx, kPageSaveUser), kSaveSlotChoice);
  if (slot == nullptr || slot->item == nullptr) return 1;
  const std::uint64_t v = CtxReadItemValueId(ctx, slot->item);
  if (v < kFirstSlotValueId || v >= kFirstSlotValueId + kSetCount) return 1;
  ControlEntry* list = CtxFindControlById(ctx, page, kQualityList);
  if (list != nullptr) {
    UiSetControlValue(ctx, list, v - kFirstSlotValueId + kFirstSetValueId);
    if (list->hwnd != nullptr) CtlListSelectValue(ctx, page, list);
  }
  PrsSaveQualityIndex(ctx, static_cast<std::int32_t>(v - kFirstSlotValueId));
  if (list != nullptr && list->hwnd != nullptr) InvalidateRect(list->hwnd, nullptr, TRUE);
  return 1;
}

}  // namespace

std::uint32_t QualityPageHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                              std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
  if (control == nullptr) return 0;
  const bool bound = control->item != nullptr;
  switch (control->controlId) {
    case kUseUserSet:
      return bound && IsCommandOf(control, message, wParam) ? UseUserSet(ctx, page, control, wParam, lParam) : 0;
    case kQualityList:
      if (!bound) return 0;
      if (message == WM_DRAWITEM && wParam == kQualityList && lParam != 0) {
        return DrawSetEntry(ctx, page, control, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      }
      if (IsCommandOf(control, message, wParam) && HIWORD(wParam) == LBN_SELCHANGE) return ChooseSet(ctx, page, control);
      return 0;
    case kEditQualitySet:
      return IsCommandOf(control, message, wParam) ? EditSet(ctx, page, control, wParam, lParam) : 0;
    default:
      return 0;
  }
}

std::uint32_t QualityControlHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                 std::uint32_t message, std::uint64_t wParam, std::int64_t lParam, void*) {
  // Item sizes are asked before the page is known: the quality list's rows
  // are twice the height of a line.
  if (page == nullptr) {
    if (message != WM_MEASUREITEM || wParam != kQualityList || lParam == 0) return 0;
    reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight *= 2;
    return 1;
  }
  if (ctx == nullptr) return 0;
  if (message == kHookChangeRefused) {
    if (page->pageId == kPageUserQuality) Focus(page, kUserNameEdit);
    if (page->pageId == kPageSaveUser) Focus(page, kSaveNameEdit);
    return page->pageId == kPageUserQuality || page->pageId == kPageSaveUser ? 1 : 0;
  }
  switch (page->pageId) {
    case kPageSelector:
      return control != nullptr ? SelectorHook(ctx, page, control, message, wParam, lParam) : 0;
    case kPagePrintQuality:
      return QualityPageHook(ctx, page, control, message, wParam, lParam);
    case kPageUserQuality:
      // The dialog opens bound to the object kind being adjusted.
      if (control == nullptr && message == WM_INITDIALOG) {
        const std::uint64_t mode = CtxGetItemValue(ctx, item::kdmAdjustMode);
        const std::uint64_t object = CtxGetItemValue(ctx, item::kdmAdjustObject);
        if (mode == 0) DlgRaiseItemEvent(ctx, kCmdAdjustPage);
        if (mode == 1 && object <= 2) DlgRaiseItemEvent(ctx, static_cast<std::int32_t>(kCmdAdjustText + object));
      }
      return 0;
    case kPageAddProfile:
    case kPageModifyProfile:
      return ProfileDialogHook(ctx, page, control, message, wParam, lParam);
    case kPageDensity:
      if (control == nullptr && message == WM_INITDIALOG) DlgRaiseItemEvent(ctx, kCmdClearDensity);
      return 0;
    default:
      return 0;
  }
}
