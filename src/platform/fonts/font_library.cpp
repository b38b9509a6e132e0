// Window fonts realized from the FreeType faces: metrics, glyph advances and
// coverage, drawing onto a canvas, outlines and the family list.
//
// Sizes: an em of |lfHeight| pixels for a negative height; a positive height
// is the cell (ascent plus descent) and gives the em through the face's
// Windows ascent and descent; 0 is the 8-point dialog font at 96 DPI, an em
// of 11 pixels. The em is kept between 1 and 1024 pixels (a stamp's size
// comes from user settings; 1024 pixels bounds a glyph's coverage to 1 MB).
// A non-zero lfWidth stretches the glyphs so the average width is |lfWidth|.
//
// Metrics follow GDI's rule for TrueType faces: ascent and descent are the
// face's Windows ascent and descent scaled to the em and rounded, the height
// their sum, the internal leading the height less the em. Advances are the
// hinted advances in whole pixels (no kerning), so the extent of a run is the
// sum of the extents of its parts. The average width is the face's own (as
// narrowed, see font_faces.h), half the em for the Japanese faces; with the
// dialog font, 8 points at 96 DPI, this gives a cell 13 pixels high, an
// average width of 5 and dialog base units of 6 x 13, as on Windows.
//
// Drawing: glyphs are rendered anti-aliased (FreeType's 8-bit coverage) and
// blended over the canvas per channel, new = old + (color - old) * coverage
// / 255, rounded; full coverage writes the color exactly. Glyphs are placed
// at whole pixels along the escapement's baseline, so the same call always
// gives the same pixels.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <numbers>
#include <unordered_map>

#include "platform/fonts/font_glyphs.h"
#include "platform/fonts/font_library.h"
// After font_faces.h, which brings ft2build.h.
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

namespace plat::fonts {
namespace {

constexpr LONG kDialogEm = 11;  // 8 points at 96 DPI
constexpr LONG kMaxEm = 1024;
constexpr std::size_t kKeptCoverage = 128 * 128;
constexpr BYTE kPtMoveTo = 6, kPtLineTo = 2, kPtBezierTo = 4, kPtCloseFigure = 1;
constexpr DWORD kTrueTypeFontType = 4;
// tmPitchAndFamily bits: TMPF_FIXED_PITCH (set for a variable pitch),
// TMPF_VECTOR, TMPF_TRUETYPE.
constexpr BYTE kTmpfVariable = 0x01, kTmpfVector = 0x02, kTmpfTrueType = 0x04;

struct Glyph {
  FT_Face face = nullptr;
  FaceFile file = FaceFile::kSans;
  FT_UInt index = 0;
  int advance = 0;
  int blackLeft = 0;   // A of the ABC widths
  int blackWidth = 0;  // B
  // Coverage, made on first drawing: placement of its top-left pixel relative
  // to the pen on the baseline (device axes) and its rows.
  bool rendered = false;
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<std::uint8_t> coverage;
};

std::u32string CodePoints(std::u16string_view text, std::vector<int>* firstUnit = nullptr) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (firstUnit) firstUnit->push_back(static_cast<int>(i));
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    out.push_back(c == u'\t' ? U' ' : c);
  }
  return out;
}

// Device positions come from callers' coordinates: kept within +-2^30 so
// glyph offsets added to them cannot overflow.
constexpr double kFar = 1 << 30;
LONG Round(double v) { return static_cast<LONG>(std::floor(std::clamp(v, -kFar, kFar) + 0.5)); }
int Floor(double v) { return static_cast<int>(std::floor(std::clamp(v, -kFar, kFar))); }
int Ceil(double v) { return static_cast<int>(std::ceil(std::clamp(v, -kFar, kFar))); }

}  // namespace

struct Font {
  LOGFONTW lf{};
  const FaceRow* row = nullptr;
  FaceChain chain;
  FT_F26Dot6 emX = 0, emY = 0;  // pixel sizes in 26.6
  FT_F26Dot6 emXFallback = 0;   // width of the Japanese fallback of a Latin face
  bool fakeBold = false;
  double cosA = 1, sinA = 0;
  FT_Matrix matrix{};  // escapement and slant, FreeType's y-up axes
  TEXTMETRICW tm{};
  int underlineTop = 0, underlineThick = 1;  // below the baseline
  int strikeTop = 0, strikeThick = 1;        // negative: above the baseline
  mutable FT_Size sizes[static_cast<int>(FaceFile::kCount)] = {};
  mutable std::unordered_map<char32_t, Glyph> glyphs;

  Font() = default;
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  ~Font() {
    FaceSet& set = Faces();
    std::lock_guard hold(set.lock);
    for (FT_Size s : sizes)
      if (s) FT_Done_Size(s);
  }

  // The face's size for this font made current (lock held); false when the
  // size cannot be made.
  bool UseSize(FaceFile file) const {
    FT_Face face = Faces().Get(file);
    FT_Size& size = sizes[static_cast<int>(file)];
    if (!size) {
      if (FT_New_Size(face, &size) != 0) {
        size = nullptr;
        return false;
      }
      FT_F26Dot6 width = file == FaceFile::kJapanese && row->look != Look::kJapanese ? emXFallback : emX;
      if (FT_Activate_Size(size) != 0 || FT_Set_Char_Size(face, width, emY, 72, 72) != 0) {
        FT_Done_Size(size);
        size = nullptr;
        return false;
      }
      return true;
    }
    return FT_Activate_Size(size) == 0;
  }

  // The glyph's metrics, from the first face of the chain that has the
  // character (lock held).
  Glyph& GlyphOf(char32_t c) const {
    auto found = glyphs.find(c);
    if (found != glyphs.end()) return found->second;
    Glyph& g = glyphs[c];
    // None has it: the first face's missing-glyph box.
    const GlyphRef ref = FindGlyph(chain, c);
    g.face = ref.face;
    g.file = ref.file;
    g.index = ref.index;
    if (!g.face || !UseSize(g.file)) {
      g.face = nullptr;
      g.advance = std::max<int>(1, tm.tmAveCharWidth);
      return g;
    }
    FT_Set_Transform(g.face, nullptr, nullptr);
    if (FT_Load_Glyph(g.face, g.index, FT_LOAD_NO_BITMAP) != 0) {
      g.face = nullptr;
      g.advance = std::max<int>(1, tm.tmAveCharWidth);
      return g;
    }
    const FT_Glyph_Metrics& m = g.face->glyph->metrics;
    g.advance = static_cast<int>((m.horiAdvance + 32) >> 6) + (fakeBold ? 1 : 0);
    if (m.width > 0) {
      g.blackLeft = static_cast<int>(m.horiBearingX >> 6);  // floor
      int right = static_cast<int>((m.horiBearingX + m.width + 63) >> 6);
      g.blackWidth = right - g.blackLeft + (fakeBold ? 1 : 0);
    }
    return g;
  }

  // Loads the glyph's outline turned and slanted for this font (lock held).
  bool LoadOutline(const Glyph& g, FT_Int32 flags) const {
    if (!g.face || !UseSize(g.file)) return false;
    FT_Matrix m = matrix;
    FT_Set_Transform(g.face, &m, nullptr);
    bool ok = FT_Load_Glyph(g.face, g.index, flags | FT_LOAD_NO_BITMAP) == 0 &&
              g.face->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
    FT_Set_Transform(g.face, nullptr, nullptr);
    if (ok && fakeBold) FT_Outline_Embolden(&g.face->glyph->outline, std::max<FT_Pos>(32, emY / 24));
    return ok;
  }

  // The glyph's coverage (lock held).
  Glyph& Rendered(char32_t c) const {
    Glyph& g = GlyphOf(c);
    if (g.rendered) return g;
    g.rendered = true;
    if (!LoadOutline(g, FT_LOAD_DEFAULT)) return g;
    FT_GlyphSlot slot = g.face->glyph;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0 || slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return g;
    const FT_Bitmap& b = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = -slot->bitmap_top;
    g.width = static_cast<int>(b.width);
    g.height = static_cast<int>(b.rows);
    g.coverage.resize(static_cast<std::size_t>(g.width) * g.height);
    for (int r = 0; r < g.height; ++r) {
      const unsigned char* src = b.buffer + static_cast<std::ptrdiff_t>(r) * b.pitch;
      std::memcpy(g.coverage.data() + static_cast<std::size_t>(r) * g.width, src, g.width);
    }
    return g;
  }

  // The baseline point of a run whose cell's top-left corner is (x, y).
  double BaseX(int x) const { return x + tm.tmAscent * sinA; }
  double BaseY(int y) const { return y + tm.tmAscent * cosA; }
};

namespace {

// The realized fonts still alive, by their logical font's bytes, and the
// last few made, kept alive so a font made again and again for each paint
// is realized once (lock held).
struct FontCache {
  std::map<std::string, std::weak_ptr<const Font>> live;
  FontRef recent[16];
  std::size_t next = 0;
};
FontCache& Cache() {
  static auto* cache = new FontCache;
  return *cache;
}

std::u16string_view FaceOf(const LOGFONTW& lf) {
  std::size_t n = 0;
  while (n < static_cast<std::size_t>(LF_FACESIZE) && lf.lfFaceName[n]) ++n;
  return {lf.lfFaceName, n};
}

// Fills the font's sizes, transform and metrics (lock held).
void Build(Font& f, const LOGFONTW& lf) {
  FaceSet& set = Faces();
  f.lf = lf;
  f.row = &MapFace(FaceOf(lf), lf.lfCharSet, lf.lfPitchAndFamily);
  LONG weight = lf.lfWeight <= 0 ? 400 : std::min<LONG>(lf.lfWeight, 1000);
  bool bold = weight >= 600;
  f.chain = ChainFor(f.row->look, bold);
  f.fakeBold = bold && f.chain.files[0] == FaceFile::kJapanese;
  FT_Face face = nullptr;
  for (int i = 0; i < f.chain.count && !face; ++i) face = set.Get(f.chain.files[i]);
  const TT_OS2* os2 = face ? static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)) : nullptr;
  const TT_HoriHeader* hhea = face ? static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA)) : nullptr;
  double upem = face ? face->units_per_EM : 1000;
  double winAscent = os2 ? os2->usWinAscent : 800;
  double winDescent = os2 ? os2->usWinDescent : 200;

  // Em height in pixels.
  long long h = lf.lfHeight;
  long long em = h == 0 ? kDialogEm : h < 0 ? -h : std::llround(h * upem / (winAscent + winDescent));
  em = std::clamp<long long>(em, 1, kMaxEm);
  double scale = em / upem;
  double faceAvg = (os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : upem / 2) * scale;
  // The look's faces narrowed to the Windows face's width; the Japanese
  // fallback of a Latin face keeps its own.
  // Measured on the regular face, so bold stays wider than regular.
  double narrow = NarrowFactor(*f.row);
  // A Japanese face's average is its half-width character, as in the
  // Windows Japanese faces.
  double avg = f.row->look == Look::kJapanese ? static_cast<double>(em) / 2 : faceAvg * narrow;
  double stretch = 1;
  if (lf.lfWidth != 0) {
    long long w = std::min<long long>(std::llabs(static_cast<long long>(lf.lfWidth)), kMaxEm);
    stretch = std::clamp(static_cast<double>(w) / std::max(avg, 0.5), 1.0 / 64, 64.0);
  }
  f.emY = static_cast<FT_F26Dot6>(em * 64);
  f.emX = std::max<FT_F26Dot6>(1, std::llround(static_cast<double>(em) * 64 * narrow * stretch));
  f.emXFallback = std::max<FT_F26Dot6>(1, std::llround(static_cast<double>(em) * 64 * stretch));

  // Escapement: exact for the right angles.
  long long esc = ((static_cast<long long>(lf.lfEscapement) % 3600) + 3600) % 3600;
  if (esc % 900 == 0) {
    static constexpr int kCos[] = {1, 0, -1, 0}, kSin[] = {0, 1, 0, -1};
    f.cosA = kCos[esc / 900];
    f.sinA = kSin[esc / 900];
  } else {
    double a = static_cast<double>(esc) * std::numbers::pi / 1800.0;
    f.cosA = std::cos(a);
    f.sinA = std::sin(a);
  }
  double slant = lf.lfItalic ? kItalicSlant : 0;
  auto fixed = [](double v) { return static_cast<FT_Fixed>(std::llround(v * 65536.0)); };
  f.matrix.xx = fixed(f.cosA);
  f.matrix.xy = fixed(f.cosA * slant - f.sinA);
  f.matrix.yx = fixed(f.sinA);
  f.matrix.yy = fixed(f.sinA * slant + f.cosA);

  TEXTMETRICW& tm = f.tm;
  tm.tmAscent = std::max<LONG>(1, Round(winAscent * scale));
  tm.tmDescent = std::max<LONG>(0, Round(winDescent * scale));
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - static_cast<LONG>(em));
  double lineGap = hhea ? hhea->Ascender - hhea->Descender + hhea->Line_Gap - (winAscent + winDescent) : 0;
  tm.tmExternalLeading = std::max<LONG>(0, Round(lineGap * scale));
  tm.tmAveCharWidth = std::max<LONG>(1, Round(avg * stretch));
  tm.tmMaxCharWidth =
      std::max<LONG>(tm.tmAveCharWidth, face ? Round(face->max_advance_width * scale * narrow * stretch) : 0);
  tm.tmWeight = weight;
  tm.tmOverhang = 0;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = os2 ? os2->usFirstCharIndex : 0x20;
  tm.tmLastChar = os2 ? os2->usLastCharIndex : 0xFFFD;
  tm.tmDefaultChar = os2 && os2->version >= 2 && os2->usDefaultChar ? os2->usDefaultChar : u'?';
  tm.tmBreakChar = os2 && os2->version >= 2 && os2->usBreakChar ? os2->usBreakChar : u' ';
  tm.tmItalic = lf.lfItalic ? 1 : 0;
  tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
  tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
  bool fixedPitch = (f.row->pitchAndFamily & 0x03) == 1 && f.row->look == Look::kMono;
  tm.tmPitchAndFamily =
      static_cast<BYTE>((f.row->pitchAndFamily & 0xF0) | kTmpfVector | kTmpfTrueType |
                        (fixedPitch ? 0 : kTmpfVariable));
  tm.tmCharSet = f.row->charSet;

  // Underline and strike-out bands, at least a pixel thick and inside the cell.
  const TT_Postscript* post = face ? static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST)) : nullptr;
  f.underlineThick = std::max<LONG>(1, post ? Round(post->underlineThickness * scale) : static_cast<LONG>(em / 14));
  f.underlineTop = std::clamp<LONG>(post ? Round(-post->underlinePosition * scale) : 1, 1,
                                    std::max<LONG>(1, tm.tmDescent - f.underlineThick));
  f.strikeThick = std::max<LONG>(1, os2 ? Round(os2->yStrikeoutSize * scale) : f.underlineThick);
  f.strikeTop = -std::max<LONG>(1, os2 ? Round(os2->yStrikeoutPosition * scale) : tm.tmAscent / 3);
}

// Blends one color over a pixel with the given coverage.
inline std::uint32_t Blend(std::uint32_t dst, std::uint32_t src, unsigned cov) {
  if (cov >= 255) return src;
  std::uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    int d = static_cast<int>((dst >> shift) & 0xFF), s = static_cast<int>((src >> shift) & 0xFF);
    int v = d + ((s - d) * static_cast<int>(cov) + (s >= d ? 127 : -127)) / 255;
    out |= static_cast<std::uint32_t>(v) << shift;
  }
  return out;
}

struct ClipBox {
  int left, top, right, bottom;
};

ClipBox ClipOf(const Canvas& c) {
  ClipBox b{std::max<int>(c.clip.left, 0), std::max<int>(c.clip.top, 0), std::min<int>(c.clip.right, c.width),
            std::min<int>(c.clip.bottom, c.height)};
  if (!c.pixels || c.stride < c.width) b.right = b.left;
  return b;
}

// Fills the band from u0 to u1 along the baseline and v0 to v1 across it
// (device "down" of the turned cell), measured from the baseline point.
void FillBand(Canvas& canvas, const ClipBox& clip, const Font& f, double bx, double by, double u0, double u1,
              double v0, double v1, std::uint32_t color) {
  double c = f.cosA, s = f.sinA;
  double xs[4], ys[4];
  int k = 0;
  for (double u : {u0, u1})
    for (double v : {v0, v1}) xs[k] = bx + u * c + v * s, ys[k++] = by - u * s + v * c;
  int x0 = std::max<int>(clip.left, Floor(*std::min_element(xs, xs + 4)));
  int x1 = std::min<int>(clip.right, Ceil(*std::max_element(xs, xs + 4)));
  int y0 = std::max<int>(clip.top, Floor(*std::min_element(ys, ys + 4)));
  int y1 = std::min<int>(clip.bottom, Ceil(*std::max_element(ys, ys + 4)));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      double dx = x + 0.5 - bx, dy = y + 0.5 - by;
      double u = dx * c - dy * s, v = dx * s + dy * c;
      if (u >= u0 && u < u1 && v >= v0 && v < v1)
        canvas.pixels[static_cast<std::size_t>(y) * canvas.stride + x] = color;
    }
}

}  // namespace

FontRef Realize(const LOGFONTW& lf) {
  LOGFONTW key = lf;
  std::size_t n = FaceOf(lf).size();
  std::fill(key.lfFaceName + n, key.lfFaceName + LF_FACESIZE, WCHAR{0});
  std::string bytes(reinterpret_cast<const char*>(&key), sizeof key);
  // A font pushed out of the recent ones is released after the lock (its
  // destructor takes it).
  FontRef evicted;
  FaceSet& set = Faces();
  std::lock_guard hold(set.lock);
  FontCache& cache = Cache();
  if (auto it = cache.live.find(bytes); it != cache.live.end())
    if (FontRef font = it->second.lock()) return font;
  if (cache.live.size() >= 256) std::erase_if(cache.live, [](const auto& entry) { return entry.second.expired(); });
  auto font = std::make_shared<Font>();
  Build(*font, key);
  cache.live[bytes] = font;
  evicted = std::move(cache.recent[cache.next]);
  cache.recent[cache.next] = font;
  cache.next = (cache.next + 1) % std::size(cache.recent);
  return font;
}

const LOGFONTW& Logical(const Font& font) { return font.lf; }

std::u16string FaceName(const Font& font) { return font.row->family; }

void Metrics(const Font& font, TEXTMETRICW* tm) { *tm = font.tm; }

SIZE Extent(const Font& font, std::u16string_view text) {
  std::u32string cps = CodePoints(text);
  FaceSet& set = Faces();
  std::lock_guard hold(set.lock);
  LONG width = 0;
  for (char32_t c : cps) width += font.GlyphOf(c).advance;
  return SIZE{width, font.tm.tmHeight};
}

bool AbcWidths(const Font& font, UINT first, UINT last, ABC* out) {
  if (first > last || first < font.tm.tmFirstChar || last > font.tm.tmLastChar || !out) return false;
  FaceSet& set = Faces();
  std::lock_guard hold(set.lock);
  for (UINT c = first; c <= last; ++c) {
    const Glyph& g = font.GlyphOf(c);
    out[c - first] = ABC{g.blackLeft, static_cast<UINT>(g.blackWidth), g.advance - g.blackLeft - g.blackWidth};
  }
  return true;
}

void Draw(const Font& font, Canvas& canvas, int x, int y, std::u16string_view text, COLORREF color, const int* dx) {
  ClipBox clip = ClipOf(canvas);
  std::vector<int> units;
  std::u32string cps = CodePoints(text, &units);
  std::uint32_t rgb = ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
  double bx = font.BaseX(x), by = font.BaseY(y);
  FaceSet& set = Faces();
  std::lock_guard hold(set.lock);
  long long d = 0;
  for (std::size_t i = 0; i < cps.size(); ++i) {
    Glyph& g = font.Rendered(cps[i]);
    int px = static_cast<int>(Round(bx + d * font.cosA)) + g.left;
    int py = static_cast<int>(Round(by - d * font.sinA)) + g.top;
    int r0 = std::max(0, clip.top - py), r1 = std::min(g.height, clip.bottom - py);
    int c0 = std::max(0, clip.left - px), c1 = std::min(g.width, clip.right - px);
    for (int r = r0; r < r1; ++r) {
      const std::uint8_t* cov = g.coverage.data() + static_cast<std::size_t>(r) * g.width;
      std::uint32_t* row = canvas.pixels + static_cast<std::size_t>(py + r) * canvas.stride + px;
      for (int k = c0; k < c1; ++k)
        if (cov[k]) row[k] = Blend(row[k], rgb, cov[k]);
    }
    // Large glyphs are not kept: a big stamp would hold megabytes.
    if (g.coverage.size() > kKeptCoverage) {
      g.coverage = {};
      g.rendered = false;
    }
    if (dx) {
      std::size_t next = i + 1 < units.size() ? units[i + 1] : text.size();
      for (std::size_t u = units[i]; u < next; ++u) d += dx[u];
    } else {
      d += g.advance;
    }
  }
  if (font.lf.lfUnderline)
    FillBand(canvas, clip, font, bx, by, 0, static_cast<double>(d), font.underlineTop,
             font.underlineTop + font.underlineThick, rgb);
  if (font.lf.lfStrikeOut)
    FillBand(canvas, clip, font, bx, by, 0, static_cast<double>(d), font.strikeTop, font.strikeTop + font.strikeThick,
             rgb);
}

namespace {

// Collects a glyph's outline as path points relative to a pen position.
struct OutlineSink : OutlineVisitor {
  std::vector<POINT>& points;
  std::vector<BYTE>& types;
  double penX, penY;

  OutlineSink(std::vector<POINT>& p, std::vector<BYTE>& t, double x, double y)
      : points(p), types(t), penX(x), penY(y) {}
  POINT Device(const FT_Vector& v) const {
    return POINT{Round(penX + v.x / 64.0), Round(penY - v.y / 64.0)};
  }
  void Add(const FT_Vector& v, BYTE type) {
    points.push_back(Device(v));
    types.push_back(type);
  }
  void Move(const FT_Vector& to) override { Add(to, kPtMoveTo); }
  void Line(const FT_Vector& to) override { Add(to, kPtLineTo); }
  void Cubic(const FT_Vector& c1, const FT_Vector& c2, const FT_Vector& to) override {
    Add(c1, kPtBezierTo);
    Add(c2, kPtBezierTo);
    Add(to, kPtBezierTo);
  }
  void Close() override {
    if (!types.empty()) types.back() |= kPtCloseFigure;
  }
};

// A band along the baseline as a closed four-point figure.
void BandFigure(const Font& f, double bx, double by, double len, double v0, double v1, std::vector<POINT>& points,
                std::vector<BYTE>& types) {
  const double corners[4][2] = {{0, v0}, {len, v0}, {len, v1}, {0, v1}};
  for (int k = 0; k < 4; ++k) {
    double u = corners[k][0], v = corners[k][1];
    points.push_back(POINT{Round(bx + u * f.cosA + v * f.sinA), Round(by - u * f.sinA + v * f.cosA)});
    types.push_back(k == 0 ? kPtMoveTo : k == 3 ? static_cast<BYTE>(kPtLineTo | kPtCloseFigure) : kPtLineTo);
  }
}

}  // namespace

void Outline(const Font& font, int x, int y, std::u16string_view text, std::vector<POINT>& points,
             std::vector<BYTE>& types) {
  std::u32string cps = CodePoints(text);
  double bx = font.BaseX(x), by = font.BaseY(y);
  FaceSet& set = Faces();
  std::lock_guard hold(set.lock);
  long long d = 0;
  for (char32_t c : cps) {
    const Glyph& g = font.GlyphOf(c);
    if (font.LoadOutline(g, FT_LOAD_NO_HINTING)) {
      OutlineSink sink(points, types, std::floor(bx + d * font.cosA + 0.5), std::floor(by - d * font.sinA + 0.5));
      WalkOutline(g.face->glyph->outline, sink);
    }
    d += g.advance;
  }
  if (font.lf.lfUnderline)
    BandFigure(font, bx, by, static_cast<double>(d), font.underlineTop, font.underlineTop + font.underlineThick,
               points, types);
  if (font.lf.lfStrikeOut)
    BandFigure(font, bx, by, static_cast<double>(d), font.strikeTop, font.strikeTop + font.strikeThick, points, types);
}

namespace {

struct TestFamily {
  std::u16string face;
  DWORD fontType;
};
std::mutex& TestFamiliesLock() {
  static std::mutex lock;
  return lock;
}
std::vector<TestFamily>& TestFamilies() {
  static std::vector<TestFamily> faces;
  return faces;
}

}  // namespace

void AddTestFamily(std::u16string_view face, DWORD fontType) {
  std::lock_guard hold(TestFamiliesLock());
  TestFamilies().push_back({std::u16string(face), fontType});
}

void ClearTestFamilies() {
  std::lock_guard hold(TestFamiliesLock());
  TestFamilies().clear();
}

std::vector<FamilyEntry> Families(std::u16string_view family) {
  std::vector<FamilyEntry> out;
  // The test's faces go last, after the machine's.
  auto addTestFaces = [&] {
    if (!family.empty()) return;
    std::lock_guard hold(TestFamiliesLock());
    if (TestFamilies().empty()) return;
    FamilyEntry base{};
    Metrics(*Realize(LOGFONTW{}), &base.tm);
    for (const TestFamily& t : TestFamilies()) {
      FamilyEntry entry = base;
      const std::size_t n = std::min(t.face.size(), std::size(entry.lf.lfFaceName));
      std::copy_n(t.face.begin(), n, entry.lf.lfFaceName);
      entry.lf.lfHeight = entry.tm.tmHeight;
      entry.lf.lfWeight = 400;
      entry.fontType = t.fontType;
      out.push_back(entry);
    }
  };
  for (const FaceRow& row : FaceRows()) {
    if (std::u16string_view(row.name) != row.family) continue;
    if (!family.empty() && !SameFaceName(family, row.family)) continue;
    {
      FaceSet& set = Faces();
      std::lock_guard hold(set.lock);
      if (!set.Get(FileFor(row.look, false))) continue;
    }
    // The family alone, or its four styles.
    const int styles = family.empty() ? 1 : 4;
    for (int style = 0; style < styles; ++style) {
      LOGFONTW lf{};
      std::u16string_view name = row.family;
      std::copy(name.begin(), name.end(), lf.lfFaceName);
      lf.lfCharSet = row.charSet;
      lf.lfPitchAndFamily = row.pitchAndFamily;
      lf.lfWeight = (style & 1) ? 700 : 400;
      lf.lfItalic = (style & 2) ? 1 : 0;
      FontRef font = Realize(lf);
      FamilyEntry entry{};
      Metrics(*font, &entry.tm);
      entry.lf = lf;
      entry.lf.lfHeight = entry.tm.tmHeight;
      entry.lf.lfWidth = entry.tm.tmAveCharWidth;
      entry.lf.lfOutPrecision = 3;   // OUT_STROKE_PRECIS
      entry.lf.lfClipPrecision = 2;  // CLIP_STROKE_PRECIS
      entry.lf.lfQuality = 1;        // DRAFT_QUALITY
      entry.fontType = kTrueTypeFontType;
      out.push_back(entry);
    }
  }
  addTestFaces();
  return out;
}

}  // namespace plat::fonts
