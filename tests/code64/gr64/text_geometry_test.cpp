// Text geometry: the two tables against their formulas and the helpers on
// the cases the text path depends on.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "code64/gr64/gr_text.h"

namespace {

// Pins down the fixed-point trigonometry and the transform helpers used to place text. The tangent
// table holds tenths of a degree scaled by 32767, the sine table whole degrees scaled by 16384,
// and both are recomputed here in floating point. The later tests cover lengths, angle lookup,
// scaling, and the escapement, size and offset derived from a transform.
TEST(TextGeometryTest, TablesFollowTheirFormulas) {
  for (int i = 0; i < kGrTanEntries; ++i) {
    long expected = std::lround(std::tan(i * 0.1 * std::numbers::pi / 180) * 32767);
    EXPECT_EQ(kGrTanTable[i], expected) << "tangent " << i;
  }
  for (int i = 0; i < kGrSinEntries; ++i) {
    long expected = std::lround(std::sin(i * std::numbers::pi / 180) * 16384);
    // sin(21°) × 16384 is about 5871.5005, which rounds to 5872, while the table holds 5871.
    if (i == 21) expected -= 1;  // the one exception
    EXPECT_EQ(kGrSinTable[i], expected) << "sine " << i;
  }
  EXPECT_EQ(kGrTanTable[1], 57);
  EXPECT_EQ(kGrTanTable[2], 114);
  EXPECT_EQ(kGrTanTable[449], 32653);
  EXPECT_EQ(kGrSinTable[1], 286);
  EXPECT_EQ(kGrSinTable[21], 5871);
  EXPECT_EQ(kGrSinTable[30], 8192);
  EXPECT_EQ(kGrSinTable[90], 16384);
}

// Any fraction rounds up: (1, 1) is 1.41 and gives 2. The squares of 46341 add up to more than 32
// bits hold, and a length beyond the int range is capped at 2147483647.
TEST(TextGeometryTest, VectorLengthRoundsUp) {
  struct Case {
    int a, b, length;
  } cases[] = {
      {3, 4, 5},          {1, 1, 2},          {0, -7, 7},          {5, 0, 5},
      {100000, 1, 100001}, {-3, -4, 5},       {46341, 46341, 65537}, {2000000000, 2000000000, 2147483647},
      {0, 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(GrVectorLength(c.a, c.b), c.length) << c.a << ", " << c.b;
}

TEST(TextGeometryTest, AngleSearch) {
  struct Case {
    std::int16_t x, y, degrees;
  } cases[] = {
      {1000, 0, 0},    {-1000, 0, 180},      {0, 1000, 90},      {0, -1000, -90},   {1000, 1000, 45},
      {-1000, -1000, -135}, {1000, -1000, -45}, {866, 500, 30},    {500, 866, 60},    {-866, 500, 150},
      {-32768, 0, 180}, {32767, -32768, -45},
  };
  for (const auto& c : cases) EXPECT_EQ(GrAtanDegrees(c.x, c.y), c.degrees) << c.x << ", " << c.y;
  // The search returns the last index whose entry is strictly below the value, or 0 if there is
  // none. Entry 1 is 57, so 58 gives 1 but 57 still gives 0.
  EXPECT_EQ(GrTanSearch(0, 450, 58), 1);
  EXPECT_EQ(GrTanSearch(0, 450, 57), 0);
  EXPECT_EQ(GrTanSearch(0, 450, 32767), 449);
  EXPECT_EQ(GrTanSearch(0, 450, 0), 0);
}

TEST(TextGeometryTest, SineAndCosine) {
  struct Case {
    int degrees, sine, cosine;
  } cases[] = {
      {0, 0, 16384},     {30, 8192, 14189},    {90, 16384, 0},  {180, 0, -16384}, {210, -8192, -14189},
      {270, -16384, 0},  {359, -286, 16382},   {360, 0, 16384}, {-90, -16384, 0}, {750, 8192, 14189},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GrSinDegrees(c.degrees), c.sine) << c.degrees;
    EXPECT_EQ(GrCosDegrees(c.degrees), c.cosine) << c.degrees;
  }
}

// Truncation is toward zero: -1.5 becomes -1, where rounding down would give -2. Products too
// large for an int saturate.
TEST(TextGeometryTest, ScaleFloatTruncates) {
  EXPECT_EQ(GrScaleFloat(0.5f, 3), 1);
  EXPECT_EQ(GrScaleFloat(-0.5f, 3), -1);
  EXPECT_EQ(GrScaleFloat(1e20f, 5000), INT_MAX);
}

TEST(TextGeometryTest, TransformUses) {
  const XFORML identity{1, 0, 0, 1, 0, 0};
  EXPECT_EQ(GrTextEscapement(identity), 0);
  // Device y grows downward, so a negative second element turns the baseline upward, which counts
  // as 90. Results run from 0 up, hence 270 for the opposite turn rather than -90.
  EXPECT_EQ(GrTextEscapement(XFORML{0, -1, 1, 0, 0, 0}), 90);
  EXPECT_EQ(GrTextEscapement(XFORML{0, 1, -1, 0, 0, 0}), 270);
  EXPECT_EQ(GrTextEscapement(XFORML{-1, 0, 0, -1, 0, 0}), 180);
  EXPECT_EQ(GrTextEscapement(XFORML{0.866f, -0.5f, 0.5f, 0.866f, 0, 0}), 30);
  // Ten times larger leaves the 16-bit range the search reads: same angle.
  EXPECT_EQ(GrTextEscapement(XFORML{8.66f, -5.0f, 5.0f, 8.66f, 0, 0}), 30);
  EXPECT_EQ(GrTextEscapement(XFORML{0, -10, 10, 0, 0, 0}), 90);

  // 2048 units an em at 0.05 pixels a unit: about 102 pixels either way.
  const XFORML scaled{0.05f, 0, 0, 0.05f, 0, 0};
  EXPECT_EQ(GrSizeAlongBaseline(scaled, 2048), 102);
  EXPECT_EQ(GrSizeAcrossBaseline(scaled, 2048), 102);
  // Each size is the length of a scaled matrix row: 1000 units give (30, -40) and (40, 30), both
  // 50 long.
  const XFORML rotated{0.03f, -0.04f, 0.04f, 0.03f, 0, 0};
  EXPECT_EQ(GrSizeAlongBaseline(rotated, 1000), 50);
  EXPECT_EQ(GrSizeAcrossBaseline(rotated, 1000), 50);

  // The offset is the ascent times the sine in x and the cosine in y, so at 30 degrees x is 100 ×
  // 0.5 = 50.
  EXPECT_EQ(GrGlyphTopOffset(100, 0).x, 0);
  EXPECT_EQ(GrGlyphTopOffset(100, 0).y, 100);
  EXPECT_EQ(GrGlyphTopOffset(100, 90).x, 100);
  EXPECT_EQ(GrGlyphTopOffset(100, 90).y, 0);
  EXPECT_EQ(GrGlyphTopOffset(100, 180).y, -100);
  EXPECT_EQ(GrGlyphTopOffset(100, 30).x, 50);
}

}  // namespace
