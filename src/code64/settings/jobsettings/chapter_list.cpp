// The chapter list: its storage in the job-settings record, its numbered
// keys in the settings ini and in settings files, and the editing
// operations that keep it in page order.
#include "code64/settings/jobsettings/chapter_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/job_side.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "platform/text/text.h"

namespace {

// {bit number, tray value id, summary label string id}, searched by value
// id; the first match wins. Ends with the row of value id 0.
constexpr TrayBitRow kTrayBits[] = {
    {0, 2, 13445}, {1, 3, 3}, {2, 5, 5}, {3, 6, 6}, {25, 7, 7}, {25, 169, 169}, {27, 4, 4}, {27, 618, 618},
    {28, 8, 8}, {25, 800, 800}, {25, 801, 801}, {29, 823, 823}, {4, 439, 439}, {5, 839, 839}, {6, 837, 837},
    {3, 865, 865}, {4, 866, 866}, {16, 13260, 13260}, {17, 13261, 13261}, {18, 13262, 13262}, {19, 13263, 13263},
    {14, 13738, 13738}, {15, 13663, 13663}, {14, 13254, 13254}, {15, 13255, 13255}, {13, 13364, 13364},
    {286, 13551, 13551}, {299, 13552, 13552}, {1, 13624, 13624}, {2, 13625, 13625}, {3, 13626, 13626},
    {4, 13627, 13627},
    {0, 0, 0},
};
// One row more than kTrayCodeRows, for the end row. UcfTrayRowOfCode stops only at a match or at
// value id 0, so that row must stay last.
static_assert(std::size(kTrayBits) == kTrayCodeRows + 1);

// Key names by field, numbered from 1.
const char* KeyStem(int field) {
  // The default serves ChapterKeyPrint and also a field number outside the enum.
  switch (field) {
    case ChapterKeyPage:
      return "wdmChapterPage";
    case ChapterKeyTray:
      return "wdmChapterTray";
    case ChapterKeyKind:
      return "wdmChapterKind";
    case ChapterKeyRange:
      return "wdmChapterPageRange";
    default:
      return "wdmChapterPrint";
  }
}

// Copies narrow digits and letters into a wide buffer of cap characters.
void Widen(WCHAR* dst, std::size_t cap, const char* src) {
  // Stops one short of cap, so a longer text is cut and the terminator still fits.
  std::size_t i = 0;
  for (; i + 1 < cap && src[i] != 0; ++i) dst[i] = static_cast<WCHAR>(static_cast<unsigned char>(src[i]));
  if (cap > 0) dst[i] = 0;
}

// Takes the low 32 bits as signed, so a stored 0xFFFFFFFF reads as -1. Callers therefore clamp or
// test for values below zero.
std::int32_t ItemNumber(SettingsContext* ctx, std::uint16_t id) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(CtxGetItemValue(ctx, id)));
}

// The list, allocated zeroed on first use with the capacity wdmChapterMax
// has then; null while there is no job-settings record, no capacity yet, or
// no memory.
ChapterEntry* List(SettingsContext* ctx) {
  JobSide* side = JobSideOf(ctx);
  if (side == nullptr) return nullptr;
  if (side->chapters == nullptr) {
    std::int32_t capacity = ItemNumber(ctx, item::wdmChapterMax);
    if (capacity <= 0) return nullptr;
    // One entry more than the capacity: a full list still ends in an empty entry, and
    // UcfMergeChapters copies and clears that spare entry too.
    side->chapters = static_cast<ChapterEntry*>(
        MemAllocZero(static_cast<std::size_t>(capacity + 1) * sizeof(ChapterEntry)));
    if (side->chapters == nullptr) return nullptr;
    // Kept beside the list because wdmChapterMax can change later; UcfChapterCapacity uses it to
    // stay inside the allocation.
    side->chapterCapacity = capacity;
  }
  return side->chapters;
}

// wdmChapterNum bounded by the usable entries.
std::int32_t CountInUse(SettingsContext* ctx) {
  return std::clamp(ItemNumber(ctx, item::wdmChapterNum), 0, UcfChapterCapacity(ctx));
}

const WCHAR* FileOrIni(SettingsContext* ctx, const WCHAR* file) {
  return file != nullptr ? file : CtxGetSettingsIniPath(ctx);
}

const WCHAR* ReadSection(SettingsContext* ctx, std::uint32_t flags) {
  return (flags & QstFlagDevice) != 0 ? IniGetLangSection(ctx) : CtxGetPrinterName(ctx);
}

// A decimal number at text (no sign), saturating above 65535; 0 for none.
std::uint32_t ParseNumber(const WCHAR* text) {
  std::uint32_t value = 0;
  // The cap is applied after each digit, so value * 10 cannot overflow however long the text is.
  // "70000" ends as 65536, which is still above the last valid page.
  for (; *text >= u'0' && *text <= u'9'; ++text) value = std::min<std::uint32_t>(value * 10 + (*text - u'0'), 0x10000);
  return value;
}

void SetRangeText(ChapterEntry& entry, const WCHAR* text) {
  // Zeroes the whole field first so that nothing of a longer earlier text stays behind the new
  // one. A null text leaves the range empty.
  std::memset(entry.range, 0, sizeof entry.range);
  if (text != nullptr) plat::WCopy(entry.range, kChapterRangeChars, std::u16string_view(text, plat::WLenMax(text, kChapterRangeChars - 1)));
}

// The span [first, last] a new page covers: kind 3 up to its range text's end.
struct Span {
  std::uint32_t first, last;
};
// Both ends belong to the span, so a single page is a span with first equal to last.
bool Inside(std::uint32_t page, Span s) { return page >= s.first && page <= s.last; }

// Whether a new page (span s, range kind or not) may stand after the entry
// before it and before the next old entry.
ChapterRefusal TestOverlap(SettingsContext* ctx, const ChapterEntry* before, const ChapterEntry* next, Span s,
                           bool newIsRange) {
  // With a cover selected and a cover type other than 1, a range may not start at page 1; a single
  // page there is still accepted.
  if (newIsRange && s.first == 1 && CtxGetItemValue(ctx, item::kdmFuncSelectCover) != 0 &&
      CtxGetItemValue(ctx, item::kdmCoverType) != 1) {
    return ChapterRangeUnderCover;
  }
  // A range entry before the new page reaches into it.
  if (before != nullptr && before->kind == kChapterKindRange && UcfRangeTextEnd(before->range) >= s.first) {
    // After an old "3-7" a new page 7 is refused and a new page 8 passes.
    return ChapterOverlap;
  }
  // Nothing follows, so only the entry before could have been in the way.
  if (next == nullptr || next->page == 0) return ChapterMerged;
  if (next->kind == kChapterKindRange) {
    // A range text with no end, or an end below its first page, counts as that one page: page 10
    // with an empty text gives 10 to 10.
    Span old{next->page, std::max<std::uint32_t>(next->page, UcfRangeTextEnd(next->range))};
    // Against an old 10-20, the first test catches a new 15-25, the second 5-12, and the third
    // 5-25, which encloses the old range with neither end inside it.
    if (Inside(s.first, old) || Inside(s.last, old) || (s.first <= old.first && s.last >= old.last)) {
      return ChapterOverlap;
    }
  } else if (newIsRange && Inside(next->page, s)) {
    // A single old page only collides with a new range that covers it. This includes a range
    // starting on that very page, so such a range is refused instead of replacing the entry.
    return ChapterOverlap;
  }
  return ChapterMerged;
}

// Recounts the distinct trays of the tray-fed entries into the use-tray items
// and checks the print kinds.
ChapterRefusal CheckTrays(SettingsContext* ctx, const ChapterEntry* list, std::int32_t count) {
  // Bounded by the number of use-tray items, since k - 1 indexes kChapterUseTrayItems below.
  const std::int32_t trayMax = std::min(ItemNumber(ctx, item::wdmChapterTrayMax), kChapterUseTrayCount);
  std::uint32_t seen = 0;
  std::int32_t k = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    if (list[i].kind != kChapterKindTray) continue;
    // The remainder keeps the shift below 32 for the table's large bit numbers: 286 becomes 30 and
    // 299 becomes 11, which no other row uses. Value ids that share a bit, such as 7 and 169 on
    // bit 25, count as one tray.
    const std::uint32_t bit = 1u << (UcfChapterTrayBit(ctx, list[i].tray) % 32);
    if ((seen & bit) != 0) continue;
    seen |= bit;
    // By now the items of the earlier trays are already written, so the caller has to put them
    // back on this refusal.
    if (++k > trayMax) return ChapterTooManyTrays;
    CtxSetItemValue(ctx, item::wdmChapterTrayNum, static_cast<std::uint64_t>(k));
    CtxSetItemValue(ctx, kChapterUseTrayItems[k - 1], list[i].tray);
  }
  // One tray may not serve both print 1 and print 2. Each entry with print 2 is held against the
  // whole list, so the order of the two does not matter. Stored tray values are compared here, not
  // bits, and entries of other kinds take part too.
  for (std::int32_t i = 0; i < count; ++i) {
    if (list[i].print != 2) continue;
    for (std::int32_t o = 0; o < count; ++o) {
      if (list[o].print == 1 && list[o].tray == list[i].tray) return ChapterPrintKindsMixed;
    }
  }
  return ChapterMerged;
}

// The tray items a merge may change, kept to put back on a refusal.
struct TrayItems {
  std::uint64_t trayNum;
  std::uint64_t use[kChapterUseTrayCount];
};
TrayItems SaveTrayItems(SettingsContext* ctx) {
  TrayItems t{CtxGetItemValue(ctx, item::wdmChapterTrayNum), {}};
  // Saves all eight items whatever the tray count is, because CheckTrays may overwrite each of
  // them.
  for (std::int32_t i = 0; i < kChapterUseTrayCount; ++i) t.use[i] = CtxGetItemValue(ctx, kChapterUseTrayItems[i]);
  return t;
}
void RestoreTrayItems(SettingsContext* ctx, const TrayItems& t) {
  CtxSetItemValue(ctx, item::wdmChapterTrayNum, t.trayNum);
  for (std::int32_t i = 0; i < kChapterUseTrayCount; ++i) CtxSetItemValue(ctx, kChapterUseTrayItems[i], t.use[i]);
}

// Moves the list's end: the old count kept for the UI's undo.
void SetCount(SettingsContext* ctx, std::int32_t count) {
  // Must run before the new count is stored, or the old one would be lost.
  if (JobSide* side = JobSideOf(ctx))
    side->chapterNumBefore = static_cast<std::uint16_t>(ItemNumber(ctx, item::wdmChapterNum));
  CtxSetItemValue(ctx, item::wdmChapterNum, static_cast<std::uint64_t>(count));
}

}  // namespace

std::int32_t UcfChapterCapacity(SettingsContext* ctx) {
  // This call comes first because it allocates the list when needed, and a non-null result also
  // means that JobSideOf is not null below.
  if (List(ctx) == nullptr) return 0;
  // With a list allocated for 10 entries, a wdmChapterMax of 20 gives 10 and one of 5 gives 5.
  return std::clamp(ItemNumber(ctx, item::wdmChapterMax), 0, JobSideOf(ctx)->chapterCapacity);
}

ChapterEntry* UcfGetChapterEntry(SettingsContext* ctx, std::int32_t index) {
  ChapterEntry* list = List(ctx);
  // The pointer returned below leads into the list itself, so it must not be kept across
  // UcfResetChapterList with freeList set.
  if (list == nullptr || index < 0 || index >= CountInUse(ctx)) return nullptr;
  return &list[index];
}

void UcfFormatChapterKey(SettingsContext*, WCHAR* buffer, std::int32_t index, int field) {
  // The longest key: "wdmChapterPageRange" and ten digits.
  char key[40];
  // The sum is made in 64 bits so that the largest index does not overflow. Index 0 with
  // ChapterKeyPage gives "wdmChapterPage1"; the longest key has 29 characters and fits the 32 of
  // the buffer.
  std::snprintf(key, sizeof key, "%s%lld", KeyStem(field), static_cast<long long>(index) + 1);
  Widen(buffer, 32, key);
}

std::uint32_t UcfReadChapterKey(SettingsContext* ctx, const WCHAR* file, std::uint32_t flags, std::int32_t index,
                                int field) {
  WCHAR key[32];
  UcfFormatChapterKey(ctx, key, index, field);
  // The default of 0 turns a missing page key into an empty entry.
  return IniGetInt(ReadSection(ctx, flags), key, 0, FileOrIni(ctx, file));
}

void UcfReadChapterText(SettingsContext* ctx, const WCHAR* file, std::uint32_t flags, std::int32_t index,
                        WCHAR* text) {
  WCHAR key[32];
  UcfFormatChapterKey(ctx, key, index, ChapterKeyRange);
  // The caller's buffer must hold kChapterRangeChars characters.
  IniGetString(ReadSection(ctx, flags), key, u"", text, kChapterRangeChars, FileOrIni(ctx, file));
}

void UcfWriteChapterKey(SettingsContext* ctx, const WCHAR* file, std::int32_t index, int field, std::uint32_t value) {
  WCHAR key[32];
  UcfFormatChapterKey(ctx, key, index, field);
  char digits[16];
  std::snprintf(digits, sizeof digits, "%u", value);
  WCHAR text[16];
  Widen(text, 16, digits);
  IniWriteString(CtxGetPrinterName(ctx), key, text, FileOrIni(ctx, file));
}

void UcfWriteChapterText(SettingsContext* ctx, const WCHAR* file, std::int32_t index, const WCHAR* text) {
  WCHAR key[32];
  UcfFormatChapterKey(ctx, key, index, ChapterKeyRange);
  IniWriteString(CtxGetPrinterName(ctx), key, text, FileOrIni(ctx, file));
}

std::int32_t UcfLoadChapterList(SettingsContext* ctx, const WCHAR* file, std::uint32_t flags) {
  ChapterEntry* list = List(ctx);
  const std::int32_t capacity = UcfChapterCapacity(ctx);
  std::int32_t n = ItemNumber(ctx, item::wdmChapterNum);
  // Without a list nothing is read, and the count item comes back as it stands, a negative one as
  // 0.
  if (list == nullptr || n <= 0) return std::max(n, 0);
  // A count from a file or the ini never reaches past the list.
  if (n > capacity) {
    n = capacity;
    CtxSetItemValue(ctx, item::wdmChapterNum, static_cast<std::uint64_t>(n));
  }
  // Runs over the whole capacity, not just the count, so entries left from an earlier, longer list
  // are cleared.
  for (std::int32_t i = 0; i < capacity; ++i) {
    ChapterEntry& e = list[i];
    e = ChapterEntry{};
    if (i >= n) continue;
    const std::uint32_t page = UcfReadChapterKey(ctx, file, flags, i, ChapterKeyPage);
    // The cast alone would turn 65537 into page 1; a page out of range becomes 0 instead, the mark
    // of an empty entry.
    e.page = page <= kChapterLastPage ? static_cast<std::uint16_t>(page) : 0;
    e.kind = static_cast<BYTE>(UcfReadChapterKey(ctx, file, flags, i, ChapterKeyKind));
    e.tray = static_cast<std::uint16_t>(UcfReadChapterKey(ctx, file, flags, i, ChapterKeyTray));
    e.print = static_cast<BYTE>(UcfReadChapterKey(ctx, file, flags, i, ChapterKeyPrint));
    UcfReadChapterText(ctx, file, flags, i, e.range);
  }
  return n;
}

void UcfSaveChapterList(SettingsContext* ctx, const WCHAR* file) {
  // The end comes from UcfGetChapterEntry, which returns null at the count or when there is no
  // list.
  for (std::int32_t i = 0;; ++i) {
    const ChapterEntry* e = UcfGetChapterEntry(ctx, i);
    if (e == nullptr) return;
    UcfWriteChapterKey(ctx, file, i, ChapterKeyPage, e->page);
    UcfWriteChapterKey(ctx, file, i, ChapterKeyKind, e->kind);
    UcfWriteChapterKey(ctx, file, i, ChapterKeyTray, e->tray);
    UcfWriteChapterKey(ctx, file, i, ChapterKeyPrint, e->print);
    UcfWriteChapterText(ctx, file, i, e->range);
    // Tested after the writes, so the zero page reaches the file and ends the list there as well.
    // With a count of 5 and the third entry empty, three entries are written and the count becomes
    // 2.
    if (e->page == 0) {
      CtxSetItemValue(ctx, item::wdmChapterNum, static_cast<std::uint64_t>(i));
      return;
    }
  }
}

ChapterRefusal UcfMergeChapters(SettingsContext* ctx, const std::uint32_t* newPages, const WCHAR* ranges) {
  ChapterEntry* list = List(ctx);
  const std::int32_t max = UcfChapterCapacity(ctx);
  if (list == nullptr || newPages == nullptr) return ChapterNoMemory;
  const std::size_t bytes = static_cast<std::size_t>(max + 1) * sizeof(ChapterEntry);
  auto* copy = static_cast<ChapterEntry*>(MemAllocZero(bytes));
  if (copy == nullptr) return ChapterNoMemory;
  // The copy has two uses: old entries are read from it while the list is rewritten in place, and
  // it restores the list on a refusal.
  std::memcpy(copy, list, bytes);
  const TrayItems trays = SaveTrayItems(ctx);

  // The new entries share one kind, tray and print, taken from the current items; only page and
  // range text differ.
  const auto kind = static_cast<BYTE>(CtxGetItemValue(ctx, item::wdmChapterKind));
  const bool carriesTray = kind == kChapterKindTray || kind == kChapterKindRange;
  ChapterRefusal refusal = ChapterMerged;
  // i is the next old entry in the copy, k the next new page, j the next slot to write in the
  // list.
  std::int32_t i = 0, k = 0, j = 0;
  for (;;) {
    const bool oldLeft = i < max && copy[i].page != 0;
    const std::uint32_t p = newPages[k];
    if (!oldLeft && p == 0) break;
    if (p > kChapterLastPage) {
      refusal = ChapterBadPage;
      break;
    }
    // Slot max is the spare entry that ends a full list, so no chapter may be written there.
    if (j >= max) {
      refusal = ChapterListFull;
      break;
    }
    // Only a smaller old page goes first; on equal pages the new one is taken and the old skipped
    // below. Without range texts, old 3, 8 and new 5, 8 give 3, 5 and the new 8.
    if (p == 0 || (oldLeft && copy[i].page < p)) {
      list[j++] = copy[i++];
      continue;
    }
    // Must be worked out before k moves on, as text k belongs to page k.
    const WCHAR* range = ranges != nullptr ? ranges + static_cast<std::size_t>(k) * kChapterRangeChars : nullptr;
    ++k;
    // A page given twice in newPages is entered once.
    if (j > 0 && list[j - 1].page == p) continue;
    if (range != nullptr) {
      const bool isRange = kind == kChapterKindRange;
      // A reversed text such as "5-2" is tested as page 5 alone.
      Span s{p, isRange ? std::max(p, UcfRangeTextEnd(range)) : p};
      refusal = TestOverlap(ctx, j > 0 ? &list[j - 1] : nullptr, oldLeft ? &copy[i] : nullptr, s, isRange);
      if (refusal != ChapterMerged) break;
    }
    ChapterEntry e{};
    e.page = static_cast<std::uint16_t>(p);
    e.kind = kind;
    // For other kinds, tray and print stay 0.
    if (carriesTray) {
      e.tray = static_cast<std::uint16_t>(CtxGetItemValue(ctx, item::wdmChapterTray));
      e.print = static_cast<BYTE>(CtxGetItemValue(ctx, item::wdmChapterPrint));
    }
    if (kind == kChapterKindRange) SetRangeText(e, range);
    list[j++] = e;
    if (oldLeft && copy[i].page == p) ++i;  // replaced by the new entry
  }
  if (refusal == ChapterMerged) {
    // Includes the spare entry at max, so the merged list ends in an empty entry even when it is
    // full.
    for (std::int32_t z = j; z <= max; ++z) list[z] = ChapterEntry{};
    // Needs the finished list, and its refusal goes through the same undo as those of the loop.
    refusal = CheckTrays(ctx, list, j);
  }
  if (refusal == ChapterMerged) {
    // Stored directly and not through SetCount, so chapterNumBefore keeps its value across a
    // merge.
    CtxSetItemValue(ctx, item::wdmChapterNum, static_cast<std::uint64_t>(j));
  } else {
    std::memcpy(list, copy, bytes);
    RestoreTrayItems(ctx, trays);
  }
  MemFree(copy);
  return refusal;
}

int UcfInsertChapters(SettingsContext* ctx, PageDescriptor*, const std::uint32_t* newPages, std::uint32_t,
                      const WCHAR* ranges) {
  return UcfMergeChapters(ctx, newPages, ranges) == ChapterMerged ? 0 : 1;
}

void UcfSetChapterRequestIndex(SettingsContext* ctx, std::int32_t index) {
  // Stored unchecked; UcfDeleteChapter tests it against the list when it runs.
  if (JobSide* side = JobSideOf(ctx)) side->chapterRequestIndex = index;
}

int UcfDeleteChapter(SettingsContext* ctx) {
  PageDescriptor* page = CtxFindPage(ctx, kChapterPageId);
  if (page == nullptr || CtxFindControlById(ctx, page, kChapterListControl) == nullptr) return 1;
  JobSide* side = JobSideOf(ctx);
  ChapterEntry* list = List(ctx);
  const std::int32_t max = UcfChapterCapacity(ctx);
  if (side == nullptr || list == nullptr) return 1;
  const std::int32_t index = side->chapterRequestIndex;
  if (index < 0 || index >= CountInUse(ctx)) return 1;
  // Closes the gap with overlapping source and target, hence memmove. With max 10 and index 3, the
  // six entries 4 to 9 move down.
  std::memmove(&list[index], &list[index + 1], static_cast<std::size_t>(max - 1 - index) * sizeof(ChapterEntry));
  // The move leaves the last slot as a duplicate of the one before it.
  list[max - 1] = ChapterEntry{};
  // The count is found again from the pages, not lowered by one, so it agrees with the first empty
  // entry.
  std::int32_t end = 0;
  while (end < max && list[end].page != 0) ++end;
  SetCount(ctx, end);
  return 0;
}

int UcfClearChapters(SettingsContext* ctx) {
  ChapterEntry* list = List(ctx);
  const std::int32_t max = UcfChapterCapacity(ctx);
  // Without a list the capacity is 0 and only the count is reset.
  if (list != nullptr) std::memset(list, 0, static_cast<std::size_t>(max) * sizeof(ChapterEntry));
  SetCount(ctx, 0);
  return 0;
}

int UcfCompareChapterLists(SettingsContext* ctx, const ChapterEntry* a, const ChapterEntry* b) {
  if (a == nullptr || b == nullptr) return 1;
  // The count comes from the context and is not bounded by the capacity, so both lists must hold
  // that many entries or contain an earlier empty one.
  const std::int32_t n = std::max(ItemNumber(ctx, item::wdmChapterNum), 0);
  for (std::int32_t i = 0; i < n; ++i) {
    if (a[i].page != b[i].page || a[i].kind != b[i].kind || a[i].tray != b[i].tray || a[i].print != b[i].print) {
      return 1;
    }
    if (a[i].page == 0) break;  // both lists end here
  }
  return 0;
}

const TrayBitRow* UcfTrayRowOfCode(std::uint32_t valueId) {
  const TrayBitRow* row = kTrayBits;
  while (row->valueId != 0 && row->valueId != valueId) ++row;
  return row;
}

// An unknown value id ends on the end row, whose bit 0 is also that of value id 2; a caller that
// must tell them apart needs UcfTrayRowOfCode.
std::uint32_t UcfTrayBitOfCode(std::uint32_t valueId) { return UcfTrayRowOfCode(valueId)->bit; }

std::uint32_t UcfChapterTrayBit(SettingsContext* ctx, std::uint32_t trayValue) {
  SettingsItem* item = CtxFindItem(ctx, item::wdmChapterTray);
  if (item == nullptr) return 0;
  return UcfTrayBitOfCode(static_cast<std::uint32_t>(CtxMapValueToId(ctx, item, trayValue)));
}

std::uint32_t UcfRangeTextEnd(const WCHAR* text) {
  if (text == nullptr) return 0;
  const std::size_t len = plat::WLenMax(text, kChapterRangeChars);
  for (std::size_t i = 0; i < len; ++i) {
    // The first '-' decides: "12-20" gives 20 and "12-" gives 0, which is why callers raise the
    // result to the first page where they need a span.
    if (text[i] == u'-') return ParseNumber(text + i + 1);
  }
  return ParseNumber(text);
}

void UcfResetChapterList(SettingsContext* ctx, int freeList) {
  JobSide* side = JobSideOf(ctx);
  if (side == nullptr) return;
  if (freeList != 0) {
    // With the pointer null and the capacity 0, the next use allocates again for the wdmChapterMax
    // of that moment.
    MemFree(side->chapters);
    side->chapters = nullptr;
    side->chapterCapacity = 0;
  } else if (side->chapters != nullptr) {
    // Sized by the stored capacity and the spare entry, as wdmChapterMax may have changed since
    // the allocation.
    std::memset(side->chapters, 0, static_cast<std::size_t>(side->chapterCapacity + 1) * sizeof(ChapterEntry));
  }
  side->chaptersLoaded = 0;
}
