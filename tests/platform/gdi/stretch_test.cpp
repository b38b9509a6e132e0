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

}  // namespace
