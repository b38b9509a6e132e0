// Mix and ROP conversions, the colour state, and the rectangle fills of
// DrvBitBlt with their brush, colour, mix, ROP and clip records, decoded
// strictly by kvdldump.
#include <gtest/gtest.h>

#include <vector>

#include "draw_fixture.h"

namespace kvdltest {
namespace {

using V = std::vector<std::uint8_t>;
using FillTest = DrawTest;

// Each conversion is checked by itself with literal values. The two calls that take a device
// pointer are given null, so neither path may depend on a device record.
TEST(RopTable, MixesRopsAndColours) {
  // Mixes run from 1 to 16, so 0 and 17 lie just outside on either side, and both must fall back
  // to 0xCC, the same code as R2_COPYPEN.
  const std::pair<std::uint32_t, std::uint8_t> mixes[] = {{R2_BLACK, 0xFF}, {R2_WHITE, 0x00}, {17, 0xCC},
                                                          {R2_COPYPEN, 0xCC}, {R2_XORPEN, 0x66}, {0, 0xCC}};
  for (auto [mix, rop] : mixes) EXPECT_EQ(GrMixToRop3(mix), rop) << mix;
  // The sixteen ROP3 codes of pattern and destination, in R2 order.
  const std::uint8_t patternRops[16] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                        0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
  // The low byte of a ROP4 is the foreground and the high byte the background, and each lands in
  // the same half of the mix. For i = 12 the code 0xF0 gives 13, so the first check expects 0x10D
  // and the second 0x0D0D.
  for (std::uint32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(GrRop4ToMix(patternRops[i]), (i + 1) | 1u << 8) << i;  // the background byte 0x00 is R2_BLACK
    EXPECT_EQ(GrRop4ToMix(std::uint32_t{patternRops[i]} << 8 | 0xF0), (i + 1) << 8 | 13) << i;
  }
  EXPECT_EQ(GrRop4ToMix(0xCCCC), 0u);  // a source ROP has no mix
  // The halves convert independently: the source ROP in the low byte yields 0 there, while 0xAA
  // above it still becomes 11, R2_NOP.
  EXPECT_EQ(GrRop4ToMix(0xAACC), 11u << 8);
  EXPECT_EQ(GrRop3FromRop(0x00CC0020), 0xCC);
  EXPECT_EQ(GrRop3FromRop(0x00EE0086), 0xEE);
  EXPECT_EQ(GrRop3FromRop(0x008800C6), 0x88);
  // The top byte is dropped, not carried along, when red and blue change places.
  EXPECT_EQ(GrSwapRgb(0xAB123456), 0x563412u);
  GrColorState state{};
  EXPECT_EQ(GrMixToColorState(nullptr, R2_NOP << 8 | R2_XORPEN, &state, 1), R2_XORPEN);
  EXPECT_EQ(state.mode, 1);
  EXPECT_EQ(state.hasColor3, 1);
  // The same state is reused on purpose: hasColor3 is still 1 from the call before, so this call
  // must write the 0 itself.
  EXPECT_EQ(GrMixToColorState(nullptr, R2_COPYPEN << 8 | R2_COPYPEN, &state, 0), R2_COPYPEN);
  EXPECT_EQ(state.mode, 2);
  EXPECT_EQ(state.hasColor3, 0);
  state.color = 0x010203, state.color2 = 0x0A0B0C, state.color3 = 0;
  GrSwapColorStateRgb(&state);
  EXPECT_EQ(state.color, 0x030201u);
  EXPECT_EQ(state.color2, 0x0C0B0Au);
  EXPECT_EQ(state.color3, 0u);
  EXPECT_EQ(DrvDitherColor(nullptr, 0, 0x123456, nullptr), 2u);
}

struct FillCase {
  const char* name;
  ROP4 rop4;
  ULONG brushColor;  // 0xFFFFFFFF: no brush
  V colour, rop;     // the colour and ROP records sent
};

TEST_F(FillTest, BlacknessWhitenessAndPatternCopy) {
  // The brush of WHITENESS must be ignored, since its record carries white and not 0x123456.
  // PATCOPY shows the byte order of a colour: 0x123456 is sent as 0x12, 0x34, 0x56.
  const FillCase cases[] = {
      {"BLACKNESS", 0x0000, 0xFFFFFFFF, {0x30, 12, 0x09, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0}, {0x31, 0xFF, 0, 0}},
      {"WHITENESS", 0xFFFF, 0x123456, {0x30, 12, 0x09, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}, {0x31, 0, 0, 0}},
      {"PATCOPY", 0xF0F0, 0x123456, {0x30, 12, 0x09, 0, 0x12, 0x34, 0x56, 0xFF, 0xFF, 0xFF, 0, 0}, {0x31, 0xCC, 0, 0}},
      {"DSTINVERT", 0x5555, 0xFFFFFFFF, {0x30, 12, 0x09, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}, {0x31, 0x55, 0, 0}},
  };
  const V solid{0x40, 0, 0, 1, 0, 0, 0, 0};
  const V mix{0x32, 2, 0, 0};
  for (const FillCase& c : cases) {
    out_.clear();
    // All five records are expected in every case, even the solid and mix records that never
    // change, so no state may carry over from the case before.
    GrInvalidateGraphicsState(pdev_);
    BeginPage();
    plat::BrushObject brush(c.brushColor);
    RECTL rect{10, 20, 30, 40};
    ASSERT_TRUE(DrvBitBlt(&surface_, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr,
                          c.brushColor == 0xFFFFFFFF ? nullptr : &brush, nullptr, c.rop4))
        << c.name;
    EndPage();
    auto records = StrictRecords();
    // The value 40 at offset 4 matches the record's full length. The rectangle follows from offset
    // 8 as four little-endian 32-bit values, and the rest is zero.
    V fill{0x10, 0, 1, 0, 40, 0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 40, 0, 0, 0};
    fill.resize(40, 0);
    const std::vector<V> expected{solid, c.colour, mix, c.rop, fill};
    ASSERT_EQ(records.size(), expected.size()) << c.name;
    for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i], expected[i]) << c.name << HexDump(records[i]);
  }
}

TEST_F(FillTest, NothingToDoDroppedDrawingAndFailedOutput) {
  RECTL rect{0, 0, 5, 5};
  BeginPage();
  // 0xAA leaves the destination as it is for both halves of the ROP4, so the call succeeds without
  // output.
  EXPECT_TRUE(DrvBitBlt(&surface_, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, nullptr, nullptr, 0xAAAA));
  pdev_->dropDrawing = 1;
  EXPECT_TRUE(DrvBitBlt(&surface_, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, nullptr, nullptr, 0));
  pdev_->dropDrawing = 0;
  // A failed output must be reported even for a plain fill. The flag is cleared again below so
  // that the next refusal can only come from the surface.
  pdev_->flags |= GrFlagOutputFailed;
  EXPECT_FALSE(DrvBitBlt(&surface_, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, nullptr, nullptr, 0));
  pdev_->flags &= ~GrFlagOutputFailed;
  // A zeroed surface has a null dhpdev and so belongs to no device. The last error is cleared
  // first so that an old code can't satisfy the check.
  SURFOBJ stranger{};
  SetLastError(0);
  EXPECT_FALSE(DrvBitBlt(&stranger, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EndPage();
  EXPECT_TRUE(StrictRecords().empty());
}

TEST_F(FillTest, AnOversizedComplexClipGoesAsSpans) {
  // 5001 one-row bands: 5001 rectangles of four lines each.
  std::vector<RECTL> rows;
  // Odd rows cover x 0 to 2 and even rows 4 to 6, so no two neighbouring bands can merge into one
  // rectangle.
  for (LONG y = 0; y < 5001; ++y) rows.push_back(RECTL{y % 2 ? 0 : 4, y, y % 2 ? 2 : 6, y + 1});
  plat::ClipObject clip(rows);
  plat::BrushObject brush(0);
  RECTL rect{0, 0, 8, 5001};
  std::vector<std::uint8_t> ops;
  // With limit 1 the clip is sent as three 0x13 records and no fill. With limit 0 the same clip
  // goes whole, as one 0x12 record before a single 0x10 fill. The clip cache is reset between the
  // rounds so the second can't profit from the first.
  for (std::uint32_t limit : {1u, 0u}) {
    out_.clear();
    GrInvalidateGraphicsState(pdev_);
    GrClipCacheReset(pdev_->clipCache);
    pdev_->complexClipLimit = limit;
    BeginPage();
    ASSERT_TRUE(DrvBitBlt(&surface_, nullptr, nullptr, &clip, nullptr, &rect, nullptr, nullptr, &brush, nullptr, 0xF0F0));
    EndPage();
    ops.clear();
    for (const V& r : StrictRecords()) ops.push_back(r[0]);
    if (limit) EXPECT_EQ(ops, (V{0x40, 0x30, 0x32, 0x31, 0x13, 0x13, 0x13}));
    else EXPECT_EQ(ops, (V{0x40, 0x30, 0x32, 0x31, 0x12, 0x10}));
  }
}

}  // namespace
}  // namespace kvdltest
