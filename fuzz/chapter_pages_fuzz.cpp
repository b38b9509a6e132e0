// The chapter dialog's page text over arbitrary texts: byte 0 picks whether
// ranges are kept (kind 3) and the list's capacity, the rest is the text as
// the page edit holds it (UTF-16 units, not terminated within 512). A parse
// gives values 1 to 30000, ended by 0, never more than the capacity; each
// kept range's text names its value; the sort leaves them ascending.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "code64/ui64/pages/chapters/chapter_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool keepRanges = (data[0] & 1) != 0;
  const std::int32_t limit = (data[0] >> 1) * 5;  // 0 to 635, past the 512 slots
  // The text buffer as the add command reads it: 512 characters and the
  // terminator; the rest of the input is cut.
  std::vector<WCHAR> text(kChapterTextChars + 1, 0);
  std::memcpy(text.data(), data + 1, std::min<std::size_t>((size - 1) & ~std::size_t{1}, kChapterTextChars * 2));
  auto tables = std::make_unique<ChapterParseTables>();
  ChapterTextCharsValid(text.data());
  const ChapterParseResult r = ChapterParseText(text.data(), keepRanges, limit, tables.get());
  if (r.refusal != ChapterTextRefusal::None) return 0;
  if (r.count < 0 || r.count > limit || r.count > kChapterValueSlots) std::abort();
  if (tables->values[r.count] != 0) std::abort();
  for (std::int32_t i = 0; i < r.count; ++i) {
    if (tables->values[i] < 1 || tables->values[i] > kChapterPageMax) std::abort();
    if (tables->texts[i][kChapterRangeChars - 1] != 0) std::abort();
  }
  ChapterSortValues(tables->values, r.count, keepRanges ? tables->texts : nullptr);
  for (std::int32_t i = 1; i < r.count; ++i) {
    if (tables->values[i - 1] > tables->values[i]) std::abort();
  }
  return 0;
}
