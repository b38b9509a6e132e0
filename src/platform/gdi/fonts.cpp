// The synthetic font source: faces, metrics, glyphs, strings and text output.
#include "platform/gdi/fonts.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/gdi/engine_internal.h"
#include "platform/gdi/fault_plan.h"
#include "platform/lasterror.h"

namespace plat {
namespace {

constexpr ULONG kTrueType = FM_INFO_TECH_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_1BPP;

const SyntheticFace kFaces[] = {
    {u"Synthetic Sans", u"Synthetic Sans", 0, 0, 0x22, 400, false, false, kTrueType},
    {u"Synthetic Serif", u"Synthetic Serif", FM_READONLY_EMBED, 0, 0x12, 400, false, false, kTrueType},
    {u"Synthetic Editable", u"Synthetic Editable", FM_EDITABLE_EMBED, 0, 0x22, 400, false, false, kTrueType},
    {u"Synthetic Restricted", u"Synthetic Restricted", FM_NO_EMBEDDING, 0, 0x22, 400, false, false, kTrueType},
    {u"Synthetic Sans", u"Synthetic Sans Bold Italic", 0, 0, 0x22, 700, true, false, kTrueType},
    {u"Synthetic Mono", u"Synthetic Mono", 0, 0, 0x31, 400, false, false, kTrueType | FM_INFO_CONSTANT_WIDTH},
    {u"Synthetic Raster", u"Synthetic Raster", 0, 0, 0x22, 400, false, false, FM_INFO_TECH_BITMAP | FM_INFO_1BPP},
    {u"Synthetic Symbol", u"Synthetic Symbol", 0, 2, 0x02, 400, false, false, kTrueType},
    {u"EUDC", u"EUDC", 0, 128, 0x31, 400, false, false, kTrueType},
    {u"\u660E\u671D", u"\u660E\u671D", FM_READONLY_EMBED, 128, 0x11, 400, false, false, kTrueType | FM_INFO_DBCS_FIXED_PITCH},
    {u"\uFF7A\uFF9E\uFF7C\uFF6F\uFF78", u"\uFF7A\uFF9E\uFF7C\uFF6F\uFF78", 0, 128, 0x31, 400, false, false,
     kTrueType | FM_INFO_DBCS_FIXED_PITCH},
    {u"@\u660E\u671D", u"@\u660E\u671D", FM_READONLY_EMBED, 128, 0x11, 400, false, true, kTrueType | FM_INFO_DBCS_FIXED_PITCH},
    {u"@\uFF7A\uFF9E\uFF7C\uFF6F\uFF78", u"@\uFF7A\uFF9E\uFF7C\uFF6F\uFF78", 0, 128, 0x31, 400, false, true,
     kTrueType | FM_INFO_DBCS_FIXED_PITCH},
};

engine::LiveObjects& LiveFonts() {
  static engine::LiveObjects set;
  return set;
}
engine::LiveObjects& LiveStrings() {
  static engine::LiveObjects set;
  return set;
}

FontObject* AsFont(FONTOBJ* pfo) { return pfo && LiveFonts().Contains(pfo) ? static_cast<FontObject*>(pfo) : nullptr; }

std::size_t Length(const char16_t* s) { return std::char_traits<char16_t>::length(s); }

// The glyph's box and hole in pixels relative to the origin on the baseline.
struct Shape {
  LONG left, top, right, bottom;
  LONG inset;  // 0: no hole
};

}  // namespace

std::span<const SyntheticFace> SyntheticFaces() { return kFaces; }

namespace {

struct CodeRange {
  WCHAR first, last;
};
constexpr CodeRange kAnsiRanges[] = {{0x20, 0x7E}, {0xA0, 0xFF}};
constexpr CodeRange kSymbolRanges[] = {{0xF020, 0xF0FF}};
constexpr CodeRange kDoubleByteRanges[] = {{0x20, 0x7E},     {0xA0, 0xFF},     {0x3000, 0x303F}, {0x3041, 0x3096},
                                           {0x30A1, 0x30FA}, {0x4E00, 0x9FA5}, {0xFF01, 0xFF9F}};
constexpr CodeRange kEudcRanges[] = {{0xE000, 0xF8FF}};

std::span<const CodeRange> FaceRanges(const SyntheticFace& face) {
  if (face.family == std::u16string_view(u"EUDC")) return kEudcRanges;
  if (face.charSet == 2) return kSymbolRanges;
  if (face.charSet == 128) return kDoubleByteRanges;
  return kAnsiRanges;
}

// The laid-out glyph set of a face: header and runs, then the handles.
std::vector<std::uint64_t> MakeGlyphSet(const SyntheticFace& face) {
  auto ranges = FaceRanges(face);
  const std::size_t head = offsetof(FD_GLYPHSET, awcrun) + ranges.size() * sizeof(WCRUN);
  std::size_t glyphs = 0;
  for (const CodeRange& r : ranges) glyphs += static_cast<std::size_t>(r.last - r.first) + 1;
  std::vector<std::uint64_t> storage((head + glyphs * sizeof(HGLYPH) + 7) / 8, 0);
  auto* set = reinterpret_cast<FD_GLYPHSET*>(storage.data());
  set->cjThis = static_cast<ULONG>(head);
  set->flAccel = GS_UNICODE_HANDLES;
  set->cGlyphsSupported = static_cast<ULONG>(glyphs);
  set->cRuns = static_cast<ULONG>(ranges.size());
  auto* handles = reinterpret_cast<HGLYPH*>(reinterpret_cast<BYTE*>(storage.data()) + head);
  // The runs run on past the one the record declares.
  auto* runs = reinterpret_cast<WCRUN*>(reinterpret_cast<BYTE*>(storage.data()) + offsetof(FD_GLYPHSET, awcrun));
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    WCRUN& run = runs[i];
    run.wcLow = ranges[i].first;
    run.cGlyphs = static_cast<USHORT>(ranges[i].last - ranges[i].first + 1);
    run.phg = handles;
    for (USHORT k = 0; k < run.cGlyphs; ++k) *handles++ = static_cast<HGLYPH>(run.wcLow + k);
  }
  return storage;
}

std::vector<FD_KERNINGPAIR> MakeKerningPairs(const SyntheticFace& face) {
  std::vector<FD_KERNINGPAIR> pairs;
  if (face.charSet == 0 && !(face.flInfo & FM_INFO_CONSTANT_WIDTH)) {
    for (char16_t first : std::u16string_view(u"AFLPTVWY")) {
      for (char16_t second : std::u16string_view(u"AVTWYacdeo.,")) {
        if (first == second) continue;
        pairs.push_back(FD_KERNINGPAIR{first, second, static_cast<FWORD>(-32 * (1 + (first + second) % 5))});
      }
    }
    std::sort(pairs.begin(), pairs.end(), [](const FD_KERNINGPAIR& a, const FD_KERNINGPAIR& b) {
      return a.wcFirst != b.wcFirst ? a.wcFirst < b.wcFirst : a.wcSecond < b.wcSecond;
    });
  }
  pairs.push_back(FD_KERNINGPAIR{0, 0, 0});
  return pairs;
}

}  // namespace

const FD_GLYPHSET* SyntheticGlyphSet(std::size_t faceIndex) {
  static const auto sets = [] {
    std::vector<std::vector<std::uint64_t>> all;
    for (const SyntheticFace& face : kFaces) all.push_back(MakeGlyphSet(face));
    return all;
  }();
  return faceIndex < sets.size() ? reinterpret_cast<const FD_GLYPHSET*>(sets[faceIndex].data()) : nullptr;
}

std::span<const FD_KERNINGPAIR> SyntheticKerningPairs(std::size_t faceIndex) {
  static const auto pairs = [] {
    std::vector<std::vector<FD_KERNINGPAIR>> all;
    for (const SyntheticFace& face : kFaces) all.push_back(MakeKerningPairs(face));
    return all;
  }();
  if (faceIndex >= pairs.size()) return {};
  return pairs[faceIndex];
}

FontObject::FontObject(std::size_t faceIndex, LONG emHeight, ULONG uniq)
    : FONTOBJ{}, xform(XFORML{1, 0, 0, 1, 0, 0}), face_(&kFaces[std::min(faceIndex, std::size(kFaces) - 1)]),
      em_(std::clamp<LONG>(emHeight, 2, 4096)) {
  iUniq = uniq;
  iFace = static_cast<ULONG>(faceIndex + 1);
  cxMax = static_cast<ULONG>(Advance(0xFFFF) + em_);
  flFontType = (face_->flInfo & FM_INFO_TECH_BITMAP) ? FO_TYPE_RASTER : FO_TYPE_TRUETYPE;
  if (face_->vertical) flFontType |= FO_VERT_FACE;
  sizLogResPpi = SIZE{600, 600};
  // Notional (font) units to device pixels: an em of 2048 units is em_ pixels.
  xform.matrix = XFORML{static_cast<FLOATL>(em_) / 2048, 0, 0, static_cast<FLOATL>(em_) / 2048, 0, 0};

  // The metrics record with the four names after it.
  const char16_t* names[] = {face_->family, face_->italic ? u"Bold Italic" : u"Regular", face_->face, face_->face};
  std::size_t size = sizeof(IFIMETRICS);
  PTRDIFF offsets[4];
  for (int i = 0; i < 4; ++i) {
    offsets[i] = static_cast<PTRDIFF>(size);
    size += (Length(names[i]) + 1) * sizeof(char16_t);
  }
  ifi_.assign((size + 7) & ~std::size_t{7}, 0);
  for (int i = 0; i < 4; ++i) {
    std::memcpy(ifi_.data() + offsets[i], names[i], (Length(names[i]) + 1) * sizeof(char16_t));
  }
  IFIMETRICS* m = Metrics();
  m->cjThis = static_cast<ULONG>(ifi_.size());
  m->dpwszFamilyName = offsets[0];
  m->dpwszStyleName = offsets[1];
  m->dpwszFaceName = offsets[2];
  m->dpwszUniqueName = offsets[3];
  m->jWinCharSet = face_->charSet;
  m->jWinPitchAndFamily = face_->pitchAndFamily;
  m->usWinWeight = face_->weight;
  m->flInfo = face_->flInfo;
  m->fsSelection = static_cast<USHORT>((face_->italic ? FM_SEL_ITALIC : 0) | (face_->weight >= 700 ? FM_SEL_BOLD : 0) |
                                       (!face_->italic && face_->weight < 700 ? FM_SEL_REGULAR : 0));
  m->fsType = face_->fsType;
  m->fwdUnitsPerEm = 2048;
  m->fwdWinAscender = 1536;
  m->fwdWinDescender = 512;
  m->fwdMacAscender = 1536;
  m->fwdMacDescender = -512;
  m->fwdTypoAscender = 1536;
  m->fwdTypoDescender = -512;
  m->fwdAveCharWidth = 1280;
  m->fwdMaxCharInc = 1536;
  m->fwdCapHeight = 1536;
  m->fwdXHeight = 1024;
  m->fwdUnderscoreSize = 128;
  m->fwdUnderscorePosition = -256;
  m->fwdStrikeoutSize = 128;
  m->fwdStrikeoutPosition = 640;
  m->chFirstChar = 0x20;
  m->chLastChar = 0xFF;
  m->chDefaultChar = '?';
  m->chBreakChar = ' ';
  m->wcFirstChar = face_->charSet == 128 ? u'\u0020' : u'\u0020';
  m->wcLastChar = face_->family == std::u16string_view(u"EUDC") ? u'\uF8FF' : u'\uFFEE';
  m->wcDefaultChar = u'?';
  m->wcBreakChar = u' ';
  m->ptlBaseline = POINTL{1, 0};
  m->ptlAspect = POINTL{1, 1};
  m->ptlCaret = POINTL{0, 1};
  m->rclFontBox = RECTL{0, 1536, 1536, -512};
  std::memcpy(m->achVendId, "KVDL", 4);
  LiveFonts().Add(this);
}

FontObject::~FontObject() { LiveFonts().Remove(this); }

LONG FontObject::Advance(HGLYPH hg) const { return std::max<LONG>(2, em_ * static_cast<LONG>(4 + hg % 3) / 8); }

FontObject::Glyph* FontObject::GetGlyph(HGLYPH hg) {
  auto it = glyphs_.find(hg);
  if (it != glyphs_.end()) return it->second.get();
  auto g = std::make_unique<Glyph>();
  LONG advance = Advance(hg);
  Shape s{1, -(em_ * 3 / 4), std::max<LONG>(2, advance - 1), 0, std::max<LONG>(1, em_ / 8) + static_cast<LONG>(hg % 2)};
  if (s.top >= s.bottom) s.top = s.bottom - 1;
  if (s.right - s.left <= 2 * s.inset || s.bottom - s.top <= 2 * s.inset) s.inset = 0;

  // The outline: the box and its hole, in 28.4 relative to the origin.
  g->path = std::make_unique<PathObject>();
  auto box = [&](LONG l, LONG t, LONG r, LONG b) {
    g->path->MoveTo(POINTFIX{l * 16, t * 16});
    g->path->LineTo(POINTFIX{r * 16, t * 16});
    g->path->LineTo(POINTFIX{r * 16, b * 16});
    g->path->LineTo(POINTFIX{l * 16, b * 16});
    g->path->CloseFigure();
  };
  box(s.left, s.top, s.right, s.bottom);
  if (s.inset) box(s.left + s.inset, s.top + s.inset, s.right - s.inset, s.bottom - s.inset);

  // The bits: the outline filled onto a bitmap of the box, rows byte-padded.
  LONG cx = s.right - s.left, cy = s.bottom - s.top;
  LONG rowBytes = (cx + 7) / 8;
  g->bits.assign(offsetof(GLYPHBITS, aj) + static_cast<std::size_t>(rowBytes) * cy + 4, 0);
  auto* gb = reinterpret_cast<GLYPHBITS*>(g->bits.data());
  gb->ptlOrigin = POINTL{s.left, s.top};
  gb->sizlBitmap = SIZEL{cx, cy};
  for (LONG y = 0; y < cy; ++y) {
    for (LONG x = 0; x < cx; ++x) {
      bool inHole = s.inset && x >= s.inset && x < cx - s.inset && y >= s.inset && y < cy - s.inset;
      if (!inHole) gb->aj[y * rowBytes + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    }
  }
  g->data.hg = hg;
  g->data.fxD = advance * 16;
  g->data.fxA = s.left * 16;
  g->data.fxAB = s.right * 16;
  g->data.fxInkTop = -s.top * 16;
  g->data.fxInkBottom = 0;
  g->data.rclInk = RECTL{s.left, s.top, s.right, s.bottom};
  g->data.ptqD.x.QuadPart = static_cast<LONGLONG>(advance) << 32;
  Glyph* out = g.get();
  glyphs_.emplace(hg, std::move(g));
  return out;
}

StringObject::StringObject(FontObject& f, std::u16string t, POINTL origin) : STROBJ{}, font(f), text(std::move(t)) {
  positions.resize(text.size());
  defs.resize(text.size());
  LONG x = origin.x;
  rclBkGround = RECTL{origin.x, origin.y - font.EmHeight() * 3 / 4, origin.x, origin.y + font.EmHeight() / 4};
  for (std::size_t i = 0; i < text.size(); ++i) {
    HGLYPH hg = text[i];
    positions[i].hg = hg;
    positions[i].pgdf = &defs[i];
    positions[i].ptl = POINTL{x, origin.y};
    x += font.Advance(hg);
  }
  rclBkGround.right = x;
  cGlyphs = static_cast<ULONG>(text.size());
  flAccel = SO_HORIZONTAL | SO_FLAG_DEFAULT_PLACEMENT;
  pgp = positions.data();
  pwszOrg = text.data();
  LiveStrings().Add(this);
}

StringObject::~StringObject() { LiveStrings().Remove(this); }

}  // namespace plat

extern "C" IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo) {
  plat::FontObject* font = plat::AsFont(pfo);
  return font ? font->Metrics() : nullptr;
}

extern "C" XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
  plat::FontObject* font = plat::AsFont(pfo);
  return font ? &font->xform : nullptr;
}

extern "C" ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph) {
  plat::FontObject* font = plat::AsFont(pfo);
  if (!font || cGlyph == 0 || !phg || !ppvGlyph || (iMode != FO_GLYPHBITS && iMode != FO_PATHOBJ)) return 0;
  if (plat::FaultHits(plat::FaultPoint::FontGetGlyphs) || plat::FaultShortBy(plat::FaultPoint::FontGetGlyphs) >= 1) {
    return 0;
  }
  plat::FontObject::Glyph* g = font->GetGlyph(*phg);
  if (!g) return 0;
  if (iMode == FO_GLYPHBITS) {
    g->data.gdf.pgb = reinterpret_cast<GLYPHBITS*>(g->bits.data());
  } else {
    g->data.gdf.ppo = g->path.get();
  }
  *ppvGlyph = &g->data;
  return 1;
}

extern "C" FD_GLYPHSET* FONTOBJ_pfdg(FONTOBJ* pfo) {
  plat::FontObject* font = plat::AsFont(pfo);
  // The sets are made once and never written after.
  if (!font) return nullptr;
  return const_cast<FD_GLYPHSET*>(plat::SyntheticGlyphSet(static_cast<std::size_t>(&font->Face() - plat::SyntheticFaces().data())));
}

extern "C" ULONG FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg) {
  FD_GLYPHSET* set = FONTOBJ_pfdg(pfo);
  if (!set) return 0;
  if (phg) {
    const auto* runs = reinterpret_cast<const WCRUN*>(reinterpret_cast<const BYTE*>(set) + offsetof(FD_GLYPHSET, awcrun));
    for (ULONG i = 0; i < set->cRuns; ++i) {
      const WCRUN& run = runs[i];
      std::copy(run.phg, run.phg + run.cGlyphs, phg);
      phg += run.cGlyphs;
    }
  }
  return set->cGlyphsSupported;
}

extern "C" ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
  if (!pxo) return 0xFFFFFFFFu;
  // Only the engine's own transforms carry a matrix.
  auto* x = static_cast<plat::XformObject*>(pxo);
  if (pxform) *pxform = x->matrix;
  const XFORML& m = x->matrix;
  if (m.eM12 != 0 || m.eM21 != 0) return GX_GENERAL;
  if (m.eM11 != 1 || m.eM22 != 1) return GX_SCALE;
  return (m.eDx != 0 || m.eDy != 0) ? GX_OFFSET : GX_IDENTITY;
}

namespace plat {
namespace {

// Withdraws the glyph data of the batch handed out last.
void ReleaseBatch(StringObject& s) {
  for (std::size_t i = s.batchBegin; i < s.batchEnd; ++i) s.defs[i].pgb = nullptr;
  s.batchBits.reset();
  s.batchBegin = s.batchEnd = 0;
}

}  // namespace
}  // namespace plat

extern "C" void STROBJ_vEnumStart(STROBJ* pstro) {
  if (!pstro || !plat::LiveStrings().Contains(pstro)) return;
  auto* s = static_cast<plat::StringObject*>(pstro);
  plat::ReleaseBatch(*s);
  s->next = 0;
}

extern "C" BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos) {
  if (pc) *pc = 0;
  if (!pstro || !pc || !ppgpos || !plat::LiveStrings().Contains(pstro)) return FALSE;
  auto* s = static_cast<plat::StringObject*>(pstro);
  std::size_t left = s->positions.size() - s->next;
  std::size_t n = s->batch ? std::min<std::size_t>(s->batch, left) : left;
  // The glyphs handed out carry a copy of their bits, each at an 8-byte
  // boundary in one block that lives until the next request. A glyph the
  // batch holds more than once has one copy, as GDI's glyph cache hands out
  // one entry per glyph.
  plat::ReleaseBatch(*s);
  std::vector<plat::FontObject::Glyph*> glyphs(n);
  std::unordered_map<const plat::FontObject::Glyph*, std::size_t> copyAt;  // in words
  std::size_t words = 0;
  for (std::size_t i = 0; i < n; ++i) {
    glyphs[i] = s->font.GetGlyph(s->positions[s->next + i].hg);
    if (glyphs[i] && copyAt.emplace(glyphs[i], words).second) words += (glyphs[i]->bits.size() + 7) / 8;
  }
  s->batchBits = std::make_unique<std::uint64_t[]>(std::max<std::size_t>(words, 1));
  s->batchBegin = s->next;
  s->batchEnd = s->next + n;
  for (const auto& [glyph, at] : copyAt) std::memcpy(s->batchBits.get() + at, glyph->bits.data(), glyph->bits.size());
  for (std::size_t i = 0; i < n; ++i) {
    s->defs[s->next + i].pgb =
        glyphs[i] ? reinterpret_cast<GLYPHBITS*>(s->batchBits.get() + copyAt.find(glyphs[i])->second) : nullptr;
  }
  *ppgpos = s->positions.data() + s->next;
  *pc = static_cast<ULONG>(n);
  s->next += n;
  return s->next < s->positions.size() ? TRUE : FALSE;
}

namespace plat {
namespace {

// The glyph's rectangle at its position; false when it lies too far out to
// be placed on any surface.
bool GlyphRect(const GLYPHPOS& gp, const GLYPHBITS& gb, RECTL* out) {
  std::int64_t left = static_cast<std::int64_t>(gp.ptl.x) + gb.ptlOrigin.x;
  std::int64_t top = static_cast<std::int64_t>(gp.ptl.y) + gb.ptlOrigin.y;
  if (left < INT32_MIN / 2 || left > INT32_MAX / 2 || top < INT32_MIN / 2 || top > INT32_MAX / 2) return false;
  *out = RECTL{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(left + gb.sizlBitmap.cx),
               static_cast<LONG>(top + gb.sizlBitmap.cy)};
  return true;
}

// Calls f(bits, rectangle) for each glyph of the string that has bits and
// can be placed; false as soon as f fails.
template <class F>
bool EachGlyph(STROBJ* pstro, F&& f) {
  STROBJ_vEnumStart(pstro);
  ULONG count = 0;
  GLYPHPOS* gp = nullptr;
  BOOL more;
  do {
    more = STROBJ_bEnum(pstro, &count, &gp);
    for (ULONG i = 0; i < count; ++i) {
      GLYPHBITS* gb = gp[i].pgdf ? gp[i].pgdf->pgb : nullptr;
      RECTL box;
      if (!gb || gb->sizlBitmap.cx <= 0 || gb->sizlBitmap.cy <= 0 || !GlyphRect(gp[i], *gb, &box)) continue;
      if (!f(*gb, box)) return false;
    }
  } while (more);
  return true;
}

// Text on a device surface goes through the surface's hooked DrvBitBlt, as
// filled paths do: the opaque box, then the glyphs' set bits cut into
// rectangles of whole spans, then the extra rectangles, each inside the
// clip region. The driver's DrvTextOut is not called back: a driver that
// hooks text on its own surface may not hand it back to the engine, and
// calling it would come back here forever.
BOOL DeviceTextOut(SURFOBJ* pso, STROBJ* pstro, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                   BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  if (!engine::DeviceBitBlt(pso)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (prclOpaque && pboOpaque && !engine::DrawRects(pso, {*prclOpaque}, pco, pboOpaque, pptlOrg, ROP3_PATCOPY)) {
    return FALSE;
  }
  if (!pboFore) return TRUE;
  std::vector<RECTL> rects;
  std::vector<std::pair<LONG, LONG>> spans;
  EachGlyph(pstro, [&](const GLYPHBITS& gb, const RECTL& box) {
    const LONG rowBytes = (gb.sizlBitmap.cx + 7) / 8;
    engine::SpanRects glyph;
    for (LONG y = 0; y < gb.sizlBitmap.cy; ++y) {
      const BYTE* row = gb.aj + static_cast<std::ptrdiff_t>(y) * rowBytes;
      spans.clear();
      for (LONG x = 0; x < gb.sizlBitmap.cx;) {
        if (!engine::ReadPixel(row, BMF_1BPP, x)) {
          ++x;
          continue;
        }
        LONG start = x;
        while (x < gb.sizlBitmap.cx && engine::ReadPixel(row, BMF_1BPP, x)) ++x;
        spans.emplace_back(box.left + start, box.left + x);
      }
      glyph.Row(box.top + y, spans);
    }
    auto pieces = glyph.Finish();
    rects.insert(rects.end(), pieces.begin(), pieces.end());
    return true;
  });
  for (RECTL* r = prclExtra; r && (r->left | r->top | r->right | r->bottom); ++r) rects.push_back(*r);
  return engine::DrawRects(pso, rects, pco, pboFore, pptlOrg, engine::Rop3FromR2(mix & 0xFF));
}

}  // namespace
}  // namespace plat

extern "C" BOOL EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                           RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  (void)pfo;
  const bool bitmap = plat::engine::IsDrawable(pso);
  if ((!bitmap && !plat::engine::FindSurface(pso)) || !pstro || !plat::LiveStrings().Contains(pstro)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!bitmap) {
    return plat::DeviceTextOut(pso, pstro, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
  }
  if (prclOpaque && pboOpaque &&
      !plat::engine::BitBlt(pso, nullptr, nullptr, pco, nullptr, prclOpaque, nullptr, nullptr, pboOpaque, pptlOrg,
                            MakeRop4(ROP3_PATCOPY, ROP3_PATCOPY))) {
    return FALSE;
  }
  if (!pboFore) return TRUE;
  const BYTE fore = plat::engine::Rop3FromR2(mix & 0xFF);
  bool drawn = plat::EachGlyph(pstro, [&](const GLYPHBITS& gb, const RECTL& box) {
    // The glyph's bits are the mask: set bits take the brush.
    SURFOBJ mask{};
    mask.sizlBitmap = gb.sizlBitmap;
    mask.pvBits = mask.pvScan0 = const_cast<BYTE*>(gb.aj);
    mask.lDelta = (gb.sizlBitmap.cx + 7) / 8;
    mask.iBitmapFormat = BMF_1BPP;
    POINTL zero{0, 0};
    return plat::engine::BitBlt(pso, nullptr, &mask, pco, nullptr, &box, nullptr, &zero, pboFore, pptlOrg,
                                MakeRop4(fore, 0xAA)) != FALSE;
  });
  if (!drawn) return FALSE;
  for (RECTL* r = prclExtra; r && (r->left | r->top | r->right | r->bottom); ++r) {
    if (!plat::engine::BitBlt(pso, nullptr, nullptr, pco, nullptr, r, nullptr, nullptr, pboFore, pptlOrg,
                              MakeRop4(fore, fore))) {
      return FALSE;
    }
  }
  return TRUE;
}
