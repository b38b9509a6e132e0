// DrawTextW's line layout over the font's advances.
//
// Steps: prefixes ("&x" underlines x, the first one counts; "&&" is "&"; a
// lone "&" at the end is dropped) unless DT_NOPREFIX; lines split at CR LF, LF
// or CR unless DT_SINGLELINE (a break that ends the text starts no line);
// with DT_WORDBREAK a line longer than the rectangle's width breaks after a
// run of blanks (which are dropped) or beside a CJK character, a word wider
// than the rectangle standing alone (Japanese rules keep closing marks off a
// line's start and opening brackets off its end); DT_END_ELLIPSIS cuts a line that does not
// fit and adds "..." (with DT_WORDBREAK only the text's last line, other long
// words are left to clipping); tabs stop every 8 average character widths (or
// the count in bits 8-15 with DT_TABSTOP) under DT_EXPANDTABS, else are one
// blank wide. Lines are tmHeight apart (plus the external leading with
// DT_EXTERNALLEADING); DT_VCENTER and DT_BOTTOM place a single line only.
// Empty text gives no lines and a height of 0.
#include <algorithm>

#include "platform/fonts/font_library.h"

namespace plat::fonts {
namespace {

bool IsCjk(char16_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}

bool IsBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

// Japanese line-breaking rules: closing marks and small kana never start a
// line, opening brackets never end one.
constexpr std::u16string_view kNoLineStart =
    u"\u3001\u3002\uFF0C\uFF0E\u30FB\uFF1A\uFF1B\uFF1F\uFF01\u30FC\u300D\u300F\uFF09\u3011\u3015\u3009\u300B"
    u"\u3041\u3043\u3045\u3047\u3049\u3063\u3083\u3085\u3087\u30A1\u30A3\u30A5\u30A7\u30A9\u30C3\u30E3"
    u"\u30E5\u30E7)]}.,!?:;";
constexpr std::u16string_view kNoLineEnd = u"\u300C\u300E\uFF08\u3010\u3014\u3008\u300A([{";

// An index into [from, to) made relative to from; -1 when outside.
int Within(int index, std::size_t from, std::size_t to) {
  bool inside = index >= 0 && static_cast<std::size_t>(index) >= from && static_cast<std::size_t>(index) < to;
  return inside ? index - static_cast<int>(from) : -1;
}

bool MayBreakBetween(char16_t before, char16_t after) {
  return kNoLineStart.find(after) == std::u16string_view::npos && kNoLineEnd.find(before) == std::u16string_view::npos;
}

struct Layouter {
  const Font& font;
  UINT format;
  std::u16string text;       // prefixes removed
  int prefix = -1;           // index in text of the underlined character
  std::vector<int> advance;  // per UTF-16 unit (a surrogate pair's second unit 0)
  int tab = 1;

  bool Expand() const { return (format & DT_EXPANDTABS) != 0; }

  // Width of text[a, b) laid out from a line start.
  int Width(std::size_t a, std::size_t b) const {
    int x = 0;
    for (std::size_t i = a; i < b; ++i) x = Expand() && text[i] == u'\t' ? (x / tab + 1) * tab : x + advance[i];
    return x;
  }

  void StripPrefixes(std::u16string_view in) {
    if (format & DT_NOPREFIX) {
      text = in;
      return;
    }
    for (std::size_t i = 0; i < in.size(); ++i) {
      if (in[i] != u'&') {
        text += in[i];
      } else if (i + 1 < in.size()) {
        if (in[i + 1] != u'&' && prefix < 0 && !(format & DT_HIDEPREFIX)) prefix = static_cast<int>(text.size());
        text += in[++i];
      }
    }
  }

  void Measure() {
    advance.assign(text.size(), 0);
    for (std::size_t i = 0; i < text.size(); ++i) {
      bool pair = text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                  text[i + 1] < 0xE000;
      advance[i] = Extent(font, std::u16string_view(text).substr(i, pair ? 2 : 1)).cx;
      if (pair) ++i;
    }
  }

  // Wraps text[a, b) into lines of at most width pixels, as [start, end).
  void Wrap(std::size_t a, std::size_t b, int width, std::vector<std::pair<std::size_t, std::size_t>>& out) const {
    std::size_t start = a;
    while (true) {
      if (Width(start, b) <= width) {
        out.emplace_back(start, b);
        return;
      }
      // The last break whose line fits; else the first one (a long word).
      std::size_t bestEnd = 0, bestNext = 0;
      bool found = false;
      for (std::size_t i = start + 1; i < b; ++i) {
        bool afterBlanks = text[i - 1] == u' ' && text[i] != u' ';
        bool besideCjk = text[i] != u' ' && text[i] != u'\t' && !(text[i] >= 0xDC00 && text[i] < 0xE000) &&
                         (IsCjk(text[i - 1]) || IsCjk(text[i])) && MayBreakBetween(text[i - 1], text[i]);
        if (!afterBlanks && !besideCjk) continue;
        std::size_t end = i, next = i;
        while (afterBlanks && end > start && text[end - 1] == u' ') --end;
        if (end == start) continue;
        bool fits = Width(start, end) <= width;
        if (fits || !found) bestEnd = end, bestNext = next, found = true;
        if (!fits) break;
      }
      if (!found) {
        out.emplace_back(start, b);
        return;
      }
      out.emplace_back(start, bestEnd);
      start = bestNext;
    }
  }
};

}  // namespace

TextLayout LayoutText(const Font& font, std::u16string_view in, const RECT& rect, UINT format) {
  TextLayout layout;
  layout.bounds = RECT{rect.left, rect.top, rect.left, rect.top};
  TEXTMETRICW tm;
  Metrics(font, &tm);
  Layouter lay{font, format, {}, -1, {}, 1};
  lay.StripPrefixes(in);
  if (lay.text.empty()) return layout;
  lay.Measure();
  UINT tabChars = (format & DT_TABSTOP) ? (format >> 8) & 0xFF : 8;
  lay.tab = std::max<int>(1, static_cast<int>(tabChars == 0 ? 8 : tabChars) * tm.tmAveCharWidth);
  const std::u16string& text = lay.text;
  const int width = rect.right - rect.left;
  const bool single = (format & DT_SINGLELINE) != 0;

  // Lines as ranges of the text.
  std::vector<std::pair<std::size_t, std::size_t>> lines;
  std::size_t a = 0;
  while (a < text.size() || lines.empty()) {
    std::size_t b = a;
    while (b < text.size() && (single || !IsBreak(text[b]))) ++b;
    if ((format & DT_WORDBREAK) && !single)
      lay.Wrap(a, b, width, lines);
    else
      lines.emplace_back(a, b);
    if (b < text.size() && text[b] == u'\r' && b + 1 < text.size() && text[b + 1] == u'\n') ++b;
    a = b + 1;
    if (b >= text.size()) break;
  }

  const int lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  int top = rect.top;
  if (single && (format & DT_VCENTER)) top = rect.top + (rect.bottom - rect.top - lineHeight) / 2;
  if (single && (format & DT_BOTTOM)) top = rect.bottom - lineHeight;
  const int ellipsisWidth = Extent(font, u"...").cx;
  int widest = 0;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    auto [s, e] = lines[n];
    std::u16string line = text.substr(s, e - s);
    int prefix = Within(lay.prefix, s, e);
    int lineWidth = lay.Width(s, e);
    bool cut = (format & DT_END_ELLIPSIS) && lineWidth > width && (!(format & DT_WORDBREAK) || n + 1 == lines.size());
    if (cut) {
      // The longest head that fits with the ellipsis, never half a pair.
      std::size_t keep = e - s;
      while (keep > 0 && lay.Width(s, s + keep) + ellipsisWidth > width) --keep;
      while (keep > 0 && text[s + keep] >= 0xDC00 && text[s + keep] < 0xE000) --keep;
      line = text.substr(s, keep) + u"...";
      if (prefix >= static_cast<int>(keep)) prefix = -1;
      lineWidth = lay.Width(s, s + keep) + ellipsisWidth;
    }
    widest = std::max(widest, lineWidth);
    int x = rect.left;
    if (format & DT_CENTER) x = rect.left + (width - lineWidth) / 2;
    else if (format & DT_RIGHT) x = rect.right - lineWidth;
    int y = top + static_cast<int>(n) * lineHeight;
    if (format & DT_CALCRECT) continue;
    // One entry per piece between tabs when they are expanded.
    std::size_t p = 0;
    int px = 0;
    while (p <= line.size()) {
      std::size_t q = p;
      while (q < line.size() && !(lay.Expand() && line[q] == u'\t')) ++q;
      if (q > p) {
        layout.lines.push_back(TextLine{line.substr(p, q - p), POINT{x + px, y}, Within(prefix, p, q)});
        px += Extent(font, std::u16string_view(line).substr(p, q - p)).cx;
      }
      if (q >= line.size()) break;
      px = (px / lay.tab + 1) * lay.tab;
      p = q + 1;
    }
  }
  const int total = static_cast<int>(lines.size()) * lineHeight;
  layout.bounds = RECT{rect.left, rect.top, rect.left + widest, rect.top + total};
  layout.height = single && (format & (DT_VCENTER | DT_BOTTOM)) ? top + lineHeight - rect.top : total;
  return layout;
}

}  // namespace plat::fonts
