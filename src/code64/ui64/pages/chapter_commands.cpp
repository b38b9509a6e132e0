// Row 4's commands: the chapter dialog's add, delete and clear over the
// settings library's list operations, and the copy of one cover media type
// into the others; the trays the chapters use, collected when the dialog is
// confirmed.
#include <algorithm>
#include <iterator>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/jobsettings/chapter_list.h"
#include "code64/settings/jobsettings/ucf_handlers.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/pages/chapter_parse.h"
#include "code64/ui64/pages/cover_module.h"
#include "code64/ui64/sheet/messages.h"
#include "code64/ui64/sheet/sheet_engine.h"

namespace {

// The cover media items of commands 303 to 307, in command order.
constexpr std::uint16_t kCoverMediaItems[] = {404, 405, 406, 407, 409};
static_assert(std::size(kCoverMediaItems) == kCmdCopyMediaLast - kCmdCopyMediaFirst + 1);
constexpr std::uint16_t kTextAskDelete = 10064, kTextAskClear = 12001;

// The merge refusals the dialog shows.
constexpr std::uint16_t kShownRefusals[] = {ChapterListFull, ChapterTooManyTrays, ChapterPrintKindsMixed,
                                            ChapterOverlap, ChapterRangeUnderCover};

HWND ListWindow(SettingsContext* ctx, PageDescriptor* page) {
  ControlEntry* list = CtxFindControlById(ctx, page, kChapterList);
  return list != nullptr ? list->hwnd : nullptr;
}

// The list shows the entries again with row selected (none for -1), and the
// page's controls follow (the delete button's state).
void ShowList(SettingsContext* ctx, PageDescriptor* page, std::int32_t row) {
  if (HWND list = ListWindow(ctx, page)) {
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    InvalidateRect(list, nullptr, TRUE);
  }
  DlgRefreshPage(ctx, page, 1);
}

void FocusPageEdit(PageDescriptor* page) {
  if (HWND edit = page->hwnd != nullptr ? GetDlgItem(page->hwnd, kChapterPageEdit) : nullptr) SetFocus(edit);
}

// The row to select after the list shrank: the same row while it is in use,
// else the last entry in use, else row 0.
std::int32_t RowInRange(SettingsContext* ctx, std::int32_t row) {
  const std::int32_t count = ChapterGetCount(ctx);
  return std::clamp(row, 0, std::max(count - 1, 0));
}

// Asks the question over the dialog; true on OK.
bool Confirmed(SettingsContext* ctx, PageDescriptor* page, std::uint16_t textId) {
  return DlgWarnOkCancel(ctx, page->hwnd, textId) == IDOK;
}

}  // namespace

std::uint16_t ChapterRefusalMessage(std::uint32_t refusal) {
  for (std::uint16_t shown : kShownRefusals) {
    if (shown == refusal) return shown;
  }
  return 0;
}

std::int32_t ChapterGetCount(SettingsContext* ctx) {
  return static_cast<std::int32_t>(CtxGetItemValue(ctx, item::wdmChapterNum));
}

void ChapterCollectTrays(SettingsContext* ctx) {
  // The tray bits seen so far; bits are tray indexes, some above 31.
  std::uint32_t seen[kChapterUseTrayCount] = {};
  std::int32_t count = 0;
  for (std::int32_t i = 0; count < kChapterUseTrayCount; ++i) {
    const ChapterEntry* e = UcfGetChapterEntry(ctx, i);
    if (e == nullptr || e->page == 0) break;
    if (e->kind != kChapterKindTray) continue;
    const std::uint32_t bit = UcfChapterTrayBit(ctx, e->tray);
    if (std::find(seen, seen + count, bit) != seen + count) continue;
    seen[count] = bit;
    CtxSetItemValue(ctx, kChapterUseTrayItems[count], e->tray);
    ++count;
  }
  CtxSetItemValue(ctx, item::wdmChapterTrayNum, static_cast<std::uint64_t>(count));
}

void ChapterAddTypedPages(SettingsContext* ctx, PageDescriptor* page) {
  // The page text (at most 512 characters and the terminator: 1026 bytes)
  // and the parse tables; without memory the command does nothing.
  auto* text = static_cast<WCHAR*>(MemAllocZero(sizeof(WCHAR) * (kChapterTextChars + 1)));
  auto* tables = static_cast<ChapterParseTables*>(MemAllocZero(sizeof(ChapterParseTables)));
  if (text != nullptr && tables != nullptr) {
    UiGetControlText(ctx, kChapterPageEdit, text, kChapterTextChars + 1);
    std::int32_t n = 0;
    if (ChapterCheckPageChars(ctx, page->hwnd, text) == 0) n = ChapterParsePages(ctx, page->hwnd, tables, text);
    if (n > 0) {
      ChapterSortPages(ctx, tables, n);
      const std::uint16_t refusal = ChapterRefusalMessage(UcfMergeChapters(ctx, tables->values, tables->texts[0]));
      if (refusal != 0) {
        DlgWarn(ctx, page->hwnd, refusal);
        ShowList(ctx, page, static_cast<std::int32_t>(SendMessageW(ListWindow(ctx, page), LB_GETCURSEL, 0, 0)));
        FocusPageEdit(page);
      } else {
        ShowList(ctx, page, std::max(ChapterGetCount(ctx) - 1, 0));
      }
    }
  }
  MemFree(tables);
  MemFree(text);
}

void ChapterDeleteSelected(SettingsContext* ctx, PageDescriptor* page) {
  if (!Confirmed(ctx, page, kTextAskDelete)) return;
  HWND list = ListWindow(ctx, page);
  const auto row = static_cast<std::int32_t>(list != nullptr ? SendMessageW(list, LB_GETCURSEL, 0, 0) : LB_ERR);
  UcfSetChapterRequestIndex(ctx, row);
  if (UcfDeleteChapter(ctx) == 0) ShowList(ctx, page, RowInRange(ctx, row));
}

void ChapterClearAll(SettingsContext* ctx, PageDescriptor* page) {
  if (!Confirmed(ctx, page, kTextAskClear)) return;
  UcfClearChapters(ctx);
  ShowList(ctx, page, 0);
}

std::uint32_t ChaptersCommand(SettingsContext* ctx, std::uint16_t code, void*) {
  if (code >= kCmdCopyMediaFirst && code <= kCmdCopyMediaLast) {
    UcfCopyMediaType(ctx, kCoverMediaItems[code - kCmdCopyMediaFirst]);
    return 1;
  }
  if (code != kCmdChapterAdd && code != kCmdChapterDelete && code != kCmdChapterClear) return 0;
  PageDescriptor* page = CtxFindPage(ctx, kPageChapter);
  if (page == nullptr) return 1;
  if (code == kCmdChapterAdd) ChapterAddTypedPages(ctx, page);
  if (code == kCmdChapterDelete) ChapterDeleteSelected(ctx, page);
  if (code == kCmdChapterClear) ChapterClearAll(ctx, page);
  return 1;
}
