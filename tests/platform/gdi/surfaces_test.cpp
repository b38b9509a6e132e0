// Engine surfaces, palettes and colour translation.
#include <cstring>

#include "platform/gdi/engine_fixture.h"

namespace {

using enginetest::Bitmap;

// Creates bitmaps, device surfaces, palettes and translators through the Eng calls, then reads
// back their fields and results against worked values. Bitmap and device handles are cast to HSURF
// and locked to reach a SURFOBJ, unlocked, and then deleted, after which the handle no longer
// works. The refusal cases also watch the last error, because the two creation calls differ in
// whether they set it. Palettes feed XlateObject pairs, which map one pixel value at a time, and
// the closing test covers the rounding arithmetic of MulDiv.
TEST(EngineSurfaces, RowOrderFollowsTheTopDownFlag) {
  std::vector<BYTE> bits(4 * 3);
  HBITMAP up = EngCreateBitmap(SIZEL{4, 3}, 4, BMF_8BPP, 0, bits.data());
  HBITMAP down = EngCreateBitmap(SIZEL{4, 3}, 4, BMF_8BPP, BMF_TOPDOWN, bits.data());
  ASSERT_TRUE(up && down);
  SURFOBJ* a = EngLockSurface(reinterpret_cast<HSURF>(up));
  SURFOBJ* b = EngLockSurface(reinterpret_cast<HSURF>(down));
  ASSERT_TRUE(a && b);
  // Bottom-up: the first row is the last in memory.
  EXPECT_EQ(a->pvScan0, bits.data() + 8);
  // With a negative stride, pvScan0 + y * lDelta reaches each row in either order: here row 2 is
  // at 8 - 2 * 4 = 0, the start of the buffer.
  EXPECT_EQ(a->lDelta, -4);
  EXPECT_EQ(b->pvScan0, bits.data());
  EXPECT_EQ(b->lDelta, 4);
  EXPECT_EQ(a->cjBits, 12u);
  EXPECT_EQ(a->iType, STYPE_BITMAP);
  EXPECT_EQ(a->hsurf, reinterpret_cast<HSURF>(up));
  EngUnlockSurface(a);
  EngUnlockSurface(b);
  EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(up)));
  EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(down)));
  // The first delete ended the handle, so a second delete fails and a lock gives null.
  EXPECT_FALSE(EngDeleteSurface(reinterpret_cast<HSURF>(up)));
  EXPECT_EQ(EngLockSurface(reinterpret_cast<HSURF>(up)), nullptr);
}

TEST(EngineSurfaces, OwnRowsAreAlignedAndZeroedUnlessAskedNotTo) {
  Bitmap bm(13, 2, BMF_24BPP, BMF_TOPDOWN);
  ASSERT_TRUE(bm.so());
  EXPECT_EQ(bm.so()->lDelta, 40);  // 39 bytes rounded to 4
  for (LONG x = 0; x < 13; ++x) EXPECT_EQ(bm.Get(x, 1), 0u);
  // Bits as they come: same rows, the caller writes them before reading.
  Bitmap raw(13, 2, BMF_24BPP, BMF_TOPDOWN | BMF_NOZEROINIT);
  ASSERT_TRUE(raw.so());
  EXPECT_EQ(raw.so()->lDelta, 40);
  // Two rows of 40 bytes. Pixel values are not checked here, since unzeroed rows have no defined
  // content.
  EXPECT_EQ(raw.so()->cjBits, 80u);
}

// Sizes beyond the engine's limits are refused before anything is
// allocated: sides beyond 2^27 pixels, and pixels beyond 4 GB - 1 bytes,
// in products of 64 bits. EngCreateBitmap logs no error code, as on
// Windows; EngCreateDeviceSurface logs ERROR_INVALID_PARAMETER.
TEST(EngineSurfaces, RefusesBadSizesAndFormats) {
  struct Case {
    SIZEL size;
    LONG width;
    ULONG format;
  };
  // A width of 0 leaves the row size to the engine. 0x10000 x 0x10000 at 8 bits is exactly 2^32
  // bytes, one over the limit, and would wrap to 0 in 32 bits. In the last case both sides are
  // within 2^27, so only the given row width times the height can refuse it.
  const Case cases[] = {
      {{0, 10}, 0, BMF_1BPP},
      {{10, -1}, 0, BMF_1BPP},
      {{10, 10}, 0, BMF_8RLE},
      {{10, 10}, -4, BMF_8BPP},
      {{(1 << 27) + 1, 1}, 0, BMF_1BPP},
      {{1, (1 << 27) + 1}, 0, BMF_1BPP},
      {{0x7FFFFFFF, 1}, 0, BMF_32BPP},
      {{0x10000, 0x10000}, 0, BMF_8BPP},
      {{100, 0x7FFFFFF}, 0x7FFFFFFF, BMF_1BPP},
  };
  for (const auto& c : cases) {
    // A marker value rather than 0 shows that a failed call leaves the last error untouched.
    SetLastError(12345);
    EXPECT_EQ(EngCreateBitmap(c.size, c.width, c.format, 0, nullptr), nullptr) << c.size.cx << "x" << c.size.cy;
    EXPECT_EQ(GetLastError(), 12345u) << c.size.cx << "x" << c.size.cy;
  }
  // Caller rows narrower than the width needs.
  BYTE row[2];
  // 17 pixels at one bit need 3 bytes, and the caller offers 2.
  EXPECT_EQ(EngCreateBitmap(SIZEL{17, 1}, 2, BMF_1BPP, 0, row), nullptr);

  struct DeviceCase {
    SIZEL size;
    ULONG format;
    bool made;
  };
  // A3 takes 14032 * 3 = 42096 bytes a row, times 19842 rows, which stays below 4 GB. No pixel
  // memory comes with a device surface, but the size limits still apply.
  const DeviceCase devices[] = {
      {{14032, 19842}, BMF_24BPP, true},         // 1200 dpi A3 in colour: 835 MB
      {{1 << 27, 1}, BMF_1BPP, true},            // the widest side
      {{(1 << 27) + 1, 1}, BMF_1BPP, false},
      {{0x7FFFFFFF, 7016}, BMF_1BPP, false},     // 1.8 TB of pixels
      {{70000, 70000}, BMF_8BPP, false},         // 4.9 GB
      {{70000, 70000}, 0, false},                // an unknown format counts as 32 bits
      {{0, 100}, BMF_1BPP, false},
  };
  for (const auto& c : devices) {
    SetLastError(0);
    HSURF hs = EngCreateDeviceSurface(nullptr, c.size, c.format);
    EXPECT_EQ(hs != nullptr, c.made) << c.size.cx << "x" << c.size.cy;
    EXPECT_EQ(GetLastError(), c.made ? 0u : DWORD{ERROR_INVALID_PARAMETER}) << c.size.cx << "x" << c.size.cy;
    if (hs) EngDeleteSurface(hs);
  }
}

TEST(EngineSurfaces, DeviceSurfaceJoinsItsDevice) {
  DRVENABLEDATA none{DDI_DRIVER_VERSION_NT5, 0, nullptr};
  int pdev = 0;
  plat::EngineDevice device(&pdev, none);
  HSURF hs = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(0x1234), SIZEL{4960, 7016}, BMF_1BPP);
  ASSERT_TRUE(hs);
  // A value that names no device is refused, and the surface can still be joined to a real one
  // afterwards.
  EXPECT_FALSE(EngAssociateSurface(hs, reinterpret_cast<HDEV>(0x4), HOOK_BITBLT));
  ASSERT_TRUE(EngAssociateSurface(hs, device.Handle(), HOOK_BITBLT | HOOK_FILLPATH));
  EXPECT_TRUE(EngMarkBandingSurface(hs));
  SURFOBJ* so = EngLockSurface(hs);
  ASSERT_TRUE(so);
  EXPECT_EQ(so->iType, STYPE_DEVICE);
  EXPECT_EQ(so->dhsurf, reinterpret_cast<DHSURF>(0x1234));
  // The surface was created without a device, so this pointer reaches it through the association.
  EXPECT_EQ(so->dhpdev, &pdev);
  EXPECT_EQ(so->hdev, device.Handle());
  EXPECT_EQ(so->pvScan0, nullptr);
  // Nothing to draw into.
  RECTL r{0, 0, 10, 10};
  EXPECT_FALSE(EngEraseSurface(so, &r, 1));
  EngUnlockSurface(so);
  EXPECT_TRUE(EngDeleteSurface(hs));
}

TEST(EngineSurfaces, EraseIsClippedToTheBitmap) {
  Bitmap bm(10, 4, BMF_1BPP);
  // Cut to the bitmap, this becomes {0, 1, 3, 4}: columns 0 to 2 of rows 1 to 3, as right and
  // bottom are exclusive.
  RECTL r{-5, 1, 3, 100};
  ASSERT_TRUE(EngEraseSurface(bm.so(), &r, 1));
  EXPECT_EQ(bm.Picture(), "..........\n###.......\n###.......\n###.......\n");
}

TEST(EnginePalettes, TranslatesBetweenPaletteKinds) {
  ULONG grey[] = {0x000000, 0x808080, 0xFFFFFF};
  ULONG mono[] = {0x000000, 0xFFFFFF};
  HPALETTE indexed = EngCreatePalette(PAL_INDEXED, 3, grey, 0, 0, 0);
  HPALETTE twoTone = EngCreatePalette(PAL_INDEXED, 2, mono, 0, 0, 0);
  HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  HPALETTE rgb = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  HPALETTE f565 = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F);
  ASSERT_TRUE(indexed && twoTone && bgr && rgb && f565);

  plat::XlateObject toMono(indexed, twoTone);
  ASSERT_TRUE(toMono.flXlate & XO_TABLE);
  ASSERT_EQ(toMono.cEntries, 3u);
  EXPECT_EQ(XLATEOBJ_iXlate(&toMono, 0), 0u);
  EXPECT_EQ(XLATEOBJ_iXlate(&toMono, 2), 1u);
  EXPECT_EQ(XLATEOBJ_iXlate(&toMono, 3), 0u);  // beyond the table
  // The vector is the translator's own table, not a copy, so it must not outlive toMono.
  EXPECT_EQ(XLATEOBJ_piVector(&toMono), toMono.table.data());

  // 0x00RRGGBB in a BGR palette is red 0x12, green 0x34, blue 0x56; an RGB
  // palette holds it with red in the low byte.
  plat::XlateObject bgrToRgb(bgr, rgb);
  EXPECT_EQ(XLATEOBJ_iXlate(&bgrToRgb, 0x123456), 0x563412u);
  plat::XlateObject to565(bgr, f565);
  // Red 0xFF keeps its top five bits, 31 << 11 = 0xF800; green keeps six, 63 << 5 = 0x07E0.
  EXPECT_EQ(XLATEOBJ_iXlate(&to565, 0xFF0000), 0xF800u);
  EXPECT_EQ(XLATEOBJ_iXlate(&to565, 0x00FF00), 0x07E0u);
  plat::XlateObject from565(f565, bgr);
  // Five full bits widen to 0xFF, not 0xF8, so full intensity stays full.
  EXPECT_EQ(XLATEOBJ_iXlate(&from565, 0x001F), 0x0000FFu);

  plat::XlateObject same(bgr, bgr);
  EXPECT_TRUE(same.flXlate & XO_TRIVIAL);
  EXPECT_EQ(XLATEOBJ_iXlate(&same, 77), 77u);

  ULONG out[8] = {};
  // A null buffer with a count of 0 asks for the number of entries; otherwise the result is the
  // smaller of the count asked for and the palette's size.
  EXPECT_EQ(XLATEOBJ_cGetPalette(&toMono, XO_SRCPALETTE, 0, nullptr), 3u);
  EXPECT_EQ(XLATEOBJ_cGetPalette(&toMono, XO_SRCPALETTE, 2, out), 2u);
  EXPECT_EQ(out[1], 0x808080u);
  EXPECT_EQ(XLATEOBJ_cGetPalette(&toMono, XO_DESTPALETTE, 8, out), 2u);
  EXPECT_EQ(out[1], 0xFFFFFFu);

  for (HPALETTE p : {indexed, twoTone, bgr, rgb, f565}) EXPECT_TRUE(EngDeletePalette(p));
  // A deleted palette cannot be deleted again, and an indexed palette needs at least one entry.
  EXPECT_FALSE(EngDeletePalette(indexed));
  EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 0, grey, 0, 0, 0), nullptr);
}

TEST(EngineMath, MulDivRoundsHalfAwayFromZero) {
  struct Case {
    int a, b, c, want;
  };
  // 10 * 3 / 4 = 7.5 gives 8, and 7 / -2 = -3.5 gives -4. A zero divisor or a result beyond 32
  // bits gives -1. The product itself needs 64 bits: 0x7FFFFFFF squared and divided by itself must
  // come back whole. 600 * 2100 / 254 = 4960.6 gives 4961.
  const Case cases[] = {
      {10, 3, 4, 8},     {-10, 3, 4, -8},  {5, 1, 2, 3},  {-5, 1, 2, -3}, {7, 1, -2, -4},
      {1, 1, 0, -1},     {0x7FFFFFFF, 2, 1, -1}, {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
      {600, 2100, 254, 4961},
  };
  for (const auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

}  // namespace
