// Clip selection and its cache, clip path records and span lists, decoded
// strictly by kvdldump.
#include <gtest/gtest.h>

#include <vector>

#include "draw_fixture.h"
#include "platform/gdi/fault_plan.h"

namespace kvdltest {
namespace {

using ClipTest = DrawTest;
using V = std::vector<std::uint8_t>;

V Head(GrOp op, std::uint8_t flags) { return V{static_cast<std::uint8_t>(op), 0, flags, 0}; }
V Cat(std::initializer_list<V> parts) {
  V out;
  for (const V& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The opcodes of a page's records.
std::vector<std::uint8_t> Opcodes(const std::vector<V>& records) {
  std::vector<std::uint8_t> ops;
  for (const V& r : records) ops.push_back(r[0]);
  return ops;
}

TEST_F(ClipTest, AComplexClipIsOnePathRecordOfKindFive) {
  const RECTL rects[] = {{10, 10, 20, 20}, {30, 40, 50, 60}};
  plat::ClipObject clip(rects);
  ASSERT_EQ(clip.iDComplexity, DC_COMPLEX);
  BeginPage();
  EXPECT_GT(GrSelectClip(pdev_, &clip), 0);
  // The same figures drawn with a curve: opcode 0x11.
  plat::PathObject curved;
  curved.MoveTo(POINTFIX{0, 0});
  curved.BezierTo(POINTFIX{16, 0}, POINTFIX{32, 16}, POINTFIX{32, 32});
  curved.LineTo(POINTFIX{0, 32});
  curved.CloseFigure();
  ASSERT_NE(CmdAddClipPath(pdev_, &curved, kGrPathClip), nullptr);
  EndPage();
  auto records = StrictRecords();
  ASSERT_EQ(records.size(), 2u);
  // Two closed subpaths of three lines: weight 3 x 6 + 3 x 1 + 3 + 1.
  V lines = Cat({Head(GrOp::LinePath, 0x1D), Le32({124, 10, 10, 50, 60, 25}),
                 Le32({3, 160, 160, 0, 320, 160, 0, 320, 320, 0, 160, 320}),
                 Le32({3, 480, 640, 0, 800, 640, 0, 800, 960, 0, 480, 960})});
  EXPECT_EQ(records[0], lines) << HexDump(records[0]);
  // One subpath of a curve and a line: weight 3 + 7 + 3.
  V curve = Cat({Head(GrOp::CurvePath, 0x0D), Le32({80, 0, 0, 2, 2, 13}),
                 Le32({2, 0, 0, 1, 16, 0, 32, 16, 32, 32, 0, 0, 32})});
  EXPECT_EQ(records[1], curve) << HexDump(records[1]);
}

TEST_F(ClipTest, PathDataThatDoNotFitOrWalkLeaveTheBufferAsItWas) {
  // Figures of a start point alone are not counted as curves: 10000 of them
  // need far more than the 40 bytes reserved.
  plat::PathObject moves;
  for (int i = 0; i < 10000; ++i) moves.MoveTo(POINTFIX{i * 16, i * 16});
  ASSERT_EQ(moves.cCurves, 0u);
  // Bezier points that are not in threes.
  plat::PathObject broken;
  broken.records.push_back(plat::PathObject::Record{PD_BEGINSUBPATH | PD_BEZIERS, {{0, 0}, {16, 0}, {32, 0}}});
  broken.cCurves = 1;
  BeginPage();
  for (PATHOBJ* path : {static_cast<PATHOBJ*>(&moves), static_cast<PATHOBJ*>(&broken)}) {
    CmdMarkPoint before = CmdMark(s_);
    EXPECT_EQ(CmdAddClipPath(pdev_, path, kGrPathClip), nullptr);
    EXPECT_EQ(s_->current, before.block);
    EXPECT_EQ(s_->current->cur, before.cur);
    EXPECT_EQ(s_->pendingBytes, before.pendingBytes);
    EXPECT_EQ(s_->recordCount, before.recordCount);
  }
  EndPage();
  EXPECT_TRUE(StrictRecords().empty());
}

TEST_F(ClipTest, TheCacheSendsAClipOncePerPage) {
  const RECTL one[] = {{100, 100, 200, 200}};
  const RECTL two[] = {{0, 0, 10, 10}, {0, 20, 10, 30}};
  plat::ClipObject rect(one), complexNamed(two), complexUnnamed(two);
  complexNamed.iUniq = 7;
  ASSERT_EQ(rect.iDComplexity, DC_RECT);
  BeginPage();
  std::intptr_t first = GrSelectClip(pdev_, &rect);
  EXPECT_GT(first, 0);
  EXPECT_EQ(GrSelectClip(pdev_, &rect), first);     // a second fill: nothing
  EXPECT_EQ(GrSelectClip(pdev_, nullptr), 0);       // one reset
  EXPECT_EQ(GrSelectClip(pdev_, nullptr), 0);       // nothing more
  EXPECT_GT(GrSelectClip(pdev_, &rect), 0);         // sent again
  EXPECT_GT(GrSelectClip(pdev_, &complexUnnamed), 0);
  EXPECT_GT(GrSelectClip(pdev_, &complexUnnamed), 0);  // iUniq 0: every time
  std::intptr_t named = GrSelectClip(pdev_, &complexNamed);
  EXPECT_EQ(GrSelectClip(pdev_, &complexNamed), named);
  EndPage();
  // The next page starts without a clip: the same clip goes again.
  GrClipCacheReset(pdev_->clipCache);
  BeginPage();
  EXPECT_GT(GrSelectClip(pdev_, &complexNamed), 0);
  EXPECT_GT(GrSelectClip(pdev_, &rect), 0);
  EndPage();
  Decoded d = Decode();
  ASSERT_TRUE(d.issues.empty()) << Joined(d.issues);
  EXPECT_EQ(Opcodes(d.records), (V{0x60, 0x10, 0x37, 0x10, 0x12, 0x12, 0x12, 0x61, 0x60, 0x12, 0x10, 0x61}));
  EXPECT_EQ(d.records[1], Cat({Head(GrOp::Rect, 5), Le32({24, 100, 100, 200, 200})})) << HexDump(d.records[1]);
}

TEST_F(ClipTest, AClipThatCannotBeSentFailsTheCall) {
  const RECTL one[] = {{1, 2, 3, 4}};
  const RECTL two[] = {{0, 0, 10, 10}, {0, 20, 10, 30}};
  plat::ClipObject rect(one), complex(two);
  BeginPage();
  FillFirstBlock();
  for (CLIPOBJ* clip : {static_cast<CLIPOBJ*>(&rect), static_cast<CLIPOBJ*>(&complex)}) {
    plat::ScopedFault noBlock(plat::FaultPoint::GlobalAlloc, {1, 0, 0});
    EXPECT_EQ(GrSelectClip(pdev_, clip), kGrClipFailed);
  }
  {
    plat::ScopedFault noPath(plat::FaultPoint::ClipGetPath, {1, 0, 0});
    EXPECT_EQ(GrSelectClip(pdev_, &complex), kGrClipFailed);
  }
  // Nothing was cached: the rectangle goes out at the next call.
  EXPECT_GT(GrSelectClip(pdev_, &rect), 0);
  EndPage();
  auto records = StrictRecords();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back(), Cat({Head(GrOp::Rect, 5), Le32({24, 1, 2, 3, 4})}));
}

TEST_F(ClipTest, ThePathLengthLimit) {
  plat::PathObject path;
  const std::pair<std::uint32_t, std::pair<std::uint32_t, bool>> cases[] = {
      {1, {5000, true}}, {1, {5001, false}}, {0, {5001, true}}, {0, {1000000, true}}};
  for (const auto& [limit, c] : cases) {
    pdev_->complexClipLimit = limit;
    path.cCurves = c.first;
    EXPECT_EQ(GrIsClipSimpleEnough(pdev_, &path), c.second) << limit << " " << c.first;
  }
}

// The span records appended for a clip and target.
struct SpanCase {
  const char* name;
  std::vector<RECTL> clip;
  RECTL target;
  std::vector<std::uint8_t> flags;  // of each record
};

TEST_F(ClipTest, SpanListsComeInRecordsOfTwoThousand) {
  const SpanCase cases[] = {
      {"4001 spans", {{0, 0, 10, 4001}}, {0, 0, 10, 4001}, {0x02, 0x04, 0x0C}},
      {"4001 spans, wide target", {{0, 0, 10, 4001}}, {0, 0, 0x8000, 4001}, {0x12, 0x14, 0x1C}},
      {"right edge 0x7FFF", {{0, 0, 10, 1}, {20, 2, 30, 3}}, {0, 0, 0x7FFF, 3}, {0x0A}},
      {"right edge 0x8000", {{0, 0, 10, 1}, {20, 2, 30, 3}}, {0, 0, 0x8000, 3}, {0x1A}},
      {"outside the target", {{0, 0, 10, 1}, {20, 2, 30, 3}}, {100, 100, 200, 200}, {}},
  };
  for (const SpanCase& c : cases) {
    out_.clear();
    plat::ClipObject clip(c.clip);
    BeginPage();
    std::uint8_t* last = reinterpret_cast<std::uint8_t*>(1);
    ASSERT_EQ(GrEnumClipRects(s_, &clip, c.target, &last), 1) << c.name;
    EXPECT_EQ(last == nullptr, c.flags.empty()) << c.name;
    EndPage();
    auto records = StrictRecords();
    std::vector<std::uint8_t> flags;
    for (const V& r : records) flags.push_back(r[2]);
    EXPECT_EQ(flags, c.flags) << c.name;
  }
}

TEST_F(ClipTest, SpansCoverEachRowOfTheRectangleInsideTheTarget) {
  plat::ClipObject clip(std::vector<RECTL>{{5, 7, 25, 17}});
  // The engine's rectangle, written as a caller could: an empty one yields
  // no span, even at row 0.
  plat::ClipObject empty(std::vector<RECTL>{{5, 7, 25, 17}});
  empty.bands = {RECTL{0, 0, 10, 0}, RECTL{3, 3, 3, 9}};
  BeginPage();
  std::uint8_t* last = nullptr;
  ASSERT_EQ(GrEnumClipRects(s_, &clip, RECTL{0, 0, 100, 100}, &last), 1);
  ASSERT_EQ(GrEnumClipRects(s_, &empty, RECTL{0, 0, 100, 100}, &last), 1);
  EXPECT_EQ(last, nullptr);
  // Cut to the target: rows 9 to 10, x 6 to 19.
  ASSERT_EQ(GrEnumClipRects(s_, &clip, RECTL{6, 9, 20, 11}, &last), 1);
  EndPage();
  auto records = StrictRecords();
  ASSERT_EQ(records.size(), 2u);
  V ten = Cat({Head(GrOp::Spans, 0x0A), Le32({84, 0, 0, 100, 100})});
  for (int y = 7; y < 17; ++y) ten.insert(ten.end(), {static_cast<std::uint8_t>(y), 0, 5, 0, 24, 0});
  EXPECT_EQ(records[0], ten) << HexDump(records[0]);
  V cut = Cat({Head(GrOp::Spans, 0x0A), Le32({36, 6, 9, 20, 11}), V{9, 0, 6, 0, 19, 0, 10, 0, 6, 0, 19, 0}});
  EXPECT_EQ(records[1], cut) << HexDump(records[1]);
}

TEST_F(ClipTest, ASpanListThatFailsAfterItsFirstRecordIsTakenBack) {
  plat::ClipObject clip(std::vector<RECTL>{{0, 0, 10, 4001}});
  BeginPage();
  CmdMarkPoint before = CmdMark(s_);
  std::uint8_t* last = nullptr;
  {
    // Calls: the span buffer, the first record's block, the second's.
    plat::ScopedFault third(plat::FaultPoint::GlobalAlloc, {3, 0, 0});
    EXPECT_EQ(GrEnumClipRects(s_, &clip, RECTL{0, 0, 10, 4001}, &last), 0);
  }
  EXPECT_EQ(last, nullptr);
  EXPECT_EQ(s_->current, before.block);
  EXPECT_EQ(s_->current->cur, before.cur);
  EndPage();
  EXPECT_TRUE(StrictRecords().empty());
}

}  // namespace
}  // namespace kvdltest
