// Face chains, glyph look-up, narrowing and outline walking.
#include "platform/fonts/font_glyphs.h"

#include <algorithm>
#include <cmath>

#include FT_TRUETYPE_TABLES_H

namespace plat::fonts {

namespace {

// The symbol encoding's characters for the codes 0x20 to 0xFF (0: none).
constexpr char16_t kSymbolChars[224] = {
    // 0x20
    u' ', u'!', u'\u2200', u'#', u'\u2203', u'%', u'&', u'\u220B', u'(', u')', u'\u2217', u'+', u',', u'\u2212', u'.',
    u'/', u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u':', u';', u'<', u'=', u'>', u'?',
    // 0x40
    u'\u2245', u'\u0391', u'\u0392', u'\u03A7', u'\u0394', u'\u0395', u'\u03A6', u'\u0393', u'\u0397', u'\u0399',
    u'\u03D1', u'\u039A', u'\u039B', u'\u039C', u'\u039D', u'\u039F', u'\u03A0', u'\u0398', u'\u03A1', u'\u03A3',
    u'\u03A4', u'\u03A5', u'\u03C2', u'\u03A9', u'\u039E', u'\u03A8', u'\u0396', u'[', u'\u2234', u']', u'\u22A5',
    u'_',
    // 0x60
    u'\uF8E5', u'\u03B1', u'\u03B2', u'\u03C7', u'\u03B4', u'\u03B5', u'\u03C6', u'\u03B3', u'\u03B7', u'\u03B9',
    u'\u03D5', u'\u03BA', u'\u03BB', u'\u03BC', u'\u03BD', u'\u03BF', u'\u03C0', u'\u03B8', u'\u03C1', u'\u03C3',
    u'\u03C4', u'\u03C5', u'\u03D6', u'\u03C9', u'\u03BE', u'\u03C8', u'\u03B6', u'{', u'|', u'}', u'\u223C', 0,
    // 0x80 (no characters)
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xA0
    u'\u20AC', u'\u03D2', u'\u2032', u'\u2264', u'\u2044', u'\u221E', u'\u0192', u'\u2663', u'\u2666', u'\u2665',
    u'\u2660', u'\u2194', u'\u2190', u'\u2191', u'\u2192', u'\u2193', u'\u00B0', u'\u00B1', u'\u2033', u'\u2265',
    u'\u00D7', u'\u221D', u'\u2202', u'\u2022', u'\u00F7', u'\u2260', u'\u2261', u'\u2248', u'\u2026', u'\u23D0',
    u'\u23AF', u'\u21B5',
    // 0xC0
    u'\u2135', u'\u2111', u'\u211C', u'\u2118', u'\u2297', u'\u2295', u'\u2205', u'\u2229', u'\u222A', u'\u2283',
    u'\u2287', u'\u2284', u'\u2282', u'\u2286', u'\u2208', u'\u2209', u'\u2220', u'\u2207', u'\u00AE', u'\u00A9',
    u'\u2122', u'\u220F', u'\u221A', u'\u22C5', u'\u00AC', u'\u2227', u'\u2228', u'\u21D4', u'\u21D0', u'\u21D1',
    u'\u21D2', u'\u21D3',
    // 0xE0
    u'\u25CA', u'\u2329', u'\u00AE', u'\u00A9', u'\u2122', u'\u2211', u'\u239B', u'\u239C', u'\u239D', u'\u23A1',
    u'\u23A2', u'\u23A3', u'\u23A7', u'\u23A8', u'\u23A9', u'\u23AA', 0, u'\u232A', u'\u222B', u'\u2320', u'\u23AE',
    u'\u2321', u'\u239E', u'\u239F', u'\u23A0', u'\u23A4', u'\u23A5', u'\u23A6', u'\u23AB', u'\u23AC', u'\u23AD', 0,
};

}  // namespace

char32_t SymbolCharacter(std::uint32_t code) {
  // Both ranges share one table: 0xF061 becomes 0x61, entry 0x41, which is U+03B1. Codes outside
  // 0x20 to 0xFF give 0, as do the table's own gaps such as 0x80 to 0x9F.
  if (code >= 0xF020 && code <= 0xF0FF) code -= 0xF000;
  return code >= 0x20 && code <= 0xFF ? kSymbolChars[code - 0x20] : 0;
}

FaceChain ChainFor(Look look, bool bold) {
  FaceChain chain;
  // A file already in the chain is skipped, so the sans and Japanese looks get two files and the
  // serif and mono looks three. The list has three candidates, which is what files has room for; a
  // fourth would need a larger array.
  for (FaceFile file : {FileFor(look, bold), FaceFile::kJapanese, FileFor(Look::kSans, bold)})
    if (std::find(chain.files, chain.files + chain.count, file) == chain.files + chain.count)
      chain.files[chain.count++] = file;
  return chain;
}

GlyphRef FindGlyph(const FaceChain& chain, char32_t c) {
  const FaceSet& set = Faces();
  GlyphRef first;
  for (int i = 0; i < chain.count; ++i) {
    FT_Face face = set.Get(chain.files[i]);
    if (!face) continue;
    // The first face that loaded is kept with index 0, its missing glyph, as the answer when no
    // face has the character.
    if (!first.face) first = GlyphRef{face, chain.files[i], 0};
    // FT_Get_Char_Index returns 0 for a character the face lacks, so the search goes on to the
    // next face.
    if (FT_UInt index = FT_Get_Char_Index(face, c)) return GlyphRef{face, chain.files[i], index};
  }
  return first;
}

double NarrowFactor(const FaceRow& row) {
  // The regular face is measured for bold too, so both weights of a look are narrowed by the same
  // factor.
  FT_Face regular = Faces().Get(FileFor(row.look, false));
  const auto* os2 = regular ? static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(regular, FT_SFNT_OS2)) : nullptr;
  if (!row.averageWidth || !os2 || os2->xAvgCharWidth <= 0) return 1;
  // The wanted width is turned from thousandths of the em into font units and divided by the
  // face's own average. With 2048 units per em and an average of 1000, a row asking for 441 gives
  // 903.168 / 1000, about 0.9.
  return row.averageWidth / 1000.0 * regular->units_per_EM / os2->xAvgCharWidth;
}

namespace {

// Carries the state between FreeType's outline callbacks, which get it back through their user
// pointer. FreeType reports where a contour starts but not where it ends, so Close runs before
// each new Move and once more after the walk. last is the current point, which a quadratic segment
// needs as its start; each callback must update it.
struct Walk {
  OutlineVisitor& visitor;
  FT_Vector last{};
  bool open = false;

  void Close() {
    // The flag keeps the first Move, or an outline without contours, from closing a figure that
    // was never begun.
    if (open) visitor.Close();
    open = false;
  }
  static int Move(const FT_Vector* to, void* user) {
    auto* w = static_cast<Walk*>(user);
    w->Close();
    w->visitor.Move(*to);
    w->last = *to;
    w->open = true;
    // Zero tells FT_Outline_Decompose to go on; any other value would stop the walk.
    return 0;
  }
  static int Line(const FT_Vector* to, void* user) {
    auto* w = static_cast<Walk*>(user);
    w->visitor.Line(*to);
    w->last = *to;
    return 0;
  }
  static int Conic(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* w = static_cast<Walk*>(user);
    const FT_Vector p0 = w->last;
    // Each cubic control point lies two thirds of the way from an end to the quadratic control
    // point. For x of 0, 10 and 20 the integer division gives 6 and 14.
    const FT_Vector c1{p0.x + (control->x - p0.x) * 2 / 3, p0.y + (control->y - p0.y) * 2 / 3};
    const FT_Vector c2{to->x + (control->x - to->x) * 2 / 3, to->y + (control->y - to->y) * 2 / 3};
    w->visitor.Cubic(c1, c2, *to);
    w->last = *to;
    return 0;
  }
  static int Cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* w = static_cast<Walk*>(user);
    w->visitor.Cubic(*c1, *c2, *to);
    w->last = *to;
    return 0;
  }
};

}  // namespace

void WalkOutline(const FT_Outline& outline, OutlineVisitor& visitor) {
  // The two zeros are the shift and delta, so coordinates reach the visitor unchanged.
  static const FT_Outline_Funcs kFuncs{&Walk::Move, &Walk::Line, &Walk::Conic, &Walk::Cubic, 0, 0};
  Walk walk{visitor};
  FT_Outline copy = outline;  // FT_Outline_Decompose reads it only
  FT_Outline_Decompose(&copy, &kFuncs, &walk);
  walk.Close();
}

GlyphStyle StyleFor(const FaceRow& row, bool bold, bool italic) {
  GlyphStyle style;
  // The style keeps a pointer, so the row must outlive it; the rows of the face table do.
  style.row = &row;
  style.chain = ChainFor(row.look, bold);
  style.narrow = NarrowFactor(row);
  style.slant = italic ? kItalicSlant : 0;
  return style;
}

PlacedGlyph::~PlacedGlyph() {
  // No lock is taken here, so a glyph that owns an outline must be destroyed while the lock of
  // Faces() is held.
  if (owned_) FT_Outline_Done(Faces().library, &outline_);
}

bool PlacedGlyph::Load(const GlyphStyle& style, char32_t c, const EmTransform& t) {
  FaceSet& set = Faces();
  // The object can be loaded again: the former outline is released first, and the reset below
  // keeps a failed load from leaving a pointer to freed points.
  if (owned_) FT_Outline_Done(set.library, &outline_);
  owned_ = false;
  outline_ = FT_Outline{};
  advance_ = 0;
  const GlyphRef ref = FindGlyph(style.chain, c);
  if (!ref.face) return false;
  // Font units, unhinted: the transform below places every point.
  FT_Set_Transform(ref.face, nullptr, nullptr);
  if (FT_Load_Glyph(ref.face, ref.index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0) return false;
  const FT_GlyphSlot slot = ref.face->glyph;
  const double em = ref.face->units_per_EM ? ref.face->units_per_EM : 1000;
  const bool fallback = ref.file == FaceFile::kJapanese && style.row && style.row->look != Look::kJapanese;
  const double narrow = fallback ? 1 : style.narrow;
  advance_ = static_cast<double>(slot->metrics.horiAdvance) * narrow / em;
  // A glyph without an outline still counts as loaded: it has an advance, and Bits gives no ink
  // for it.
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return true;
  const FT_Outline& src = slot->outline;
  // The glyph slot belongs to the face and is overwritten by its next load, so the points go into
  // an outline of this object's own.
  if (FT_Outline_New(set.library, static_cast<FT_UInt>(src.n_points), src.n_contours, &outline_) != 0) {
    outline_ = FT_Outline{};
    return false;
  }
  owned_ = true;
  // The copy brings the contours, point tags and flags; the loop below then replaces the points,
  // reading them from the source.
  FT_Outline_Copy(&src, &outline_);
  // Ems (narrowed, slanted) to device pixels, then FreeType's y-up 26.6.
  // Device positions are held within +-2^24 pixels so 26.6 cannot overflow.
  constexpr double kFar = 1 << 24;
  for (short i = 0; i < outline_.n_points; ++i) {
    const double y = src.points[i].y / em;
    // The slant is added after the narrowing and is not reduced by it: at half an em of height,
    // 0.2 moves the point 0.1 em to the right.
    const double x = src.points[i].x / em * narrow + style.slant * y;
    const double dx = std::clamp(t.xx * x + t.yx * y, -kFar, kFar), dy = std::clamp(t.xy * x + t.yy * y, -kFar, kFar);
    // Device y points down and FreeType's up, hence the minus: with the default transform, y of
    // 0.5 em gives dy -0.5 and is stored as 32.
    outline_.points[i] =
        FT_Vector{static_cast<FT_Pos>(std::llround(dx * 64)), static_cast<FT_Pos>(std::llround(-dy * 64))};
  }
  // A transform that mirrors turns the contours round.
  if (t.xx * -t.yy - -t.xy * t.yx < 0) outline_.flags ^= FT_OUTLINE_REVERSE_FILL;
  return true;
}

GlyphBits PlacedGlyph::Bits() const {
  GlyphBits out;
  if (!owned_ || outline_.n_points == 0) return out;
  FT_BBox box;
  FT_Outline_Get_CBox(&outline_, &box);
  // The box is widened to whole pixels, down at the low edges and up at the high ones. An xMin of
  // -10 gives -1 and an xMax of 130 gives 3, so the width is 4.
  const FT_Pos x0 = box.xMin >> 6, y0 = box.yMin >> 6;
  const FT_Pos x1 = (box.xMax + 63) >> 6, y1 = (box.yMax + 63) >> 6;
  const FT_Pos w = x1 - x0, h = y1 - y0;
  // A glyph of more than 2^26 pixels (an em past some 8,000 pixels) is not
  // drawn: its bitmap alone would pass 8 MB.
  if (w <= 0 || h <= 0 || w > (1 << 16) || h > (1 << 16) || w * h > (FT_Pos{1} << 26)) return out;
  const std::size_t pitch = (static_cast<std::size_t>(w) + 7) / 8;
  std::vector<std::uint8_t> full(pitch * static_cast<std::size_t>(h), 0);
  FT_Bitmap bitmap{};
  bitmap.rows = static_cast<unsigned>(h);
  bitmap.width = static_cast<unsigned>(w);
  // A positive pitch makes FreeType put the top row first in the buffer, so row 0 lies at the
  // box's upper edge, y1.
  bitmap.pitch = static_cast<int>(pitch);
  bitmap.buffer = full.data();
  bitmap.pixel_mode = FT_PIXEL_MODE_MONO;
  bitmap.num_grays = 2;
  // The outline moved so the box's corner is pixel (0, 0), drawn, moved back.
  auto& moved = const_cast<FT_Outline&>(outline_);
  // The shift is a whole number of pixels (64 units each), so the shape keeps its place on the
  // pixel grid. It is undone before the result is looked at, so the outline is restored even when
  // drawing fails.
  FT_Outline_Translate(&moved, -x0 * 64, -y0 * 64);
  const bool drawn = FT_Outline_Get_Bitmap(Faces().library, &moved, &bitmap) == 0;
  FT_Outline_Translate(&moved, x0 * 64, y0 * 64);
  if (!drawn) return out;

  // Cut to the ink.
  auto bit = [&](FT_Pos x, FT_Pos y) { return (full[static_cast<std::size_t>(y) * pitch + x / 8] >> (7 - x % 8)) & 1; };
  // These start values let the first ink pixel set all four edges; right stays at -1 when no pixel
  // is set.
  FT_Pos left = w, right = -1, top = h, bottom = -1;
  for (FT_Pos y = 0; y < h; ++y)
    for (FT_Pos x = 0; x < w; ++x)
      if (bit(x, y)) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  if (right < 0) return out;
  out.left = static_cast<int>(x0 + left);
  // y1 counts upward from the baseline and top downward from the box's edge: with y1 of 10 and top
  // of 2 the ink starts at -8, eight pixels above the baseline.
  out.top = static_cast<int>(-y1 + top);
  out.width = static_cast<int>(right - left + 1);
  out.height = static_cast<int>(bottom - top + 1);
  // RowBytes works from width, so width must be set before this.
  const std::size_t rowBytes = out.RowBytes();
  out.rows.assign(rowBytes * static_cast<std::size_t>(out.height), 0);
  // Copied bit by bit because left need not be a multiple of 8. Pixel 10 of a row goes to byte 1
  // with mask 0x20.
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      if (bit(left + x, top + y))
        out.rows[static_cast<std::size_t>(y) * rowBytes + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  return out;
}

}  // namespace plat::fonts
