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
  wide.iEndCap = ENDCAP_BUTT;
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


// One stroke of a polyline into a fresh 1-bit bitmap.
struct Stroked {
  Bitmap bm{40, 40, BMF_1BPP};
  Stroked(std::initializer_list<POINTFIX> pts, LINEATTRS la, XFORMOBJ* pxo = nullptr) {
    plat::PathObject p;
    bool first = true;
    for (POINTFIX pt : pts) {
      if (first) {
        p.MoveTo(pt);
      } else {
        p.LineTo(pt);
      }
      first = false;
    }
    plat::BrushObject black(1);
    EXPECT_TRUE(EngStrokePath(bm.so(), &p, nullptr, pxo, &black, nullptr, &la, R2_COPYPEN));
  }
  bool At(LONG x, LONG y) const { return bm.Get(x, y) != 0; }
};

LINEATTRS Geometric(float width, ULONG cap, ULONG join = JOIN_ROUND, float miterLimit = 10) {
  LINEATTRS la{};
  la.fl = LA_GEOMETRIC;
  la.elWidth.e = width;
  la.iEndCap = cap;
  la.iJoin = join;
  la.eMiterLimit = miterLimit;
  return la;
}

TEST(EngineStrokes, EndCapsOfAWideLine) {
  // A line from x 4 to x 20 on row 10, six pixels wide.
  struct Case {
    ULONG cap;
    LONG firstX, lastX;  // the ends on the line's own row
    bool corner;         // (2, 7): inside a square cap, outside a round one
  };
  // A round cap is a polygon inside the circle: its leftmost point misses x 1.
  const Case cases[] = {{ENDCAP_BUTT, 4, 19, false}, {ENDCAP_SQUARE, 1, 22, true}, {ENDCAP_ROUND, 2, 22, false}};
  for (const Case& c : cases) {
    Stroked s({Fx(4, 10), Fx(20, 10)}, Geometric(6, c.cap));
    EXPECT_FALSE(s.At(c.firstX - 1, 10)) << c.cap << "\n" << s.bm.Picture();
    EXPECT_TRUE(s.At(c.firstX, 10)) << c.cap << "\n" << s.bm.Picture();
    EXPECT_TRUE(s.At(c.lastX, 10)) << c.cap << "\n" << s.bm.Picture();
    EXPECT_FALSE(s.At(c.lastX + 1, 10)) << c.cap << "\n" << s.bm.Picture();
    EXPECT_EQ(s.At(2, 7), c.corner) << c.cap << "\n" << s.bm.Picture();
    // Rows 7 to 12 along the middle, whatever the cap.
    EXPECT_TRUE(s.At(12, 7) && s.At(12, 12));
    EXPECT_FALSE(s.At(12, 6) || s.At(12, 13));
  }
}

TEST(EngineStrokes, JoinsOfARightAngle) {
  // Right, then down, eight pixels wide: the outer corner is at (29, 26).
  struct Case {
    ULONG join;
    float miterLimit;
    bool tip, near;  // (28, 27) only a miter reaches; (27, 27) a round join too
  };
  const Case cases[] = {
      {JOIN_MITER, 10, true, true},
      {JOIN_MITER, 1.2f, false, false},  // the miter (1.41 widths) is over the limit: bevelled
      {JOIN_BEVEL, 10, false, false},
      {JOIN_ROUND, 10, false, true},
  };
  for (const Case& c : cases) {
    Stroked s({Fx(5, 30), Fx(25, 30), Fx(25, 38)}, Geometric(8, ENDCAP_BUTT, c.join, c.miterLimit));
    EXPECT_EQ(s.At(28, 27), c.tip) << c.join << "\n" << s.bm.Picture();
    EXPECT_EQ(s.At(27, 27), c.near) << c.join << "\n" << s.bm.Picture();
    // The bevel's own triangle and the inner corner are always drawn.
    EXPECT_TRUE(s.At(26, 28) && s.At(22, 33));
  }
}

TEST(EngineStrokes, StylesCutLinesIntoDashes) {
  FLOAT_LONG geometricStyle[2];
  geometricStyle[0].e = 4;
  geometricStyle[1].e = 2;
  struct Case {
    FLONG extra;
    float start;
    const char* period;  // pixels x % 6 drawn
  };
  const Case cases[] = {{0, 0, "####.."}, {LA_STARTGAP, 0, "....##"}, {0, 2, "##..##"}, {0, 7, "###..#"}};
  for (const Case& c : cases) {
    LINEATTRS la = Geometric(2, ENDCAP_BUTT);
    la.fl |= c.extra;
    la.cstyle = 2;
    la.pstyle = geometricStyle;
    la.elStyleState.e = c.start;
    Stroked s({Fx(0, 5), Fx(30, 5)}, la);
    std::string got, want;
    for (LONG x = 0; x < 30; ++x) {
      got += s.At(x, 5) ? '#' : '.';
      want += c.period[x % 6];
    }
    EXPECT_EQ(got, want) << c.extra << " from " << c.start;
  }
  // World units go through the transform: twice the scale, twice the width
  // and the dash lengths.
  plat::XformObject twice(XFORML{2, 0, 0, 2, 0, 0});
  LINEATTRS la = Geometric(1, ENDCAP_BUTT);
  la.cstyle = 2;
  la.pstyle = geometricStyle;
  Stroked s({Fx(0, 5), Fx(30, 5)}, la, &twice);
  for (LONG x = 0; x < 30; ++x) EXPECT_EQ(s.At(x, 5), x % 12 < 8) << x;
  EXPECT_TRUE(s.At(1, 4));
  EXPECT_FALSE(s.At(1, 3));
  // Dashes get the pen's caps: round ends reach a pixel into the gaps.
  LINEATTRS round = Geometric(2, ENDCAP_ROUND);
  round.cstyle = 2;
  round.pstyle = geometricStyle;
  Stroked r({Fx(0, 5), Fx(30, 5)}, round);
  EXPECT_TRUE(r.At(4, 5)) << r.bm.Picture();
  EXPECT_FALSE(r.At(5, 4)) << r.bm.Picture();
}

TEST(EngineStrokes, CosmeticStylesStepByPixelAndCarryTheirState) {
  FLOAT_LONG style[2];
  style[0].l = 3;
  style[1].l = 1;
  LINEATTRS la{};
  la.fl = LA_STYLED;
  la.cstyle = 2;
  la.pstyle = style;
  auto row = [](const Stroked& s, LONG y, LONG from, LONG to) {
    std::string out;
    for (LONG x = from; x < to; ++x) out += s.At(x, y) ? '#' : '.';
    return out;
  };
  // Ten steps from the start leave the style two units into its period.
  Stroked first({Fx(0, 2), Fx(10, 2)}, la);
  EXPECT_EQ(row(first, 2, 0, 12), "###.###.##..");
  // The state is a LINEATTRS of the caller's: Stroked copies it, so pass on
  // what one stroke leaves by hand.
  plat::PathObject p;
  p.MoveTo(Fx(0, 2));
  p.LineTo(Fx(10, 2));
  Bitmap bm(12, 4, BMF_1BPP);
  plat::BrushObject black(1);
  ASSERT_TRUE(EngStrokePath(bm.so(), &p, nullptr, nullptr, &black, nullptr, &la, R2_COPYPEN));
  EXPECT_EQ(la.elStyleState.l, 2 << 16);
  Stroked second({Fx(0, 2), Fx(10, 2)}, la);
  EXPECT_EQ(row(second, 2, 0, 10), "#.###.###.");
  // LA_ALTERNATE draws every other pixel.
  LINEATTRS alternate{};
  alternate.fl = LA_ALTERNATE;
  Stroked alt({Fx(0, 8), Fx(12, 8)}, alternate);
  EXPECT_EQ(row(alt, 8, 0, 12), "#.#.#.#.#.#.");
}

}  // namespace
