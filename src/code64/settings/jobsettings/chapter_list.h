// The chapter list of a context: page numbers (or page ranges) at which the
// printer starts a chapter, kept in ascending page order and ended by the
// first empty entry; stored in the settings ini and in settings files as
// numbered keys ("wdmChapterPage1", ...).
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"

inline constexpr int kChapterRangeChars = 16;  // the range text, terminator included
struct ChapterEntry {
  std::uint16_t page;  // first page; 0 = empty entry (the end of the list)
  std::uint16_t tray;  // stored tray value
  BYTE kind;           // kChapterKindTray, kChapterKindRange, or one without a tray
  BYTE print;          // 1 or 2, 0 none
  WCHAR range[kChapterRangeChars];  // "a-b" or "a"
};
static_assert(sizeof(ChapterEntry) == 38);

// wdmChapterUseTray1 to wdmChapterUseTray8: the distinct trays in use.
inline constexpr std::uint16_t kChapterUseTrayItems[] = {997, 998, 999, 1005, 1006, 1007, 1008, 1009};
inline constexpr std::int32_t kChapterUseTrayCount = 8;

inline constexpr BYTE kChapterKindTray = 0;
inline constexpr BYTE kChapterKindRange = 3;
inline constexpr std::uint32_t kChapterLastPage = 0xFFFF;

// The chapter page and its list control.
inline constexpr std::uint16_t kChapterPageId = 1044;
inline constexpr std::uint16_t kChapterListControl = 2800;

// Why a merge was refused (the message the chapter dialog shows); 0 merged.
enum ChapterRefusal : std::uint32_t {
  ChapterMerged = 0,
  ChapterListFull = 10065,
  ChapterTooManyTrays = 10066,
  ChapterPrintKindsMixed = 10068,
  ChapterOverlap = 12045,
  ChapterRangeUnderCover = 12046,
  ChapterNoMemory = 1,
  ChapterBadPage = 2,  // a page above 65535
};

// Key fields of UcfFormatChapterKey.
enum ChapterKeyField : int {
  ChapterKeyPage = 1,
  ChapterKeyTray = 2,
  ChapterKeyKind = 3,
  ChapterKeyPrint = 4,
  ChapterKeyRange = 5,
};

// The entries the list may use: wdmChapterMax, but never more than the list
// was allocated for. 0 while the list cannot be had.
std::int32_t UcfChapterCapacity(SettingsContext* ctx);
// Entry index, or null when index < 0, index >= wdmChapterNum (bounded by
// the capacity) or the list cannot be allocated.
ChapterEntry* UcfGetChapterEntry(SettingsContext* ctx, std::int32_t index);
// "wdmChapterPage%d" ... with index + 1; buffer holds at least 32 characters.
void UcfFormatChapterKey(SettingsContext* ctx, WCHAR* buffer, std::int32_t index, int field);
// One key of one entry from or to file (the settings ini when null). Reads
// with QstFlagDevice use the shared section, every write the printer's.
std::uint32_t UcfReadChapterKey(SettingsContext* ctx, const WCHAR* file, std::uint32_t flags, std::int32_t index,
                                int field);
void UcfReadChapterText(SettingsContext* ctx, const WCHAR* file, std::uint32_t flags, std::int32_t index,
                        WCHAR* text);
void UcfWriteChapterKey(SettingsContext* ctx, const WCHAR* file, std::int32_t index, int field, std::uint32_t value);
void UcfWriteChapterText(SettingsContext* ctx, const WCHAR* file, std::int32_t index, const WCHAR* text);

// Loads the entries in use (wdmChapterNum, clamped to the capacity) and
// clears the rest; the count. Saves the entries in use.
std::int32_t UcfLoadChapterList(SettingsContext* ctx, const WCHAR* file, std::uint32_t flags);
void UcfSaveChapterList(SettingsContext* ctx, const WCHAR* file);

// Merges newPages (ascending, ended by 0; each 1 to 65535) into the list;
// ranges, when given, holds one kChapterRangeChars text per page. A refused
// merge leaves the list and its tray items as they were.
ChapterRefusal UcfMergeChapters(SettingsContext* ctx, const std::uint32_t* newPages, const WCHAR* ranges);
// The same as 0 merged, 1 refused.
int UcfInsertChapters(SettingsContext* ctx, PageDescriptor* page, const std::uint32_t* newPages,
                      std::uint32_t ignored, const WCHAR* ranges);
// Removes the entry the settings API's request names; 1 without the chapter
// list control or for an index outside the list.
int UcfDeleteChapter(SettingsContext* ctx);
void UcfSetChapterRequestIndex(SettingsContext* ctx, std::int32_t index);
int UcfClearChapters(SettingsContext* ctx);
// 0 when the first wdmChapterNum entries agree in page, kind, tray and print
// (each list is read no further than its first empty entry); 1 otherwise or
// when a list is missing.
int UcfCompareChapterLists(SettingsContext* ctx, const ChapterEntry* a, const ChapterEntry* b);

// One row of the tray code table shared by the chapters, the settings summary
// and the options dialog: a tray's bit number (its per-tray device items are
// numbered by it; only bits below kTrayBitCount have such items), its value
// id in the tray settings and the string id of its label in the summary.
struct TrayBitRow {
  std::uint16_t bit;
  std::uint16_t valueId;
  std::uint16_t label;
};
inline constexpr int kTrayCodeRows = 32;
inline constexpr std::uint32_t kTrayBitCount = 32;
// Bit n of a 32-bit tray mask; 0 for a bit number with no place in it.
inline bool UcfTrayBitSet(std::uint32_t mask, std::uint32_t bit) {
  return bit < kTrayBitCount && ((mask >> bit) & 1u) != 0;
}
// The row of a tray value id, or the table's end row (value id 0) for one
// not in the table.
const TrayBitRow* UcfTrayRowOfCode(std::uint32_t valueId);

// The tray bit of a stored tray value (through wdmChapterTray's value map)
// and of a tray value id (bit 0 when not in the table).
std::uint32_t UcfChapterTrayBit(SettingsContext* ctx, std::uint32_t trayValue);
std::uint32_t UcfTrayBitOfCode(std::uint32_t valueId);
// The last page of a range text: the number after its '-', else the whole
// text's number; 0 when there is none.
std::uint32_t UcfRangeTextEnd(const WCHAR* text);

// Clears the list with its loaded flag (freeList 0) or frees it (1): the
// settings core's chapterListReset seam.
void UcfResetChapterList(SettingsContext* ctx, int freeList);
