// The engine's font source: faces, metrics and widths from the font files,
// glyph bits against outlines and transforms, glyph sets, kerning pairs,
// string enumeration and text drawn into a bitmap.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/engine_fixture.h"

namespace {

using enginetest::Bitmap;

std::u16string Name(IFIMETRICS* m, PTRDIFF offset) {
  return reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(m) + offset);
}

// A glyph's bits as a set of device pixels from the glyph's origin.
using Pixel = std::pair<LONG, LONG>;  // x, y
std::vector<Pixel> InkOf(const GLYPHBITS* gb) {
  std::vector<Pixel> ink;
  const LONG rowBytes = (gb->sizlBitmap.cx + 7) / 8;
  for (LONG y = 0; y < gb->sizlBitmap.cy; ++y)
    for (LONG x = 0; x < gb->sizlBitmap.cx; ++x)
      if ((gb->aj[y * rowBytes + x / 8] >> (7 - x % 8)) & 1) ink.emplace_back(gb->ptlOrigin.x + x, gb->ptlOrigin.y + y);
  return ink;
}

GLYPHDATA* GlyphOf(plat::FontObject& font, HGLYPH hg, ULONG mode = FO_GLYPHBITS) {
  PVOID data = nullptr;
  EXPECT_EQ(FONTOBJ_cGetGlyphs(&font, mode, 1, &hg, &data), 1u) << hg;
  return static_cast<GLYPHDATA*>(data);
}

constexpr std::size_t kArial = 0, kTimes = 1, kBoldItalic = 4, kCourier = 5, kSymbol = 7, kEudc = 8, kMincho = 9;

TEST(EngineFonts, FaceTableCoversEveryKindOfFace) {
  bool readOnly = false, editable = false, restricted = false, eudc = false, dbcs = false, vertical = false;
  bool bitmap = false, symbol = false;
  auto faces = plat::EngineFaces();
  for (std::size_t i = 0; i < faces.size(); ++i) {
    plat::FontObject font(i, 32, static_cast<ULONG>(i + 1));
    IFIMETRICS* m = FONTOBJ_pifi(&font);
    ASSERT_TRUE(m);
    EXPECT_EQ(Name(m, m->dpwszFamilyName), faces[i].family);
    EXPECT_EQ(Name(m, m->dpwszFaceName), faces[i].face);
    EXPECT_GE(m->cjThis, sizeof(IFIMETRICS));
    readOnly |= (m->fsType & FM_READONLY_EMBED) != 0;
    editable |= (m->fsType & FM_EDITABLE_EMBED) != 0;
    restricted |= m->fsType == FM_NO_EMBEDDING;
    eudc |= Name(m, m->dpwszFamilyName) == u"EUDC";
    std::u16string family = Name(m, m->dpwszFamilyName);
    dbcs |= family == u"\u660E\u671D" || family == u"\uFF7A\uFF9E\uFF7C\uFF6F\uFF78";
    vertical |= (font.flFontType & FO_VERT_FACE) != 0 && family[0] == u'@';
    bitmap |= (font.flFontType & FO_TYPE_RASTER) != 0;
    symbol |= m->jWinCharSet == 2;
  }
  EXPECT_TRUE(readOnly && editable && restricted && eudc && dbcs && vertical && bitmap && symbol);
  // The names applications ask for.
  EXPECT_EQ(std::u16string(faces[kArial].family), u"Arial");
  EXPECT_EQ(std::u16string(faces[kTimes].family), u"Times New Roman");
  EXPECT_EQ(std::u16string(faces[kCourier].family), u"Courier New");
}

// The metrics are the font file's, in notional units of 2048 to the em:
// DejaVu Sans's Windows ascent and descent (1901, 483 of 2048) under Arial,
// its average width narrowed to Arial's 441 thousandths of the em; a
// double-byte face's average is half the em.
TEST(EngineFonts, MetricsComeFromTheFontFiles) {
  plat::FontObject arial(kArial, 100, 1), courier(kCourier, 100, 2), mincho(kMincho, 100, 3);
  const IFIMETRICS* m = FONTOBJ_pifi(&arial);
  EXPECT_EQ(m->fwdUnitsPerEm, 2048);
  EXPECT_EQ(m->fwdWinAscender, 1901);
  EXPECT_EQ(m->fwdWinDescender, 483);
  EXPECT_EQ(m->fwdAveCharWidth, 903);  // 0.441 em
  EXPECT_GT(m->fwdCapHeight, m->fwdXHeight);
  EXPECT_GT(m->fwdXHeight, 0);
  EXPECT_LT(m->fwdCapHeight, m->fwdWinAscender);
  EXPECT_LT(m->fwdUnderscorePosition, 0);  // below the baseline
  EXPECT_GT(m->fwdStrikeoutPosition, 0);
  EXPECT_GT(m->cKerningPairs, 0u);
  EXPECT_EQ(arial.Ascent(), 93);  // 1901 * 100 / 2048, rounded
  EXPECT_EQ(arial.Descent(), 24);
  EXPECT_EQ(FONTOBJ_pifi(&courier)->fwdAveCharWidth, 1233);  // DejaVu Sans Mono's own
  EXPECT_EQ(FONTOBJ_pifi(&courier)->cKerningPairs, 0u);
  EXPECT_EQ(FONTOBJ_pifi(&mincho)->fwdAveCharWidth, 1024);
}

// Widths are the font's advances at the em: the fixed-pitch face gives every
// character DejaVu Sans Mono's 1233 of 2048; a proportional face's letters
// differ; a double-byte face's ideographs take the whole em.
TEST(EngineFonts, WidthsComeFromTheFontsAdvances) {
  plat::FontObject arial(kArial, 2048, 1), courier(kCourier, 2048, 2), mincho(kMincho, 64, 3);
  for (HGLYPH c = 0x20; c < 0x7F; ++c) ASSERT_EQ(courier.Advance(c), 1233) << c;
  EXPECT_LT(arial.Advance('i'), arial.Advance('n'));
  EXPECT_LT(arial.Advance('n'), arial.Advance('W'));
  EXPECT_EQ(mincho.Advance(0x660E), 64);
  // The advance is the glyph data's, in 28.4.
  EXPECT_EQ(GlyphOf(arial, 'W')->fxD, arial.Advance('W') * 16);
}

// Each glyph's bits are its outline filled, inside the glyph's cell (the
// advance across, the ascent above the baseline and the descent below), and
// two different letters have different ink.
TEST(EngineFonts, GlyphBitsAreTheFilledOutlineInsideTheCell) {
  plat::FontObject font(kArial, 48, 7);
  for (HGLYPH hg : {HGLYPH{'A'}, HGLYPH{'g'}, HGLYPH{'i'}, HGLYPH{0x660E}}) {
    SCOPED_TRACE(hg);
    GLYPHDATA* data = GlyphOf(font, hg);
    ASSERT_TRUE(data);
    GLYPHBITS* gb = data->gdf.pgb;
    const POINTL origin = gb->ptlOrigin;
    const SIZEL size = gb->sizlBitmap;
    ASSERT_GT(size.cx, 0);
    ASSERT_GT(size.cy, 0);
    EXPECT_GE(origin.x, -1);
    EXPECT_LE(origin.x + size.cx, font.Advance(hg) + 1);
    EXPECT_GE(origin.y, -font.Ascent());
    EXPECT_LE(origin.y + size.cy, font.Descent());
    EXPECT_EQ(data->rclInk.top, origin.y);
    EXPECT_EQ(data->rclInk.right - data->rclInk.left, size.cx);

    PATHOBJ* outline = GlyphOf(font, hg, FO_PATHOBJ)->gdf.ppo;
    ASSERT_TRUE(outline);
    EXPECT_GT(outline->cCurves, 0u);
    // The outline moved by (-left, -top) and filled by the engine gives the
    // bits but for pixels on the edge: at most one pixel in ten differs. A
    // glyph bit stands for the pixel square from its corner, the engine's
    // fill takes pixels whose centres lie at whole coordinates, so the
    // outline goes half a pixel up and left too.
    Bitmap filled(size.cx, size.cy, BMF_1BPP);
    plat::PathObject moved;
    PATHDATA pd;
    PATHOBJ_vEnumStart(outline);
    BOOL more;
    do {
      more = PATHOBJ_bEnum(outline, &pd);
      for (ULONG i = 0; i < pd.count; ++i) {
        auto at = [&](ULONG k) { return POINTFIX{pd.pptfx[k].x - origin.x * 16 - 8, pd.pptfx[k].y - origin.y * 16 - 8}; };
        POINTFIX p = at(i);
        if (i == 0 && (pd.flags & PD_BEGINSUBPATH)) {
          moved.MoveTo(p);
        } else if ((pd.flags & PD_BEZIERS) && i + 2 < pd.count) {
          POINTFIX q = at(i + 1), r = at(i + 2);
          moved.BezierTo(p, q, r);
          i += 2;
        } else {
          moved.LineTo(p);
        }
      }
      if (pd.flags & PD_CLOSEFIGURE) moved.CloseFigure();
    } while (more);
    plat::BrushObject black(1);
    ASSERT_TRUE(EngFillPath(filled.so(), &moved, nullptr, &black, nullptr, R2_COPYPEN, FP_WINDINGMODE));
    LONG rowBytes = (size.cx + 7) / 8, differ = 0, ink = 0;
    for (LONG y = 0; y < size.cy; ++y) {
      for (LONG x = 0; x < size.cx; ++x) {
        ULONG bit = (gb->aj[y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
        differ += bit != filled.Get(x, y);
        ink += bit;
      }
    }
    EXPECT_GT(ink, size.cx * size.cy / 8);
    EXPECT_LE(differ * 10, size.cx * size.cy) << filled.Picture();
  }
  EXPECT_NE(InkOf(GlyphOf(font, 'O')->gdf.pgb), InkOf(GlyphOf(font, 'Q')->gdf.pgb));
  EXPECT_NE(InkOf(GlyphOf(font, 'b')->gdf.pgb), InkOf(GlyphOf(font, 'd')->gdf.pgb));
  // A space has an advance and no ink.
  GLYPHDATA* space = GlyphOf(font, ' ');
  EXPECT_EQ(space->gdf.pgb->sizlBitmap.cx, 0);
  EXPECT_GT(space->fxD, 0);
  HGLYPH hg = 'A';
  PVOID data = nullptr;
  EXPECT_EQ(FONTOBJ_cGetGlyphs(&font, FO_HGLYPHS, 1, &hg, &data), 0u);
  XFORML m;
  EXPECT_EQ(XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(&font), &m), GX_SCALE);
  EXPECT_FLOAT_EQ(m.eM11, 48.0f / 2048);  // the em of 2048 notional units is 48 pixels
}

// Glyphs are made at the font's transform: turned a quarter counter-clockwise
// an 'L' lies on its back, its ink the upright ink turned; mirrored it is
// the upright ink flipped; and a bold italic face is wider than the plain one.
TEST(EngineFonts, GlyphsFollowTheFontsTransform) {
  plat::FontObject font(kArial, 40, 1);
  const std::vector<Pixel> upright = InkOf(GlyphOf(font, 'L')->gdf.pgb);
  const float s = 40.0f / 2048;
  font.xform.matrix = XFORML{0, -s, s, 0, 0, 0};
  // A glyph's data lasts until the transform changes: what is needed of the
  // turned glyph is read now.
  const GLYPHDATA* turned = GlyphOf(font, 'L');
  const POINTQF advance = turned->ptqD;
  // (x, y) turns to (y, -x) on a y-down device; the pixel grid moves each
  // pixel's corner, so the turned ink is the upright ink moved by at most a
  // pixel: compare sizes and the number of set pixels.
  const std::vector<Pixel> ink = InkOf(turned->gdf.pgb);
  const GLYPHBITS* up = nullptr;
  font.xform.matrix = XFORML{s, 0, 0, s, 0, 0};
  up = GlyphOf(font, 'L')->gdf.pgb;
  const SIZEL upSize = up->sizlBitmap;
  font.xform.matrix = XFORML{0, -s, s, 0, 0, 0};
  const GLYPHBITS* gb = GlyphOf(font, 'L')->gdf.pgb;
  EXPECT_NEAR(gb->sizlBitmap.cx, upSize.cy, 1);
  EXPECT_NEAR(gb->sizlBitmap.cy, upSize.cx, 1);
  EXPECT_NEAR(static_cast<double>(ink.size()), static_cast<double>(upright.size()), upright.size() / 10.0);
  // The foot of the L points up the page: the ink's right column is full.
  LONG right = INT32_MIN, full = 0;
  for (const Pixel& p : ink) right = std::max(right, p.first);
  for (const Pixel& p : ink) full += p.first == right;
  EXPECT_GE(full, gb->sizlBitmap.cy - 2);
  // The advance goes up the page.
  EXPECT_EQ(advance.x.QuadPart, 0);
  EXPECT_LT(advance.y.QuadPart, 0);

  font.xform.matrix = XFORML{-s, 0, 0, s, 0, 0};
  std::vector<Pixel> mirrored = InkOf(GlyphOf(font, 'L')->gdf.pgb);
  std::vector<Pixel> flipped;
  for (const Pixel& p : upright) flipped.emplace_back(-p.first - 1, p.second);
  std::sort(mirrored.begin(), mirrored.end());
  std::sort(flipped.begin(), flipped.end());
  EXPECT_EQ(mirrored, flipped);

  plat::FontObject plain(kArial, 40, 2), boldItalic(kBoldItalic, 40, 3);
  EXPECT_GT(InkOf(GlyphOf(boldItalic, 'l')->gdf.pgb).size(), InkOf(GlyphOf(plain, 'l')->gdf.pgb).size());
}

// The symbol face draws the symbol encoding: 'a' at U+F061, or 0x61 as GDI
// maps it, is an alpha.
TEST(EngineFonts, TheSymbolFaceDrawsTheSymbolEncoding) {
  plat::FontObject symbol(kSymbol, 40, 1), arial(kArial, 40, 2);
  const std::vector<Pixel> alpha = InkOf(GlyphOf(arial, 0x03B1)->gdf.pgb);
  EXPECT_FALSE(alpha.empty());
  EXPECT_EQ(InkOf(GlyphOf(symbol, 0xF061)->gdf.pgb), alpha);
  EXPECT_EQ(InkOf(GlyphOf(symbol, 0x61)->gdf.pgb), alpha);
  EXPECT_NE(InkOf(GlyphOf(symbol, 0xF062)->gdf.pgb), alpha);
}

TEST(EngineFonts, StringEnumeratesInBatchesWithGlyphBits) {
  plat::FontObject font(0, 16, 1);
  plat::StringObject str(font, u"Hello", POINTL{10, 20});
  str.batch = 2;
  std::vector<ULONG> counts;
  LONG lastX = 0;
  STROBJ_vEnumStart(&str);
  ULONG c;
  GLYPHPOS* gp;
  BOOL more;
  do {
    more = STROBJ_bEnum(&str, &c, &gp);
    counts.push_back(c);
    for (ULONG i = 0; i < c; ++i) {
      EXPECT_TRUE(gp[i].pgdf && gp[i].pgdf->pgb);
      EXPECT_GT(gp[i].ptl.x, lastX);
      lastX = gp[i].ptl.x;
    }
  } while (more);
  EXPECT_EQ(counts, (std::vector<ULONG>{2, 2, 1}));
  EXPECT_EQ(str.rclBkGround.left, 10);
  EXPECT_EQ(str.rclBkGround.top, 20 - font.Ascent());
  EXPECT_EQ(str.rclBkGround.bottom, 20 + font.Descent());
  // A batch's glyph data lasts only until the next glyph request: the
  // earlier batches no longer carry bits, the last one still does.
  EXPECT_EQ(str.pgp[0].pgdf->pgb, nullptr);
  EXPECT_EQ(str.pgp[3].pgdf->pgb, nullptr);
  ASSERT_NE(str.pgp[4].pgdf->pgb, nullptr);
  EXPECT_GT(str.pgp[4].pgdf->pgb->sizlBitmap.cx, 0);
  STROBJ_vEnumStart(&str);
  EXPECT_EQ(str.pgp[4].pgdf->pgb, nullptr);
  EXPECT_EQ(str.rclBkGround.right, lastX + font.Advance('o'));
}

// The glyphs' set bits take the foreground over the opaque box, each at its
// position: the picture's ink is exactly the glyphs' ink moved there.
TEST(EngineFonts, TextOutDrawsGlyphsOverTheOpaqueBox) {
  Bitmap bm(60, 30, BMF_8BPP);
  plat::FontObject font(0, 20, 1);
  plat::StringObject str(font, u"AB", POINTL{2, 20});
  plat::BrushObject ink(7), paper(3);
  RECTL opaque = str.rclBkGround;
  RECTL extra[] = {{2, 23, 10, 24}, {0, 0, 0, 0}};
  ASSERT_TRUE(EngTextOut(bm.so(), &str, &font, nullptr, extra, &opaque, &ink, &paper, nullptr, R2_COPYPEN));
  std::vector<Pixel> want;
  for (const GLYPHPOS& g : str.positions)
    for (Pixel p : InkOf(GlyphOf(font, g.hg)->gdf.pgb)) want.emplace_back(g.ptl.x + p.first, g.ptl.y + p.second);
  ASSERT_FALSE(want.empty());
  for (const Pixel& p : want) ASSERT_EQ(bm.Get(p.first, p.second), 7u) << p.first << "," << p.second << "\n" << bm.Picture();
  std::size_t inked = 0;
  for (LONG y = 0; y < 30; ++y)
    for (LONG x = 0; x < 60; ++x) inked += bm.Get(x, y) == 7 && !(y == 23 && x >= 2 && x < 10);
  EXPECT_EQ(inked, want.size());
  EXPECT_EQ(bm.Get(4, 23), 7u);   // the extra rectangle
  EXPECT_EQ(bm.Get(opaque.left, opaque.bottom - 1), 3u);   // opaque box below the baseline
  EXPECT_EQ(bm.Get(50, 5), 0u);   // outside the box
}


// A device surface's DrvBitBlt records what it is handed; its DrvTextOut
// must never be called back by the engine.
struct DeviceCall {
  RECTL rect;
  ULONG color;
  ROP4 rop4;
};
std::vector<DeviceCall>* gCalls = nullptr;
BOOL RecordBitBlt(SURFOBJ*, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ*, RECTL* prcl, POINTL*, POINTL*,
                  BRUSHOBJ* pbo, POINTL*, ROP4 rop4) {
  EXPECT_EQ(src, nullptr);
  EXPECT_EQ(mask, nullptr);
  EXPECT_EQ(pco, nullptr);
  gCalls->push_back(DeviceCall{*prcl, pbo->iSolidColor, rop4});
  return TRUE;
}
BOOL NoTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX) {
  ADD_FAILURE() << "DrvTextOut called back";
  return FALSE;
}

TEST(EngineFonts, TextOutOnADeviceSurfaceGoesThroughItsBitBlt) {
  DRVFN fns[] = {{INDEX_DrvBitBlt, reinterpret_cast<PFN>(&RecordBitBlt)},
                 {INDEX_DrvTextOut, reinterpret_cast<PFN>(&NoTextOut)}};
  DRVENABLEDATA data{DDI_DRIVER_VERSION_NT5, 2, fns};
  plat::EngineDevice device(nullptr, data);
  HSURF hs = EngCreateDeviceSurface(nullptr, SIZEL{60, 30}, BMF_8BPP);
  ASSERT_TRUE(EngAssociateSurface(hs, device.Handle(), HOOK_BITBLT | HOOK_TEXTOUT));
  SURFOBJ* dev = EngLockSurface(hs);
  plat::FontObject font(0, 16, 1);
  plat::StringObject str(font, u"Ab\u660E", POINTL{3, 20});
  plat::BrushObject ink(7), paper(3);
  RECTL opaque = str.rclBkGround;
  RECTL extra[] = {{3, 22, 30, 23}, {0, 0, 0, 0}};
  const RECTL clipRects[] = {{0, 0, 60, 14}, {8, 14, 40, 30}};
  plat::ClipObject clip(clipRects);
  std::vector<DeviceCall> calls;
  gCalls = &calls;
  ASSERT_TRUE(EngTextOut(dev, &str, &font, &clip, extra, &opaque, &ink, &paper, nullptr, R2_COPYPEN));
  gCalls = nullptr;
  // Drawn the same way into a bitmap, the calls' rectangles give the same
  // picture: opaque pieces first, and every foreground pixel handed once.
  Bitmap want(60, 30, BMF_8BPP), got(60, 30, BMF_8BPP);
  ASSERT_TRUE(EngTextOut(want.so(), &str, &font, &clip, extra, &opaque, &ink, &paper, nullptr, R2_COPYPEN));
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().color, 3u);
  bool foreground = false;
  for (const DeviceCall& c : calls) {
    EXPECT_EQ(c.rop4, MakeRop4(ROP3_PATCOPY, ROP3_PATCOPY));
    EXPECT_FALSE(foreground && c.color == 3) << "opaque after the glyphs";
    foreground |= c.color == 7;
    for (LONG y = c.rect.top; y < c.rect.bottom; ++y) {
      for (LONG x = c.rect.left; x < c.rect.right; ++x) {
        if (c.color == 7) {
          ASSERT_NE(got.Get(x, y), 7u) << "pixel handed twice at " << x << "," << y;
        }
        got.Set(x, y, c.color);
      }
    }
  }
  EXPECT_TRUE(foreground);
  for (LONG y = 0; y < 30; ++y) {
    for (LONG x = 0; x < 60; ++x) ASSERT_EQ(got.Get(x, y), want.Get(x, y)) << x << "," << y;
  }
  EngUnlockSurface(dev);
  EngDeleteSurface(hs);

  // A device surface that does not hook DrvBitBlt cannot take text.
  HSURF bare = EngCreateDeviceSurface(nullptr, SIZEL{60, 30}, BMF_8BPP);
  ASSERT_TRUE(EngAssociateSurface(bare, device.Handle(), HOOK_TEXTOUT));
  SURFOBJ* bareSo = EngLockSurface(bare);
  SetLastError(0);
  EXPECT_FALSE(EngTextOut(bareSo, &str, &font, nullptr, nullptr, nullptr, &ink, nullptr, nullptr, R2_COPYPEN));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EngUnlockSurface(bareSo);
  EngDeleteSurface(bare);
}


TEST(EngineFonts, GlyphSetsAreLaidOutAsTheRecordAndMatchTheFaces) {
  auto faces = plat::EngineFaces();
  for (std::size_t i = 0; i < faces.size(); ++i) {
    const FD_GLYPHSET* set = plat::EngineGlyphSet(i);
    ASSERT_TRUE(set) << i;
    // Header and runs, then the handle arrays in run order right after.
    EXPECT_EQ(set->cjThis, offsetof(FD_GLYPHSET, awcrun) + set->cRuns * sizeof(WCRUN)) << i;
    EXPECT_EQ(set->flAccel, GS_UNICODE_HANDLES);
    const auto* runs = reinterpret_cast<const WCRUN*>(reinterpret_cast<const BYTE*>(set) + offsetof(FD_GLYPHSET, awcrun));
    auto* next = reinterpret_cast<const HGLYPH*>(reinterpret_cast<const BYTE*>(set) + set->cjThis);
    ULONG total = 0;
    for (ULONG r = 0; r < set->cRuns; ++r) {
      EXPECT_EQ(runs[r].phg, next) << i << " run " << r;
      for (USHORT k = 0; k < runs[r].cGlyphs; ++k) ASSERT_EQ(runs[r].phg[k], HGLYPH{runs[r].wcLow} + k);
      if (r) {
        EXPECT_GT(runs[r].wcLow, runs[r - 1].wcLow + runs[r - 1].cGlyphs - 1);
      }
      next += runs[r].cGlyphs;
      total += runs[r].cGlyphs;
    }
    EXPECT_EQ(total, set->cGlyphsSupported);
    // The font's glyph set is its face's, and its handles come in run order.
    plat::FontObject font(i, 16, 1);
    EXPECT_EQ(FONTOBJ_pfdg(&font), set);
    ASSERT_EQ(FONTOBJ_cGetAllGlyphHandles(&font, nullptr), total);
    std::vector<HGLYPH> all(total);
    EXPECT_EQ(FONTOBJ_cGetAllGlyphHandles(&font, all.data()), total);
    EXPECT_EQ(all.front(), HGLYPH{runs[0].wcLow});
    EXPECT_EQ(all.back(), HGLYPH{runs[set->cRuns - 1].wcLow} + runs[set->cRuns - 1].cGlyphs - 1);
  }
  // Which characters each kind of face holds: the font's character map
  // (all of ASCII and thousands more), the symbol encoding, the private-use
  // area, ideographs and kana.
  auto holds = [](std::size_t face, WCHAR c) {
    const FD_GLYPHSET* set = plat::EngineGlyphSet(face);
    const auto* runs = reinterpret_cast<const WCRUN*>(reinterpret_cast<const BYTE*>(set) + offsetof(FD_GLYPHSET, awcrun));
    for (ULONG r = 0; r < set->cRuns; ++r)
      if (c >= runs[r].wcLow && c < runs[r].wcLow + runs[r].cGlyphs) return true;
    return false;
  };
  for (WCHAR c = 0x20; c < 0x7F; ++c) ASSERT_TRUE(holds(kArial, c) && holds(kCourier, c)) << int{c};
  EXPECT_GT(plat::EngineGlyphSet(kArial)->cGlyphsSupported, 3000u);
  EXPECT_FALSE(holds(kArial, 0x1F));
  EXPECT_TRUE(holds(kTimes, 0x00E9));
  EXPECT_EQ(plat::EngineGlyphSet(kSymbol)->cGlyphsSupported, 224u);
  EXPECT_TRUE(holds(kSymbol, 0xF020) && holds(kSymbol, 0xF0FF) && !holds(kSymbol, 'a'));
  EXPECT_EQ(plat::EngineGlyphSet(kEudc)->cGlyphsSupported, 6400u);
  EXPECT_TRUE(holds(kEudc, 0xE000) && holds(kEudc, 0xF8FF));
  EXPECT_TRUE(holds(kMincho, 0x660E) && holds(kMincho, 0x3042));
  EXPECT_EQ(FONTOBJ_pifi(std::make_unique<plat::FontObject>(kArial, 16, 1).get())->wcFirstChar, 0x20);
  EXPECT_EQ(plat::EngineGlyphSet(faces.size()), nullptr);
  FONTOBJ foreign{};
  EXPECT_EQ(FONTOBJ_pfdg(&foreign), nullptr);
  EXPECT_EQ(FONTOBJ_cGetAllGlyphHandles(&foreign, nullptr), 0u);
}

TEST(EngineFonts, KerningPairsAreSortedAndEndWithAZeroPair) {
  auto faces = plat::EngineFaces();
  for (std::size_t i = 0; i < faces.size(); ++i) {
    auto pairs = plat::EngineKerningPairs(i);
    ASSERT_FALSE(pairs.empty());
    const FD_KERNINGPAIR& end = pairs.back();
    EXPECT_TRUE(end.wcFirst == 0 && end.wcSecond == 0 && end.fwdKern == 0) << i;
    bool kerns = faces[i].charSet == 0 && !(faces[i].flInfo & FM_INFO_CONSTANT_WIDTH);
    EXPECT_EQ(pairs.size() > 1, kerns) << i;
    for (std::size_t k = 1; k + 1 < pairs.size(); ++k) {
      bool ordered = pairs[k - 1].wcFirst < pairs[k].wcFirst ||
                     (pairs[k - 1].wcFirst == pairs[k].wcFirst && pairs[k - 1].wcSecond < pairs[k].wcSecond);
      EXPECT_TRUE(ordered) << i << " pair " << k;
    }
  }
  // "AV" closes up in the sans face, as the font's table says.
  auto sans = plat::EngineKerningPairs(kArial);
  auto av = std::find_if(sans.begin(), sans.end(), [](const FD_KERNINGPAIR& p) { return p.wcFirst == u'A' && p.wcSecond == u'V'; });
  ASSERT_NE(av, sans.end());
  EXPECT_LT(av->fwdKern, 0);
  plat::FontObject font(kArial, 16, 1);
  EXPECT_EQ(FONTOBJ_pifi(&font)->cKerningPairs, sans.size() - 1);
  EXPECT_TRUE(plat::EngineKerningPairs(faces.size()).empty());
}

}  // namespace
