// The chapter lists' owner-drawn rows: five columns (row number, page, kind,
// tray, print mode) with lines between them; the covers page shows the list
// read-only, in grey on the button face.
#include <cstdio>
#include <iterator>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/chapter_list.h"
#include "code64/ui64/pages/cover_module.h"
#include "code64/ui64/sheet/pictures.h"

namespace {

// Column starts from the second on, in 320ths of (row left + row right).
constexpr int kColumnStarts[] = {24, 50, 142, 246};
constexpr int kColumnScale = 320;
constexpr int kColumns = 5;
// Kind strings for kinds 0 to 3, print mode strings for modes 0 to 2.
constexpr std::uint16_t kKindTexts[] = {906, 907, 908, 13535};
constexpr std::uint16_t kPrintTexts[] = {915, 909, 910};
// A column's text: a number, or a string of the language DLL.
constexpr int kCellChars = 128;

struct RowTexts {
  WCHAR cell[kColumns][kCellChars];
};

void Number(WCHAR* text, unsigned value) {
  char narrow[16];
  std::snprintf(narrow, sizeof narrow, "%u", value);
  for (int i = 0; i < 16; ++i) {
    text[i] = static_cast<WCHAR>(narrow[i]);
    if (narrow[i] == 0) break;
  }
}

template <std::size_t N>
void StringOf(SettingsContext* ctx, const std::uint16_t (&ids)[N], unsigned index, WCHAR* text) {
  if (index < N) ResLoadString(ctx, ids[index], text, kCellChars, 0);
}

void FillTexts(SettingsContext* ctx, std::int32_t row, RowTexts* t) {
  Number(t->cell[0], static_cast<unsigned>(row + 1));
  const ChapterEntry* e = UcfGetChapterEntry(ctx, row);
  if (e == nullptr || e->page == 0) return;
  if (e->kind == kChapterKindRange) {
    for (int i = 0; i < kChapterRangeChars && e->range[i] != 0; ++i) t->cell[1][i] = e->range[i];
  } else {
    Number(t->cell[1], e->page);
  }
  StringOf(ctx, kKindTexts, e->kind, t->cell[2]);
  if (e->kind != kChapterKindTray && e->kind != kChapterKindRange) return;
  if (const SettingsItem* tray = CtxFindItem(ctx, item::wdmChapterTray)) {
    ResLoadString(ctx, static_cast<std::uint32_t>(CtxMapValueToId(ctx, tray, e->tray)), t->cell[3], kCellChars, 0);
  }
  StringOf(ctx, kPrintTexts, e->print, t->cell[4]);
}

int TextLength(const WCHAR* text) {
  int n = 0;
  while (n < kCellChars && text[n] != 0) ++n;
  return n;
}

}  // namespace

void ChapterDrawRow(SettingsContext* ctx, PageDescriptor* page, ControlEntry*, const DRAWITEMSTRUCT* item) {
  if (item == nullptr || item->hDC == nullptr) return;
  HDC dc = item->hDC;
  const RECT& r = item->rcItem;
  if ((item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) != 0) {
    const bool readOnly = page != nullptr && page->pageId == kPageCoversChapters;
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    const int back = readOnly ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
    const int fore = readOnly ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
    const COLORREF oldBack = SetBkColor(dc, GetSysColor(back));
    const COLORREF oldText = SetTextColor(dc, GetSysColor(fore));

    // Column starts; each text is drawn opaque to the row's right edge, so
    // the next column covers the rest of it.
    const int w = r.left + r.right;
    int starts[kColumns] = {r.left};
    for (std::size_t i = 0; i < std::size(kColumnStarts); ++i) starts[i + 1] = w * kColumnStarts[i] / kColumnScale;
    RowTexts texts{};
    FillTexts(ctx, static_cast<std::int32_t>(item->itemID), &texts);
    for (int c = 0; c < kColumns; ++c) {
      const int n = TextLength(texts.cell[c]);
      SIZE size{};
      CtlMeasureText(dc, n > 0 ? texts.cell[c] : nullptr, &size);
      const RECT cell{starts[c], r.top, r.right, r.bottom};
      const int y = r.top + (r.bottom - r.top - size.cy) / 2;
      ExtTextOutW(dc, starts[c], y, ETO_CLIPPED | ETO_OPAQUE, &cell, texts.cell[c], static_cast<UINT>(n), nullptr);
    }
    for (int c = 1; c < kColumns; ++c) {
      MoveToEx(dc, starts[c] - 1, r.top, nullptr);
      LineTo(dc, starts[c] - 1, r.bottom);
    }
    MoveToEx(dc, r.left, r.bottom - 1, nullptr);
    LineTo(dc, r.right, r.bottom - 1);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
  }
  if ((item->itemAction & ODA_FOCUS) != 0 || (item->itemState & ODS_FOCUS) != 0) DrawFocusRect(dc, &r);
}
