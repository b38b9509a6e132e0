// The cached graphics state: which records each setter sends.
#include <gtest/gtest.h>

#include <functional>

#include "platform/gdi/fault_plan.h"
#include "stream_fixture.h"

namespace kvdltest {
namespace {

using GraphicsStateTest = StreamTest;

// The opcodes of the records reserved since the buffer was last emptied.
std::vector<std::uint8_t> Ops(GrOutputStream* s) {
  // Nothing separates the records, so each one's length must be known to reach the next opcode. An
  // opcode with a wrong length here would make the walk read operand bytes as opcodes.
  std::vector<std::uint8_t> ops;
  for (PageBlock* b = s->head; b; b = b->next) {
    // The walk restarts at each block's first byte, which relies on no record spanning two blocks.
    for (std::uint8_t* p = b->Data(); p < b->cur;) {
      ops.push_back(*p);
      std::uint32_t len = 4;
      if (*p == 0x33 || *p == 0x36) len = 8;
      else if (*p == 0x30) len = p[1];
      else if (*p == 0x40) len = static_cast<std::uint32_t>(p[4] | p[5] << 8) + 8;
      p += len;
    }
  }
  return ops;
}

using V = std::vector<std::uint8_t>;

TEST_F(GraphicsStateTest, OneSolidColourIsSentOncePerPage) {
  GrColorState fill{1, 0xFFFFFF, 0x102030, 0, 0, 0, 0};
  EXPECT_TRUE(GrSetColor(pdev_, fill));
  EXPECT_TRUE(GrSetColor(pdev_, fill));
  fill.flag = 1;  // host matched alone sends nothing
  EXPECT_TRUE(GrSetColor(pdev_, fill));
  fill.color3 = 5;  // nor a third colour that is not present
  EXPECT_TRUE(GrSetColor(pdev_, fill));
  EXPECT_EQ(Ops(s_), (V{0x30}));
  // Dropping the cached state makes the unchanged colour go out a second time.
  GrInvalidateGraphicsState(pdev_);
  EXPECT_TRUE(GrSetColor(pdev_, fill));
  EXPECT_EQ(Ops(s_), (V{0x30, 0x30}));
  // Each compared field sends again.
  const std::function<void(GrColorState&)> changes[] = {
      [](GrColorState& c) { c.kind = 2; },         [](GrColorState& c) { c.mode = 2; },
      [](GrColorState& c) { c.color2 = 1; },       [](GrColorState& c) { c.color = 1; },
      [](GrColorState& c) { c.hasColor3 = 1; },    [](GrColorState& c) { c.color3 = 9; },
  };
  std::size_t sent = 2;
  for (const auto& change : changes) {
    // The changes pile up on one state, so each call differs from the last in a single field.
    // hasColor3 has to be set before color3, which is compared only when present.
    change(fill);
    EXPECT_TRUE(GrSetColor(pdev_, fill));
    EXPECT_EQ(Ops(s_).size(), ++sent);
  }
}

TEST_F(GraphicsStateTest, PatternCopyIsCachedAsAskedAndSentAsSourceCopy) {
  EXPECT_TRUE(GrSetRop(pdev_, 0xF0));
  EXPECT_TRUE(GrSetRop(pdev_, 0xF0));
  // On the wire this equals the record for 0xF0, yet it is sent, because the cache holds the 0xF0
  // that was asked for.
  EXPECT_TRUE(GrSetRop(pdev_, 0xCC));
  EXPECT_TRUE(GrSetRop(pdev_, 0x1CC));  // the low byte is compared
  EXPECT_TRUE(GrSetMix(pdev_, 0x0D));
  EXPECT_TRUE(GrSetMix(pdev_, 0x0D));
  ASSERT_EQ(s_->pendingBytes, 12u);
  std::uint8_t* p = s_->firstBlock.data;
  EXPECT_EQ(Bytes(p, 12), (V{0x31, 0xCC, 0, 0, 0x31, 0xCC, 0, 0, 0x32, 0x0D, 0, 0}));
}

TEST_F(GraphicsStateTest, LineAttributesSendOnlyWhatChanged) {
  GrLineAttrs a{1, 0, 1, 3, 0, 2560, 0xFFFFFFFF};
  EXPECT_TRUE(GrSetLineAttrs(pdev_, a));
  EXPECT_EQ(Ops(s_), (V{0x33, 0x34, 0x35, 0x36}));
  EXPECT_TRUE(GrSetLineAttrs(pdev_, a));
  EXPECT_EQ(Ops(s_).size(), 4u);
  struct Case {
    void (*change)(GrLineAttrs&);
    std::uint8_t op;
  } cases[] = {
      {[](GrLineAttrs& x) { x.width = 4; }, 0x33},      {[](GrLineAttrs& x) { x.dashPattern = 0xF0F0; }, 0x33},
      {[](GrLineAttrs& x) { x.dashStep = 2; }, 0x33},   {[](GrLineAttrs& x) { x.dashOffset = 8; }, 0x34},
      {[](GrLineAttrs& x) { x.cap = 2; }, 0x35},        {[](GrLineAttrs& x) { x.join = 1; }, 0x36},
      {[](GrLineAttrs& x) { x.miterLimit = 1024; }, 0x36},
  };
  for (const Case& c : cases) {
    // Emptying the buffer leaves the cached attributes alone, so only the record of the changed
    // field follows.
    CmdResetPageBuffer(s_);
    c.change(a);
    EXPECT_TRUE(GrSetLineAttrs(pdev_, a));
    EXPECT_EQ(Ops(s_), (V{c.op})) << int(c.op);
  }
  // Caps and joins the printer does not know go as round.
  GrInvalidateGraphicsState(pdev_);
  CmdResetPageBuffer(s_);
  a.cap = 7;
  a.join = 3;
  EXPECT_TRUE(GrSetLineAttrs(pdev_, a));
  // With all four records sent again, 0x33 takes 8 bytes and 0x34 takes 4, which puts the cap
  // record at 12 and the join record at 16.
  EXPECT_EQ(s_->firstBlock.data[12 + 1], 0);
  EXPECT_EQ(s_->firstBlock.data[16 + 1], 0);
}

struct BrushWithPattern {
  // The setter gets only a reference to the brush, so the pattern bytes are kept directly behind
  // it.
  GrBrush brush;
  std::uint8_t pattern[128];
};

TEST_F(GraphicsStateTest, PatternedBrushesAreAlwaysSentSolidOnlyAfterAnotherKind) {
  BrushWithPattern solid{{0, 1, 2, 0x123456, 0xFFFFFF, 1, 32, 0}, {}};
  BrushWithPattern hatch{{2, 1, 2, 0, 0xFFFFFF, 1, 32, 0}, {}};
  EXPECT_TRUE(GrSetPattern(pdev_, solid.brush));
  EXPECT_TRUE(GrSetPattern(pdev_, solid.brush));
  EXPECT_TRUE(GrSetPattern(pdev_, hatch.brush));
  EXPECT_TRUE(GrSetPattern(pdev_, hatch.brush));
  // The new origin goes in with the solid brush that follows the hatch, the fourth and last
  // record; the repeat after it adds none.
  solid.brush.originX = 9;
  EXPECT_TRUE(GrSetPattern(pdev_, solid.brush));
  EXPECT_TRUE(GrSetPattern(pdev_, solid.brush));
  EXPECT_EQ(Ops(s_), (V{0x40, 0x40, 0x40, 0x40}));
  EXPECT_EQ(pdev_->graphicsState.brushOriginX, 9);
}

TEST_F(GraphicsStateTest, ARecordThatCannotBeBuiltIsSentAtTheNextCall) {
  GrColorState fill{1, 0, 0x102030, 0, 0, 0, 0};
  // With no room left, the next record needs a new block, and that allocation is made to fail.
  FillFirstBlock();
  {
    plat::ScopedFault fault(plat::FaultPoint::GlobalAlloc, plat::FaultRule{0, 1, 0});
    EXPECT_EQ(GrSetColor(pdev_, fill), 0);
    EXPECT_EQ(GrSetRop(pdev_, 0x66), 0);
  }
  EXPECT_FALSE(pdev_->graphicsState.colorValid);
  // The failed call must not have cached its colour, or this one would pass for a repeat and send
  // nothing.
  EXPECT_EQ(GrSetColor(pdev_, fill), 1);
  EXPECT_EQ(GrSetRop(pdev_, 0x66), 1);
  EXPECT_EQ(s_->current->Data()[0], 0x30);
  // The colour record without a third colour is 8 bytes long, so the ROP record starts at 8.
  EXPECT_EQ(s_->current->Data()[8], 0x31);
}

}  // namespace
}  // namespace kvdltest
