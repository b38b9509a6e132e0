// Lines and shapes as path records: GDI's line attributes as the printer's
// line state, one record per subpath or one for the whole path, the engine
// as fallback for paths too long to send, decoded strictly by kvdldump.
#include <gtest/gtest.h>

#include <vector>

#include "draw_fixture.h"
#include "platform/gdi/driver_hooks.h"
#include "platform/gdi/fault_plan.h"
#include "platform/gdi/fonts.h"

namespace kvdltest {
namespace {

using V = std::vector<std::uint8_t>;
using PathTest = DrawTest;

// The first four bytes of a path record. The length comes next, as the first value of the Le32
// list that the tests put behind it.
V Head(GrOp op, std::uint8_t flags) { return V{static_cast<std::uint8_t>(op), 0, flags, 0}; }
V Cat(std::initializer_list<V> parts) {
  V out;
  for (const V& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The path records of a page.
std::vector<V> PathRecords(const std::vector<V>& records) {
  std::vector<V> out;
  for (const V& r : records)
    if (r[0] == static_cast<std::uint8_t>(GrOp::CurvePath) || r[0] == static_cast<std::uint8_t>(GrOp::LinePath))
      out.push_back(r);
  return out;
}

// Widths and style lengths are a union: geometric lines read the float, cosmetic ones the integer.
// F and L set one side each, and a case can use the wrong one on purpose.
FLOAT_LONG F(float e) {
  FLOAT_LONG v;
  v.e = e;
  return v;
}
FLOAT_LONG L(LONG l) {
  FLOAT_LONG v;
  v.l = l;
  return v;
}

// What GrConvertLineAttrs must make of one LINEATTRS. The geometric flag is checked for every
// case, the fields after it only when ok is 1.
struct AttrCase {
  const char* name;
  FLONG fl;
  FLOAT_LONG width;
  std::vector<FLOAT_LONG> style;
  XFORML xform;
  int ok, geometric;
  std::int16_t lineWidth;
  std::uint16_t step;
  std::uint8_t offset;
  std::uint32_t pattern;
};

constexpr XFORML kIdentity{1, 0, 0, 1, 0, 0};

TEST_F(PathTest, LineAttributesBecomeThePrintersLineState) {
  // The width is scaled and then has to fit 16 signed bits: 3 x 2 = 6, 0.4 is raised to 1, and
  // 40000 is refused. Uneven scaling is refused too, since one width could not stand for both
  // directions. An integer 3 stored where a float belongs still counts as 3.
  const AttrCase cases[] = {
      {"cosmetic solid", 0, L(0), {}, kIdentity, 1, 0, 1, 0, 0, 0xFFFFFFFF},
      {"geometric 3 scaled 2", LA_GEOMETRIC, F(3.0f), {}, {2, 0, 0, 2, 0, 0}, 1, 1, 6, 0, 0, 0xFFFFFFFF},
      {"geometric 3 scaled unevenly", LA_GEOMETRIC, F(3.0f), {}, {1, 0, 0, 2, 0, 0}, 0, 1, 0, 0, 0, 0xFFFFFFFF},
      {"geometric 0.4", LA_GEOMETRIC, F(0.4f), {}, kIdentity, 1, 1, 1, 0, 0, 0xFFFFFFFF},
      {"integer 3 in the float", LA_GEOMETRIC, L(3), {}, kIdentity, 1, 1, 3, 0, 0, 0xFFFFFFFF},
      {"width beyond 16 bits", LA_GEOMETRIC, F(40000.0f), {}, kIdentity, 0, 1, 0, 0, 0, 0xFFFFFFFF},
      {"cosmetic {1, 1}", LA_STYLED, L(0), {L(1), L(1)}, kIdentity, 1, 0, 1, 1, 0, 0xFFF80000},
      {"cosmetic {5, 3, 1, 3}", LA_STYLED, L(0), {L(5), L(3), L(1), L(3)}, kIdentity, 1, 0, 1, 4, 0, 0xFFFC0300},
      {"geometric {10, 5}", LA_GEOMETRIC, F(1.0f), {F(10.0f), F(5.0f)}, kIdentity, 1, 1, 1, 1, 0, 0xFFE07FE0},
      {"start gap", LA_STYLED | LA_STARTGAP, L(0), {L(4), L(1), L(1)}, kIdentity, 1, 0, 1, 1, 5, 0xFFF80000},
      {"geometric styled width 2", LA_GEOMETRIC, F(2.0f), {F(10.0f), F(5.0f)}, kIdentity, 0, 1, 2, 0, 0, 0xFFFFFFFF},
      {"geometric step above 255", LA_GEOMETRIC, F(1.0f), {F(8000.0f), F(192.0f)}, kIdentity, 0, 1, 1, 0, 0, 0xFFFFFFFF},
      {"cosmetic step above 255", LA_STYLED, L(0), {L(1000), L(1000)}, kIdentity, 1, 0, 1, 255, 0, 0xFFFF0000},
      {"one element is solid", LA_STYLED, L(0), {L(3)}, kIdentity, 1, 0, 1, 0, 0, 0xFFFFFFFF},
  };
  // In the dash cases the pattern's runs of ones and zeros stand for the style. {5, 3, 1, 3}
  // becomes 14 on, 8 off, 2 on, 8 off, 32 bits in all. {8000, 192} adds up to 8192, or 256 for
  // each of the 32 bits, one more than 255, and is refused; the cosmetic {1000, 1000} is held at
  // 255 instead. The start gap keeps the pattern and step of {1, 1} and shows only in the offset.
  for (const AttrCase& c : cases) {
    SCOPED_TRACE(c.name);
    // LINEATTRS wants a pointer to writable style data and the case is const. The copy has to live
    // until the conversion returns.
    std::vector<FLOAT_LONG> style = c.style;
    LINEATTRS la{};
    la.fl = c.fl;
    la.iJoin = JOIN_MITER;
    la.iEndCap = ENDCAP_BUTT;
    la.elWidth = c.width;
    la.eMiterLimit = 4.0f;
    la.cstyle = static_cast<ULONG>(style.size());
    la.pstyle = style.empty() ? nullptr : style.data();
    plat::XformObject xform(c.xform);
    GrLineAttrs out{};
    // Starts at a value the conversion never gives, so the check below shows that it is set even
    // when the line is refused.
    int geometric = -1;
    EXPECT_EQ(GrConvertLineAttrs(pdev_, &la, 0x123456, &xform, &out, &geometric), c.ok);
    EXPECT_EQ(geometric, c.geometric);
    if (!c.ok) continue;
    EXPECT_EQ(out.width, c.lineWidth);
    EXPECT_EQ(out.dashStep, c.step);
    EXPECT_EQ(out.dashOffset, c.offset);
    EXPECT_EQ(out.dashPattern, c.pattern) << std::hex << out.dashPattern;
    // Join and cap belong to geometric lines; the miter limit to geometric
    // or styled ones.
    EXPECT_EQ(out.join, c.geometric ? 2 : 0);
    EXPECT_EQ(out.cap, c.geometric ? 1 : 0);
    // The limit is sent in 256ths: the 4.0 set above becomes 1024. Other lines get 2560, which is
    // 10.0, whatever the caller asked for.
    EXPECT_EQ(out.miterLimit, (c.fl & (LA_GEOMETRIC | LA_STYLED)) ? 1024u : 2560u);
  }
  // A rotation has a zero diagonal: no width stands for it.
  plat::XformObject rotation(XFORML{0, 1, -1, 0, 0, 0});
  EXPECT_EQ(GrLineWidthScale(&rotation), 0);
  plat::XformObject identity(kIdentity);
  // The identity answers -1, not 1, so the result cannot simply be multiplied in: a width of 3
  // stays 3 in the table above. Zero is the answer that means no scale.
  EXPECT_EQ(GrLineWidthScale(&identity), -1);
}

// Two closed triangles of lines, 28.4 coordinates.
void TwoTriangles(plat::PathObject& p) {
  p.MoveTo(POINTFIX{0, 0});
  p.LineTo(POINTFIX{160, 0});
  p.LineTo(POINTFIX{160, 160});
  p.CloseFigure();
  p.MoveTo(POINTFIX{320, 320});
  p.LineTo(POINTFIX{480, 320});
  p.LineTo(POINTFIX{480, 480});
  p.CloseFigure();
}

TEST_F(PathTest, ADamagedRecordIsAnInvalidParameter) {
  plat::PathObject triangles;
  TwoTriangles(triangles);
  plat::BrushObject black(0x000000);
  LINEATTRS cosmetic{};
  // Breaks the mark that the three hooks check before they use the record. No page is open, so
  // each of them has to give up before it draws.
  pdev_->tailMagic = 0;
  // Cleared before each call, so that the code read afterwards cannot be one left by the hook
  // before.
  SetLastError(0);
  // To GDI, FALSE from this hook means that the engine should draw the path itself, while
  // DDI_ERROR means failure. A damaged record must give the second.
  EXPECT_EQ(DrvStrokePath(&surface_, &triangles, nullptr, nullptr, &black, nullptr, &cosmetic, R2_COPYPEN), DDI_ERROR);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  EXPECT_EQ(DrvFillPath(&surface_, &triangles, nullptr, &black, nullptr, R2_COPYPEN, FP_ALTERNATEMODE), DDI_ERROR);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  EXPECT_EQ(DrvStrokeAndFillPath(&surface_, &triangles, nullptr, nullptr, &black, &cosmetic, &black, nullptr,
                                 R2_COPYPEN, FP_ALTERNATEMODE),
            DDI_ERROR);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Put back because the fixture still works with this record after the test body.
  pdev_->tailMagic = kGrPdevMagic;
}

TEST_F(PathTest, StrokesAndFillsBecomePathRecords) {
  plat::PathObject triangles;
  TwoTriangles(triangles);
  plat::BrushObject black(0x000000);
  LINEATTRS cosmetic{};
  // A MIX holds two ROP2 codes, the foreground in the low byte and the background in the next.
  const MIX copy = R2_COPYPEN << 8 | R2_COPYPEN;
  BeginPage();
  ASSERT_TRUE(DrvStrokePath(&surface_, &triangles, nullptr, nullptr, &black, nullptr, &cosmetic, copy));
  ASSERT_TRUE(DrvFillPath(&surface_, &triangles, nullptr, &black, nullptr, copy, FP_ALTERNATEMODE));
  EndPage();
  auto records = StrictRecords();
  // The stroke sends the line state first, once.
  ASSERT_GE(records.size(), 4u);
  // 0x33 is the line width record. It has to come before the paths it applies to.
  EXPECT_EQ(records[0][0], 0x33);
  auto paths = PathRecords(records);
  ASSERT_EQ(paths.size(), 3u);
  // Stroked: one record per subpath with the whole path's bounds, weight
  // 3 x 2 + 3 each.
  V first = Cat({Head(GrOp::LinePath, 0x08), Le32({64, 0, 0, 30, 30, 9}), Le32({2, 0, 0, 0, 160, 0, 0, 160, 160})});
  V second = Cat({Head(GrOp::LinePath, 0x08), Le32({64, 0, 0, 30, 30, 9}),
                  Le32({2, 320, 320, 0, 480, 320, 0, 480, 480})});
  EXPECT_EQ(paths[0], first) << HexDump(paths[0]);
  EXPECT_EQ(paths[1], second) << HexDump(paths[1]);
  // Filled: one record, 0x10 | 0x08 | 1, weight 3 x 4 + 3 + 3 + 1.
  V filled = Cat({Head(GrOp::LinePath, 0x19), Le32({100, 0, 0, 30, 30, 19}), Le32({2, 0, 0, 0, 160, 0, 0, 160, 160}),
                  Le32({2, 320, 320, 0, 480, 320, 0, 480, 480})});
  // Both subpaths follow one head: 28 + 2 x 36 = 100 bytes.
  EXPECT_EQ(paths[2], filled) << HexDump(paths[2]);
}

struct KindCase {
  const char* name;
  int hook;  // 0 stroke, 1 fill, 2 stroke and fill
  // Used by the two filling hooks; the stroke takes no fill mode.
  FLONG options;
  bool curveInSecond;
  std::vector<std::uint16_t> heads;  // opcode << 8 | kind byte of each path record
};

TEST_F(PathTest, OpcodeAndKindOfEachRecord) {
  // A stroke picks the opcode for each figure, so only the second one becomes 0x11 when it has a
  // curve. A fill is a single record, and one curve anywhere makes all of it 0x11. The low bits
  // give the use: 1 and 2 for alternate and winding fills, 3 and 4 for the same with a stroke,
  // none for a stroke alone.
  const KindCase cases[] = {
      {"stroke of lines", 0, 0, false, {0x1208, 0x1208}},
      {"stroke with a curve in the second figure", 0, 0, true, {0x1208, 0x1108}},
      {"alternate fill with a curve", 1, FP_ALTERNATEMODE, true, {0x1119}},
      {"winding fill", 1, FP_WINDINGMODE, false, {0x121A}},
      {"stroke and fill alternate", 2, FP_ALTERNATEMODE, false, {0x121B}},
      {"stroke and fill winding", 2, FP_WINDINGMODE, true, {0x111C}},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case draws a page of its own, and the decoder reads everything in out_, so the previous
    // page has to go.
    out_.clear();
    plat::PathObject path;
    path.MoveTo(POINTFIX{0, 0});
    path.LineTo(POINTFIX{160, 0});
    path.LineTo(POINTFIX{160, 160});
    path.CloseFigure();
    path.MoveTo(POINTFIX{320, 320});
    if (c.curveInSecond) path.BezierTo(POINTFIX{400, 320}, POINTFIX{480, 400}, POINTFIX{480, 480});
    else path.LineTo(POINTFIX{480, 480});
    path.LineTo(POINTFIX{320, 480});
    path.CloseFigure();
    // Stroke and fill get different colours in the combined hook, yet the table still expects one
    // record for both.
    plat::BrushObject black(0x000000), red(0x0000FF);
    LINEATTRS cosmetic{};
    const MIX copy = R2_COPYPEN << 8 | R2_COPYPEN;
    BeginPage();
    BOOL drawn = c.hook == 0   ? DrvStrokePath(&surface_, &path, nullptr, nullptr, &black, nullptr, &cosmetic, copy)
                 : c.hook == 1 ? DrvFillPath(&surface_, &path, nullptr, &black, nullptr, copy, c.options)
                               : DrvStrokeAndFillPath(&surface_, &path, nullptr, nullptr, &red, &cosmetic, &black,
                                                      nullptr, copy, c.options);
    EXPECT_TRUE(drawn);
    EndPage();
    std::vector<std::uint16_t> heads;
    for (const V& r : PathRecords(StrictRecords())) heads.push_back(static_cast<std::uint16_t>(r[0] << 8 | r[2]));
    EXPECT_EQ(heads, c.heads);
  }
}

struct FallbackCase {
  const char* name;
  int hook;  // 0 stroke, 1 fill, 2 stroke and fill
  bool geometric;
  bool hatchedFill;
  // The number of path records the page must hold. The single figure of a cosmetic stroke still
  // goes out as one; the other three cases leave none.
  std::size_t pathRecords;
};

TEST_F(PathTest, PathsTooLongGoToTheEngine) {
  pdev_->complexClipLimit = 1;
  const FallbackCase cases[] = {
      {"fill of 6000 curves", 1, false, false, 0},
      {"cosmetic stroke of 6000 curves", 0, false, false, 1},
      {"geometric stroke of 6000 curves", 0, true, false, 0},
      {"geometric stroke and fill of 6000 curves", 2, true, false, 0},
  };
  for (const FallbackCase& c : cases) {
    SCOPED_TRACE(c.name);
    out_.clear();
    plat::PathObject path;
    path.MoveTo(POINTFIX{0, 0});
    // One open figure of 6000 lines that zigzags over a grid 100 units wide. Lines count in
    // cCurves as well, which the assertion below confirms against the limit.
    for (int i = 1; i <= 6000; ++i) path.LineTo(POINTFIX{(i % 100) * 16, (i / 100) * 16});
    ASSERT_GT(path.cCurves, kGrMaxPathCurves);
    plat::BrushObject black(0x000000);
    LINEATTRS la{};
    la.fl = c.geometric ? LA_GEOMETRIC : 0;
    la.elWidth = c.geometric ? F(4.0f) : L(0);
    const MIX copy = R2_COPYPEN << 8 | R2_COPYPEN;
    BeginPage();
    // The results are not compared, since the case is about what reaches the page. Only path
    // opcodes are counted, so records of another kind do not disturb it.
    if (c.hook == 0) DrvStrokePath(&surface_, &path, nullptr, nullptr, &black, nullptr, &la, copy);
    else if (c.hook == 1) DrvFillPath(&surface_, &path, nullptr, &black, nullptr, copy, FP_ALTERNATEMODE);
    else DrvStrokeAndFillPath(&surface_, &path, nullptr, nullptr, &black, &la, &black, nullptr, copy, FP_ALTERNATEMODE);
    EndPage();
    EXPECT_EQ(PathRecords(StrictRecords()).size(), c.pathRecords);
  }
}

TEST_F(PathTest, AHatchedFillIsAFillThenAStroke) {
  plat::PathObject triangles;
  TwoTriangles(triangles);
  const ULONG colors[2] = {0xFFFFFF, 0x0000FF};
  plat::XlateObject xlate{std::span<const ULONG>(colors)};
  plat::BrushObject hatched(nullptr, &xlate);
  ASSERT_TRUE(DrvRealizeBrush(&hatched, &surface_, nullptr, nullptr, &xlate, 3));
  // The hooks look for the realised pattern in pvRbrush. The memory belongs to
  // hatched.realization, so the brush has to outlive the drawing call.
  hatched.pvRbrush = hatched.realization.get();
  plat::BrushObject black(0x000000);
  LINEATTRS cosmetic{};
  BeginPage();
  EXPECT_TRUE(DrvStrokeAndFillPath(&surface_, &triangles, nullptr, nullptr, &black, &cosmetic, &hatched, nullptr,
                                   R2_COPYPEN << 8 | R2_COPYPEN, FP_ALTERNATEMODE));
  EndPage();
  std::vector<std::uint8_t> kinds;
  for (const V& r : PathRecords(StrictRecords())) kinds.push_back(r[2]);
  // A solid fill with a stroke would be one 0x1B record. With a pattern the fill goes first as
  // 0x19 for the whole path, then each triangle is stroked as 0x08, so the lines lie on top.
  EXPECT_EQ(kinds, (std::vector<std::uint8_t>{0x19, 0x08, 0x08}));
}

// A fill pattern the driver cannot realise is an error, not a path for the
// engine; under a stroke it reports no drawing rather than success.
TEST_F(PathTest, AFillPatternThatCannotBeSentIsAnError) {
  plat::PathObject triangles;
  TwoTriangles(triangles);
  const ULONG colors[2] = {0xFFFFFF, 0x0000FF};
  plat::XlateObject xlate{std::span<const ULONG>(colors)};
  // Built like the hatched brush above but never passed to DrvRealizeBrush, so there is no pattern
  // to send.
  plat::BrushObject unrealised(nullptr, &xlate);
  plat::BrushObject black(0x000000);
  LINEATTRS cosmetic{};
  const MIX copy = R2_COPYPEN << 8 | R2_COPYPEN;
  BeginPage();
  SetLastError(0);
  EXPECT_EQ(DrvFillPath(&surface_, &triangles, nullptr, &unrealised, nullptr, copy, FP_ALTERNATEMODE), DDI_ERROR);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(DrvStrokeAndFillPath(&surface_, &triangles, nullptr, nullptr, &black, &cosmetic, &unrealised, nullptr,
                                 copy, FP_ALTERNATEMODE),
            FALSE);
  EndPage();
  // The combined call must not send its stroke either once the fill has failed: the page holds no
  // path at all.
  EXPECT_TRUE(PathRecords(StrictRecords()).empty());
}

TEST_F(PathTest, APathThatFailsLeavesNoRecordBehind) {
  // 10000 figures of a start point alone count no curve: they do not fit.
  plat::PathObject moves;
  for (int i = 0; i < 10000; ++i) moves.MoveTo(POINTFIX{i * 16, i * 16});
  // Bezier points that are not in threes, in the second figure.
  plat::PathObject broken;
  TwoTriangles(broken);
  // Added directly, because BezierTo takes its points in threes. Here the first point is the
  // start, which leaves two for a curve that needs three.
  broken.records.push_back(plat::PathObject::Record{PD_BEGINSUBPATH | PD_BEZIERS | PD_ENDSUBPATH, {{0, 0}, {16, 0}, {32, 0}}});
  broken.records[1].flags &= ~PD_ENDSUBPATH;
  plat::BrushObject black(0x000000);
  LINEATTRS cosmetic{};
  BeginPage();
  for (PATHOBJ* path : {static_cast<PATHOBJ*>(&moves), static_cast<PATHOBJ*>(&broken)}) {
    // The first call sends the line, colour, mix and ROP; the next ones find
    // them in force and add nothing.
    EXPECT_FALSE(DrvStrokePath(&surface_, path, nullptr, nullptr, &black, nullptr, &cosmetic, R2_COPYPEN));
    // Taken after the first attempt, when the state records are already in the stream. From here
    // on a failing call must leave block, position and record count just as they were.
    CmdMarkPoint before = CmdMark(s_);
    if (path == &broken) {
      // The first triangle is sound, so its record may already be in place when the bad figure
      // turns up. Null must then mean that it was taken back as well.
      EXPECT_EQ(CmdAddPath(pdev_, path, kGrPathStroke), nullptr);
    }
    EXPECT_FALSE(DrvStrokePath(&surface_, path, nullptr, nullptr, &black, nullptr, &cosmetic, R2_COPYPEN));
    EXPECT_EQ(s_->current, before.block);
    EXPECT_EQ(s_->current->cur, before.cur);
    EXPECT_EQ(s_->recordCount, before.recordCount);
  }
  EndPage();
  EXPECT_TRUE(PathRecords(StrictRecords()).empty());
}

TEST_F(PathTest, ASubpathWhoseReservationFailsTakesTheEarlierOnesBack) {
  // A figure of 400 lines and one of 10: each record reserves 40 bytes a
  // line of the whole path, more than a block holds, so each needs a block
  // of its own, and the pool's allocation of the k-th fails.
  plat::PathObject figures;
  // 410 lines at 40 bytes come to 16400, above the 10240 of one step. Each record thus gets a
  // block of 20480, whose remaining 4080 bytes cannot take the next reservation.
  figures.MoveTo(POINTFIX{0, 0});
  for (int i = 1; i <= 400; ++i) figures.LineTo(POINTFIX{i * 16, (i % 2) * 16});
  figures.CloseFigure();
  figures.MoveTo(POINTFIX{0, 320});
  for (int i = 1; i <= 10; ++i) figures.LineTo(POINTFIX{i * 16, 320 + (i % 2) * 16});
  BeginPage();
  // With k = 1 the first figure fails and nothing has been added yet; with k = 2 the second fails
  // after the first has its block. This order matters: the first round obtains no block that could
  // be kept and spare the second round an allocation.
  for (std::uint64_t k = 1; k <= 2; ++k) {
    SCOPED_TRACE(k);
    // Without this the first reservation might be served from the first block, and the k-th
    // allocation would no longer belong to the k-th figure.
    FillFirstBlock();
    CmdMarkPoint before = CmdMark(s_);
    {
      plat::ScopedFault fault(plat::FaultPoint::GlobalAlloc, plat::FaultRule{k, 0, 0});
      EXPECT_EQ(CmdAddPath(pdev_, &figures, kGrPathStroke), nullptr);
      // Exactly k calls shows that the fault hit the figure meant and that nothing was allocated
      // after it.
      EXPECT_EQ(plat::FaultCalls(plat::FaultPoint::GlobalAlloc), k);
    }
    EXPECT_EQ(s_->current, before.block);
    EXPECT_EQ(s_->current->cur, before.cur);
    EXPECT_EQ(s_->recordCount, before.recordCount);
  }
  EndPage();
  EXPECT_TRUE(PathRecords(StrictRecords()).empty());
}

// A glyph's outline moved to its box: the weight, then the subpaths, in
// the caller's buffer and never past it.
TEST(GlyphOutline, IsWrittenRelativeToItsBoxWithinTheBuffer) {
  plat::PathObject glyph;
  glyph.MoveTo(POINTFIX{16, 32});
  glyph.LineTo(POINTFIX{176, 32});
  glyph.BezierTo(POINTFIX{176, 96}, POINTFIX{96, 160}, POINTFIX{16, 96});
  glyph.CloseFigure();
  glyph.MoveTo(POINTFIX{48, 48});
  glyph.LineTo(POINTFIX{80, 48});
  glyph.LineTo(POINTFIX{80, 80});
  glyph.CloseFigure();
  // Weight 3 x 3 lines + 7 x 1 curve + 3 x 1 extra subpath + 3 + 1.
  const V expected = Cat({Le32({23}), Le32({2, 0, 0, 0, 160, 0, 1, 160, 64, 80, 128, 0, 64}),
                          Le32({2, 32, 16, 0, 64, 16, 0, 64, 48})});
  ASSERT_EQ(expected.size(), 92u);
  // Eight bytes of 0xEE behind the outline show any write past the size passed in, which is
  // exactly what the outline needs.
  V buffer(expected.size() + 8, 0xEE);
  int closed = 0;
  ASSERT_EQ(GrWriteGlyphOutline(nullptr, &glyph, &closed, buffer.data(), expected.size(), -16, -32), 92u);
  EXPECT_EQ(V(buffer.begin(), buffer.begin() + 92), expected) << HexDump(buffer);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(V(buffer.begin() + 92, buffer.end()), V(8, 0xEE));

  // A buffer a point too small, an empty path and Bezier points not in
  // threes write no outline, and nothing past the buffer.
  plat::PathObject empty;
  plat::PathObject broken;
  broken.records.push_back(plat::PathObject::Record{PD_BEGINSUBPATH | PD_BEZIERS | PD_ENDSUBPATH, {{0, 0}, {16, 0}, {32, 0}}});
  struct Case {
    const char* name;
    PATHOBJ* path;
    std::size_t size;
  } cases[] = {{"buffer too small", &glyph, 88}, {"empty path", &empty, 92}, {"Bezier points not in threes", &broken, 92}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The guard starts at the size the call is told, 88 for the small buffer. The bytes ahead of
    // it are not checked, as a failed call may have written part of an outline there.
    V room(c.size + 8, 0xEE);
    EXPECT_EQ(GrWriteGlyphOutline(nullptr, c.path, &closed, room.data(), c.size, 0, 0), 0u);
    EXPECT_EQ(V(room.begin() + static_cast<std::ptrdiff_t>(c.size), room.end()), V(8, 0xEE));
  }
}

}  // namespace
}  // namespace kvdltest
