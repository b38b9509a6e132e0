// Combo boxes bound to an item (types 43 and 48): the values the rules do
// not disable as entries, the item's value selected, a choice set through
// the value-change flow or refused when the rules grey it, and the owner
// drawing of the drop-down lists.
#include <string>
#include <string_view>
#include <vector>

#include "code64/settings/context/item_types.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/list_controls.h"
#include "code64/ui64/sheet/offered_values.h"
#include "code64/ui64/sheet/pictures.h"
#include "code64/ui64/sheet/tooltips.h"
#include "code64/ui64/sheet/value_bitmaps.h"
#include "code64/ui64/sheet/value_change.h"

namespace {

bool IsSixteenBit(const SettingsItem* item) {
  const ValueKind kind = ItemTypeKind(item->type);
  return kind == ValueKind::Signed16 || kind == ValueKind::Unsigned16;
}

// The first entry whose item data is the value (16-bit kinds compared as
// 16-bit numbers); -1 when none.
LRESULT FindEntry(HWND combo, std::uint64_t value, bool sixteenBit) {
  const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const auto data = static_cast<std::uint64_t>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
    if (sixteenBit ? static_cast<std::uint16_t>(data) == static_cast<std::uint16_t>(value) : data == value) return i;
  }
  return -1;
}

// Selects the entry of the item's value; keep: a value no entry carries
// leaves the selection as it is.
void SelectItemValue(SettingsContext* ctx, ControlEntry* control, bool keep) {
  const LRESULT i = FindEntry(control->hwnd, CtxReadItemValueId(ctx, control->item), IsSixteenBit(control->item));
  if (i < 0) {
    if (!keep) SendMessageW(control->hwnd, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    return;
  }
  if (SendMessageW(control->hwnd, CB_GETCURSEL, 0, 0) != i) SendMessageW(control->hwnd, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
}

// The entries of a fill: each offered value with its text, in the order
// offered; the texts one after another in one string, each ending in a null.
struct ComboEntries {
  std::vector<std::uint16_t> values;
  std::vector<std::size_t> ends;
  std::u16string texts;
  void Add(std::uint16_t value, const WCHAR* text) {
    values.push_back(value);
    texts += text;
    ends.push_back(texts.size());
    texts += u'\0';
  }
  std::size_t Begin(std::size_t k) const { return k == 0 ? 0 : ends[k - 1] + 1; }
  std::u16string_view Text(std::size_t k) const {
    return std::u16string_view(texts).substr(Begin(k), ends[k] - Begin(k));
  }
  const WCHAR* TerminatedText(std::size_t k) const { return texts.c_str() + Begin(k); }
};

// Whether the list is compared with the entries before it is filled again:
// an owner-drawn, unsorted list with its strings, whose refill would draw
// its selected entry again. A list drawn by the system is simply filled
// again, which costs no more than comparing it.
bool ComparedBeforeFill(HWND combo) {
  const auto style = static_cast<DWORD>(GetWindowLongW(combo, GWL_STYLE));
  return (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0 && (style & CBS_HASSTRINGS) != 0 &&
         (style & CBS_SORT) == 0;
}

// Whether the list already is what emptying and filling it with the entries
// would leave: scrolled to its top, its entries carrying the same values and
// texts in the same order. Such a list is kept, so a refresh that offers
// what the list shows draws no entry again.
bool HoldsEntries(HWND combo, const ComboEntries& entries) {
  if (SendMessageW(combo, CB_GETCOUNT, 0, 0) != static_cast<LRESULT>(entries.values.size())) return false;
  if (!entries.values.empty() && SendMessageW(combo, CB_GETTOPINDEX, 0, 0) != 0) return false;
  std::u16string text;
  for (std::size_t k = 0; k < entries.values.size(); ++k) {
    const auto i = static_cast<WPARAM>(k);
    if (static_cast<ULONG_PTR>(SendMessageW(combo, CB_GETITEMDATA, i, 0)) != entries.values[k]) return false;
    const std::u16string_view want = entries.Text(k);
    if (SendMessageW(combo, CB_GETLBTEXTLEN, i, 0) != static_cast<LRESULT>(want.size())) return false;
    text.assign(want.size() + 1, u'\0');
    if (SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data())) !=
            static_cast<LRESULT>(want.size()) ||
        std::u16string_view(text.data(), want.size()) != want) {
      return false;
    }
  }
  return true;
}

// Empties the list and adds the entries; the index of the first entry of
// the item's value, or -1. An entry the list refuses is left out.
template <typename ForEachEntry>
LRESULT FillEntries(HWND combo, std::uint64_t current, bool sixteenBit, ForEachEntry forEach) {
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  LRESULT selected = -1;
  forEach([&](std::uint16_t value, const WCHAR* text) {
    const LRESULT i = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (i < 0) return;
    SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(i), value);
    const bool match = sixteenBit ? value == static_cast<std::uint16_t>(current) : value == current;
    if (match && selected < 0) selected = i;
  });
  return selected;
}

int OnSelChange(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr || page == nullptr || record->currentPage != page->pageId) return 0;
  const std::uint64_t old = UiGetControlValue(ctx, control);
  const LRESULT selected = SendMessageW(control->hwnd, CB_GETCURSEL, 0, 0);
  if (selected < 0) return 0;
  const auto value =
      static_cast<std::uint16_t>(SendMessageW(control->hwnd, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
  if (CtlRefusesValue(ctx, control, value)) {
    CtlShowRefusal(ctx, control);
    const LRESULT former = FindEntry(control->hwnd, old, IsSixteenBit(control->item));
    SendMessageW(control->hwnd, CB_SETCURSEL, static_cast<WPARAM>(former), 0);
    return 1;
  }
  if (value == old) {
    DlgOnValueChanged(ctx, page, control, 0, 0);
    return 1;
  }
  DlgSetControlValue(ctx, page, control, value);
  // An alert or a module refused or altered the choice: the modules hear of
  // the control's own change.
  if (UiGetControlValue(ctx, control) != value) {
    UcfControlOwnChangeEvent event{control};
    UcfSendEvent(ctx, UcfEvControlOwnChange, &event);
  }
  return 1;
}

// While the list is down, the highlighted entry's tip at the list's right
// edge, level with the entry.
void ShowEntryTip(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, const DRAWITEMSTRUCT* item) {
  if (page == nullptr || page->hwnd == nullptr || SendMessageW(control->hwnd, CB_GETDROPPEDSTATE, 0, 0) == 0) return;
  RECT dropped{};
  SendMessageW(control->hwnd, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  POINT at{dropped.right, 0};
  ScreenToClient(page->hwnd, &at);
  POINT entry{0, item->rcItem.top};
  MapWindowPoints(control->hwnd, page->hwnd, &entry, 1);
  DlgShowTooltip(ctx, control, page->hwnd, at.x, entry.y, static_cast<int>(item->itemID));
}

void DrawEntry(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, const DRAWITEMSTRUCT* item) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr) return;
  const int index = static_cast<int>(item->itemID);
  CtlReadEntryText(control->hwnd, true, index, record->textBuffer, kUiTextChars);
  const bool disabled = CtlIsGreyed(control);
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  const int background = disabled ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
  const COLORREF oldBack = SetBkColor(item->hDC, GetSysColor(background));
  CtlFillRect(item->hDC, &item->rcItem, GetSysColor(background));
  if (selected && index >= 0) ShowEntryTip(ctx, page, control, item);
  const int textColour = disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
  const auto value = static_cast<std::uint16_t>(item->itemData);
  const int height = item->rcItem.bottom - item->rcItem.top;
  if (index >= 0 && CtlIsGreyedValue(ctx, control, value, true)) {
    CtlDrawEntryText(ctx, page, control, item, record->textBuffer, height, COLOR_GRAYTEXT,
                     static_cast<std::uint16_t>(CtlRefusalOf(control)->iconBitmapId));
  } else if (const std::uint16_t picture = index >= 0 ? CtlGetValueBitmap(control, value) : 0) {
    CtlDrawEntryText(ctx, page, control, item, record->textBuffer, height, textColour, picture);
  } else {
    CtlDrawEntryText(ctx, page, control, item, record->textBuffer, 0, textColour, 0);
  }
  SetBkColor(item->hDC, oldBack);
}

}  // namespace

int CtlComboInit(SettingsContext* ctx, PageDescriptor*, ControlEntry* control) {
  UiRecord* record = UiRecordOf(ctx);
  if (control == nullptr || control->item == nullptr || control->hwnd == nullptr || record == nullptr) return 0;
  // The entry of the item's value is noted while filling: selecting it is
  // the selection CtlComboSelectValue makes, without a second walk. Each
  // value shows its own text; the text lists decorate theirs.
  const std::uint64_t current = CtxReadItemValueId(ctx, control->item);
  const bool sixteenBit = IsSixteenBit(control->item);
  auto offered = [&](auto take) {
    CtlForEachOfferedValue(ctx, control, [&](std::uint16_t value) {
      ResLoadString(ctx, value, record->textBuffer, kUiTextChars, 0);
      take(value, record->textBuffer);
    });
  };
  LRESULT selected = -1;
  if (!ComparedBeforeFill(control->hwnd)) {
    selected = FillEntries(control->hwnd, current, sixteenBit, offered);
  } else {
    ComboEntries entries;
    offered([&](std::uint16_t value, const WCHAR* text) {
      const bool match = sixteenBit ? value == static_cast<std::uint16_t>(current) : value == current;
      if (match && selected < 0) selected = static_cast<LRESULT>(entries.values.size());
      entries.Add(value, text);
    });
    if (!HoldsEntries(control->hwnd, entries)) {
      selected = FillEntries(control->hwnd, current, sixteenBit, [&](auto take) {
        for (std::size_t k = 0; k < entries.values.size(); ++k) take(entries.values[k], entries.TerminatedText(k));
      });
    }
  }
  SendMessageW(control->hwnd, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  return 0;
}

void CtlComboSelectValue(SettingsContext* ctx, PageDescriptor*, ControlEntry* control) {
  if (control == nullptr || control->item == nullptr || control->hwnd == nullptr) return;
  SelectItemValue(ctx, control, false);
}

void CtlComboRefresh(SettingsContext* ctx, PageDescriptor*, ControlEntry* control) {
  if (control == nullptr || control->item == nullptr || control->hwnd == nullptr) return;
  if ((control->item->flags & kItemFlagChangedMask) == 0) return;
  SelectItemValue(ctx, control, true);
}

int CtlComboCommand(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, WPARAM wParam, LPARAM) {
  if (control == nullptr || control->hwnd == nullptr) return 0;
  switch (HIWORD(wParam)) {
    case CBN_SELCHANGE:
      return control->item != nullptr ? OnSelChange(ctx, page, control) : 0;
    case CBN_DROPDOWN: {
      const LRESULT selected = SendMessageW(control->hwnd, CB_GETCURSEL, 0, 0);
      if (selected >= 1 && selected <= 3) PostMessageW(control->hwnd, kMsgComboDropped, 0, 0);
      return 0;
    }
    default:
      return 0;
  }
}

int CtlComboMessage(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message, WPARAM,
                    LPARAM lParam) {
  if (control == nullptr || control->hwnd == nullptr || message != WM_DRAWITEM) return 0;
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  if (item == nullptr || item->hDC == nullptr) return 0;
  if ((item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) != 0) DrawEntry(ctx, page, control, item);
  if ((item->itemState & ODS_FOCUS) != 0 || (item->itemAction & ODA_FOCUS) != 0) DrawFocusRect(item->hDC, &item->rcItem);
  return 1;
}
