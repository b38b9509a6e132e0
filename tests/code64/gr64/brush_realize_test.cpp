// DrvRealizeBrush against a small reference written here: the 32 x 32
// record of each hatch, and of patterns of every depth, several sizes and
// both row orders, read from the engine's own view of the pattern.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "draw_fixture.h"
#include "platform/gdi/fault_plan.h"

namespace kvdltest {
namespace {

using BrushTest = DrawTest;

// A pattern bitmap filled with bytes from a fixed sequence.
class Pattern {
 public:
  // The seed depends on format and size but not on row order, so both orders hold the same bytes
  // in memory and show pictures flipped against each other. Padding is filled too, so code that
  // takes padding for pixels gives a mismatch. If creation or locking fails, so() is null and no
  // bits are written.
  Pattern(ULONG format, LONG w, LONG h, bool topDown) {
    handle_ = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{w, h}, 0, format, topDown ? BMF_TOPDOWN : 0, nullptr));
    so_ = handle_ ? EngLockSurface(handle_) : nullptr;
    std::uint32_t seed = 0x12345678u ^ (format << 16) ^ static_cast<std::uint32_t>(w * 31 + h);
    auto* bits = so_ ? static_cast<std::uint8_t*>(so_->pvBits) : nullptr;
    for (ULONG i = 0; bits && i < so_->cjBits; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Bits 16 to 23 are taken because the low bits of such a generator repeat after very short
      // periods.
      bits[i] = static_cast<std::uint8_t>(seed >> 16);
    }
  }
  // The surface must be unlocked before its handle is deleted.
  ~Pattern() {
    if (so_) EngUnlockSurface(so_);
    if (handle_) EngDeleteSurface(handle_);
  }
  SURFOBJ* so() const { return so_; }
  // Picture row y (0 the top) as the engine sees it.
  const std::uint8_t* Row(LONG y) const { return static_cast<const std::uint8_t*>(so_->pvScan0) + std::ptrdiff_t{y} * so_->lDelta; }
  // Returns the raw pixel value before any palette. The leftmost pixel sits in the highest bits of
  // a byte: at 4 bits, x = 3 is the low nibble of byte 1. Wider pixels are read low byte first,
  // and the fourth byte of a 32-bit pixel is ignored.
  std::uint32_t Index(LONG x, LONG y) const {
    const std::uint8_t* r = Row(y);
    switch (so_->iBitmapFormat) {
      case BMF_1BPP: return r[x / 8] >> (7 - x % 8) & 1;
      case BMF_4BPP: return r[x / 2] >> (x % 2 ? 0 : 4) & 0xF;
      case BMF_8BPP: return r[x];
      case BMF_16BPP: return r[2 * x] | std::uint32_t{r[2 * x + 1]} << 8;
      case BMF_24BPP: return r[3 * x] | std::uint32_t{r[3 * x + 1]} << 8 | std::uint32_t{r[3 * x + 2]} << 16;
      default: return r[4 * x] | std::uint32_t{r[4 * x + 1]} << 8 | std::uint32_t{r[4 * x + 2]} << 16;
    }
  }

 private:
  HSURF handle_ = nullptr;
  SURFOBJ* so_ = nullptr;
};

// Whether bit (x, y) of a one-bit record is set.
bool Bit(const GrBrush* b, int x, int y) { return b->Pattern()[y * 4 + x / 8] & (0x80 >> (x % 8)); }
std::uint32_t Color(const GrBrush* b, int x, int y) {
  // A 24-bit record has 32 pixels of 3 bytes, so 96 bytes a row without padding: pixel (1, 2)
  // starts at byte 195.
  const std::uint8_t* p = b->Pattern() + y * 96 + x * 3;
  return p[0] | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
}

std::vector<ULONG> Palette() {
  std::vector<ULONG> t(256);
  // The odd multiplier keeps all 256 entries distinct, and its unequal bytes expose swapped
  // channels: entry 1 is 0x410305.
  for (ULONG i = 0; i < 256; ++i) t[i] = (i * 0x010305u + 0x400000u) & 0xFFFFFF;
  return t;
}

// The expected colour of record pixel (x, y) of a 24-bit record.
std::uint32_t Expected(const Pattern& p, const std::vector<ULONG>& palette, int x, int y) {
  const SURFOBJ* so = p.so();
  LONG w = so->sizlBitmap.cx, h = so->sizlBitmap.cy;
  const ULONG format = so->iBitmapFormat;
  // These formats are never stretched. Only the top-left 8 x 8 pixels count, so a 2 x 9 pattern
  // repeats after 8 rows and its ninth is never seen.
  const bool cellFormat = format == BMF_4BPP || format == BMF_16BPP || format == BMF_32BPP;
  LONG sx, sy;
  if (cellFormat || (w == 8 && h == 8)) {
    // Cells of 8 x 8, or the whole pattern when it is smaller.
    LONG cw = cellFormat ? std::min<LONG>(w, 8) : 8, ch = cellFormat ? std::min<LONG>(h, 8) : 8;
    sx = x % cw, sy = y % ch;
  } else {
    // Stretched onto a square of b under each pixel's centre, then tiled.
    LONG b = w <= 2 ? 4 : w <= 4 ? 8 : w > 10 ? 32 : 16;
    LONG tx = x % b, ty = y % b;
    // Sampling at the centre, (tx + 1/2) * w / b, is done in whole numbers by doubling both sides.
    // For w = 5 and b = 16, tx = 3 gives 35 / 32 = 1 and tx = 15 gives 155 / 32 = 4, so the index
    // stays below w.
    sx = static_cast<LONG>((2 * tx + 1) * std::int64_t{w} / (2 * b));
    sy = static_cast<LONG>((2 * ty + 1) * std::int64_t{h} / (2 * b));
  }
  std::uint32_t v = p.Index(sx, sy);
  if (format == BMF_4BPP || format == BMF_8BPP) return palette[v];
  if (format == BMF_16BPP) {
    // The divisor is 32 and not 31, so a full channel of 31 becomes 247 and never 255. The top bit
    // of the pixel has no effect.
    std::uint32_t blue = (v & 0x1F) * 255 / 32, green = (v >> 5 & 0x1F) * 255 / 32, red = (v >> 10 & 0x1F) * 255 / 32;
    return red << 16 | green << 8 | blue;
  }
  return v & 0xFFFFFF;
}

TEST_F(BrushTest, HatchesAreTheirLinesFourTimesLarger) {
  // The lines of each style within its 8 x 8 cell.
  const std::function<bool(int, int)> styles[6] = {
      [](int, int y) { return y == 4; },
      [](int x, int) { return x == 4; },
      [](int x, int y) { return x == y; },
      [](int x, int y) { return x == 7 - y; },
      [](int x, int y) { return x == 4 || y == 4; },
      [](int x, int y) { return x == y || x == 7 - y; },
  };
  // A hatch takes entry 1 as its foreground and entry 0 as its background, the reverse of the
  // one-bit patterns in the next test.
  const ULONG colors[2] = {0xFFFFFF, 0x0000FF};
  plat::XlateObject xlate{std::span<const ULONG>(colors)};
  // The cell holds noise, so a realization that copied the pattern passed in, and not the lines of
  // the style, would fail the comparison.
  Pattern cell(BMF_1BPP, 8, 8, true);
  for (ULONG hatch = 0; hatch < 6; ++hatch) {
    plat::BrushObject brush(cell.so(), &xlate);
    ASSERT_TRUE(DrvRealizeBrush(&brush, &surface_, cell.so(), nullptr, &xlate, hatch)) << hatch;
    auto* b = reinterpret_cast<const GrBrush*>(brush.realization.get());
    EXPECT_EQ(b->kind, 2);
    EXPECT_EQ(b->bitsPerPixel, 1);
    EXPECT_EQ(b->size, 32);
    EXPECT_EQ(b->foreground, 0x0000FFu);
    EXPECT_EQ(b->background, 0xFFFFFFu);
    // Dividing by 4 maps each 4 x 4 block of the record to one pixel of the 8 x 8 cell, which
    // fills the 32 x 32 record exactly once.
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) ASSERT_EQ(Bit(b, x, y), styles[hatch](x / 4, y / 4)) << hatch << " " << x << "," << y;
  }
  // Style 3's first row: the rightmost four pixels.
  plat::BrushObject brush(cell.so(), &xlate);
  // No pattern is passed here, since the style number alone is enough. The record's bits start
  // directly after the GrBrush header.
  ASSERT_TRUE(DrvRealizeBrush(&brush, &surface_, nullptr, nullptr, &xlate, 3));
  EXPECT_EQ(std::vector<std::uint8_t>(brush.realization.get() + sizeof(GrBrush), brush.realization.get() + sizeof(GrBrush) + 4),
            (std::vector<std::uint8_t>{0, 0, 0, 0x0F}));
  // Past the styles a pattern is needed.
  plat::BrushObject none(0xFFFFFFFF);
  // Style 6 is the first past the six hatches, so with a null pattern there is nothing to build
  // from.
  EXPECT_FALSE(DrvRealizeBrush(&none, &surface_, nullptr, nullptr, &xlate, 6));
  // A damaged record is refused.
  GrPdev damaged{};
  // Only the head magic is set and the rest stays zero. Hatch 0 is valid in itself, so the refusal
  // must come from the check of the device record.
  damaged.headMagic = kGrPdevMagic;
  SURFOBJ onDamaged{};
  onDamaged.dhpdev = &damaged;
  SetLastError(0);
  EXPECT_FALSE(DrvRealizeBrush(&none, &onDamaged, nullptr, nullptr, &xlate, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(BrushTest, OneBitPatternsOfAnySize) {
  const ULONG colors[2] = {0x112233, 0x445566};
  plat::XlateObject xlate{std::span<const ULONG>(colors)};
  // The checkerboard of rows 0xAA and 0x55 becomes cells of 2 x 2.
  Pattern checker(BMF_1BPP, 8, 8, true);
  // The noise is overwritten row by row. Row 0 is 0xAA, so pixel 0 is 1 and pixel 1 is 0. After
  // doubling and inversion the record's bits 0 and 1 are clear and 2 and 3 set.
  for (LONG y = 0; y < 8; ++y) const_cast<std::uint8_t*>(checker.Row(y))[0] = y % 2 ? 0x55 : 0xAA;
  plat::BrushObject board(checker.so(), &xlate);
  ASSERT_TRUE(DrvRealizeBrush(&board, &surface_, checker.so(), nullptr, &xlate, 0xFFFFFFFF));
  auto* b = reinterpret_cast<const GrBrush*>(board.realization.get());
  EXPECT_EQ(b->foreground, 0x112233u);  // a 0 pixel is a set bit of the first colour
  EXPECT_EQ(b->background, 0x445566u);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(Bit(b, x, y), (x / 2 + y / 2) % 2 == 1) << x << "," << y;

  // Only the 8 x 8 pattern is doubled. The others repeat at their own size and are cut at 32: 64 x
  // 64 shows its top-left quarter, and 13 x 40 loses its last 8 rows.
  const SIZEL sizes[] = {{8, 8}, {5, 3}, {64, 64}, {13, 40}};
  for (SIZEL size : sizes) {
    for (bool topDown : {true, false}) {
      Pattern p(BMF_1BPP, size.cx, size.cy, topDown);
      plat::BrushObject brush(p.so(), nullptr);
      ASSERT_TRUE(DrvRealizeBrush(&brush, &surface_, p.so(), nullptr, nullptr, 0xFFFFFFFF));
      auto* r = reinterpret_cast<const GrBrush*>(brush.realization.get());
      // Without a translation the two colours fall back to black for the 0 pixels and white for
      // the 1 pixels.
      EXPECT_EQ(r->foreground, 0u);
      EXPECT_EQ(r->background, 0xFFFFFFu);
      const int scale = size.cx == 8 && size.cy == 8 ? 2 : 1;
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
          ASSERT_EQ(Bit(r, x, y), p.Index(x / scale % size.cx, y / scale % size.cy) == 0)
              << size.cx << "x" << size.cy << (topDown ? " top-down " : " bottom-up ") << x << "," << y;
    }
  }
}

TEST_F(BrushTest, ColourPatternsOfEveryDepthSizeAndRowOrder) {
  const std::vector<ULONG> palette = Palette();
  plat::XlateObject xlate{std::span<const ULONG>(palette)};
  const ULONG formats[] = {BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};
  // Together with the formats these sizes reach the branches of Expected: the whole 8 x 8 cell,
  // cells smaller than 8, and stretching onto squares of 4, 16 and 32.
  const SIZEL sizes[] = {{8, 8}, {5, 3}, {64, 64}, {2, 9}, {12, 12}};
  for (ULONG format : formats) {
    for (SIZEL size : sizes) {
      for (bool topDown : {true, false}) {
        std::string name = "format " + std::to_string(format) + " " + std::to_string(size.cx) + "x" +
                           std::to_string(size.cy) + (topDown ? " top-down" : " bottom-up");
        Pattern p(format, size.cx, size.cy, topDown);
        ASSERT_NE(p.so(), nullptr) << name;
        plat::BrushObject brush(p.so(), &xlate);
        ASSERT_TRUE(DrvRealizeBrush(&brush, &surface_, p.so(), nullptr, &xlate, 0xFFFFFFFF)) << name;
        auto* b = reinterpret_cast<const GrBrush*>(brush.realization.get());
        // The kind must be 3 even for 24 bits at 8 x 8, where a cell of at most two colours would
        // become a one-bit record. The noise has more colours than that.
        ASSERT_EQ(b->kind, 3) << name;
        EXPECT_EQ(b->bitsPerPixel, 24) << name;
        EXPECT_EQ(b->size, 32) << name;
        // In a colour record these two fields don't come from the pattern or the palette; they are
        // black and white throughout.
        EXPECT_EQ(b->foreground, 0u) << name;
        EXPECT_EQ(b->background, 0xFFFFFFu) << name;
        for (int y = 0; y < 32; ++y)
          for (int x = 0; x < 32; ++x)
            ASSERT_EQ(Color(b, x, y), Expected(p, palette, x, y)) << name << " at " << x << "," << y;
      }
    }
  }
}

// Without a temporary bitmap an 8- or 24-bit pattern is tiled pixel by
// pixel at its own size.
TEST_F(BrushTest, PatternsTileWhenNoTemporaryBitmapCanBeHad) {
  const std::vector<ULONG> palette = Palette();
  plat::XlateObject xlate{std::span<const ULONG>(palette)};
  for (ULONG format : {BMF_8BPP, BMF_24BPP}) {
    for (bool topDown : {true, false}) {
      Pattern p(format, 5, 3, topDown);
      plat::BrushObject brush(p.so(), &xlate);
      // The fault is armed after the pattern exists, because Pattern needs EngCreateBitmap itself.
      // It ends with the loop body, so the next pattern can be created.
      plat::ScopedFault noBitmap(plat::FaultPoint::EngCreateBitmap, {1, 0, 0});
      ASSERT_TRUE(DrvRealizeBrush(&brush, &surface_, p.so(), nullptr, &xlate, 0xFFFFFFFF));
      auto* b = reinterpret_cast<const GrBrush*>(brush.realization.get());
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
          // This is a plain repeat with no stretching, unlike Expected for the same formats and
          // size. At x = 7 it reads column 2, where Expected would read 2 * 7 + 1 = 15, times 5,
          // over 32, which is also 2; at x = 5 it reads 0 against 1.
          std::uint32_t v = p.Index(x % 5, y % 3);
          ASSERT_EQ(Color(b, x, y), format == BMF_8BPP ? palette[v] : v) << format << " " << x << "," << y;
        }
    }
  }
}

TEST(TempSurface, StridesAndTheBitmap) {
  // Rows are rounded up to whole bytes and then to a multiple of four: 33 one-bit pixels need 5
  // bytes and take 8, five 24-bit pixels need 15 and take 16. A width of 0 gives 0.
  const std::tuple<ULONG, LONG, std::uint32_t> strides[] = {
      {BMF_1BPP, 1, 4},   {BMF_1BPP, 33, 8},   {BMF_4BPP, 9, 8},     {BMF_8BPP, 5, 8},
      {BMF_16BPP, 3, 8},  {BMF_24BPP, 5, 16},  {BMF_32BPP, 5, 20},   {BMF_24BPP, 0, 0}};
  for (auto [format, width, stride] : strides) EXPECT_EQ(GrBitmapStride(format, width), stride) << format << " " << width;
}

TEST_F(BrushTest, ATemporaryBitmapIsTopDownAndTheDevices) {
  HSURF handle = nullptr;
  SURFOBJ* so = GrCreateTempSurface(pdev_, &handle, 7, 3, BMF_24BPP);
  ASSERT_NE(so, nullptr);
  // Seven pixels of 3 bytes are 21, padded to 24. The positive step, with the first scan at the
  // start of the bits, is what makes the bitmap top-down.
  EXPECT_EQ(so->lDelta, 24);
  EXPECT_EQ(so->pvScan0, so->pvBits);
  EXPECT_EQ(so->dhpdev, pdev_);
  GrFreeTempSurface(so, handle);
  plat::ScopedFault noBitmap(plat::FaultPoint::EngCreateBitmap, {1, 0, 0});
  EXPECT_EQ(GrCreateTempSurface(pdev_, &handle, 7, 3, BMF_24BPP), nullptr);
  // The handle variable was used for the first bitmap, so a failed call has to clear it and not
  // leave it alone.
  EXPECT_EQ(handle, nullptr);
}

// The bitmap is not cleared, but the bytes of each row past its last whole
// pixel byte are: rows go into the job as they stand. The same sizes are
// made twice, the first time dirtied, so the second takes used memory.
TEST_F(BrushTest, ATemporaryBitmapHasNoStaleBytesPastItsPixels) {
  // The third value counts whole bytes of pixels. Twelve one-bit pixels fill one byte and half of
  // the next, and that shared byte must be zero as well, not just the padding behind it.
  const std::tuple<ULONG, LONG, std::uint32_t> cases[] = {
      {BMF_1BPP, 12, 1}, {BMF_4BPP, 3, 1}, {BMF_8BPP, 5, 5}, {BMF_16BPP, 3, 6}, {BMF_24BPP, 7, 21}};
  for (auto [format, width, used] : cases) {
    for (int round = 0; round < 2; ++round) {
      HSURF handle = nullptr;
      SURFOBJ* so = GrCreateTempSurface(pdev_, &handle, width, 4, format);
      ASSERT_NE(so, nullptr);
      const std::uint32_t stride = GrBitmapStride(format, width);
      for (LONG y = 0; y < 4; ++y) {
        auto* row = static_cast<std::uint8_t*>(so->pvScan0) + y * so->lDelta;
        for (std::uint32_t i = used; i < stride; ++i) ASSERT_EQ(row[i], 0) << format << " row " << y << " byte " << i;
        // The whole stride is dirtied, padding included, so a second bitmap that gets the same
        // memory back shows whether its row ends were cleared.
        std::memset(row, 0xAB, stride);
      }
      GrFreeTempSurface(so, handle);
    }
  }
}

TEST_F(BrushTest, A24BitCellOfTwoColoursIsOneBit) {
  for (bool topDown : {true, false}) {
    // One and two colours must reduce to a one-bit record, and three must stay a colour record.
    for (int colors : {1, 2, 3}) {
      Pattern p(BMF_24BPP, 8, 8, topDown);
      // Red on the diagonal over blue; one more colour at the corner.
      for (LONG y = 0; y < 8; ++y) {
        auto* row = const_cast<std::uint8_t*>(p.Row(y));
        for (LONG x = 0; x < 8; ++x) {
          std::uint32_t c = colors > 1 && x == y ? 0xFF0000 : 0x0000FF;
          // The corner (7, 0) is off the diagonal, so the third colour replaces a blue pixel and
          // all three are present.
          if (colors == 3 && x == 7 && y == 0) c = 0x00FF00;
          row[3 * x] = static_cast<std::uint8_t>(c), row[3 * x + 1] = static_cast<std::uint8_t>(c >> 8);
          row[3 * x + 2] = static_cast<std::uint8_t>(c >> 16);
        }
      }
      plat::BrushObject brush(p.so(), nullptr);
      ASSERT_TRUE(DrvRealizeBrush(&brush, &surface_, p.so(), nullptr, nullptr, 0xFFFFFFFF));
      auto* b = reinterpret_cast<const GrBrush*>(brush.realization.get());
      if (colors == 3) {
        EXPECT_EQ(b->kind, 3);
        // Column 15 is 15 % 8 = 7 of the cell. Had the cell been doubled as a one-bit cell is, 15
        // / 2 = 7 would match too, but kind 3 is compared unscaled.
        EXPECT_EQ(Color(b, 15, 0), 0x00FF00u);  // an 8 x 8 cell tiles unscaled
        continue;
      }
      ASSERT_EQ(b->kind, 2) << colors;
      EXPECT_EQ(b->foreground, colors > 1 ? 0xFF0000u : 0x0000FFu);  // the top-left pixel's colour
      // With a single colour there is no second one to store, so the background is 0 and every bit
      // is set.
      EXPECT_EQ(b->background, colors > 1 ? 0x0000FFu : 0u);
      // The cell is doubled to 16 x 16 and then repeated, as other 8 x 8 one-bit patterns are. Set
      // bits follow the diagonal because the top-left pixel, whose colour is the foreground, lies
      // on it.
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(Bit(b, x, y), colors == 1 || x / 2 % 8 == y / 2 % 8) << x << "," << y;
    }
  }
}

TEST_F(BrushTest, TheBrushRecordOfACall) {
  plat::BrushObject solid(0x123456);
  solid.flColorType = BR_HOST_ICM;
  GrBrush* b = GrGetBrushColor(pdev_, &surface_, &solid, nullptr);
  // A solid brush is answered from the record inside the device, so the pointer belongs to pdev_
  // and must not be freed by the caller.
  ASSERT_EQ(b, &pdev_->solidBrush);
  EXPECT_EQ(b->kind, 0);
  EXPECT_EQ(b->foreground, 0x123456u);
  EXPECT_EQ(b->background, 0xFFFFFFu);
  EXPECT_EQ(b->hostMatched, 1u);
  // A pattern brush is realised by the surface's driver on first use.
  Pattern p(BMF_1BPP, 8, 8, true);
  plat::BrushObject patterned(p.so(), nullptr);
  HSURF device = EngCreateDeviceSurface(pdev_, SIZEL{100, 100}, BMF_24BPP);
  // The surface has to be associated with the engine device before the brush is used, so that
  // realizing the brush can find its way to the driver.
  ASSERT_TRUE(EngAssociateSurface(device, pdev_->engineDevice, HOOK_BITBLT));
  SURFOBJ* so = EngLockSurface(device);
  patterned.target = so;
  // Only the low byte of each coordinate is kept: 0x1234 becomes 0x34 and -1 becomes 0xFF.
  POINTL origin{0x1234, -1};
  b = GrGetBrushColor(pdev_, so, &patterned, &origin);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->kind, 2);
  EXPECT_EQ(b->originX, 0x34);
  EXPECT_EQ(b->originY, 0xFF);
  // This brush never had BR_HOST_ICM set, so the mark from the solid brush above must not show up
  // here.
  EXPECT_EQ(b->hostMatched, 0u);
  EngUnlockSurface(so);
  EngDeleteSurface(device);
  // A call without a brush yields a null record, which callers have to expect.
  EXPECT_EQ(GrGetBrushColor(pdev_, &surface_, nullptr, nullptr), nullptr);
}

}  // namespace
}  // namespace kvdltest
