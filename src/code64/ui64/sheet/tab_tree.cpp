// Tab controls (type 104), which show the controls of one tab page at a
// time, and the tree (type 105) of every page with its controls' values.
#include <string>

#include "code64/settings/context/name_tables.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/list_controls.h"
#include "code64/ui64/sheet/message_format.h"

namespace {

// A class name is at most 256 characters.
constexpr int kClassChars = 257;
// A tree entry: the symbol's name and its value, within the text buffer.
constexpr int kEntryChars = kUiTextChars;
// The value part: the separator and a 32-bit number.
constexpr int kValueChars = 16;

// Gives the control's tab table, or null when there is none; both callers test for null before
// using it.
const TabPages* TabsOf(const ControlEntry* control) {
  return static_cast<const TabPages*>(CtlGetExtraData(control, ExtraKind::Tabs));
}

// Looks the controls up by id in the page window, so an id the dialog does not contain is skipped.
void ShowTabControls(HWND pageWindow, const TabPage& tab, int show) {
  for (std::int16_t k = 0; k < tab.controlCount; ++k) {
    if (HWND window = GetDlgItem(pageWindow, tab.controlIds[k])) ShowWindow(window, show);
  }
}

// Tells by window class, since controls of type 105 may also be list views. A failed class query
// gives n = 0 and so false.
bool IsTreeView(HWND window) {
  WCHAR name[kClassChars] = {};
  const int n = GetClassNameW(window, name, kClassChars);
  return n > 0 && std::u16string(name, static_cast<std::size_t>(n)) == WC_TREEVIEWW;
}

// Copies an 8-bit name widened into the buffer, cut to it.
void Widen(const char* name, WCHAR* out, int capacity) {
  int i = 0;
  // The cast to unsigned char keeps bytes from 0x80 up from being sign-extended: 0xE9 becomes
  // 0x00E9, not 0xFFE9. A null name gives an empty text.
  for (; name != nullptr && name[i] != 0 && i < capacity - 1; ++i) out[i] = static_cast<unsigned char>(name[i]);
  out[i] = 0;
}

// The tree copies the text while it handles the message, so callers can reuse one buffer for each
// entry.
HTREEITEM Insert(HWND tree, HTREEITEM parent, HTREEITEM after, WCHAR* text, SettingsContext* ctx) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = after;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM;
  insert.item.pszText = text;
  insert.item.lParam = reinterpret_cast<LPARAM>(ctx);
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

// "symbol：value", or "none" for a symbol number without a row.
void ControlText(SettingsContext* ctx, const ControlEntry* control, WCHAR* out) {
  const SymbolRow* row = CtxFindSymbol(control->symbol);
  if (row == nullptr) {
    DlgFormatText(out, kEntryChars, u"none", FormatArgs{});
    return;
  }
  Widen(row->name, out, kEntryChars);
  const auto value = static_cast<std::int32_t>(UiGetControlValue(ctx, control));
  FormatArgs args;
  args.kind = FormatArgKind::Numbers;
  args.numbers = &value;
  args.count = 1;
  WCHAR shown[kValueChars];
  // 16 characters are enough: the separator, up to 11 for -2147483648 and the terminator make 13.
  DlgFormatText(shown, kValueChars, u"\uFF1A%d", args);
  std::size_t used = 0;
  while (out[used] != 0) ++used;
  // Appends behind the name and stops one short of the buffer, leaving room for the terminator.
  // With a five-letter name and value 12, three characters go to positions 5 to 7 and the zero to
  // 8.
  for (std::size_t i = 0; shown[i] != 0 && used < kEntryChars - 1; ++i) out[used++] = shown[i];
  out[used] = 0;
}

}  // namespace

// Expects an empty tab control: tabs are inserted without removing earlier ones.
int CtlTabInit(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control) {
  UiRecord* record = UiRecordOf(ctx);
  const TabPages* tabs = control != nullptr ? TabsOf(control) : nullptr;
  if (tabs == nullptr || control->hwnd == nullptr || record == nullptr) return 0;
  for (std::int16_t i = 0; i < tabs->count; ++i) {
    ResLoadString(ctx, tabs->pages[i].labelStringId, record->textBuffer, kUiTextChars, 0);
    TCITEMW tab{};
    tab.mask = TCIF_TEXT | TCIF_PARAM;
    tab.pszText = record->textBuffer;
    tab.lParam = reinterpret_cast<LPARAM>(ctx);
    // The tab's position equals its index in the table; CtlTabMessage relies on this when it
    // passes the selected position on as a page index.
    SendMessageW(control->hwnd, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&tab));
  }
  // Inserting tabs sends no TCN_SELCHANGE, so the first page's controls are shown here.
  CtlTabShowPage(page, control, 0);
  return 0;
}

// Hides the other tabs' controls before showing the chosen ones, so a control listed on several
// tabs stays visible: one on tabs 0 and 2 is hidden in the loop and shown again for index 2. An
// index out of range, such as -1 for no selection, leaves the controls of every tab hidden.
void CtlTabShowPage(PageDescriptor* page, ControlEntry* control, int index) {
  const TabPages* tabs = control != nullptr ? TabsOf(control) : nullptr;
  if (tabs == nullptr || page == nullptr || page->hwnd == nullptr) return;
  for (std::int16_t i = 0; i < tabs->count; ++i) {
    if (i != index) ShowTabControls(page->hwnd, tabs->pages[i], SW_HIDE);
  }
  if (index >= 0 && index < tabs->count) ShowTabControls(page->hwnd, tabs->pages[index], SW_SHOW);
}

int CtlTabMessage(SettingsContext*, PageDescriptor* page, ControlEntry* control, UINT message, WPARAM,
                  LPARAM lParam) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  // The order of the tests matters: lParam points to an NMHDR only for WM_NOTIFY, so the code is
  // read after the message is known.
  if (control == nullptr || control->hwnd == nullptr || message != WM_NOTIFY || header == nullptr ||
      header->code != TCN_SELCHANGE) {
    return 0;
  }
  // TCN_SELCHANGE comes after the selection has moved and carries no index, so the control is
  // asked for the new one.
  CtlTabShowPage(page, control, static_cast<int>(SendMessageW(control->hwnd, TCM_GETCURSEL, 0, 0)));
  return 0;
}

int CtlTreeInit(SettingsContext* ctx, PageDescriptor*, ControlEntry* control) {
  UiRecord* record = UiRecordOf(ctx);
  if (control == nullptr || control->hwnd == nullptr || record == nullptr || ctx->pages == nullptr) return 0;
  // The shipped list views of this type are their feature modules' to fill.
  if (!IsTreeView(control->hwnd)) return 0;
  // Emptied first, so that a repeated call rebuilds the tree instead of doubling it.
  SendMessageW(control->hwnd, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  for (std::int16_t p = 0; p < ctx->pages->count; ++p) {
    const PageDescriptor& shown = ctx->pages->rows[p];
    Widen(shown.name, record->textBuffer, kUiTextChars);
    // A null parent puts the page at the top level; the handle returned becomes the parent of its
    // controls' entries.
    HTREEITEM parent = Insert(control->hwnd, nullptr, TVI_ROOT, record->textBuffer, ctx);
    for (std::int16_t i = 0; i < shown.controlCount; ++i) {
      // Overwrites the page name in the shared text buffer, which the tree has already copied.
      ControlText(ctx, &shown.controls[i], record->textBuffer);
      Insert(control->hwnd, parent, TVI_LAST, record->textBuffer, ctx);
    }
  }
  return 0;
}

int CtlTreeMessage(SettingsContext*, PageDescriptor*, ControlEntry*, UINT, WPARAM, LPARAM) { return 0; }
