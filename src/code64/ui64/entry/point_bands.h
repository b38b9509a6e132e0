// Which rectangles of a small set hold a point, by band: for each
// coordinate of one axis a word with bit i set when span i covers it. A
// rectangle holds a point exactly when its column span covers the point's
// column and its line span the point's line, so the rectangles holding a
// point are the bits both of its words have, in the set's order (lowest bit
// first). The hover tests use them for the printer picture's rows and the
// page's controls, asked on every move of the pointer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// One rectangle's coordinates on one axis, half-open; empty when from >= to
// (a rectangle that holds no point).
struct BandSpan {
  std::int64_t from, to;
};

// A span a bit of one word.
inline constexpr std::size_t kMaxBandSpans = 64;

struct PointBands {
  std::int64_t first = 0;            // the first band's coordinate
  std::vector<std::uint64_t> words;  // a word a coordinate, from first on
  // The spans covering the coordinate; none outside the bands.
  std::uint64_t At(std::int64_t at) const {
    const auto offset = static_cast<std::uint64_t>(at - first);
    return offset < words.size() ? words[offset] : 0;
  }
};

// The bands of the spans (span i: bit i), one for each coordinate from the
// lowest start to the highest end of the spans that are not empty. False,
// with no bands, for more than kMaxBandSpans spans or spans reaching over
// more than maxWidth coordinates (the bands take a word a coordinate).
bool UiBuildPointBands(const std::vector<BandSpan>& spans, std::int64_t maxWidth, PointBands* bands);
