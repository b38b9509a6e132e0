// A placeholder font until the FreeType-backed faces land: every face is a
// fixed cell (width half the height) and draws nothing. It keeps callers of
// the font layer building and measurable.
#include <algorithm>

#include "platform/fonts/font_library.h"

namespace plat::fonts {

// Pairs the request as given with the resolved height, from which all the measurements below are
// computed.
struct Font {
  LOGFONTW lf;
  LONG height;
};

FontRef Realize(const LOGFONTW& lf) {
  // The sign is dropped, so -16 and 16 both give a cell 16 high.
  LONG h = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
  // A zero height would leave an empty cell, so 13 stands in.
  if (h == 0) h = 13;
  return std::make_shared<const Font>(Font{lf, h});
}

const LOGFONTW& Logical(const Font& font) { return font.lf; }

std::u16string FaceName(const Font& font) {
  std::u16string name;
  // Stops at the first null or at the array's end, so a name filling the array needs no
  // terminator.
  for (WCHAR c : font.lf.lfFaceName) {
    if (!c) break;
    name += c;
  }
  return name;
}

void Metrics(const Font& font, TEXTMETRICW* tm) {
  *tm = {};
  tm->tmHeight = font.height;
  // Rounds down and leaves the remainder to the descent, so both add up to the height: 13 gives 10
  // and 3.
  tm->tmAscent = font.height * 4 / 5;
  tm->tmDescent = font.height - tm->tmAscent;
  tm->tmAveCharWidth = std::max<LONG>(1, font.height / 2);
  tm->tmMaxCharWidth = tm->tmAveCharWidth;
  tm->tmWeight = font.lf.lfWeight;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFFFD;
  tm->tmDefaultChar = u'?';
  tm->tmBreakChar = u' ';
}

SIZE Extent(const Font& font, std::u16string_view text) {
  // Counts UTF-16 units, so a surrogate pair takes two cells; five units at height 13 measure 30
  // by 13.
  return SIZE{static_cast<LONG>(text.size()) * std::max<LONG>(1, font.height / 2), font.height};
}

bool AbcWidths(const Font& font, UINT first, UINT last, ABC* out) {
  if (first > last || first < 0x20) return false;
  // The caller's array must hold last - first + 1 entries.
  for (UINT c = first; c <= last; ++c) out[c - first] = ABC{0, static_cast<UINT>(std::max<LONG>(1, font.height / 2)), 0};
  return true;
}

void Draw(const Font&, Canvas&, int, int, std::u16string_view, COLORREF, const int*) {}

void Outline(const Font&, int, int, std::u16string_view, std::vector<POINT>&, std::vector<BYTE>&) {}

std::vector<FamilyEntry> Families(std::u16string_view) { return {}; }

TextLayout LayoutText(const Font& font, std::u16string_view text, const RECT& rect, UINT) {
  TextLayout layout;
  // Line breaks and the rectangle's width are ignored; even empty text yields one line.
  layout.lines.push_back(TextLine{std::u16string(text), POINT{rect.left, rect.top}, -1});
  SIZE s = Extent(font, text);
  layout.bounds = RECT{rect.left, rect.top, rect.left + s.cx, rect.top + s.cy};
  layout.height = s.cy;
  return layout;
}

}  // namespace plat::fonts
