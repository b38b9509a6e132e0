// The options dialog's UI hook: ticking options through the combination
// table, the owner-drawn option and tray lists, and the selected tray's
// editors.
#include "code64/ui64/pages/option_dialog.h"

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/public_fields.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/rule_evaluator.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/entry/control_state.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/pages/option_combos.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/offered_values.h"
#include "code64/ui64/sheet/pictures.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "platform/win32.h"

namespace {

// Controls of the page.
enum : std::uint16_t {
  kOptionList = 2164,
  kTrayList = 2166,
  kTrayPaper = 2168,
  kTrayMedia = 2170,
  // The two feed controls share one choice, and their control ids serve as its values: LoadEditors
  // stores kFeedShort or kFeedLong as the value, and EditorCommand compares against the same ids.
  kFeedShort = 2173,
  kFeedLong = 2175,
  kTrayLock = 2551,
  kDefaultButton = 2176,
};
// Per-tray device items, numbered by the tray's bit.
enum : std::uint16_t {
  // Each of these starts a run of item ids, one per tray bit, and TrayItem adds the bit to the
  // start. The paper of bit 3 is kdmTray1Paper + 3, so the ids in a run must be consecutive and in
  // bit order.
  kTrayFieldFirst = item::kdmTrayField0,
  kTrayOrientFirst = item::kdmTrayOrient0,
  kTrayPaperFirst = item::kdmTray1Paper,
  kTrayMediaFirst = item::kdmTray1Media,
  kTrayLockFirst = item::kdmTrayLock0,
};
// The tray value the list starts from.
constexpr std::uint64_t kFirstTrayValue = 2;

// Options without a row that stay greyed while remote output is not fitted.
constexpr std::uint16_t kRemoteOptionFirst = 285, kRemoteOptionLast = 288;
// Check pictures: off, off greyed, on, on greyed; the two feed pictures.
constexpr std::uint16_t kPictureOff = 7001, kPictureOffGrey = 7002, kPictureOn = 7003, kPictureOnGrey = 7004;
// DrawTray uses this picture and the one after it, 6194.
constexpr std::uint16_t kPictureFeed = 6193;
// The tray list's column titles.
constexpr std::uint32_t kColumnTitleFirst = 6001;
// Tray name, paper, feed picture and media, in that order. The titles are strings 6001 to 6004,
// and DrawTray relies on the same order.
constexpr int kColumns = 4;
// The list's command step after a toggle: LBN_SELCHANGE of the list.
constexpr WPARAM kListSelChange = static_cast<WPARAM>(LBN_SELCHANGE) << 16;
// Covers bits 2 and 3 of a control's state; either one set makes the control count as disabled
// here.
constexpr std::uint32_t kDisabledBits = 0xC;

// A change of focus alone does not redraw the content; only FocusMark acts on it.
bool IsDrawAction(const DRAWITEMSTRUCT* item) {
  return item != nullptr && (item->itemAction == ODA_DRAWENTIRE || item->itemAction == ODA_SELECT);
}

// DrawFocusRect inverts pixels, so a second call at the same place removes the mark. A focus
// action therefore draws once whether focus comes or goes, while a full redraw, which has painted
// over the mark, puts it back if the row still has focus. It must run after the content is drawn.
void FocusMark(const DRAWITEMSTRUCT* item) {
  if ((item->itemAction & ODA_FOCUS) != 0 || (item->itemState & ODS_FOCUS) != 0) {
    DrawFocusRect(item->hDC, &item->rcItem);
  }
}

ControlEntry* Find(SettingsContext* ctx, PageDescriptor* page, std::uint16_t id) {
  return CtxFindControlById(ctx, page, static_cast<std::int16_t>(id));
}

// PSM_CHANGED tells the property sheet that this page has unsaved changes, which enables its Apply
// button.
void TellSheet(const PageDescriptor* page) {
  if (page->hwnd != nullptr) {
    SendMessageW(GetParent(page->hwnd), PSM_CHANGED, reinterpret_cast<WPARAM>(page->hwnd), 0);
  }
}

// Only marks the control for painting. The owner-drawn lists then read the context when they are
// drawn, so settings have to be written before the paint arrives, not before this call.
void Repaint(const ControlEntry* control) {
  if (control != nullptr && control->hwnd != nullptr) InvalidateRect(control->hwnd, nullptr, TRUE);
}

// The tray bit of a tray value id when that tray has per-tray items (bits 0
// to 31 of the table), else -1.
int TrayBit(std::uint64_t valueId) {
  // The row is used without a null test: an unknown code is expected to give a row whose valueId
  // is 0.
  const TrayBitRow* row = TrayRowOfCode(static_cast<std::uint32_t>(valueId));
  if (row->valueId == 0 || row->bit >= kTrayBitCount) return -1;
  return row->bit;
}

// The bit must already be checked: -1 would address the item just before the run.
std::uint16_t TrayItem(std::uint16_t first, int bit) { return static_cast<std::uint16_t>(first + bit); }

// The tray the list shows selected (its value), or -1 without per-tray items.
int SelectedTray(SettingsContext* ctx, PageDescriptor* page) {
  // The result is the tray's bit, ready for TrayItem, not its value id. It comes from the list
  // control's stored value, which InitTrayList and TrayNotify keep up to date, and not from the
  // list view's own selection.
  const ControlEntry* list = Find(ctx, page, kTrayList);
  return list != nullptr ? TrayBit(UiGetControlValue(ctx, list)) : -1;
}

bool IsTrayEditor(std::uint16_t id) {
  return id == kTrayPaper || id == kTrayMedia || id == kFeedShort || id == kFeedLong || id == kTrayLock;
}

// Sets a tray item only when the context has it.
void SetTrayValueId(SettingsContext* ctx, std::uint16_t item, std::uint64_t valueId) {
  if (CtxFindItem(ctx, item) != nullptr) CtxSetItemValueId(ctx, item, valueId);
}

// ---- Option list 2164 ----

std::uint32_t DrawOption(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::int64_t lParam) {
  // The list stores the option id as item data. The tick and the greying are worked out anew at
  // each draw, so a repaint is enough to show a changed setting.
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  if (item == nullptr) return 1;
  const auto optionId = static_cast<std::uint16_t>(item->itemData);
  if (IsDrawAction(item) && optionId != 0) {
    const OptionComboRow* row = OptionFindRow(optionId);
    // Three causes of greying: the whole list is disabled, the row's grey entry holds, or the
    // option has no row and lies in 285 to 288 while kdmOutputOptionTypeRemote is 0. Option 286 in
    // that last case is drawn with picture 7002, off and greyed, since OptionIsOn is false for a
    // null row.
    const bool greyed = (control->state & kDisabledBits) != 0 || OptionIsGreyed(ctx, row) ||
                        (row == nullptr && optionId >= kRemoteOptionFirst && optionId <= kRemoteOptionLast &&
                         CtxGetItemValue(ctx, item::kdmOutputOptionTypeRemote) == 0);
    const bool on = OptionIsOn(ctx, row);
    const std::uint16_t picture = on ? (greyed ? kPictureOnGrey : kPictureOn) : (greyed ? kPictureOffGrey : kPictureOff);
    WCHAR text[kScratchTextChars] = {};
    ResLoadString(ctx, optionId, text, kScratchTextChars, 0);
    SIZE size{};
    CtlMeasureText(item->hDC, nullptr, &size);
    // The device context belongs to the list, so the background colour is put back once the entry
    // is drawn.
    const COLORREF oldBack = SetBkColor(item->hDC, GetSysColor(greyed ? COLOR_BTNFACE : COLOR_WINDOW));
    CtlDrawEntryText(ctx, page, control, item, text, 2 * size.cy, greyed ? COLOR_GRAYTEXT : COLOR_MENUTEXT, picture);
    SetBkColor(item->hDC, oldBack);
  }
  // Stands outside the test above so that focus-only actions and entries without an option id
  // still get their mark.
  FocusMark(item);
  return 1;
}

// The rows have to go first, because InitTrayList returns at once when the list still has any.
// Deleting the items leaves the columns in place, and MakeColumns then does not add them again.
void RebuildTrayList(SettingsContext* ctx, PageDescriptor* page) {
  ControlEntry* list = Find(ctx, page, kTrayList);
  if (list == nullptr || list->hwnd == nullptr) return;
  SendMessageW(list->hwnd, LVM_DELETEALLITEMS, 0, 0);
  CtlInitControl(ctx, page, list);
}

// A click or a blank toggles the selected option when its row lets it; the
// list's command step, the sheet's changed mark and the page refresh follow
// in every case.
std::uint32_t ToggleOption(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control) {
  // LB_GETCURSEL gives a negative result when nothing is selected. The option id is then 0,
  // OptionFindRow returns null, and nothing is toggled.
  const LRESULT selected = SendMessageW(control->hwnd, LB_GETCURSEL, 0, 0);
  const auto optionId = selected >= 0 ? static_cast<std::uint16_t>(SendMessageW(
                                            control->hwnd, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0))
                                      : std::uint16_t{0};
  const OptionComboRow* row = OptionFindRow(optionId);
  if (row != nullptr && (control->state & kDisabledBits) == 0 && !OptionIsGreyed(ctx, row)) {
    // The new state is the opposite of what the context holds now, so the tick on screen plays no
    // part.
    OptionSwitch(ctx, row, !OptionIsOn(ctx, row));
    // Has to follow OptionSwitch, because it judges the dependents by the new state. The returned
    // flags speak only for the rows it picked, which is why the toggled row's own repaint and
    // rebuild marks are tested beside them.
    const std::uint32_t flags = OptionApplyDependents(ctx, row);
    if (row->repaint != 0 || (flags & kOptionRepaintOptions) != 0) Repaint(control);
    if (row->rebuild != 0 || (flags & kOptionRebuildTrays) != 0) RebuildTrayList(ctx, page);
  }
  UiSetControlValue(ctx, control, 0);
  CtlOnCommand(ctx, page, control, kListSelChange, 0);
  TellSheet(page);
  DlgRefreshPage(ctx, page, 0);
  return 0;
}

// ---- Tray list 2166 ----

// The editors show tray n's paper, media, feed and lock.
void LoadEditors(SettingsContext* ctx, PageDescriptor* page, int bit) {
  // A tray without per-tray items leaves the editors with their old values; OptionStateEvent greys
  // them in that case.
  if (bit < 0) return;
  struct Editor {
    std::uint16_t control;
    std::uint64_t value;
  };
  const bool orient = CtxGetItemValue(ctx, TrayItem(kTrayOrientFirst, bit)) != 0;
  const Editor editors[] = {
      {kTrayPaper, CtxGetItemValueId(ctx, TrayItem(kTrayPaperFirst, bit))},
      {kTrayMedia, CtxGetItemValueId(ctx, TrayItem(kTrayMediaFirst, bit))},
      {kFeedShort, orient ? kFeedLong : kFeedShort},
      {kTrayLock, CtxGetItemValue(ctx, TrayItem(kTrayLockFirst, bit)) != 0 ? 1u : 0u},
  };
  for (const Editor& e : editors) {
    // An editor the page does not have is skipped.
    if (ControlEntry* editor = Find(ctx, page, e.control)) UiSetControlValue(ctx, editor, e.value);
  }
}

// The four columns, each a quarter of the list's width, made once: their
// titles do not change while the dialog is open.
void MakeColumns(SettingsContext* ctx, HWND list) {
  // The width of a missing column is 0, so a positive width shows that the columns were made
  // earlier.
  if (SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0) > 0) return;
  RECT client{};
  GetClientRect(list, &client);
  WCHAR title[kScratchTextChars] = {};
  for (int i = 0; i < kColumns; ++i) {
    ResLoadString(ctx, kColumnTitleFirst + static_cast<std::uint32_t>(i), title, kScratchTextChars, 0);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    // Integer division: a client width of 403 gives four columns of 100 and leaves 3 pixels free
    // at the right.
    column.cx = (client.right - client.left) / kColumns;
    column.pszText = title;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
  }
}

// Fills the list from the choices of the control's node, brings each tray's field item into line
// with what the rules allow, and selects the first tray listed. It does nothing when the list
// already has rows or while refreshGuard is set, so a refill must go through RebuildTrayList.
std::uint32_t InitTrayList(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control) {
  UiRecord* record = UiRecordOf(ctx);
  if (control->hwnd == nullptr || SendMessageW(control->hwnd, LVM_GETITEMCOUNT, 0, 0) > 0 ||
      (record != nullptr && record->refreshGuard != 0)) {
    return 1;
  }
  MakeColumns(ctx, control->hwnd);
  // A starting value for the case that no choice gets through the loop; the first tray listed
  // replaces it.
  UiSetControlValue(ctx, control, kFirstTrayValue);
  const auto* node = static_cast<const ItemNode*>(control->node);
  bool first = true;
  int row = 0;
  WCHAR text[kScratchTextChars] = {};
  for (const void* choice = node != nullptr ? MdlNodeData(node) : nullptr; choice != nullptr;
       choice = MdlNextOptionNode(node, static_cast<const ChoiceEntry*>(choice))) {
    const std::uint16_t value = UiResolveOptionValue(node, choice, nullptr);
    // A value of 0 ends the whole walk, it does not merely skip one choice.
    if (value == 0) break;
    const int bit = TrayBit(value);
    const std::uint16_t field = bit >= 0 ? TrayItem(kTrayFieldFirst, bit) : 0;
    const bool present = field != 0 && CtxFindItem(ctx, field) != nullptr;
    // A tray the rules disable is not fitted; one without a field item is
    // listed but not marked.
    if (RuleIsDisabled(node, value, ctx) != 0) {
      // Written only when the field holds 1, so a field that is already 0 is not set again. The
      // tray then gets no row.
      if (present && CtxGetItemValue(ctx, field) == 1) CtxSetItemValue(ctx, field, 0);
      continue;
    }
    // Set before the row is inserted as selected. Should the insertion report a selection change,
    // TrayNotify finds the same value already stored and stops there.
    if (first) UiSetControlValue(ctx, control, value);
    ResLoadString(ctx, value, text, kScratchTextChars, 0);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    // Counts only the rows inserted, so disabled trays leave no gaps in the numbering.
    item.iItem = row++;
    item.pszText = text;
    // The tray's value id travels with the row; DrawTray and TrayNotify read it back to find the
    // per-tray items.
    item.lParam = value;
    item.stateMask = LVIS_SELECTED;
    item.state = first ? LVIS_SELECTED : 0;
    SendMessageW(control->hwnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    if (present && CtxGetItemValue(ctx, field) == 0) CtxSetItemValue(ctx, field, 1);
    first = false;
  }
  // Waits until the loop is over, when the list's value is final.
  LoadEditors(ctx, page, TrayBit(UiGetControlValue(ctx, control)));
  return 1;
}

// One column's text, clipped and opaque, vertically centred by the height
// of the tray text.
void ColumnText(HDC dc, const RECT& cell, const WCHAR* text, int top) {
  // Relies on a closing zero; the buffers DrawTray passes start out zeroed, so a text never loaded
  // has length 0.
  int length = 0;
  while (text[length] != 0) ++length;
  // ETO_OPAQUE fills the whole cell even for an empty text, which wipes what was drawn there
  // before, and ETO_CLIPPED keeps a long text out of the next column.
  ExtTextOutW(dc, cell.left + 2, top, ETO_CLIPPED | ETO_OPAQUE, &cell, text, static_cast<UINT>(length), nullptr);
}

// Draws a whole row, all four columns, in one call. Only the name and the tray value come from the
// list view; paper, media and feed are read from the context, so EditorCommand needs just a
// repaint to show an edit.
std::uint32_t DrawTray(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::int64_t lParam) {
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  if (item == nullptr) return 1;
  if (IsDrawAction(item)) {
    HDC dc = item->hDC;
    const bool greyed = (control->state & kDisabledBits) != 0;
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    // Disabled wins over selected: a selected row in a disabled list is drawn grey, without the
    // highlight.
    const int back = greyed ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
    const int fore = greyed ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
    WCHAR tray[kScratchTextChars] = {};
    LVITEMW row{};
    row.mask = LVIF_TEXT | LVIF_PARAM;
    row.iItem = static_cast<int>(item->itemID);
    row.pszText = tray;
    row.cchTextMax = kScratchTextChars;
    SendMessageW(control->hwnd, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&row));
    // Item data is looked up before use: a tray without per-tray items shows
    // only its name.
    const int bit = TrayBit(static_cast<std::uint64_t>(row.lParam));
    WCHAR paper[kScratchTextChars] = {};
    WCHAR media[kScratchTextChars] = {};
    bool orient = false;
    if (bit >= 0) {
      ResLoadString(ctx, static_cast<std::uint32_t>(CtxGetItemValueId(ctx, TrayItem(kTrayPaperFirst, bit))), paper,
                    kScratchTextChars, 0);
      ResLoadString(ctx, static_cast<std::uint32_t>(CtxGetItemValueId(ctx, TrayItem(kTrayMediaFirst, bit))), media,
                    kScratchTextChars, 0);
      orient = CtxGetItemValue(ctx, TrayItem(kTrayOrientFirst, bit)) != 0;
    }
    const COLORREF oldBack = SetBkColor(dc, GetSysColor(back));
    const COLORREF oldText = SetTextColor(dc, GetSysColor(fore));
    SIZE size{};
    CtlMeasureText(dc, tray[0] != 0 ? tray : nullptr, &size);
    // Centres the text: in a row 20 pixels high with text of 14, it starts 3 pixels below the
    // row's top.
    const int top = item->rcItem.top + ((item->rcItem.bottom - item->rcItem.top) - size.cy) / 2;
    RECT cell = item->rcItem;
    for (int c = 0; c < kColumns; ++c) {
      // The width is asked for at each draw, so the cells follow columns the user has resized.
      // Each cell starts where the previous one ended.
      cell.right = cell.left + static_cast<int>(SendMessageW(control->hwnd, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0));
      if (c == 2) {
        // The feed picture is drawn transparent, so the cell is first filled with the row's
        // background. A tray without per-tray items keeps this blank cell.
        ExtTextOutW(dc, cell.left, cell.top, ETO_OPAQUE, &cell, u"", 0, nullptr);
        if (bit >= 0) {
          const bool otherFeed = CtxGetItemValue(ctx, item::kdmMachineTypeFeed) == 1;
          // The picture depends on both the tray's orientation and kdmMachineTypeFeed: equal gives
          // 6194, different gives 6193. With orientation 0 and a feed type of 1 the two differ, so
          // 6193 is shown.
          const std::uint16_t picture = static_cast<std::uint16_t>(kPictureFeed + (orient == otherFeed ? 1 : 0));
          // The picture's place is given within the cell: two pixels in,
          // centred on the row.
          PicComposite(ctx, page, control, dc, &cell, 2, (cell.bottom - cell.top) / 2, PicById(picture),
                       kPicTransparent | kPicCentreY, 1);
        }
      } else {
        ColumnText(dc, cell, c == 0 ? tray : c == 1 ? paper : media, top);
      }
      cell.left = cell.right;
    }
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
  }
  FocusMark(item);
  return 1;
}

// A newly selected row becomes the list's value and loads its tray into the
// editors.
std::uint32_t TrayNotify(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::int64_t lParam) {
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
  if (change == nullptr || change->hdr.code != LVN_ITEMCHANGED) return 1;
  UcfNotifySettingsChanged(ctx);
  // Moving the selection also reports the row that loses it; only the row gaining it goes on from
  // here.
  if ((change->uNewState & LVIS_SELECTED) == 0) return 1;
  LVITEMW row{};
  row.mask = LVIF_PARAM;
  row.iItem = change->iItem;
  if (SendMessageW(control->hwnd, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&row)) == FALSE) return 1;
  const auto value = static_cast<std::uint64_t>(row.lParam);
  // Stops for a value without a tray row, and for the tray already current, whose editors are
  // loaded.
  if (TrayRowOfCode(static_cast<std::uint32_t>(value))->valueId == 0 || value == UiGetControlValue(ctx, control)) {
    return 1;
  }
  // The list's value moves before the editors are loaded, because EditorCommand finds its tray
  // through that value and an edit must go to the new tray.
  UiSetControlValue(ctx, control, value);
  LoadEditors(ctx, page, TrayBit(value));
  DlgRefreshPage(ctx, page, 0);
  return 1;
}

// ---- The selected tray's editors ----

std::uint32_t EditorCommand(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::uint32_t message,
                            std::uint64_t wParam, std::int64_t lParam) {
  // The tray is looked up on every call, so an edit goes to whichever tray is current. Without
  // per-tray items bit is -1 and no tray item is written, though the control's own command step
  // still runs.
  const int bit = SelectedTray(ctx, page);
  ControlEntry* list = Find(ctx, page, kTrayList);
  switch (control->controlId) {
    case kTrayPaper:
    case kTrayMedia:
      // Other combo box notices, such as opening the list or moving the focus, are not taken.
      if (message != WM_COMMAND || HIWORD(wParam) != CBN_SELCHANGE) return 0;
      // Must come before the value is read back below, so that the tray item gets the new choice.
      CtlOnCommand(ctx, page, control, wParam, lParam);
      if (bit >= 0) {
        SetTrayValueId(ctx, TrayItem(control->controlId == kTrayPaper ? kTrayPaperFirst : kTrayMediaFirst, bit),
                       UiGetControlValue(ctx, control));
      }
      Repaint(list);
      return 1;
    case kFeedShort:
    case kFeedLong: {
      if (message == WM_COMMAND) CtlOnCommand(ctx, page, control, wParam, lParam);
      if (bit >= 0) {
        const std::uint16_t orient = TrayItem(kTrayOrientFirst, bit);
        const std::uint64_t v = UiGetControlValue(ctx, control) == kFeedShort ? 0 : 1;
        // A paint also gets here and writes only when the item differs from the button. Without
        // that test each paint of a button would set the item and invalidate the tray list again.
        if (CtxFindItem(ctx, orient) != nullptr && (message == WM_COMMAND || CtxGetItemValue(ctx, orient) != v)) {
          CtxSetItemValue(ctx, orient, v);
          Repaint(list);
        }
      }
      if (message != WM_COMMAND) return 0;
      TellSheet(page);
      DlgRefreshPage(ctx, page, 1);
      return 1;
    }
    default:  // kTrayLock
      if (message != WM_COMMAND) return 0;
      CtlOnCommand(ctx, page, control, wParam, lParam);
      if (bit >= 0) {
        const std::uint16_t lock = TrayItem(kTrayLockFirst, bit);
        // Stores 0 or 1 whatever nonzero value the control holds, which matches what LoadEditors
        // puts back.
        if (CtxFindItem(ctx, lock) != nullptr) CtxSetItemValue(ctx, lock, UiGetControlValue(ctx, control) != 0 ? 1 : 0);
      }
      Repaint(list);
      return 1;
  }
}

// After the button's own command step, everything that may show old settings is brought up to
// date: the option list by a repaint, and the tray list by a rebuild, since its set of rows can
// change.
std::uint32_t DefaultButton(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::uint64_t wParam,
                            std::int64_t lParam) {
  CtlOnCommand(ctx, page, control, wParam, lParam);
  TellSheet(page);
  Repaint(Find(ctx, page, kOptionList));
  RebuildTrayList(ctx, page);
  DlgRefreshPage(ctx, page, 1);
  return 1;
}

}  // namespace

const TrayBitRow* TrayRowOfCode(std::uint32_t valueId) { return UcfTrayRowOfCode(valueId); }

// Lets only the options page through; the last argument is not used.
std::uint32_t OptionControlHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                std::uint32_t message, std::uint64_t wParam, std::int64_t lParam, void*) {
  if (page == nullptr || page->pageId != kOptionPageId) return 0;
  return OptionDialogHook(ctx, page, control, message, wParam, lParam);
}

std::uint32_t OptionDialogHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                               std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
  if (ctx == nullptr || page == nullptr || control == nullptr) return 0;
  // For these two messages the low word of wParam names the control that sent them, so one meant
  // for another control is turned away here.
  if ((message == WM_COMMAND || message == WM_NOTIFY) && LOWORD(wParam) != control->controlId) return 0;
  const auto id = static_cast<std::uint16_t>(control->controlId);
  if (id == kOptionList) {
    if (message == WM_DRAWITEM) return DrawOption(ctx, page, control, lParam);
    // By the time the button is released the list box has moved its selection to the clicked row,
    // which ToggleOption then reads.
    if (message == WM_LBUTTONUP || (message == WM_CHAR && wParam == ' ')) return ToggleOption(ctx, page, control);
    return 0;
  }
  if (id == kTrayList) {
    switch (message) {
      case WM_INITDIALOG:
        return InitTrayList(ctx, page, control);
      case WM_DRAWITEM:
        return DrawTray(ctx, page, control, lParam);
      case WM_NOTIFY:
        return TrayNotify(ctx, page, control, lParam);
      case WM_COMMAND:
        // Taken without any action; selection changes come in through WM_NOTIFY.
        return 1;
      default:
        return 0;
    }
  }
  // Paint messages are let in for the feed buttons only, so that the tray's orientation can be
  // matched to the button shown.
  if (IsTrayEditor(id) && (message == WM_COMMAND || (message == WM_PAINT && (id == kFeedShort || id == kFeedLong)))) {
    return EditorCommand(ctx, page, control, message, wParam, lParam);
  }
  if (id == kDefaultButton && message == WM_COMMAND) return DefaultButton(ctx, page, control, wParam, lParam);
  return 0;
}

// Answers the question whether a control is locked, and only for the tray editors of the options
// page. The payload is examined after the code has matched, since for other codes it may be
// another type.
std::uint32_t OptionStateEvent(SettingsContext* ctx, std::uint32_t code, void* payload, void*) {
  auto* query = static_cast<UcfControlLockEvent*>(payload);
  if (code != UcfEvControlLock || query == nullptr || query->control == nullptr || query->page == nullptr ||
      query->page->pageId != kOptionPageId || !IsTrayEditor(static_cast<std::uint16_t>(query->control->controlId))) {
    return 0;
  }
  // A tray with per-tray items can be edited, so the decision is left to others.
  if (SelectedTray(ctx, query->page) >= 0) return 0;
  // Both disabled bits are cleared before the grey one is set, so no earlier state is mixed in;
  // the other bits of the state are kept.
  query->control->state = static_cast<std::uint16_t>((query->control->state & ~kDisabledBits) | (1u << kControlStateGreyShift));
  query->handled = 1;
  return 1;
}
