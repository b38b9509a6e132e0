// Paths: enumeration records, fills in both modes, strokes, region outlines
// and the spans a device surface's DrvBitBlt receives.
#include <cmath>
#include <set>

#include "platform/gdi/engine_fixture.h"

namespace {

using enginetest::Bitmap;

POINTFIX Fx(double x, double y) { return POINTFIX{static_cast<FIX>(std::lround(x * 16)), static_cast<FIX>(std::lround(y * 16))}; }

void AddRect(plat::PathObject& p, LONG l, LONG t, LONG r, LONG b) {
  p.MoveTo(Fx(l, t));
  p.LineTo(Fx(r, t));
  p.LineTo(Fx(r, b));
  p.LineTo(Fx(l, b));
  p.CloseFigure();
}

// A five-pointed star drawn as one self-crossing figure: its centre
// pentagon is wound twice.
void AddStar(plat::PathObject& p, double cx, double cy, double radius) {
  for (int i = 0; i < 5; ++i) {
    double a = -M_PI / 2 + i * 4 * M_PI / 5;
    POINTFIX pt = Fx(cx + radius * std::cos(a), cy + radius * std::sin(a));
    if (i == 0) {
      p.MoveTo(pt);
    } else {
      p.LineTo(pt);
    }
  }
  p.CloseFigure();
}

TEST(EnginePaths, EnumeratesLineAndBezierRecords) {
  plat::PathObject p;
  p.MoveTo(Fx(0, 0));
  p.LineTo(Fx(10, 0));
  p.BezierTo(Fx(12, 0), Fx(14, 2), Fx(14, 4));
  p.BezierTo(Fx(14, 6), Fx(12, 8), Fx(10, 8));
  p.LineTo(Fx(0, 8));
  p.CloseFigure();
  p.MoveTo(Fx(20, 20));
  p.BezierTo(Fx(21, -3), Fx(22, 20), Fx(23, 20));
  EXPECT_EQ(p.cCurves, 5u);
  EXPECT_TRUE(p.fl & PO_BEZIERS);

  struct Want {
    FLONG flags;
    ULONG count;
    POINTFIX first;
  };
  const Want want[] = {
      {PD_BEGINSUBPATH, 2, Fx(0, 0)},
      {PD_BEZIERS, 6, Fx(12, 0)},
      {PD_ENDSUBPATH | PD_CLOSEFIGURE, 1, Fx(0, 8)},
      {PD_BEGINSUBPATH | PD_BEZIERS | PD_ENDSUBPATH, 4, Fx(20, 20)},
  };
  PATHOBJ_vEnumStart(&p);
  PATHDATA pd;
  for (std::size_t i = 0; i < std::size(want); ++i) {
    BOOL more = PATHOBJ_bEnum(&p, &pd);
    EXPECT_EQ(more, i + 1 < std::size(want) ? TRUE : FALSE) << i;
    EXPECT_EQ(pd.flags, want[i].flags) << i;
    ASSERT_EQ(pd.count, want[i].count) << i;
    EXPECT_EQ(pd.pptfx[0].x, want[i].first.x) << i;
    EXPECT_EQ(pd.pptfx[0].y, want[i].first.y) << i;
  }
  EXPECT_FALSE(PATHOBJ_bEnum(&p, &pd));
  EXPECT_EQ(pd.count, 0u);
  RECTFX bounds;
  PATHOBJ_vGetBounds(&p, &bounds);
  EXPECT_EQ(bounds.xLeft, 0);
  EXPECT_EQ(bounds.yTop, -3 * 16);
  EXPECT_EQ(bounds.xRight, 23 * 16);
  EXPECT_EQ(bounds.yBottom, 20 * 16);
}

TEST(EnginePaths, FillCoversPixelCentresInside) {
  Bitmap bm(6, 5, BMF_1BPP);
  plat::PathObject p;
  AddRect(p, 1, 1, 4, 3);
  plat::BrushObject black(1);
  ASSERT_TRUE(EngFillPath(bm.so(), &p, nullptr, &black, nullptr, R2_COPYPEN, FP_ALTERNATEMODE));
  EXPECT_EQ(bm.Picture(), "......\n.###..\n.###..\n......\n......\n");
  // R2_NOT inverts what is there, whatever the brush.
  ASSERT_TRUE(EngFillPath(bm.so(), &p, nullptr, &black, nullptr, R2_NOT, FP_ALTERNATEMODE));
  EXPECT_EQ(bm.Picture(), "......\n......\n......\n......\n......\n");
}

TEST(EnginePaths, AlternateLeavesTheStarCentreOpenWindingFillsIt) {
  Bitmap alt(40, 40, BMF_1BPP), wind(40, 40, BMF_1BPP);
  plat::PathObject p;
  AddStar(p, 20, 20, 18);
  plat::BrushObject black(1);
  ASSERT_TRUE(EngFillPath(alt.so(), &p, nullptr, &black, nullptr, R2_COPYPEN, FP_ALTERNATEMODE));
  ASSERT_TRUE(EngFillPath(wind.so(), &p, nullptr, &black, nullptr, R2_COPYPEN, FP_WINDINGMODE));
  EXPECT_EQ(alt.Get(20, 21), 0u) << alt.Picture();
  EXPECT_EQ(wind.Get(20, 21), 1u) << wind.Picture();
  // The points of the star are filled either way, the corners never.
  for (const auto* bm : {&alt, &wind}) {
    EXPECT_EQ(bm->Get(20, 4), 1u);
    EXPECT_EQ(bm->Get(5, 15), 1u);
    EXPECT_EQ(bm->Get(1, 1), 0u);
  }
  // Every pixel winding fills and alternate does not lies in the centre.
  for (LONG y = 0; y < 40; ++y) {
    for (LONG x = 0; x < 40; ++x) {
      if (alt.Get(x, y) != wind.Get(x, y)) {
        EXPECT_LT(std::hypot(x - 20.0, y - 20.0), 8.0) << x << "," << y;
      }
      EXPECT_LE(alt.Get(x, y), wind.Get(x, y));
    }
  }
}

TEST(EnginePaths, StrokesCosmeticAndWideLines) {
  Bitmap bm(12, 8, BMF_1BPP);
  plat::PathObject p;
  p.MoveTo(Fx(0, 2));
  p.LineTo(Fx(9, 2));
  plat::BrushObject black(1);
  LINEATTRS cosmetic{};
  ASSERT_TRUE(EngStrokePath(bm.so(), &p, nullptr, nullptr, &black, nullptr, &cosmetic, R2_COPYPEN));
  LINEATTRS wide{};
  wide.fl = LA_GEOMETRIC;
  wide.elWidth.e = 3.0f;
  plat::PathObject q;
  q.MoveTo(Fx(2, 5));
  q.LineTo(Fx(6, 5));
  ASSERT_TRUE(EngStrokePath(bm.so(), &q, nullptr, nullptr, &black, nullptr, &wide, R2_COPYPEN));
  EXPECT_EQ(bm.Picture(),
            "............\n............\n#########...\n............\n"
            "..####......\n..####......\n..####......\n............\n");
}

TEST(EnginePaths, RegionOutlineFillsBackToTheRegion) {
  const RECTL rects[] = {{1, 1, 4, 3}, {2, 2, 7, 5}};
  plat::ClipObject clip(rects);
  PATHOBJ* outline = CLIPOBJ_ppoGetPath(&clip);
  ASSERT_TRUE(outline);
  Bitmap a(8, 6, BMF_1BPP), b(8, 6, BMF_1BPP);
  plat::BrushObject black(1);
  ASSERT_TRUE(EngFillPath(a.so(), outline, nullptr, &black, nullptr, R2_COPYPEN, FP_WINDINGMODE));
  RECTL all{0, 0, 8, 6};
  ASSERT_TRUE(EngBitBlt(b.so(), nullptr, nullptr, &clip, nullptr, &all, nullptr, nullptr, &black, nullptr,
                        MakeRop4(ROP3_PATCOPY, ROP3_PATCOPY)));
  EXPECT_EQ(a.Picture(), b.Picture());
  EngDeletePath(outline);
}

// The device's DrvBitBlt records the rectangles it is handed.
std::vector<RECTL>* gSpans = nullptr;
BOOL RecordBitBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ*, RECTL* prcl, POINTL*, POINTL*, BRUSHOBJ* pbo,
                  POINTL*, ROP4 rop4) {
  EXPECT_EQ(pco, nullptr);
  EXPECT_EQ(pbo->iSolidColor, 1u);
  EXPECT_EQ(rop4, MakeRop4(ROP3_PATCOPY, ROP3_PATCOPY));
  gSpans->push_back(*prcl);
  return TRUE;
}

TEST(EnginePaths, DeviceSurfaceGetsSpansExactlyCoveringTheFigure) {
  DRVFN fns[] = {{INDEX_DrvBitBlt, reinterpret_cast<PFN>(&RecordBitBlt)}};
  DRVENABLEDATA data{DDI_DRIVER_VERSION_NT5, 1, fns};
  plat::EngineDevice device(nullptr, data);
  HSURF hs = EngCreateDeviceSurface(nullptr, SIZEL{40, 40}, BMF_1BPP);
  ASSERT_TRUE(EngAssociateSurface(hs, device.Handle(), HOOK_BITBLT | HOOK_FILLPATH));
  SURFOBJ* dev = EngLockSurface(hs);
  plat::PathObject p;
  AddStar(p, 20, 20, 18);
  p.MoveTo(Fx(30, 30));
  p.BezierTo(Fx(45, 30), Fx(45, 45), Fx(30, 38));
  p.CloseFigure();
  const RECTL clipRects[] = {{0, 0, 40, 22}, {10, 22, 35, 40}};
  plat::ClipObject clip(clipRects);
  plat::BrushObject black(1);
  for (FLONG mode : {FP_ALTERNATEMODE, FP_WINDINGMODE}) {
    std::vector<RECTL> spans;
    gSpans = &spans;
    ASSERT_TRUE(EngFillPath(dev, &p, &clip, &black, nullptr, R2_COPYPEN, mode));
    Bitmap want(40, 40, BMF_1BPP), got(40, 40, BMF_1BPP);
    ASSERT_TRUE(EngFillPath(want.so(), &p, &clip, &black, nullptr, R2_COPYPEN, mode));
    // Painting the spans with an inverting ROP shows any pixel covered twice.
    for (RECTL r : spans) {
      ASSERT_TRUE(EngBitBlt(got.so(), nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr, nullptr,
                            MakeRop4(ROP3_DSTINVERT, ROP3_DSTINVERT)));
    }
    EXPECT_EQ(got.Picture(), want.Picture()) << mode;
    EXPECT_LT(spans.size(), 200u);
  }
  gSpans = nullptr;
  EngUnlockSurface(dev);
  EngDeleteSurface(hs);
  // Without a hooked DrvBitBlt a device surface cannot be filled.
  HSURF bare = EngCreateDeviceSurface(nullptr, SIZEL{40, 40}, BMF_1BPP);
  SURFOBJ* bareSo = EngLockSurface(bare);
  EXPECT_FALSE(EngFillPath(bareSo, &p, nullptr, &black, nullptr, R2_COPYPEN, FP_ALTERNATEMODE));
  EngUnlockSurface(bareSo);
  EngDeleteSurface(bare);
}

}  // namespace
