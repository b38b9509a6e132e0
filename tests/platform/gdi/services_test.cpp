// Engine services beside drawing, brush realisation and the fault plan.
#include <cstring>

#include "platform/gdi/engine_fixture.h"

namespace {

using enginetest::Bitmap;

std::vector<BYTE> IccProfile(DWORD size) {
  std::vector<BYTE> p(size, 0);
  p[0] = static_cast<BYTE>(size >> 24);
  p[1] = static_cast<BYTE>(size >> 16);
  p[2] = static_cast<BYTE>(size >> 8);
  p[3] = static_cast<BYTE>(size);
  std::memcpy(p.data() + 36, "acsp", 4);
  return p;
}

TEST(EngineServices, ColorProfilesFromMemoryAndTransforms) {
  auto good = IccProfile(200);
  PROFILE mem{PROFILE_MEMBUFFER, good.data(), 200};
  HPROFILE profile = OpenColorProfileW(&mem, PROFILE_READ, 0, 3);
  ASSERT_TRUE(profile);
  LOGCOLORSPACEW space{};
  space.lcsSignature = LCS_SIGNATURE;
  space.lcsCSType = LCS_sRGB;
  HTRANSFORM xf = CreateColorTransformW(&space, profile, nullptr, 0);
  ASSERT_TRUE(xf);
  EXPECT_TRUE(DeleteColorTransform(xf));
  EXPECT_FALSE(DeleteColorTransform(xf));
  EXPECT_TRUE(CloseColorProfile(profile));
  EXPECT_EQ(CreateColorTransformW(&space, profile, nullptr, 0), nullptr);  // closed

  // Malformed: short, no signature, size beyond the buffer, a file name.
  auto noSig = IccProfile(200);
  noSig[36] = 'x';
  auto longer = IccProfile(300);
  struct Case {
    PROFILE p;
    DWORD error;
  };
  const Case bad[] = {
      {{PROFILE_MEMBUFFER, good.data(), 100}, ERROR_INVALID_PARAMETER},
      {{PROFILE_MEMBUFFER, noSig.data(), 200}, ERROR_INVALID_PARAMETER},
      {{PROFILE_MEMBUFFER, longer.data(), 200}, ERROR_INVALID_PARAMETER},
      {{PROFILE_FILENAME, good.data(), 200}, ERROR_NOT_SUPPORTED},
  };
  for (const auto& c : bad) {
    PROFILE p = c.p;
    SetLastError(0);
    EXPECT_EQ(OpenColorProfileW(&p, PROFILE_READ, 0, 3), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST(EngineServices, TimeCodePagesAndText) {
  ENG_TIME_FIELDS t{};
  EngQueryLocalTime(&t);
  SYSTEMTIME st{};
  GetLocalTime(&st);
  EXPECT_EQ(t.usYear, st.wYear);
  EXPECT_EQ(t.usWeekday, st.wDayOfWeek);
  USHORT oem = 0, ansi = 0;
  EngGetCurrentCodePage(&oem, &ansi);
  EXPECT_EQ(ansi, GetACP());
  EXPECT_EQ(oem, GetOEMCP());
  WCHAR text[] = u"Job 42";
  char out[4];
  ULONG n = 99;
  EngUnicodeToMultiByteN(out, sizeof out, &n, text, 6 * sizeof(WCHAR));
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(std::string(out, n), "Job ");
}

// The device's DrvRealizeBrush stores a realisation and counts its calls.
int gRealized = 0;
BOOL Realize(BRUSHOBJ* pbo, SURFOBJ*, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ*, ULONG) {
  ++gRealized;
  auto* r = static_cast<ULONG*>(BRUSHOBJ_pvAllocRbrush(pbo, sizeof(ULONG)));
  if (!r) return FALSE;
  *r = static_cast<ULONG>(pattern->sizlBitmap.cx);
  return TRUE;
}

TEST(EngineServices, BrushIsRealisedByTheDriverOnFirstUse) {
  DRVFN fns[] = {{INDEX_DrvRealizeBrush, reinterpret_cast<PFN>(&Realize)}};
  DRVENABLEDATA data{DDI_DRIVER_VERSION_NT5, 1, fns};
  plat::EngineDevice device(nullptr, data);
  HSURF hs = EngCreateDeviceSurface(nullptr, SIZEL{100, 100}, BMF_1BPP);
  ASSERT_TRUE(EngAssociateSurface(hs, device.Handle(), HOOK_BITBLT));
  SURFOBJ* dev = EngLockSurface(hs);
  Bitmap pattern(8, 8, BMF_1BPP);
  {
    plat::BrushObject brush(pattern.so(), nullptr);
    brush.target = dev;
    gRealized = 0;
    auto* r = static_cast<ULONG*>(BRUSHOBJ_pvGetRbrush(&brush));
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, 8u);
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(&brush), r);
    EXPECT_EQ(gRealized, 1);
  }
  {
    // The allocation fails: the driver's realisation fails, nothing is kept.
    plat::ScopedFault fault(plat::FaultPoint::BrushAllocRbrush, {.failAboveSize = 2});
    plat::BrushObject brush(pattern.so(), nullptr);
    brush.target = dev;
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(&brush), nullptr);
    EXPECT_EQ(brush.pvRbrush, nullptr);
  }
  EngUnlockSurface(dev);
  EngDeleteSurface(hs);
}

TEST(EngineServices, FaultPlanFailsTheChosenCallsUntilUndone) {
  {
    plat::ScopedFault fault(plat::FaultPoint::EngCreateBitmap, {.failCall = 2});
    HBITMAP a = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_1BPP, 0, nullptr);
    HBITMAP b = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_1BPP, 0, nullptr);
    HBITMAP c = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_1BPP, 0, nullptr);
    EXPECT_TRUE(a && !b && c);
    EngDeleteSurface(reinterpret_cast<HSURF>(a));
    EngDeleteSurface(reinterpret_cast<HSURF>(c));
  }
  {
    plat::ScopedFault fault(plat::FaultPoint::GlobalAlloc, {.failAboveSize = 1000});
    HGLOBAL small = GlobalAlloc(GPTR, 1000);
    EXPECT_TRUE(small);
    EXPECT_EQ(GlobalAlloc(GPTR, 1001), nullptr);
    GlobalFree(small);
  }
  HGLOBAL after = GlobalAlloc(GPTR, 5000);
  EXPECT_TRUE(after);
  GlobalFree(after);

  plat::FontObject font(0, 16, 1);
  HGLYPH hg = 'x';
  PVOID glyph = nullptr;
  {
    plat::ScopedFault fault(plat::FaultPoint::FontGetGlyphs, {.shortBy = 1});
    EXPECT_EQ(FONTOBJ_cGetGlyphs(&font, FO_GLYPHBITS, 1, &hg, &glyph), 0u);
  }
  EXPECT_EQ(FONTOBJ_cGetGlyphs(&font, FO_GLYPHBITS, 1, &hg, &glyph), 1u);

  const RECTL rects[] = {{0, 0, 2, 2}};
  plat::ClipObject clip(rects);
  {
    plat::ScopedFault fault(plat::FaultPoint::ClipGetPath, {.failCall = 1});
    EXPECT_EQ(CLIPOBJ_ppoGetPath(&clip), nullptr);
  }
  PATHOBJ* path = CLIPOBJ_ppoGetPath(&clip);
  EXPECT_TRUE(path);
  EngDeletePath(path);

  Bitmap src(4, 4, BMF_1BPP), dst(8, 8, BMF_1BPP);
  RECTL d{0, 0, 8, 8}, s{0, 0, 4, 4};
  {
    plat::ScopedFault fault(plat::FaultPoint::EngStretchBlt, {.failCall = 1});
    EXPECT_FALSE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr,
                               COLORONCOLOR));
  }
  auto icc = IccProfile(128);
  PROFILE mem{PROFILE_MEMBUFFER, icc.data(), 128};
  {
    plat::ScopedFault fault(plat::FaultPoint::OpenColorProfile, {.failCall = 1});
    EXPECT_EQ(OpenColorProfileW(&mem, PROFILE_READ, 0, 3), nullptr);
  }
  HPROFILE p = OpenColorProfileW(&mem, PROFILE_READ, 0, 3);
  EXPECT_TRUE(p);
  CloseColorProfile(p);
}

}  // namespace
