// The synthetic font source: faces, metrics, glyph bits against outlines,
// string enumeration and text drawn into a bitmap.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi/engine_fixture.h"

namespace {

using enginetest::Bitmap;

std::u16string Name(IFIMETRICS* m, PTRDIFF offset) {
  return reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(m) + offset);
}

TEST(EngineFonts, FaceTableCoversEveryKindOfFace) {
  bool readOnly = false, editable = false, restricted = false, eudc = false, dbcs = false, vertical = false;
  auto faces = plat::SyntheticFaces();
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
  }
  EXPECT_TRUE(readOnly && editable && restricted && eudc && dbcs && vertical);
}

TEST(EngineFonts, GlyphBitsAreTheFilledOutline) {
  plat::FontObject font(0, 24, 7);
  for (HGLYPH hg : {HGLYPH{'A'}, HGLYPH{'i'}, HGLYPH{0x660E}, HGLYPH{0xE000}}) {
    PVOID data = nullptr;
    ASSERT_EQ(FONTOBJ_cGetGlyphs(&font, FO_GLYPHBITS, 1, &hg, &data), 1u);
    GLYPHBITS* gb = static_cast<GLYPHDATA*>(data)->gdf.pgb;
    POINTL origin = gb->ptlOrigin;
    SIZEL size = gb->sizlBitmap;
    ASSERT_EQ(FONTOBJ_cGetGlyphs(&font, FO_PATHOBJ, 1, &hg, &data), 1u);
    PATHOBJ* outline = static_cast<GLYPHDATA*>(data)->gdf.ppo;
    EXPECT_EQ(static_cast<GLYPHDATA*>(data)->hg, hg);
    EXPECT_EQ(static_cast<GLYPHDATA*>(data)->fxD, font.Advance(hg) * 16);
    // Fill the outline with its origin moved to (-left, -top): it must give
    // exactly the bits.
    Bitmap filled(size.cx, size.cy, BMF_1BPP);
    plat::PathObject moved;
    PATHDATA pd;
    PATHOBJ_vEnumStart(outline);
    BOOL more;
    do {
      more = PATHOBJ_bEnum(outline, &pd);
      for (ULONG i = 0; i < pd.count; ++i) {
        POINTFIX p{pd.pptfx[i].x - origin.x * 16, pd.pptfx[i].y - origin.y * 16};
        if (i == 0 && (pd.flags & PD_BEGINSUBPATH)) {
          moved.MoveTo(p);
        } else {
          moved.LineTo(p);
        }
      }
      if (pd.flags & PD_CLOSEFIGURE) moved.CloseFigure();
    } while (more);
    plat::BrushObject black(1);
    ASSERT_TRUE(EngFillPath(filled.so(), &moved, nullptr, &black, nullptr, R2_COPYPEN, FP_ALTERNATEMODE));
    LONG rowBytes = (size.cx + 7) / 8;
    for (LONG y = 0; y < size.cy; ++y) {
      for (LONG x = 0; x < size.cx; ++x) {
        ULONG bit = (gb->aj[y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
        ASSERT_EQ(bit, filled.Get(x, y)) << "glyph " << hg << " at " << x << "," << y;
      }
    }
  }
  HGLYPH hg = 'A';
  PVOID data = nullptr;
  EXPECT_EQ(FONTOBJ_cGetGlyphs(&font, FO_HGLYPHS, 1, &hg, &data), 0u);
  XFORML m;
  EXPECT_EQ(XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(&font), &m), GX_SCALE);
  EXPECT_FLOAT_EQ(m.eM11, 24.0f / 2048);  // the em of 2048 font units is 24 pixels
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

TEST(EngineFonts, TextOutDrawsGlyphsOverTheOpaqueBox) {
  Bitmap bm(40, 16, BMF_8BPP);
  plat::FontObject font(0, 8, 1);
  plat::StringObject str(font, u"AB", POINTL{2, 10});
  plat::BrushObject ink(7), paper(3);
  RECTL opaque = str.rclBkGround;
  RECTL extra[] = {{2, 12, 10, 13}, {0, 0, 0, 0}};
  ASSERT_TRUE(EngTextOut(bm.so(), &str, &font, nullptr, extra, &opaque, &ink, &paper, nullptr, R2_COPYPEN));
  // 'A' (advance 8 * (4 + 65 % 3) / 8 = 6): a box from pen + 1 to pen + 5,
  // six rows up to the baseline, too narrow for its hole (inset 2); 'B'
  // (advance 4) from pen 8: x 9 and 10. The opaque box spans x 2 to 12.
  std::string row;
  for (LONG x = 0; x < 16; ++x) row += static_cast<char>('0' + bm.Get(x, 9));
  EXPECT_EQ(row, "0037777337730000");
  EXPECT_EQ(bm.Get(4, 12), 7u);   // the extra rectangle
  EXPECT_EQ(bm.Get(2, 11), 3u);   // opaque box below the baseline
  EXPECT_EQ(bm.Get(20, 9), 0u);   // outside the box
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
  auto faces = plat::SyntheticFaces();
  for (std::size_t i = 0; i < faces.size(); ++i) {
    const FD_GLYPHSET* set = plat::SyntheticGlyphSet(i);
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
  // Which characters each kind of face holds.
  struct Want {
    const char16_t* face;
    WCHAR first, last;
    ULONG glyphs;
  };
  const Want want[] = {{u"Synthetic Sans", 0x20, 0xFF, 95 + 96},
                       {u"Synthetic Symbol", 0xF020, 0xF0FF, 224},
                       {u"EUDC", 0xE000, 0xF8FF, 6400}};
  for (const Want& w : want) {
    std::size_t i = 0;
    while (i < faces.size() && std::u16string_view(faces[i].face) != w.face) ++i;
    ASSERT_LT(i, faces.size());
    const FD_GLYPHSET* set = plat::SyntheticGlyphSet(i);
    const auto* runs = reinterpret_cast<const WCRUN*>(reinterpret_cast<const BYTE*>(set) + offsetof(FD_GLYPHSET, awcrun));
    EXPECT_EQ(runs[0].wcLow, w.first) << i;
    EXPECT_EQ(runs[set->cRuns - 1].wcLow + runs[set->cRuns - 1].cGlyphs - 1, w.last) << i;
    EXPECT_EQ(set->cGlyphsSupported, w.glyphs) << i;
  }
  EXPECT_EQ(plat::SyntheticGlyphSet(faces.size()), nullptr);
  FONTOBJ foreign{};
  EXPECT_EQ(FONTOBJ_pfdg(&foreign), nullptr);
  EXPECT_EQ(FONTOBJ_cGetAllGlyphHandles(&foreign, nullptr), 0u);
}

TEST(EngineFonts, KerningPairsAreSortedAndEndWithAZeroPair) {
  auto faces = plat::SyntheticFaces();
  for (std::size_t i = 0; i < faces.size(); ++i) {
    auto pairs = plat::SyntheticKerningPairs(i);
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
  // "AV": 'A' (65) and 'V' (86) kern by -32 * (1 + 151 % 5) = -64; 8 firsts
  // by 12 seconds less the letters before themselves (A, T, V, W, Y).
  auto sans = plat::SyntheticKerningPairs(0);
  EXPECT_EQ(sans.size(), 8u * 12 - 5 + 1);
  auto av = std::find_if(sans.begin(), sans.end(), [](const FD_KERNINGPAIR& p) { return p.wcFirst == u'A' && p.wcSecond == u'V'; });
  ASSERT_NE(av, sans.end());
  EXPECT_EQ(av->fwdKern, -64);
  EXPECT_TRUE(plat::SyntheticKerningPairs(faces.size()).empty());
}

}  // namespace
