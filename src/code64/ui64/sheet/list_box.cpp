// List boxes bound to an item: text lists (type 42), owner-drawn image lists
// (47: a picture per value, or its text with the refusal picture when the
// rules grey it) and check lists (49: each entry toggles its own single-bit
// item, drawn with a check picture).
#include <algorithm>

#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/list_controls.h"
#include "code64/ui64/sheet/offered_values.h"
#include "code64/ui64/sheet/pictures.h"
#include "code64/ui64/sheet/sheet_extra_blocks.h"
#include "code64/ui64/sheet/value_change.h"

namespace {

constexpr std::uint32_t kPictureEntryFlags = kPicTransparent | 0x8;

// The exported functions that take a control test this first; the helpers above and below then use
// control->hwnd without a check of their own.
bool Bound(const ControlEntry* control) {
  return control != nullptr && control->item != nullptr && control->hwnd != nullptr;
}

// The list's own background: the face brush while greyed, else white.
int ListColour(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, LPARAM lParam) {
  // For WM_CTLCOLORLISTBOX lParam is the window of the list asking, so another list on the page is
  // left alone.
  if (reinterpret_cast<HWND>(lParam) != control->hwnd || page == nullptr || page->hwnd == nullptr) return 0;
  HGDIOBJ brush = CtlIsGreyed(control) ? static_cast<HGDIOBJ>(ctx->work->uiDrawHandles[0]) : GetStockObject(WHITE_BRUSH);
  // The brush travels in the page's DWLP_MSGRESULT, and the answer 1 only says that one was set.
  // The brush is a stock object or belongs to the context's handles, so nobody may delete it after
  // use.
  SetWindowLongPtrW(page->hwnd, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(brush));
  return 1;
}

// Asks for a full draw or a changed selection. An entry with data 0 has no value id to draw.
bool DrawsEntry(const DRAWITEMSTRUCT* item) {
  return item != nullptr && item->hDC != nullptr && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) != 0 &&
         item->itemData != 0;
}

// The single-bit item of a check-list entry, bounded by the length of the
// list's item array: 0 for an entry past its end or an array of unknown
// length.
std::uint16_t CheckItemOf(const ControlEntry* control, std::size_t entry) {
  // The array is recognised by its address, not its contents, so control->extra must point to the
  // very array listed in kCheckListItems. With a count of 5, entry 4 gives the last id and entry 5
  // gives 0.
  for (const sheet_blocks::CheckListItems& array : sheet_blocks::kCheckListItems) {
    if (array.ids == control->extra) return entry < array.count ? array.ids[entry] : 0;
  }
  return 0;
}

// DrawFocusRect inverts pixels, so it has to come after the entry's background and contents, which
// would otherwise paint over it.
void DrawFocus(const DRAWITEMSTRUCT* item) {
  if ((item->itemAction & ODA_FOCUS) != 0 || (item->itemState & ODS_FOCUS) != 0) DrawFocusRect(item->hDC, &item->rcItem);
}

void DrawImageEntry(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, const DRAWITEMSTRUCT* item) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr) return;
  const bool disabled = CtlIsGreyed(control);
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  const int background = disabled ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
  CtlFillRect(item->hDC, &item->rcItem, GetSysColor(background));
  const auto value = static_cast<std::uint16_t>(item->itemData);
  if ((control->flags & kCtlFlagPictureEntries) != 0) {
    // The value's picture on the entry's background.
    const std::uint32_t face = record->buttonFaceColour;
    // The colour is a field of the shared record, lent to PicComposite for this call only. Without
    // the restore below, later drawing that reads it would get this entry's highlight or window
    // colour.
    record->buttonFaceColour = GetSysColor(background);
    PicComposite(ctx, page, control, item->hDC, &item->rcItem, 0, 0, PicById(value), kPictureEntryFlags, 1);
    record->buttonFaceColour = face;
    return;
  }
  CtlReadEntryText(control->hwnd, false, static_cast<int>(item->itemID), record->textBuffer, kUiTextChars);
  const COLORREF oldBack = SetBkColor(item->hDC, GetSysColor(background));
  // A greyed value keeps the background of its selection state but gets grey text, indented by the
  // entry's height: in an entry 16 high the text starts 16 in, leaving a square for the refusal
  // picture. It can still be clicked; CtlListCommand turns the choice down.
  if (CtlIsGreyedValue(ctx, control, value, true)) {
    CtlDrawEntryText(ctx, page, control, item, record->textBuffer, item->rcItem.bottom - item->rcItem.top,
                     COLOR_GRAYTEXT, static_cast<std::uint16_t>(CtlRefusalOf(control)->iconBitmapId));
  } else {
    const int textColour = disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
    CtlDrawEntryText(ctx, page, control, item, record->textBuffer, 0, textColour, 0);
  }
  SetBkColor(item->hDC, oldBack);
}

void DrawCheckEntry(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, const DRAWITEMSTRUCT* item) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr) return;
  const auto value = static_cast<std::uint16_t>(item->itemData);
  // The item comes from the entry's position and not from its value, so the entries must stand in
  // the order of the item array. The value supplies only the text and the rule check.
  const std::uint16_t id = CheckItemOf(control, item->itemID);
  const bool checked = id != 0 && CtxGetItemValueId(ctx, id) != 0;
  const auto* node = static_cast<const ItemNode*>(control->node);
  const bool grey = CtlIsGreyed(control) || (node != nullptr && RuleIsHidden(node, value, ctx) != 0);
  // The selection does not show in the colours here; only the focus rectangle marks the current
  // entry.
  const int background = grey ? COLOR_BTNFACE : COLOR_WINDOW;
  CtlFillRect(item->hDC, &item->rcItem, GetSysColor(background));
  const COLORREF oldBack = SetBkColor(item->hDC, GetSysColor(background));
  // The text starts two text heights in, right of the check picture.
  ResLoadString(ctx, value, record->textBuffer, kUiTextChars, 0);
  SIZE size{};
  CtlMeasureText(item->hDC, nullptr, &size);
  CtlDrawEntryText(ctx, page, control, item, record->textBuffer, 2 * size.cy, grey ? COLOR_GRAYTEXT : COLOR_MENUTEXT, 0);
  const std::uint16_t picture = grey ? (checked ? kCheckListCheckedGrey : kCheckListUncheckedGrey)
                                     : (checked ? kCheckListChecked : kCheckListUnchecked);
  PicComposite(ctx, page, control, item->hDC, &item->rcItem, 0, 0, PicById(picture), kPicTransparent, 1);
  SetBkColor(item->hDC, oldBack);
}

// A click or the space bar: the selected entry's item toggles unless the
// list is greyed; the sheet hears of a change either way.
void ToggleSelected(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control) {
  const LRESULT selected = SendMessageW(control->hwnd, LB_GETCURSEL, 0, 0);
  const std::uint16_t id = selected >= 0 ? CheckItemOf(control, static_cast<std::size_t>(selected)) : 0;
  if (id != 0 && !CtlIsGreyed(control)) {
    // Any non-zero value id counts as on and goes to 0.
    CtxSetItemValueId(ctx, id, CtxGetItemValueId(ctx, id) == 0 ? 1 : 0);
    // No erase is needed, because DrawCheckEntry fills the whole rectangle of its entry.
    InvalidateRect(control->hwnd, nullptr, FALSE);
  }
  if (page != nullptr && page->hwnd != nullptr) {
    // PSM_CHANGED goes to the property sheet, the page's parent, and names the page as the one
    // with unsaved changes.
    SendMessageW(GetParent(page->hwnd), PSM_CHANGED, reinterpret_cast<WPARAM>(page->hwnd), 0);
  }
}

}  // namespace

// Goes by item data, since image entries are added without a text of their own. Of equal values
// the lowest index wins; -1 for none can be passed on to LB_SETCURSEL, which then clears the
// selection.
LRESULT CtlFindListEntry(HWND list, std::uint64_t value) {
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    if (static_cast<std::uint64_t>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == value) return i;
  }
  return -1;
}

// Leaves the list without a selection, unlike CtlImageListInit, so CtlListSelectValue has to
// follow once the entries are in.
int CtlListInit(SettingsContext* ctx, PageDescriptor*, ControlEntry* control) {
  UiRecord* record = UiRecordOf(ctx);
  if (!Bound(control) || record == nullptr) return 0;
  SendMessageW(control->hwnd, LB_RESETCONTENT, 0, 0);
  CtlForEachOfferedValue(ctx, control, [&](std::uint16_t value) {
    ResLoadString(ctx, value, record->textBuffer, kUiTextChars, 1);
    const LRESULT i = SendMessageW(control->hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(record->textBuffer));
    // Uses the index the list answered, because a sorted list may insert the entry elsewhere than
    // at the end. A negative answer means the entry was not added.
    if (i >= 0) SendMessageW(control->hwnd, LB_SETITEMDATA, static_cast<WPARAM>(i), value);
  });
  return 0;
}

int CtlImageListInit(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control) {
  if (!Bound(control)) return 0;
  SendMessageW(control->hwnd, LB_RESETCONTENT, 0, 0);
  CtlForEachOfferedValue(ctx, control, [&](std::uint16_t value) {
    const LRESULT i = SendMessageW(control->hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
    // Must follow the insertion: in an owner-drawn list without LBS_HASSTRINGS the lParam of
    // LB_ADDSTRING is itself the item data, so the entry holds a pointer until the value id
    // replaces it.
    if (i >= 0) SendMessageW(control->hwnd, LB_SETITEMDATA, static_cast<WPARAM>(i), value);
  });
  CtlListSelectValue(ctx, page, control);
  return 0;
}

// A value that is not among the entries clears the selection. LB_SETCURSEL sends no LBN_SELCHANGE,
// so this does not lead back into CtlListCommand.
void CtlListSelectValue(SettingsContext* ctx, PageDescriptor*, ControlEntry* control) {
  if (!Bound(control)) return;
  const LRESULT i = CtlFindListEntry(control->hwnd, CtxReadItemValueId(ctx, control->item));
  if (i < 0) {
    SendMessageW(control->hwnd, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  } else if (SendMessageW(control->hwnd, LB_GETCURSEL, 0, 0) != i) {
    SendMessageW(control->hwnd, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
  }
}

int CtlListCommand(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, WPARAM wParam, LPARAM) {
  if (!Bound(control) || HIWORD(wParam) != LBN_SELCHANGE) return 0;
  const LRESULT selected = SendMessageW(control->hwnd, LB_GETCURSEL, 0, 0);
  if (selected < 0) return 0;
  // Read before anything is stored, because a refusal needs the old value to put the selection
  // back. By now the list has already moved its selection to the new entry.
  const std::uint64_t current = UiGetControlValue(ctx, control);
  const auto chosen =
      static_cast<std::uint64_t>(SendMessageW(control->hwnd, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
  if (chosen == current) return 0;
  if (CtlRefusesValue(ctx, control, static_cast<std::uint16_t>(chosen))) {
    CtlShowRefusal(ctx, control);
    SendMessageW(control->hwnd, LB_SETCURSEL, static_cast<WPARAM>(CtlFindListEntry(control->hwnd, current)), 0);
    // A refused choice counts as handled too; the item keeps its value.
    return 1;
  }
  DlgSetControlValue(ctx, page, control, chosen);
  return 1;
}

int CtlImageListMessage(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message, WPARAM,
                        LPARAM lParam) {
  if (!Bound(control)) return 0;
  if (message == WM_CTLCOLORLISTBOX) return ListColour(ctx, page, control, lParam);
  // The pointer holds a DRAWITEMSTRUCT only for WM_DRAWITEM. The message test must stay on the
  // left of the condition below, so that DrawsEntry does not read through the lParam of another
  // message.
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  if (message != WM_DRAWITEM || !DrawsEntry(item)) return 0;
  DrawImageEntry(ctx, page, control, item);
  DrawFocus(item);
  return 1;
}

int CtlCheckListMessage(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message,
                        WPARAM wParam, LPARAM lParam) {
  if (!Bound(control)) return 0;
  switch (message) {
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // For WM_DRAWITEM wParam is the id of the control to draw, which keeps out messages meant
      // for another control.
      if (static_cast<WPARAM>(control->controlId) != wParam || !DrawsEntry(item)) return 0;
      DrawCheckEntry(ctx, page, control, item);
      DrawFocus(item);
      return 1;
    }
    case WM_CHAR:
      if (wParam != VK_SPACE) return 0;
      ToggleSelected(ctx, page, control);
      return 0;
    case WM_LBUTTONUP:
      // The list moved its selection when the button went down, so the current entry is the
      // clicked one. The answer is 0, as for a message left alone, although the item may have
      // toggled.
      ToggleSelected(ctx, page, control);
      return 0;
    case WM_CTLCOLORLISTBOX:
      return ListColour(ctx, page, control, lParam);
    default:
      return 0;
  }
}
