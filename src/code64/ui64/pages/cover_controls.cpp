// Row 4's UI hook: the cover dialogs' tray combos with the default-tray
// suffix, the chapter dialog's and the covers page's chapter lists, the
// chapter tray combo, the page edit, the owner-drawn tray labels and the
// chapters switch's warning.
#include <iterator>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/jobsettings/chapter_list.h"
#include "code64/settings/jobsettings/public_fields.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/pages/cover_module.h"
#include "code64/ui64/pages/cover_tray_labels.h"
#include "code64/ui64/sheet/list_controls.h"
#include "code64/ui64/sheet/messages.h"
#include "code64/ui64/sheet/offered_values.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/ui_hooks.h"

namespace {

constexpr std::uint64_t kSourceAutomatic = 7;
constexpr std::uint16_t kTextSourceInChapter = 10074;

// A cover dialog's tray combo: the default-tray item, its bit of the
// bidirectional byte and the suffix string.
struct DefaultTrayCombo {
  std::uint16_t controlId;
  std::uint16_t defaultTrayItem;
  BYTE bidiBit;
  std::uint16_t suffixId;
};
constexpr DefaultTrayCombo kDefaultTrayCombos[] = {
    {2440, 10276, 0x01, 916},  // front cover
    {2752, 10276, 0x01, 916},  // back cover
    {2443, 10277, 0x02, 911},  // separator sheets
    {2846, 10288, 0x40, 919},  // reverse cover
};

// The chapter default trays 1 to 3: their item, bidirectional bit, mask of
// trays reserved for the chapter separator, and suffix.
struct ChapterDefaultTray {
  std::uint16_t defaultTrayItem;
  BYTE bidiBit;
  std::uint16_t reservedMaskItem;
  std::uint16_t suffixId;
};
constexpr ChapterDefaultTray kChapterDefaultTrays[] = {
    {10278, 0x04, 10285, 912},
    {10279, 0x08, 10286, 913},
    {10280, 0x10, 10287, 914},
};

// An entry's text: the value's string, and with a suffix three blanks and
// the suffix string. The longest: two strings of the scratch size and the
// blanks.
constexpr int kEntryChars = 2 * kScratchTextChars + 4;
void EntryText(SettingsContext* ctx, std::uint16_t valueId, std::uint16_t suffixId, WCHAR* text) {
  ResLoadString(ctx, valueId, text, kScratchTextChars, 0);
  if (suffixId == 0) return;
  WCHAR* end = text;
  while (*end != 0) ++end;
  for (int i = 0; i < 3; ++i) *end++ = u' ';
  ResLoadString(ctx, suffixId, end, kScratchTextChars, 0);
}

void AddEntry(ControlEntry* control, const WCHAR* text, std::uint16_t valueId) {
  const LRESULT i = SendMessageW(control->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  if (i >= 0) SendMessageW(control->hwnd, CB_SETITEMDATA, static_cast<WPARAM>(i), valueId);
}

// Whether tray bit n is set in a 32-bit mask item; tray bits from 32 on are
// never in one.
bool MaskHolds(SettingsContext* ctx, std::uint16_t maskItem, std::uint32_t bit) {
  return bit < 32 && ((CtxGetItemValue(ctx, maskItem) >> bit) & 1u) != 0;
}

// The suffix of a chapter tray entry: the first chapter default tray that is
// the tray (while the device reported it) or whose separator mask holds it.
std::uint16_t ChapterSuffix(SettingsContext* ctx, std::uint64_t stored, std::uint32_t bit) {
  const BYTE bidi = CtxGetBidiFunc(ctx);
  const auto trayMax =
      static_cast<std::int64_t>(static_cast<std::int32_t>(CtxGetItemValue(ctx, item::wdmChapterTrayMax)));
  for (std::size_t k = 0; k < std::size(kChapterDefaultTrays); ++k) {
    const ChapterDefaultTray& d = kChapterDefaultTrays[k];
    const std::uint64_t defaultTray =
        trayMax > static_cast<std::int64_t>(k) ? CtxGetItemValue(ctx, d.defaultTrayItem) : 0;
    const bool isDefault = stored == defaultTray && (bidi & d.bidiBit) != 0;
    if (isDefault || MaskHolds(ctx, d.reservedMaskItem, bit)) return d.suffixId;
  }
  return 0;
}

// Whether an entry in use takes the document's paper source.
bool ChapterUsesDocumentSource(SettingsContext* ctx) {
  const std::uint64_t source = CtxGetItemValue(ctx, item::dmDefaultSource);
  for (std::int32_t i = 0; i < ChapterGetCount(ctx); ++i) {
    const ChapterEntry* e = UcfGetChapterEntry(ctx, i);
    if (e == nullptr) break;
    if (e->tray == source) return true;
  }
  return false;
}

// The chapters switch newly ticked with chapters in the list: a warning when
// one of them takes the document's source (not automatic selection).
void WarnSourceInChapters(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control) {
  const bool ticked = page->hwnd != nullptr && IsDlgButtonChecked(page->hwnd, kChapterSwitch) == BST_CHECKED;
  if (!ticked || UiGetControlValue(ctx, control) != 0) return;
  if (CtxGetItemValue(ctx, item::dmDefaultSource) == kSourceAutomatic || ChapterGetCount(ctx) <= 0) return;
  if (ChapterUsesDocumentSource(ctx)) DlgWarn(ctx, page->hwnd, kTextSourceInChapter);
}

bool IsChapterList(const ControlEntry* control) {
  return control->controlId == kChapterList || control->controlId == kChapterViewList;
}

}  // namespace

int TrayFillDefaultCombo(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                         std::uint16_t defaultTrayItem, BYTE bidiBit, std::uint16_t suffixId) {
  if (control->item == nullptr || control->hwnd == nullptr) return 1;
  SendMessageW(control->hwnd, CB_RESETCONTENT, 0, 0);
  const bool known = (CtxGetBidiFunc(ctx) & bidiBit) != 0;
  const std::uint64_t defaultTray = CtxGetItemValue(ctx, defaultTrayItem);
  WCHAR text[kEntryChars];
  CtlForEachOfferedValue(ctx, control, [&](std::uint16_t valueId) {
    const bool marked = known && CtxMapIdToValue(ctx, control->item, valueId) == defaultTray;
    EntryText(ctx, valueId, marked ? suffixId : 0, text);
    AddEntry(control, text, valueId);
  });
  CtlComboSelectValue(ctx, page, control);
  return 1;
}

int ChapterFillTrayCombo(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control) {
  if (control->item == nullptr || control->hwnd == nullptr) return 1;
  SendMessageW(control->hwnd, CB_RESETCONTENT, 0, 0);
  WCHAR text[kEntryChars];
  CtlForEachOfferedValue(ctx, control, [&](std::uint16_t valueId) {
    const std::uint64_t stored = CtxMapIdToValue(ctx, control->item, valueId);
    EntryText(ctx, valueId, ChapterSuffix(ctx, stored, UcfTrayBitOfCode(valueId)), text);
    AddEntry(control, text, valueId);
  });
  CtlComboSelectValue(ctx, page, control);
  return 1;
}

int ChapterFillList(SettingsContext* ctx, PageDescriptor*, ControlEntry* control) {
  if (control->hwnd == nullptr) return 1;
  SendMessageW(control->hwnd, LB_RESETCONTENT, 0, 0);
  UcfNotifySettingsChanged(ctx);
  const std::int32_t rows = UcfChapterCapacity(ctx);
  for (std::int32_t i = 0; i < rows; ++i) {
    SendMessageW(control->hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kChapterRowPlaceholder));
  }
  SendMessageW(control->hwnd, LB_SETCURSEL, 0, 0);
  InvalidateRect(control->hwnd, nullptr, TRUE);
  return 1;
}

std::uint32_t CoverDialogHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                              std::uint32_t message, std::uint64_t wParam, std::int64_t) {
  if (message == kHookCommand && LOWORD(wParam) != control->controlId) return 0;
  if (message == kHookInitControl) {
    for (const DefaultTrayCombo& c : kDefaultTrayCombos) {
      if (c.controlId != control->controlId) continue;
      return static_cast<std::uint32_t>(
          TrayFillDefaultCombo(ctx, page, control, c.defaultTrayItem, c.bidiBit, c.suffixId));
    }
  }
  return static_cast<std::uint32_t>(CoverPaintTrayLabel(ctx, page, control, message));
}

std::uint32_t ChapterControlHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                 std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
  if (IsChapterList(control)) {
    if (message == WM_DRAWITEM) {
      ChapterDrawRow(ctx, page, control, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return 1;
    }
    if (message == kHookInitControl) return static_cast<std::uint32_t>(ChapterFillList(ctx, page, control));
    if (message == kHookCommand && HIWORD(wParam) == LBN_SELCHANGE) DlgRefreshPage(ctx, page, 1);
    return 0;
  }
  switch (control->controlId) {
    case kChapterPageEdit:
      if (message == kHookInitControl && page->pageId == kPageChapter) UiSetControlText(ctx, kChapterPageEdit, u"");
      return 0;
    case kChapterTrayCombo:
      return message == kHookInitControl ? static_cast<std::uint32_t>(ChapterFillTrayCombo(ctx, page, control)) : 0;
    case kChapterSwitch:
      if (message == kHookCommand && LOWORD(wParam) == kChapterSwitch) WarnSourceInChapters(ctx, page, control);
      return 0;
    default:
      return static_cast<std::uint32_t>(CoverPaintTrayLabel(ctx, page, control, message));
  }
}

std::uint32_t CoverControlHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                               std::uint32_t message, std::uint64_t wParam, std::int64_t lParam, void*) {
  if (ctx == nullptr || page == nullptr || control == nullptr) return 0;
  switch (page->pageId) {
    case kPageCover:
    case kPageMark:
    case kPageBackCover:
    case kPageReverseCover:
      return CoverDialogHook(ctx, page, control, message, wParam, lParam);
    case kPageCoversChapters:
    case kPageChapter:
      return ChapterControlHook(ctx, page, control, message, wParam, lParam);
    default:
      return 0;
  }
}
