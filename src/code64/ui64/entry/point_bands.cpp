/*
 * Turns the spans of one axis into a table of 64-bit words by measuring their common range first
 * and then setting each span's bit at every coordinate it covers.
 */
#include "code64/ui64/entry/point_bands.h"

#include <algorithm>

bool UiBuildPointBands(const std::vector<BandSpan>& spans, std::int64_t maxWidth, PointBands* bands) {
  *bands = PointBands{};
  if (spans.size() > kMaxBandSpans) return false;
  std::int64_t from = 0, to = 0;
  bool any = false;
  for (const BandSpan& s : spans) {
    if (s.from >= s.to) continue;
    from = any ? std::min(from, s.from) : s.from;
    to = any ? std::max(to, s.to) : s.to;
    any = true;
  }
  if (!any) return true;
  // Checked before the allocation, which takes eight bytes a coordinate.
  if (to - from > maxWidth) return false;
  bands->first = from;
  bands->words.assign(static_cast<std::size_t>(to - from), 0);
  // Spans 2 to 5 and 4 to 6 give first 2 and the words 1, 1, 3, 2.
  for (std::size_t i = 0; i < spans.size(); ++i) {
    for (std::int64_t at = spans[i].from; at < spans[i].to; ++at) {
      bands->words[static_cast<std::size_t>(at - from)] |= std::uint64_t{1} << i;
    }
  }
  return true;
}
