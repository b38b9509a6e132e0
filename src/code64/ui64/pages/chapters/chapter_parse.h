// The chapter dialog's page text: a list of pages and page ranges ("3,5-9")
// checked, parsed into page values (with a range text per value) and sorted,
// ready for the settings library's merge into the chapter list.
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/jobsettings/chapter_list.h"
#include "platform/win32.h"

// The page text is read with at most this many characters; its buffer holds
// one more for the terminator (1026 bytes).
inline constexpr int kChapterTextChars = 512;
// Page values one add command may produce; the value table has one more
// slot that stays 0, so the merge always finds the end of the values.
inline constexpr int kChapterValueSlots = 512;
inline constexpr std::uint32_t kChapterPageMax = 30000;
// Numbers longer than this are refused, never wrapped into the page range.
inline constexpr int kChapterNumberDigits = 5;

// The refusals of the page text (message ids of the language DLL).
enum class ChapterTextRefusal : std::uint16_t {
  None = 0,
  BadCharacter = 12049,          // a character other than digits, ',' and '-'
  BadCharacterFeature9 = 12047,  // the same on models with feature bit 9
  Syntax = 10073,                // a bad item, or a page outside 1 to 30000
  TooMany = 10065,               // more pages or ranges than the list takes
};

// The tables of one add command: page values (0 ends them) and, at the same
// index, the value's text ("%d" or "%d-%d").
struct ChapterParseTables {
  std::uint32_t values[kChapterValueSlots + 1];
  WCHAR texts[kChapterValueSlots][kChapterRangeChars];
};

// What a parse gives: the number of values stored, or a refusal.
struct ChapterParseResult {
  std::int32_t count;
  ChapterTextRefusal refusal;
};

// ---- The text work, free of windows and settings ----
// Whether the text (at most kChapterTextChars characters are looked at)
// holds only digits, ',' and '-'.
bool ChapterTextCharsValid(const WCHAR* text);
// Ranges first: kept as one value each (kind 3, keepRanges) or expanded into
// their pages (duplicates left out); then the single pages. At most limit
// values are stored (bounded by kChapterValueSlots); a parse that would
// store more is refused with TooMany. The tables are zeroed first; on a
// refusal their content is of no use. The text is not changed.
ChapterParseResult ChapterParseText(const WCHAR* text, bool keepRanges, std::int32_t limit,
                                    ChapterParseTables* tables);
// Shell sort, ascending, of the first n values (equal values stay in place);
// with texts, every exchange of values exchanges their texts. The values
// from n on are set to 0.
void ChapterSortValues(std::uint32_t* values, std::int32_t n, WCHAR (*texts)[kChapterRangeChars]);

// ---- The dialog's steps ----
// 0 when the text holds only digits, ',' and '-'; else the warning (12047
// with model feature bit 9, else 12049) over the dialog, the focus on the
// page edit, and 1.
int ChapterCheckPageChars(SettingsContext* ctx, HWND dialog, const WCHAR* text);
// The number of values produced (kind and limit from the settings), or -1
// after the refusal's warning with the focus on the page edit.
std::int32_t ChapterParsePages(SettingsContext* ctx, HWND dialog, ChapterParseTables* tables, const WCHAR* text);
// Sorts the first count values; texts move with them for kind 3 only.
void ChapterSortPages(SettingsContext* ctx, ChapterParseTables* tables, std::int32_t count);
// The values the parse may store: wdmChapterMax, bounded by the list's
// capacity and the value table.
std::int32_t ChapterParseLimit(SettingsContext* ctx);
// Whether new entries keep ranges whole (wdmChapterKind 3).
bool ChapterKeepsRanges(SettingsContext* ctx);
