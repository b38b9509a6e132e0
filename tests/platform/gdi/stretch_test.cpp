// Stretching: up, down, mirrored, averaged and dithered.
#include "platform/gdi/engine_fixture.h"

namespace {

using enginetest::Bitmap;

std::string Values(const Bitmap& bm) {
  std::string s;
  for (LONG y = 0; y < bm.so()->sizlBitmap.cy; ++y) {
    for (LONG x = 0; x < bm.so()->sizlBitmap.cx; ++x) s += std::to_string(bm.Get(x, y)) + " ";
    s += "/ ";
  }
  return s;
}


// Pixels of any format, little-endian as the formats lay them out.
ULONG ReadPixelOf(const Bitmap& bm, LONG x, LONG y) {
  const BYTE* r = bm.Row(y);
  switch (bm.so()->iBitmapFormat) {
    case BMF_16BPP: return r[2 * x] | r[2 * x + 1] << 8;
    case BMF_32BPP: return r[4 * x] | r[4 * x + 1] << 8 | r[4 * x + 2] << 16 | static_cast<ULONG>(r[4 * x + 3]) << 24;
    default: return bm.Get(x, y);
  }
}
void WritePixelOf(Bitmap& bm, LONG x, LONG y, ULONG v) {
  BYTE* r = bm.Row(y);
  switch (bm.so()->iBitmapFormat) {
    case BMF_4BPP: r[x / 2] = static_cast<BYTE>(x % 2 ? (r[x / 2] & 0xF0) | (v & 15) : (r[x / 2] & 0x0F) | (v << 4)); break;
    case BMF_16BPP:
    case BMF_32BPP:
      for (ULONG i = 0; i < (bm.so()->iBitmapFormat == BMF_16BPP ? 2u : 4u); ++i) r[(bm.so()->iBitmapFormat == BMF_16BPP ? 2u : 4u) * x + i] = static_cast<BYTE>(v >> (8 * i));
      break;
    default: bm.Set(x, y, v);
  }
}

TEST(EngineStretch, ColorOnColorSamplesUpDownAndMirrored) {
  Bitmap src(4, 2, BMF_8BPP);
  for (LONG x = 0; x < 4; ++x) {
    src.Set(x, 0, 1 + x);
    src.Set(x, 1, 5 + x);
  }
  struct Case {
    LONG cx, cy;
    RECTL dst, from;
    const char* want;
  };
  const Case cases[] = {
      // Doubled: each source pixel becomes a 2x2 block.
      {4, 4, {0, 0, 4, 4}, {0, 0, 2, 2}, "1 1 2 2 / 1 1 2 2 / 5 5 6 6 / 5 5 6 6 / "},
      // Halved: the pixel under each target centre.
      {2, 1, {0, 0, 2, 1}, {0, 0, 4, 2}, "6 8 / "},
      // Mirrored left to right and upside down.
      {4, 2, {4, 2, 0, 0}, {0, 0, 4, 2}, "8 7 6 5 / 4 3 2 1 / "},
      // A target partly outside its surface keeps its scale.
      {2, 2, {-2, 0, 2, 2}, {0, 0, 4, 2}, "3 4 / 7 8 / "},
  };
  for (const auto& c : cases) {
    Bitmap dst(c.cx, c.cy, BMF_8BPP);
    RECTL d = c.dst, s = c.from;
    ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr,
                              COLORONCOLOR));
    EXPECT_EQ(Values(dst), c.want);
  }
}

TEST(EngineStretch, HalftoneAveragesWhenShrinking) {
  // Black and white columns shrink to grey on 24 bits.
  Bitmap src(4, 2, BMF_24BPP), dst(2, 1, BMF_24BPP);
  for (LONG y = 0; y < 2; ++y) {
    for (LONG x = 0; x < 4; ++x) src.Set(x, y, x % 2 ? 0xFFFFFF : 0x000000);
  }
  RECTL d{0, 0, 2, 1}, s{0, 0, 4, 2};
  ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr,
                            HALFTONE));
  EXPECT_EQ(dst.Get(0, 0), 0x808080u);
  EXPECT_EQ(dst.Get(1, 0), 0x808080u);
  // COLORONCOLOR keeps one of the two.
  ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr,
                            COLORONCOLOR));
  EXPECT_EQ(dst.Get(0, 0), 0xFFFFFFu);
}

TEST(EngineStretch, HalftoneDithersOntoOneBit) {
  // A checkerboard shrunk 2:1 is half set: the dither sets half the pixels.
  Bitmap src(16, 16, BMF_1BPP), dst(8, 8, BMF_1BPP);
  for (LONG y = 0; y < 16; ++y) {
    for (LONG x = 0; x < 16; ++x) src.Set(x, y, (x + y) % 2);
  }
  RECTL d{0, 0, 8, 8}, s{0, 0, 16, 16};
  POINTL origin{0, 0};
  ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, &origin, &d, &s, nullptr,
                            HALFTONE));
  int set = 0;
  for (LONG y = 0; y < 8; ++y) {
    for (LONG x = 0; x < 8; ++x) set += static_cast<int>(dst.Get(x, y));
  }
  EXPECT_EQ(set, 32) << dst.Picture();
}

TEST(EngineStretch, RopVariantCombinesWithTheTarget) {
  Bitmap src(2, 1, BMF_1BPP), dst(4, 1, BMF_1BPP);
  src.Set(0, 0, 1);
  dst.Set(1, 0, 1);
  dst.Set(3, 0, 1);
  RECTL d{0, 0, 4, 1}, s{0, 0, 2, 1};
  ASSERT_TRUE(EngStretchBltROP(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr,
                               COLORONCOLOR, nullptr, MakeRop4(ROP3_SRCINVERT, ROP3_SRCINVERT)));
  EXPECT_EQ(dst.Picture(), "#..#\n");
}

TEST(EngineStretch, AMaskPicksTheRopOfEachPixel) {
  // The mask's set bits take the ROP4's low byte, its clear bits the high
  // byte; a plain stretch copies only under the set bits.
  Bitmap src(4, 1, BMF_1BPP), mask(4, 1, BMF_1BPP);
  for (LONG x = 0; x < 4; ++x) src.Set(x, 0, 1);
  mask.Set(0, 0, 1);
  mask.Set(2, 0, 1);
  RECTL d{0, 0, 4, 1}, s{0, 0, 4, 1};
  POINTL at{0, 0};
  struct Case {
    ROP4 rop4;
    const char* picture;
  } cases[] = {{MakeRop4(ROP3_SRCCOPY, 0xAA), "#.#.\n"}, {MakeRop4(0xAA, ROP3_SRCCOPY), ".#.#\n"},
               {MakeRop4(0x00, ROP3_SRCCOPY), ".#.#\n"}};
  for (const Case& c : cases) {
    Bitmap dst(4, 1, BMF_1BPP);
    ASSERT_TRUE(EngStretchBltROP(dst.so(), src.so(), mask.so(), nullptr, nullptr, nullptr, nullptr, &d, &s, &at,
                                 COLORONCOLOR, nullptr, c.rop4));
    EXPECT_EQ(dst.Picture(), c.picture) << std::hex << c.rop4;
  }
  Bitmap dst(4, 1, BMF_1BPP);
  ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), mask.so(), nullptr, nullptr, nullptr, nullptr, &d, &s, &at,
                            COLORONCOLOR));
  EXPECT_EQ(dst.Picture(), "#.#.\n");
}


TEST(EngineStretch, HalftoneAveragesOntoEveryFormat) {
  // Two pixel values in columns shrink 2:1 to their mean in the target's
  // own layout: one level for 4 and 8 bits, 5-6-5 for 16, 8-8-8 above.
  struct Case {
    ULONG format;
    ULONG a, b, mean;
  };
  const Case cases[] = {
      {BMF_4BPP, 2, 12, 7},
      {BMF_8BPP, 10, 201, 106},
      {BMF_16BPP, 0x0000, 0xF7DE, 0x7BEF},
      {BMF_24BPP, 0x102030, 0x305070, 0x203850},
      {BMF_32BPP, 0x000000, 0xFFFFFF, 0x808080},
  };
  for (const Case& c : cases) {
    Bitmap src(4, 2, c.format), dst(2, 1, c.format);
    for (LONG y = 0; y < 2; ++y) {
      for (LONG x = 0; x < 4; ++x) WritePixelOf(src, x, y, x % 2 ? c.b : c.a);
    }
    RECTL d{0, 0, 2, 1}, s{0, 0, 4, 2};
    ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr,
                              HALFTONE));
    EXPECT_EQ(ReadPixelOf(dst, 0, 0), c.mean) << c.format;
    EXPECT_EQ(ReadPixelOf(dst, 1, 0), c.mean) << c.format;
  }
}

TEST(EngineStretch, HalftoneAveragesColoursThroughThePalettes) {
  // Black and white 24-bit pixels onto an indexed 8-bit target whose
  // palette holds black, grey and white: the mean is the grey entry, where
  // sampling picks black or white.
  ULONG grey[] = {0x000000, 0xFFFFFF, 0x808080};
  HPALETTE rgb = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  HPALETTE indexed = EngCreatePalette(PAL_INDEXED, 3, grey, 0, 0, 0);
  ASSERT_TRUE(rgb && indexed);
  {
    plat::XlateObject xlate(rgb, indexed);
    Bitmap src(4, 4, BMF_24BPP), dst(2, 2, BMF_8BPP);
    for (LONG y = 0; y < 4; ++y) {
      for (LONG x = 0; x < 4; ++x) src.Set(x, y, (x + y) % 2 ? 0xFFFFFF : 0x000000);
    }
    RECTL d{0, 0, 2, 2}, s{0, 0, 4, 4};
    ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, &xlate, nullptr, nullptr, &d, &s, nullptr,
                              HALFTONE));
    EXPECT_EQ(Values(dst), "2 2 / 2 2 / ");
    ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, &xlate, nullptr, nullptr, &d, &s, nullptr,
                              COLORONCOLOR));
    EXPECT_NE(dst.Get(0, 0), 2u);
  }
  EngDeletePalette(rgb);
  EngDeletePalette(indexed);
}

}  // namespace

namespace {

// A device surface whose DrvCopyBits keeps what it is handed.
struct CopyProbe {
  int calls = 0;
  int reads = 0;  // copies from the device into a bitmap
  RECTL target{};
  std::string picture;  // the handed pixels placed on the surface
  RECTL clipBounds{};
  BYTE clipKind = 0;
};
CopyProbe* gProbe = nullptr;

BOOL ProbeCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ* xlo, RECTL* prcl, POINTL* pptlSrc) {
  if (!src->pvScan0) {
    // Read back: the device's pixels are all set.
    ++gProbe->reads;
    for (LONG y = prcl->top; y < prcl->bottom; ++y)
      for (LONG x = prcl->left; x < prcl->right; ++x) {
        BYTE* row = static_cast<BYTE*>(dst->pvScan0) + static_cast<std::ptrdiff_t>(y) * dst->lDelta;
        row[x / 8] = static_cast<BYTE>(row[x / 8] | (0x80 >> (x % 8)));
      }
    return TRUE;
  }
  ++gProbe->calls;
  EXPECT_EQ(xlo, nullptr);
  EXPECT_EQ(src->iBitmapFormat, dst->iBitmapFormat);
  gProbe->target = *prcl;
  gProbe->clipKind = pco ? pco->iDComplexity : 0;
  if (pco) gProbe->clipBounds = pco->rclBounds;
  // The pixels as they would land on the surface, within the handed bitmap.
  std::string s;
  for (LONG y = 0; y < dst->sizlBitmap.cy; ++y) {
    for (LONG x = 0; x < dst->sizlBitmap.cx; ++x) {
      bool inside = x >= prcl->left && x < prcl->right && y >= prcl->top && y < prcl->bottom;
      LONG sx = x - prcl->left + pptlSrc->x, sy = y - prcl->top + pptlSrc->y;
      EXPECT_TRUE(!inside || (sx >= 0 && sy >= 0 && sx < src->sizlBitmap.cx && sy < src->sizlBitmap.cy));
      const BYTE* row = static_cast<const BYTE*>(src->pvScan0) + static_cast<std::ptrdiff_t>(sy) * src->lDelta;
      s += !inside ? ' ' : ((row[sx / 8] >> (7 - sx % 8)) & 1) ? '#' : '.';
    }
    s += '\n';
  }
  gProbe->picture = s;
  return TRUE;
}

// A stretch onto a device surface is drawn by the engine into a bitmap of
// the target rectangle, cut to the surface and the clip region's bounds, and
// reaches the device's DrvCopyBits once with exactly the stretched pixels;
// copies and transfers do the same.
TEST(EngineStretch, OntoADeviceSurfaceReachesDrvCopyBitsOnceWithTheStretchedPixels) {
  DRVFN fns[] = {{INDEX_DrvCopyBits, reinterpret_cast<PFN>(&ProbeCopyBits)}};
  DRVENABLEDATA data{DDI_DRIVER_VERSION_NT5, 1, fns};
  plat::EngineDevice device(nullptr, data);
  HSURF hs = EngCreateDeviceSurface(nullptr, SIZEL{12, 8}, BMF_1BPP);
  ASSERT_TRUE(EngAssociateSurface(hs, device.Handle(), HOOK_COPYBITS));
  SURFOBJ* dev = EngLockSurface(hs);
  // A 2x2 source: one set pixel at the top left and bottom right.
  Bitmap src(2, 2, BMF_1BPP), want(12, 8, BMF_1BPP);
  src.Set(0, 0, 1);
  src.Set(1, 1, 1);
  RECTL from{0, 0, 2, 2};
  struct Case {
    RECTL target;
    std::vector<RECTL> clip;
    RECTL handed;  // the rectangle DrvCopyBits gets
  };
  const Case cases[] = {
      {{2, 2, 10, 6}, {}, {2, 2, 10, 6}},
      {{-4, -2, 16, 10}, {}, {0, 0, 12, 8}},              // cut to the surface
      {{2, 2, 10, 6}, {{0, 0, 5, 8}}, {2, 2, 5, 6}},      // and to the clip
      {{10, 6, 2, 2}, {{3, 0, 12, 4}, {0, 5, 4, 8}}, {2, 2, 10, 6}},  // mirrored, complex clip
  };
  for (const Case& c : cases) {
    CopyProbe probe;
    gProbe = &probe;
    std::unique_ptr<plat::ClipObject> clip;
    if (!c.clip.empty()) clip = std::make_unique<plat::ClipObject>(c.clip);
    RECTL target = c.target;
    ASSERT_TRUE(EngStretchBlt(dev, src.so(), nullptr, clip.get(), nullptr, nullptr, nullptr, &target, &from, nullptr,
                              COLORONCOLOR));
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(probe.target.left, c.handed.left);
    EXPECT_EQ(probe.target.top, c.handed.top);
    EXPECT_EQ(probe.target.right, c.handed.right);
    EXPECT_EQ(probe.target.bottom, c.handed.bottom);
    EXPECT_EQ(probe.clipKind, clip ? clip->iDComplexity : 0);
    // The same stretch into a bitmap of the surface's size, seen through
    // the handed rectangle.
    RECTL all{0, 0, 12, 8};
    ASSERT_TRUE(EngBitBlt(want.so(), nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, nullptr, nullptr,
                          MakeRop4(ROP3_BLACKNESS, ROP3_BLACKNESS)));
    ASSERT_TRUE(EngStretchBlt(want.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &target, &from,
                              nullptr, COLORONCOLOR));
    std::string expect;
    for (LONG y = 0; y < 8; ++y) {
      for (LONG x = 0; x < 12; ++x) {
        bool inside = x >= c.handed.left && x < c.handed.right && y >= c.handed.top && y < c.handed.bottom;
        expect += !inside ? ' ' : want.Get(x, y) ? '#' : '.';
      }
      expect += '\n';
    }
    EXPECT_EQ(probe.picture, expect);
  }
  // Copies and transfers take the same road; a ROP that reads the target
  // reads the device back first.
  {
    CopyProbe probe;
    gProbe = &probe;
    RECTL r{1, 1, 3, 3};
    POINTL zero{0, 0};
    ASSERT_TRUE(EngCopyBits(dev, src.so(), nullptr, nullptr, &r, &zero));
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(probe.reads, 0);
    EXPECT_EQ(probe.picture.substr(13, 11), " #.        ");
    ASSERT_TRUE(EngBitBlt(dev, src.so(), nullptr, nullptr, nullptr, &r, &zero, nullptr, nullptr, nullptr,
                          MakeRop4(0x66, 0x66)));  // source XOR target
    EXPECT_EQ(probe.calls, 2);
    EXPECT_EQ(probe.reads, 1);
    EXPECT_EQ(probe.picture.substr(13, 11), " .#        ");
  }
  // Nothing visible: no call at all.
  CopyProbe probe;
  gProbe = &probe;
  RECTL outside{20, 20, 30, 30};
  ASSERT_TRUE(EngStretchBlt(dev, src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &outside, &from, nullptr,
                            COLORONCOLOR));
  EXPECT_EQ(probe.calls, 0);
  gProbe = nullptr;
  EngUnlockSurface(dev);
  EngDeleteSurface(hs);
}

}  // namespace
