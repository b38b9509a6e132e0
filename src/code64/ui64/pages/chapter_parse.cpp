// The chapter dialog's page text. The text is a list of items separated by
// ','; an item is a page "a" or a range "a-b" (b below a is turned round);
// numbers are decimal without blanks or signs, pages 1 to 30000. A ',' at the
// end ends the list; any other empty item is an error. Ranges are taken
// first, in text order, then the single pages, so that a page a range
// already gave is not given twice.
#include "code64/ui64/pages/chapter_parse.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
#include "code64/ui64/sheet/messages.h"

namespace {

constexpr std::uint16_t kPageEdit = 2776;
constexpr int kFeatureBitTypedText = 9;

// One ','-separated item of the text: [begin, end).
struct Item {
  const WCHAR* begin;
  const WCHAR* end;
};

// The text's length, looked at no further than kChapterTextChars.
const WCHAR* TextEnd(const WCHAR* text) {
  const WCHAR* p = text;
  while (p - text < kChapterTextChars && *p != 0) ++p;
  return p;
}

// Calls take(item) for each item; the empty item after a final ',' is not
// an item. take answers false to stop the walk, which then answers false.
template <typename Take>
bool ForEachItem(const WCHAR* text, Take take) {
  const WCHAR* end = TextEnd(text);
  const WCHAR* p = text;
  if (p == end) return true;
  for (;;) {
    const WCHAR* comma = std::find(p, end, u',');
    if (!take(Item{p, comma})) return false;
    if (comma == end || comma + 1 == end) return true;
    p = comma + 1;
  }
}

// A page number of [begin, end): 1 to 30000 and at most five digits, else 0.
std::uint32_t PageOf(const WCHAR* begin, const WCHAR* end) {
  if (begin == end || end - begin > kChapterNumberDigits) return 0;
  std::uint32_t value = 0;
  for (const WCHAR* p = begin; p != end; ++p) {
    if (*p < u'0' || *p > u'9') return 0;
    value = value * 10 + static_cast<std::uint32_t>(*p - u'0');
  }
  return value <= kChapterPageMax ? value : 0;
}

void SetText(WCHAR* text, std::uint32_t a, std::uint32_t b) {
  // "30000-30000" and its terminator fit the 16 characters.
  char narrow[kChapterRangeChars];
  if (a == b) {
    std::snprintf(narrow, sizeof narrow, "%u", a);
  } else {
    std::snprintf(narrow, sizeof narrow, "%u-%u", a, b);
  }
  std::memset(text, 0, sizeof(WCHAR) * kChapterRangeChars);
  for (int i = 0; i < kChapterRangeChars - 1 && narrow[i] != 0; ++i) text[i] = static_cast<WCHAR>(narrow[i]);
}

// The value table being filled, never past limit values.
class ValueTable {
 public:
  ValueTable(ChapterParseTables* t, std::int32_t limit)
      : t_(t), limit_(std::clamp(limit, 0, kChapterValueSlots)) {}
  std::int32_t count() const { return n_; }
  bool Holds(std::uint32_t page) const { return std::find(t_->values, t_->values + n_, page) != t_->values + n_; }
  // false when the table is full.
  bool Append(std::uint32_t page, std::uint32_t last) {
    if (n_ >= limit_) return false;
    t_->values[n_] = page;
    SetText(t_->texts[n_], page, last);
    ++n_;
    return true;
  }

 private:
  ChapterParseTables* t_;
  std::int32_t limit_;
  std::int32_t n_ = 0;
};

bool IsRange(Item item) { return std::find(item.begin, item.end, u'-') != item.end; }

// A range item's bounds, a not above b; false for a bad range.
bool RangeOf(Item item, std::uint32_t* a, std::uint32_t* b) {
  const WCHAR* dash = std::find(item.begin, item.end, u'-');
  if (std::find(dash + 1, item.end, u'-') != item.end) return false;
  *a = PageOf(item.begin, dash);
  *b = PageOf(dash + 1, item.end);
  if (*a == 0 || *b == 0) return false;
  if (*b < *a) std::swap(*a, *b);
  return true;
}

// Kind 3: each range one value carrying its text; duplicates are the
// library's concern.
ChapterTextRefusal ChapterParseRanges(const WCHAR* text, ValueTable& table) {
  ChapterTextRefusal refusal = ChapterTextRefusal::None;
  ForEachItem(text, [&](Item item) {
    if (!IsRange(item)) return true;
    std::uint32_t a = 0, b = 0;
    if (!RangeOf(item, &a, &b)) refusal = ChapterTextRefusal::Syntax;
    else if (!table.Append(a, b)) refusal = ChapterTextRefusal::TooMany;
    return refusal == ChapterTextRefusal::None;
  });
  return refusal;
}

// Other kinds: each range becomes its pages, pages already given left out.
ChapterTextRefusal ChapterExpandRanges(const WCHAR* text, ValueTable& table) {
  ChapterTextRefusal refusal = ChapterTextRefusal::None;
  ForEachItem(text, [&](Item item) {
    if (!IsRange(item)) return true;
    std::uint32_t a = 0, b = 0;
    if (!RangeOf(item, &a, &b)) {
      refusal = ChapterTextRefusal::Syntax;
      return false;
    }
    for (std::uint32_t page = a; page <= b; ++page) {
      if (table.Holds(page)) continue;
      if (!table.Append(page, page)) {
        refusal = ChapterTextRefusal::TooMany;
        return false;
      }
    }
    return true;
  });
  return refusal;
}

// The single pages, those already given left out.
ChapterTextRefusal ChapterParseSingles(const WCHAR* text, ValueTable& table) {
  ChapterTextRefusal refusal = ChapterTextRefusal::None;
  ForEachItem(text, [&](Item item) {
    if (item.begin != item.end && IsRange(item)) return true;
    const std::uint32_t page = PageOf(item.begin, item.end);
    if (page == 0) refusal = ChapterTextRefusal::Syntax;
    else if (!table.Holds(page) && !table.Append(page, page)) refusal = ChapterTextRefusal::TooMany;
    return refusal == ChapterTextRefusal::None;
  });
  return refusal;
}

void Warn(SettingsContext* ctx, HWND dialog, ChapterTextRefusal refusal) {
  DlgWarn(ctx, dialog, static_cast<std::uint16_t>(refusal));
  if (HWND edit = dialog != nullptr ? GetDlgItem(dialog, kPageEdit) : nullptr) SetFocus(edit);
}

}  // namespace

bool ChapterTextCharsValid(const WCHAR* text) {
  const WCHAR* end = TextEnd(text);
  return std::all_of(text, end, [](WCHAR c) { return (c >= u'0' && c <= u'9') || c == u',' || c == u'-'; });
}

ChapterParseResult ChapterParseText(const WCHAR* text, bool keepRanges, std::int32_t limit,
                                    ChapterParseTables* tables) {
  std::memset(tables, 0, sizeof *tables);
  ValueTable table(tables, limit);
  ChapterTextRefusal refusal = keepRanges ? ChapterParseRanges(text, table) : ChapterExpandRanges(text, table);
  if (refusal == ChapterTextRefusal::None) refusal = ChapterParseSingles(text, table);
  if (refusal != ChapterTextRefusal::None) return {-1, refusal};
  return {table.count(), ChapterTextRefusal::None};
}

void ChapterSortValues(std::uint32_t* values, std::int32_t n, WCHAR (*texts)[kChapterRangeChars]) {
  n = std::clamp(n, 0, kChapterValueSlots);
  for (std::int32_t gap = n / 2; gap > 0; gap /= 2) {
    for (std::int32_t i = gap; i < n; ++i) {
      for (std::int32_t j = i; j >= gap && values[j - gap] > values[j]; j -= gap) {
        std::swap(values[j - gap], values[j]);
        if (texts != nullptr) std::swap(texts[j - gap], texts[j]);
      }
    }
  }
  std::fill(values + n, values + kChapterValueSlots, 0u);
}

std::int32_t ChapterParseLimit(SettingsContext* ctx) {
  const auto max = static_cast<std::int64_t>(static_cast<std::int32_t>(CtxGetItemValue(ctx, item::wdmChapterMax)));
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(max, 0, kChapterValueSlots));
}

bool ChapterKeepsRanges(SettingsContext* ctx) {
  return CtxGetItemValue(ctx, item::wdmChapterKind) == kChapterKindRange;
}

int ChapterCheckPageChars(SettingsContext* ctx, HWND dialog, const WCHAR* text) {
  if (ChapterTextCharsValid(text)) return 0;
  Warn(ctx, dialog,
       EnvTestFeatureBit(kFeatureBitTypedText) != 0 ? ChapterTextRefusal::BadCharacterFeature9
                                                    : ChapterTextRefusal::BadCharacter);
  return 1;
}

std::int32_t ChapterParsePages(SettingsContext* ctx, HWND dialog, ChapterParseTables* tables, const WCHAR* text) {
  const ChapterParseResult r = ChapterParseText(text, ChapterKeepsRanges(ctx), ChapterParseLimit(ctx), tables);
  if (r.refusal == ChapterTextRefusal::None) return r.count;
  Warn(ctx, dialog, r.refusal);
  return -1;
}

void ChapterSortPages(SettingsContext* ctx, ChapterParseTables* tables, std::int32_t count) {
  ChapterSortValues(tables->values, count, ChapterKeepsRanges(ctx) ? tables->texts : nullptr);
}
