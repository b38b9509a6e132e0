// Row 4 of the UI's feature-module table: covers, separator sheets and
// chapters. The cover dialogs' tray combos mark the tray the device reports
// as its default; the chapter dialog turns typed page texts into chapter
// entries, deletes and clears them, paints the chapter lists and keeps a
// copy of the list with each undo level, so that Cancel puts it back.
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"
#include "platform/win32.h"

// Pages of the row.
inline constexpr std::uint16_t kPageCover = 1030, kPageMark = 1031, kPageCoversChapters = 1042,
                               kPageBackCover = 1043, kPageChapter = 1044, kPageReverseCover = 4014;
// Controls of the chapter dialog and the covers page.
inline constexpr std::uint16_t kChapterList = 2800, kChapterViewList = 2813, kChapterDelete = 2802,
                               kChapterPageEdit = 2776, kChapterTrayCombo = 2771, kChapterSwitch = 2726;
// Commands of the row.
enum ChapterCommand : std::uint16_t {
  kCmdChapterAdd = 300,
  kCmdChapterDelete = 301,
  kCmdChapterClear = 302,
  kCmdCopyMediaFirst = 303,
  kCmdCopyMediaLast = 307,
};
// The placeholder text of the owner-drawn chapter rows.
inline constexpr char16_t kChapterRowPlaceholder[] = u"ABCDEFG";

// The row's handlers (the module table's columns).
std::uint32_t ChaptersCommand(SettingsContext* ctx, std::uint16_t code, void* buffer);
std::uint32_t CoverControlHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                               std::uint32_t message, std::uint64_t wParam, std::int64_t lParam, void* buffer);
// The settings library's chapter events with the UI's 1, 2, 3, 25, 26, 27.
std::uint32_t ChaptersEvent(SettingsContext* ctx, std::uint32_t code, void* payload, void* buffer);

// Pages 1030, 1031, 1043, 4014.
std::uint32_t CoverDialogHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                              std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);
// Pages 1042, 1044.
std::uint32_t ChapterControlHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                 std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);
// A cover tray combo: the offered trays, the default tray's entry followed
// by three blanks and the suffix while bidiBit of the bidirectional byte
// says the device reported it. 1.
int TrayFillDefaultCombo(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                         std::uint16_t defaultTrayItem, BYTE bidiBit, std::uint16_t suffixId);
// The chapter tray combo: every offered tray, chapter default trays and
// trays reserved for chapter separators with their suffix. 1.
int ChapterFillTrayCombo(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
// The chapter list's rows: min(wdmChapterMax, the list's capacity) rows of
// the placeholder, row 0 selected. 1.
int ChapterFillList(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
// One owner-drawn row of a chapter list: five columns (number, page, kind,
// tray, print mode).
void ChapterDrawRow(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, const DRAWITEMSTRUCT* item);

// The distinct trays of the kind-0 entries, in order of first use, into
// wdmChapterUseTray1 to 8 and their number into wdmChapterTrayNum.
void ChapterCollectTrays(SettingsContext* ctx);
std::int32_t ChapterGetCount(SettingsContext* ctx);

// The dialog's add, delete and clear: a refused merge's warning over the
// dialog, the list repainted and the focus on the page edit.
void ChapterAddTypedPages(SettingsContext* ctx, PageDescriptor* page);
void ChapterDeleteSelected(SettingsContext* ctx, PageDescriptor* page);
void ChapterClearAll(SettingsContext* ctx, PageDescriptor* page);
// The merge's refusal as the message id the dialog shows, 0 for none.
std::uint16_t ChapterRefusalMessage(std::uint32_t refusal);
