// Bit-block transfers: every ROP3 against its truth table, masks, brushes,
// colour translation, clipping and overlapping copies.
#include <cstring>

#include "platform/gdi/engine_fixture.h"

namespace {

using enginetest::Bitmap;

// The result bit of a ROP3 for one pattern, source and destination bit:
// the code's bit numbered P*4 + S*2 + D.
int TruthTable(int rop, int p, int s, int d) { return (rop >> (p * 4 + s * 2 + d)) & 1; }

TEST(EngineBitBlt, EveryRop3MatchesItsTruthTableOnOneBitPixels) {
  // Pixel i of the row holds the operand bits of combination i.
  Bitmap src(8, 1, BMF_1BPP), pat(8, 1, BMF_1BPP), dst(8, 1, BMF_1BPP);
  for (int i = 0; i < 8; ++i) {
    pat.Set(i, 0, (i >> 2) & 1);
    src.Set(i, 0, (i >> 1) & 1);
  }
  plat::BrushObject brush(pat.so(), nullptr);
  for (int rop = 0; rop < 256; ++rop) {
    for (int i = 0; i < 8; ++i) dst.Set(i, 0, i & 1);
    RECTL r{0, 0, 8, 1};
    POINTL zero{0, 0};
    ASSERT_TRUE(EngBitBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, &r, &zero, nullptr, &brush, &zero,
                          MakeRop4(static_cast<BYTE>(rop), static_cast<BYTE>(rop))));
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(dst.Get(i, 0), static_cast<ULONG>(TruthTable(rop, (i >> 2) & 1, (i >> 1) & 1, i & 1)))
          << "rop 0x" << std::hex << rop << " combination " << i;
    }
  }
}

TEST(EngineBitBlt, EveryRop3WorksBitwiseOnWholePixels) {
  // Eight-bit pixels: each result bit follows the truth table of the bits in
  // the same place; a solid brush gives the pattern.
  const ULONG kPattern = 0xA6;
  Bitmap src(16, 1, BMF_8BPP), dst(16, 1, BMF_8BPP);
  ULONG srcValues[16], dstValues[16];
  for (int x = 0; x < 16; ++x) {
    srcValues[x] = (x * 37 + 11) & 0xFF;
    dstValues[x] = (x * 91 + 200) & 0xFF;
    src.Set(x, 0, srcValues[x]);
  }
  plat::BrushObject brush(kPattern);
  for (int rop = 0; rop < 256; ++rop) {
    for (int x = 0; x < 16; ++x) dst.Set(x, 0, dstValues[x]);
    RECTL r{0, 0, 16, 1};
    POINTL zero{0, 0};
    ASSERT_TRUE(EngBitBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, &r, &zero, nullptr, &brush, nullptr,
                          MakeRop4(static_cast<BYTE>(rop), static_cast<BYTE>(rop))));
    for (int x = 0; x < 16; ++x) {
      ULONG want = 0;
      for (int b = 0; b < 8; ++b) {
        want |= static_cast<ULONG>(TruthTable(rop, (kPattern >> b) & 1, (srcValues[x] >> b) & 1,
                                              (dstValues[x] >> b) & 1))
                << b;
      }
      ASSERT_EQ(dst.Get(x, 0), want) << "rop 0x" << std::hex << rop << " pixel " << x;
    }
  }
}

TEST(EngineBitBlt, EveryRop3KeepsPixelsBesideTheSpanOfPackedRows) {
  // Pixels of one, four and eight bits, spans that start and end inside a
  // byte, inside one byte, on byte edges and across several bytes: each
  // pixel of the span follows the truth table bit by bit with a solid
  // brush, and every pixel beside it keeps its value.
  struct Span {
    LONG left, right;
  };
  const Span kSpans[] = {{0, 24}, {0, 1}, {3, 5}, {7, 9}, {5, 21}, {8, 16}, {1, 23}, {23, 24}};
  const ULONG kPattern = 0xA6;
  for (ULONG format : {BMF_1BPP, BMF_4BPP, BMF_8BPP}) {
    const ULONG bits = format == BMF_1BPP ? 1 : format == BMF_4BPP ? 4 : 8;
    const ULONG keep = (1u << bits) - 1;
    Bitmap src(24, 1, format), dst(24, 1, format);
    ULONG srcValues[24], dstValues[24];
    for (int x = 0; x < 24; ++x) {
      srcValues[x] = static_cast<ULONG>(x * 37 + 11) & keep;
      dstValues[x] = static_cast<ULONG>(x * 91 + 200 + x / 3) & keep;
      src.Set(x, 0, srcValues[x]);
    }
    plat::BrushObject brush(kPattern);
    for (const Span& span : kSpans) {
      for (int rop = 0; rop < 256; ++rop) {
        for (int x = 0; x < 24; ++x) dst.Set(x, 0, dstValues[x]);
        RECTL r{span.left, 0, span.right, 1};
        POINTL srcAt{span.left, 0};  // each pixel reads the source pixel in its own place
        ASSERT_TRUE(EngBitBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, &r, &srcAt, nullptr, &brush, nullptr,
                              MakeRop4(static_cast<BYTE>(rop), static_cast<BYTE>(rop))));
        for (int x = 0; x < 24; ++x) {
          ULONG want = dstValues[x];
          if (x >= span.left && x < span.right) {
            want = 0;
            for (ULONG b = 0; b < bits; ++b) {
              want |= static_cast<ULONG>(TruthTable(rop, (kPattern >> b) & 1, (srcValues[x] >> b) & 1,
                                                    (dstValues[x] >> b) & 1))
                      << b;
            }
          }
          ASSERT_EQ(dst.Get(x, 0), want) << "format " << format << " span " << span.left << ".." << span.right
                                         << " rop 0x" << std::hex << rop << " pixel " << std::dec << x;
        }
      }
    }
  }
}

TEST(EngineBitBlt, MaskChoosesForegroundWhereSetAndBackgroundElsewhere) {
  Bitmap dst(8, 1, BMF_1BPP), mask(8, 2, BMF_1BPP);
  // Mask row 1 is 11110000; it is read from (0, 1).
  for (int x = 0; x < 4; ++x) mask.Set(x, 1, 1);
  RECTL r{0, 0, 8, 1};
  POINTL maskAt{0, 1};
  // Foreground WHITENESS, background leaves the destination (0xAA = D).
  ASSERT_TRUE(EngBitBlt(dst.so(), nullptr, mask.so(), nullptr, nullptr, &r, nullptr, &maskAt, nullptr, nullptr,
                        MakeRop4(ROP3_WHITENESS, 0xAA)));
  EXPECT_EQ(dst.Picture(), "####....\n");
  // A mask ROP4 without a mask fails.
  EXPECT_FALSE(EngBitBlt(dst.so(), nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr, nullptr,
                         MakeRop4(ROP3_WHITENESS, 0xAA)));
}

TEST(EngineBitBlt, PatternBrushRepeatsFromTheBrushOrigin) {
  Bitmap pat(2, 2, BMF_1BPP), dst(6, 3, BMF_1BPP);
  pat.Set(0, 0, 1);  // one dot in a 2x2 cell
  plat::BrushObject brush(pat.so(), nullptr);
  RECTL r{0, 0, 6, 3};
  POINTL origin{1, 0};
  ASSERT_TRUE(EngBitBlt(dst.so(), nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, &brush, &origin,
                        MakeRop4(ROP3_PATCOPY, ROP3_PATCOPY)));
  EXPECT_EQ(dst.Picture(), ".#.#.#\n......\n.#.#.#\n");
  // A pattern brush the engine did not make cannot be drawn.
  BRUSHOBJ foreign{0xFFFFFFFFu, nullptr, 0};
  EXPECT_FALSE(EngBitBlt(dst.so(), nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, &foreign, &origin,
                         MakeRop4(ROP3_PATCOPY, ROP3_PATCOPY)));
}

TEST(EngineBitBlt, TranslatesMonochromeSourceIntoColour) {
  Bitmap src(4, 1, BMF_1BPP), dst(4, 1, BMF_24BPP);
  src.Set(1, 0, 1);
  src.Set(3, 0, 1);
  const ULONG table[] = {0xFFFFFF, 0x123456};  // 0: white, 1: red 0x12 green 0x34 blue 0x56
  plat::XlateObject xlate(table);
  RECTL r{0, 0, 4, 1};
  POINTL zero{0, 0};
  ASSERT_TRUE(EngCopyBits(dst.so(), src.so(), nullptr, &xlate, &r, &zero));
  // Rows hold blue, green, red.
  const BYTE want[] = {0xFF, 0xFF, 0xFF, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0x56, 0x34, 0x12};
  EXPECT_EQ(std::memcmp(dst.Row(0), want, sizeof want), 0);
}

TEST(EngineBitBlt, ComplexClipDrawsEachPixelOnce) {
  // Overlapping clip rectangles: an inverting ROP must still invert each
  // covered pixel exactly once.
  Bitmap dst(8, 4, BMF_1BPP);
  const RECTL rects[] = {{0, 0, 4, 2}, {2, 1, 6, 3}, {1, 0, 3, 3}, {7, 3, 9, 9}};
  plat::ClipObject clip(rects);
  RECTL r{0, 0, 8, 4};
  ASSERT_TRUE(EngBitBlt(dst.so(), nullptr, nullptr, &clip, nullptr, &r, nullptr, nullptr, nullptr, nullptr,
                        MakeRop4(ROP3_DSTINVERT, ROP3_DSTINVERT)));
  EXPECT_EQ(dst.Picture(), "####....\n######..\n.#####..\n.......#\n");
}

TEST(EngineBitBlt, OverlappingCopyWithinOneSurfaceReadsTheOriginal) {
  for (ULONG format : {BMF_1BPP, BMF_8BPP}) {
    Bitmap bm(8, 3, format);
    for (int x = 0; x < 8; ++x) bm.Set(x, 0, x % 3 == 0);
    RECTL down{0, 1, 8, 3};
    POINTL from{0, 0};
    ASSERT_TRUE(EngCopyBits(bm.so(), bm.so(), nullptr, nullptr, &down, &from));
    RECTL right{1, 0, 8, 3};
    ASSERT_TRUE(EngCopyBits(bm.so(), bm.so(), nullptr, nullptr, &right, &from));
    // Row 2 took row 1 as it was before the copy: empty.
    EXPECT_EQ(bm.Picture(), "##..#..#\n##..#..#\n........\n") << format;
  }
}

TEST(EngineBitBlt, ClampsToSourceAndTargetWhateverTheCoordinates) {
  Bitmap src(4, 4, BMF_1BPP), dst(8, 8, BMF_1BPP);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) src.Set(x, y, 1);
  }
  struct Case {
    RECTL r;
    POINTL from;
    const char* picture;
  };
  const Case cases[] = {
      // Half the source lies left of and above it.
      {{0, 0, 4, 4}, {-2, -2}, "........\n........\n..##....\n..##....\n........\n........\n........\n........\n"},
      // An inverted rectangle is taken as well ordered.
      {{8, 8, 6, 6}, {0, 0}, "........\n........\n........\n........\n........\n........\n......##\n......##\n"},
      {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {INT32_MAX, INT32_MIN}, nullptr},
      {{-3, -3, 2, 1}, {INT32_MIN, INT32_MAX}, nullptr},
  };
  for (const auto& c : cases) {
    RECTL clear{0, 0, 8, 8};
    ASSERT_TRUE(EngEraseSurface(dst.so(), &clear, 0));
    RECTL r = c.r;
    POINTL from = c.from;
    ASSERT_TRUE(EngCopyBits(dst.so(), src.so(), nullptr, nullptr, &r, &from));
    if (c.picture) {
      EXPECT_EQ(dst.Picture(), c.picture);
    }
  }
}

}  // namespace
