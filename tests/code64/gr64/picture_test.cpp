// Pictures: the image road of DrvBitBlt, DrvCopyBits, DrvStretchBlt and
// DrvStretchBltROP, each stream decoded strictly by kvdldump; conversion,
// mirroring, masks, host reduction and the fallbacks when no temporary
// bitmap can be had; the colour-management hooks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "code64/gr64/gr_image.h"
#include "draw_fixture.h"
#include "page_records.h"
#include "platform/gdi/fault_plan.h"
#include "platform/gdi/services.h"

namespace kvdltest {
namespace {

using V = std::vector<std::uint8_t>;

// An engine bitmap whose bytes are a function of their place.
class Picture {
 public:
  // A non-zero format with width 0 lets the engine choose the row stride. If creation or locking
  // fails, so() stays null and the bytes stay unset, so a test that may run short of memory checks
  // so() first.
  Picture(LONG width, LONG height, ULONG format, bool topDown = true) {
    handle_ = reinterpret_cast<HSURF>(
        EngCreateBitmap(SIZEL{width, height}, 0, format, topDown ? BMF_TOPDOWN : 0, nullptr));
    so_ = handle_ ? EngLockSurface(handle_) : nullptr;
    if (!so_) return;
    auto* bits = static_cast<std::uint8_t*>(so_->pvBits);
    // The i * 7 term alone repeats after 256 bytes. Adding i / 251 shifts the pattern, so byte 0
    // is 0 and byte 256 is 1, and rows taken from the wrong place show up in a comparison.
    for (ULONG i = 0; i < so_->cjBits; ++i) bits[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  }
  // The lock is given up before the surface is deleted. Pictures are locals of the test bodies, so
  // they are gone before TearDown counts the live surfaces.
  ~Picture() {
    if (so_) EngUnlockSurface(so_);
    if (handle_) EngDeleteSurface(handle_);
  }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  SURFOBJ* so() const { return so_; }
  // pvScan0 is the top row and lDelta is negative for a bottom-up bitmap, so y counts from the top
  // for both layouts. The product is taken in 64 bits to keep its sign and range.
  std::uint8_t* Row(LONG y) const { return static_cast<std::uint8_t*>(so_->pvScan0) + std::int64_t{y} * so_->lDelta; }

 private:
  HSURF handle_ = nullptr;
  SURFOBJ* so_ = nullptr;
};

// Needs at least two entries, since the divisor is entries - 1. With 256 entries each level equals
// its index, so entry 100 is 0x646464; with 16 entries the levels step by 17.
std::vector<ULONG> GreyRamp(std::size_t entries) {
  std::vector<ULONG> t(entries);
  for (std::size_t i = 0; i < entries; ++i) {
    ULONG l = static_cast<ULONG>(i * 255 / (entries - 1));
    t[i] = l | l << 8 | l << 16;
  }
  return t;
}

// The decoder is given the record's own bytes, not a copy, so callers keep the record alive while
// they read through the view. A record that does not parse fails the test without stopping it, and
// the view is returned all the same.
kvdldump::ImageView View(const V& record) {
  kvdldump::PageRecord r;
  r.op = record[0];
  r.bytes = record.data();
  r.length = static_cast<std::uint32_t>(record.size());
  kvdldump::ImageView v;
  EXPECT_TRUE(kvdldump::ReadImage(r, &v)) << HexDump(record);
  return v;
}

class PictureTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    // A colour job: 24-bit pictures stay 24 bits.
    pdev_->colorMachine = 1;
    pdev_->dmColor = 2;
    // Counted after the base set-up, so surfaces the fixture itself holds belong to the baseline.
    // TearDown compares before the base class lets them go.
    live_ = plat::LiveSurfaceCount();
  }
  void TearDown() override {
    // Every temporary bitmap was unlocked and deleted, whatever the road.
    EXPECT_EQ(plat::LiveSurfaceCount(), live_);
    DrawTest::TearDown();
  }
  // The records one call leaves on a fresh page.
  template <typename Call>
  std::vector<V> Page(Call call, BOOL expected = TRUE) {
    // BeginPage writes the job start only while out_ is empty, so clearing it makes each call
    // yield a complete one-page stream.
    out_.clear();
    // State remembered from an earlier call could let the driver leave out records. Dropping it,
    // and the clip cache below, makes the opcode lists independent of the order of the calls.
    GrInvalidateGraphicsState(pdev_);
    GrClipCacheReset(pdev_->clipCache);
    BeginPage();
    EXPECT_EQ(call(), expected);
    EndPage();
    return StrictRecords();
  }
  // The first byte of a page record is its opcode.
  static V Ops(const std::vector<V>& records) {
    V ops;
    for (const V& r : records) ops.push_back(r[0]);
    return ops;
  }
  static std::vector<V> Images(const std::vector<V>& records) {
    std::vector<V> images;
    for (const V& r : records)
      if (r[0] == 0x20) images.push_back(r);
    return images;
  }

  std::size_t live_ = 0;
};

// None passes a null translation. GreyRamp maps each index to its own grey, GreyChanged makes one
// entry coloured, and HostMatched sets the host flag and takes the table away.
enum class Xlate { None, GreyRamp, GreyChanged, HostMatched };

struct TransferCase {
  const char* name;
  ULONG format;
  Xlate xlate;
  bool mask;
  ROP4 rop4;
  V ops;                           // the page records' opcodes
  std::vector<std::uint32_t> images;  // each image record's format word
  std::uint32_t paletteBytes;      // of the last image
};

// Each row of the table fixes the whole opcode sequence as well as the image formats, so an extra
// or reordered state record fails even when the picture is right.
TEST_F(PictureTest, TransferTable) {
  const TransferCase cases[] = {
      {"destination unchanged", BMF_24BPP, Xlate::None, false, 0xAAAA, {}, {}, 0},
      {"BLACKNESS", BMF_24BPP, Xlate::None, false, 0x0000, {0x40, 0x30, 0x32, 0x31, 0x10}, {}, 0},
      {"WHITENESS", BMF_24BPP, Xlate::None, false, 0xFFFF, {0x40, 0x30, 0x32, 0x31, 0x10}, {}, 0},
      {"8 bits, grey ramp", BMF_8BPP, Xlate::GreyRamp, false, 0xCCCC, {0x32, 0x31, 0x30, 0x20}, {0xA2}, 0},
      {"8 bits, one entry changed", BMF_8BPP, Xlate::GreyChanged, false, 0xCCCC, {0x32, 0x31, 0x30, 0x20}, {0x82}, 768},
      {"16 bits through 24", BMF_16BPP, Xlate::None, false, 0xCCCC, {0x32, 0x31, 0x30, 0x20}, {0xA4}, 0},
      {"masked copy", BMF_24BPP, Xlate::None, true, 0xCCAA,
       {0x32, 0x31, 0x30, 0x31, 0x20, 0x31, 0x20}, {0x20, 0xA4}, 0},
      {"colours matched on the host", BMF_24BPP, Xlate::HostMatched, false, 0xCCCC, {0x32, 0x31, 0x30, 0x20},
       {0x8A4}, 0},
  };
  for (const TransferCase& c : cases) {
    SCOPED_TRACE(c.name);
    Picture source(16, 4, c.format);
    Picture mask(16, 4, BMF_1BPP);
    std::vector<ULONG> table = GreyRamp(256);
    // Entry 100 was 0x646464. With unequal components the table is no longer a grey ramp, and the
    // record must carry a palette: 256 entries of 3 bytes are the 768 in the table.
    if (c.xlate == Xlate::GreyChanged) table[100] = 0x000064FF;
    plat::XlateObject xlate{std::span<const ULONG>(table)};
    // The count and pointer are cleared along with setting the flag, so the case has no table to
    // translate through and rests on the flag alone.
    if (c.xlate == Xlate::HostMatched) xlate.flXlate |= XO_HOST_ICM, xlate.cEntries = 0, xlate.pulXlate = nullptr;
    plat::BrushObject brush(0x123456);
    RECTL rect{10, 20, 26, 24};
    POINTL origin{0, 0};
    auto records = Page([&] {
      // The brush goes along only when the high byte of the rop4 is zero, which in this table is
      // the BLACKNESS case. The mask origin is passed only together with a mask.
      return DrvBitBlt(&surface_, source.so(), c.mask ? mask.so() : nullptr, nullptr,
                       c.xlate == Xlate::None ? nullptr : &xlate, &rect, &origin, c.mask ? &origin : nullptr,
                       c.rop4 & 0xFF00 ? nullptr : &brush, nullptr, c.rop4);
    });
    EXPECT_EQ(Ops(records), c.ops);
    auto images = Images(records);
    // A fatal check, because the loop below indexes both vectors by the same counter.
    ASSERT_EQ(images.size(), c.images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
      kvdldump::ImageView v = View(images[i]);
      EXPECT_EQ(v.format, c.images[i]) << i;
      EXPECT_EQ(v.width, 16u);
      EXPECT_EQ(v.rows, 4u);
      // The four numbers are left, top, right and bottom, not a width and height: 10 + 16 is 26
      // and 20 + 4 is 24.
      EXPECT_EQ((std::vector<std::int32_t>{v.dest, v.dest + 4}), (std::vector<std::int32_t>{10, 20, 26, 24}));
    }
    if (!images.empty()) {
      // A record is 56 bytes ahead of the palette and rows, then the palette, then four rows of
      // the stride. With a stride of 16, the changed-entry case comes to 56 + 768 + 64 = 888
      // bytes. Only the last image is measured, since in the masked case the first one is the
      // mask.
      EXPECT_EQ(images.back().size(), 56 + c.paletteBytes + View(images.back()).stride * 4);
    }
    // The mask goes under 0xEE and the picture after it under 0x88.
    if (c.mask) {
      std::vector<std::uint8_t> rops;
      for (const V& r : records)
        if (r[0] == 0x31) rops.push_back(r[1]);
      // 0xEE ors the source into the destination and 0x88 ands it. Where the mask has ones the
      // destination becomes all ones first, so the and then leaves exactly the picture there; the
      // reverse order would not.
      EXPECT_EQ(rops, (V{0xAA, 0xEE, 0x88}));
    }
  }
}

TEST_F(PictureTest, PicturesTheyTakeAsTheyStandGoFromTheirOwnRows) {
  // A bottom-up 8-bit picture of its own size: its rows top first, unchanged.
  Picture source(8, 3, BMF_8BPP, false);
  // Each entry equals its index, so translating changes no byte and the rows can be compared with
  // the source directly.
  std::vector<ULONG> table = GreyRamp(256);
  plat::XlateObject xlate{std::span<const ULONG>(table)};
  RECTL rect{0, 0, 8, 3};
  POINTL origin{0, 0};
  auto images = Images(Page([&] {
    return DrvBitBlt(&surface_, source.so(), nullptr, nullptr, &xlate, &rect, &origin, nullptr, nullptr, nullptr,
                     0xCCCC);
  }));
  ASSERT_EQ(images.size(), 1u);
  kvdldump::ImageView v = View(images[0]);
  // Eight pixels of one byte already fill a multiple of four, so the rows lie 8 bytes apart
  // without padding. Row(y) walks the bottom-up source from its top.
  for (LONG y = 0; y < 3; ++y) EXPECT_EQ(Bytes(v.rowBytes + y * 8, 8), Bytes(source.Row(y), 8)) << y;
}

TEST_F(PictureTest, ADeviceReadBackIsWhite) {
  Picture into(6, 4, BMF_24BPP);
  // A value other than white, so that pixels outside the rectangle can be seen to stay untouched.
  // Columns 1 to 4 of rows 1 and 2 must turn to 0xFF; the right and bottom edges are exclusive.
  std::memset(into.so()->pvBits, 0x11, into.so()->cjBits);
  RECTL rect{1, 1, 5, 3};
  POINTL from{100, 100};
  EXPECT_TRUE(DrvCopyBits(into.so(), &surface_, nullptr, nullptr, &rect, &from));
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 6; ++x)
      EXPECT_EQ(into.Row(y)[3 * x], y >= 1 && y < 3 && x >= 1 && x < 5 ? 0xFF : 0x11) << x << "," << y;
  // A bitmap destination for a bitmap source is not ours.
  Picture source(4, 4, BMF_24BPP);
  EXPECT_FALSE(DrvCopyBits(into.so(), source.so(), nullptr, nullptr, &rect, &from));
}

TEST_F(PictureTest, AMirroredStretchReversesTheRows) {
  Picture source(4, 2, BMF_24BPP);
  RECTL dest{40, 10, 36, 12};  // left > right
  RECTL src{0, 0, 4, 2};
  auto images = Images(Page([&] {
    return DrvStretchBlt(&surface_, source.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &src, nullptr,
                         COLORONCOLOR);
  }));
  ASSERT_EQ(images.size(), 1u);
  kvdldump::ImageView v = View(images[0]);
  // The destination comes out in order, 36 before 40, so the mirroring has to be in the row bytes
  // themselves.
  EXPECT_EQ((std::vector<std::int32_t>{v.dest, v.dest + 4}), (std::vector<std::int32_t>{36, 10, 40, 12}));
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 4; ++x)
      EXPECT_EQ(Bytes(v.rowBytes + y * v.stride + 3 * x, 3), Bytes(source.Row(y) + 3 * (3 - x), 3)) << x << "," << y;
}

TEST_F(PictureTest, APartOfA24BitBitmapGoesAsOneCroppedRecord) {
  Picture source(10, 10, BMF_24BPP, false);
  RECTL dest{5, 5, 9, 8};
  POINTL from{2, 3};
  auto records = Page([&] { return DrvCopyBits(&surface_, source.so(), nullptr, nullptr, &dest, &from); });
  EXPECT_EQ(Ops(records), (V{0x31, 0x20}));
  auto images = Images(records);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0][1], 0);
  EXPECT_EQ(images[0][2], 0x24);
  kvdldump::ImageView v = View(images[0]);
  EXPECT_EQ(v.width, 4u);
  EXPECT_EQ(v.rows, 3u);
  for (LONG y = 0; y < 3; ++y) {
    // The crop starts at source row 3 and 6 bytes in, which is 2 pixels of 3 bytes. Four pixels
    // make 12 bytes, already a multiple of four, so the rows follow each other without padding.
    EXPECT_EQ(Bytes(v.rowBytes + y * 12, 12), Bytes(source.Row(3 + y) + 6, 12)) << y;
  }
}

TEST_F(PictureTest, OnAOneColourSurfaceTheEngineHalftonesAndCopiesBack) {
  pdev_->monoVectorSurface = 1;
  pdev_->colorMode = 1;
  pdev_->dmColor = 1;
  HSURF device = EngCreateDeviceSurface(pdev_, SIZEL{200, 200}, BMF_1BPP);
  ASSERT_NE(device, nullptr);
  // The copy hook is what brings the engine's own output for this surface back into the driver,
  // where it can become an image record.
  ASSERT_TRUE(EngAssociateSurface(device, pdev_->engineDevice, HOOK_COPYBITS | HOOK_STRETCHBLT));
  SURFOBJ* so = EngLockSurface(device);
  ASSERT_NE(so, nullptr);
  Picture source(8, 8, BMF_24BPP);
  RECTL dest{10, 10, 42, 42};
  RECTL src{0, 0, 8, 8};
  auto images = Images(Page([&] {
    return DrvStretchBlt(so, source.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &src, nullptr,
                         COLORONCOLOR);
  }));
  // Released before the fatal check below, which would leave the function early and keep the
  // surface alive into the count in TearDown.
  EngUnlockSurface(so);
  EngDeleteSurface(device);
  ASSERT_EQ(images.size(), 1u);
  kvdldump::ImageView v = View(images[0]);
  EXPECT_EQ(v.bits, 1);
  // The image has the destination's 32 by 32 pixels, not the source's 8 by 8, because the scaling
  // was done before the copy.
  EXPECT_EQ(v.width, 32u);
  EXPECT_EQ(v.rows, 32u);
}

struct StretchCase {
  const char* name;
  ULONG format;
  SIZEL size;
  RECTL dest;
  bool reduce;
  // In bytes of bitmap storage. It steers a case between one bitmap for the whole picture, a
  // smaller one, or a single row at a time.
  std::uint64_t failAboveSize;  // temporary bitmaps above this fail; 0: none
  BOOL result;
  std::uint32_t width, rows;    // of the image record
  // It is 2 in the cases where a fallback shrank the picture and 0 in the other drawn ones, the
  // deliberate host reduction to 1000 by 750 included.
  std::uint8_t byte1;
};

TEST_F(PictureTest, StretchTable) {
  // The limits sit close to the sizes tried. For 16 bits, the full 24-bit bitmap needs 64 * 64 * 3
  // = 12288 bytes, one above its limit, while the half needs 3072. Under 519 bytes a quarter (16
  // rows of 48, 768) is still too big and a fifth (12 rows of 36, 432) fits. At 4 bits the half
  // needs 16 * 32 = 512 against 511, and the third, 21 rows of 12 bytes, needs 252.
  const StretchCase cases[] = {
      {"32-bit rows halved", BMF_32BPP, {2000, 1000}, {0, 0, 500, 300}, false, 100000, TRUE, 1000, 500, 2},
      {"32-bit rows of a picture enlarged", BMF_32BPP, {200, 100}, {0, 0, 500, 300}, false, 1000, TRUE, 200, 100, 0},
      {"24-bit rows", BMF_24BPP, {200, 100}, {0, 0, 100, 50}, false, 1000, TRUE, 200, 100, 0},
      {"24-bit reduced on the host", BMF_24BPP, {4000, 3000}, {0, 0, 1000, 750}, true, 0, TRUE, 1000, 750, 0},
      {"24-bit without reduction", BMF_24BPP, {400, 300}, {0, 0, 100, 75}, false, 0, TRUE, 400, 300, 0},
      {"16 bits at half size", BMF_16BPP, {64, 64}, {0, 0, 64, 64}, false, 64 * 64 * 3 - 1, TRUE, 32, 32, 2},
      {"16 bits at a fifth", BMF_16BPP, {64, 64}, {0, 0, 64, 64}, false, 13 * 13 * 3 + 12, TRUE, 12, 12, 2},
      {"4 bits mirrored, at a third", BMF_4BPP, {64, 64}, {0, 64, 64, 0}, true, 511, TRUE, 21, 21, 2},
      {"16 bits without any temporary", BMF_16BPP, {64, 64}, {0, 0, 64, 64}, false, 1, FALSE, 0, 0, 0},
  };
  for (const StretchCase& c : cases) {
    SCOPED_TRACE(c.name);
    Picture source(c.size.cx, c.size.cy, c.format);
    ASSERT_NE(source.so(), nullptr);
    // Set for every case, so a value left by the previous one cannot carry over.
    pdev_->reduceImages = c.reduce;
    RECTL dest = c.dest;
    RECTL src{0, 0, c.size.cx, c.size.cy};
    std::vector<V> records;
    {
      // The source was created before this scope, so the limit hits only bitmaps made during the
      // page. The fault ends with the block, before the records are checked.
      plat::ScopedFault fault(plat::FaultPoint::EngCreateBitmap, plat::FaultRule{0, c.failAboveSize, 0});
      records = Page(
          [&] {
            return DrvStretchBlt(&surface_, source.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &src,
                                 nullptr, COLORONCOLOR);
          },
          c.result);
    }
    auto images = Images(records);
    if (!c.result) {
      EXPECT_TRUE(images.empty());
      continue;
    }
    ASSERT_EQ(images.size(), 1u);
    kvdldump::ImageView v = View(images[0]);
    EXPECT_EQ(v.width, c.width);
    EXPECT_EQ(v.rows, c.rows);
    EXPECT_EQ(images[0][1], c.byte1);
    // Four-bit pictures keep their depth even when shrunk; the 16-bit and 32-bit ones arrive as 24
    // bits.
    EXPECT_EQ(v.bits, c.format == BMF_4BPP ? 4 : 24);
    // Here the fourth number is a height, unlike in dest. The lefts in the table are all 0, so
    // right also serves as the width. The mirrored case has top 64 and bottom 0, which gives top 0
    // and height 64.
    EXPECT_EQ((std::vector<std::int32_t>{v.box, v.box + 4}),
              (std::vector<std::int32_t>{c.dest.left, std::min(c.dest.top, c.dest.bottom), c.dest.right,
                                         std::abs(c.dest.bottom - c.dest.top)}));
  }
}

TEST_F(PictureTest, HalvedRowsTakeEverySecondPixelOfEverySecondRow) {
  Picture source(8, 4, BMF_32BPP);
  RECTL dest{0, 0, 2, 2};
  RECTL src{0, 0, 8, 4};
  std::vector<V> records;
  {
    // The limit of 24 bytes is exactly one 24-bit row of eight pixels. The whole picture would
    // take 96, so it has to go row by row.
    plat::ScopedFault fault(plat::FaultPoint::EngCreateBitmap, plat::FaultRule{0, 8 * 3, 0});
    records = Page([&] {
      return DrvStretchBlt(&surface_, source.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &src, nullptr,
                           COLORONCOLOR);
    });
  }
  auto images = Images(records);
  ASSERT_EQ(images.size(), 1u);
  kvdldump::ImageView v = View(images[0]);
  ASSERT_EQ(v.width, 4u);
  ASSERT_EQ(v.rows, 2u);
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 4; ++x)
      EXPECT_EQ(Bytes(v.rowBytes + y * v.stride + 3 * x, 3), Bytes(source.Row(2 * y) + 8 * x, 3)) << x << "," << y;
}

TEST_F(PictureTest, SourcesOutsideTheBitmapAreClampedOrRefused) {
  Picture source(8, 8, BMF_24BPP);
  RECTL dest{0, 0, 8, 8};
  POINTL negative{-1, 0}, beyond{9, 0};
  // Copies from a negative point or from beyond the bitmap are refused.
  EXPECT_TRUE(Page([&] { return DrvCopyBits(&surface_, source.so(), nullptr, nullptr, &dest, &negative); }, FALSE)
                  .size() == 1);
  EXPECT_EQ(Page([&] { return DrvCopyBits(&surface_, source.so(), nullptr, nullptr, &dest, &beyond); }, FALSE).size(),
            1u);
  // A refused transfer may leave its state records on the page, but no image record follows them.
  EXPECT_EQ(Ops(Page([&] {
              return DrvBitBlt(&surface_, source.so(), nullptr, nullptr, nullptr, &dest, &negative, nullptr, nullptr,
                               nullptr, 0xCCCC);
            }, FALSE)),
            (V{0x32, 0x31, 0x30}));
  // A transfer from inside the bitmap reads only what it holds.
  POINTL inside{4, 4};
  auto images = Images(Page([&] {
    return DrvBitBlt(&surface_, source.so(), nullptr, nullptr, nullptr, &dest, &inside, nullptr, nullptr, nullptr,
                     0xCCCC);
  }));
  ASSERT_EQ(images.size(), 1u);
  kvdldump::ImageView v = View(images[0]);
  EXPECT_EQ(v.width, 8u);
  // The record keeps the destination's width of 8, but from column 4 the source holds only four
  // more pixels. The comparison stops after those 12 bytes.
  EXPECT_EQ(Bytes(v.rowBytes, 12), Bytes(source.Row(4) + 12, 12));
  // A stretch's source rectangle is cut to the bitmap; nothing left draws nothing.
  RECTL wide{-5, -5, 20, 4}, outside{10, 0, 20, 8};
  images = Images(Page([&] {
    return DrvStretchBlt(&surface_, source.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &wide, nullptr,
                         COLORONCOLOR);
  }));
  ASSERT_EQ(images.size(), 1u);
  v = View(images[0]);
  EXPECT_EQ(v.width, 8u);
  EXPECT_EQ(v.rows, 4u);
  EXPECT_EQ(Ops(Page([&] {
              return DrvStretchBlt(&surface_, source.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &dest,
                                   &outside, nullptr, COLORONCOLOR);
            })),
            (V{0x31}));
}

TEST_F(PictureTest, FailuresFreeTheirBitmapsAndLeaveNoPartOfAPicture) {
  Picture source(64, 64, BMF_16BPP);
  Picture mask(64, 64, BMF_1BPP);
  RECTL dest{0, 0, 64, 64};
  RECTL src{0, 0, 64, 64};
  POINTL origin{0, 0};
  // Each temporary bitmap in turn, then the stretch into it.
  for (std::uint64_t failing = 1; failing <= 2; ++failing) {
    SCOPED_TRACE(failing);
    // The first number of the rule picks one call by its place, counted from 1, so later creations
    // succeed. That lets the picture recover at half size when the second one fails.
    plat::ScopedFault fault(plat::FaultPoint::EngCreateBitmap, plat::FaultRule{failing, 0, 0});
    // The 1-bit mask bitmap first, then the picture's (which falls back to a half).
    auto images = Images(Page([&] {
      return DrvStretchBlt(&surface_, source.so(), mask.so(), nullptr, nullptr, nullptr, nullptr, &dest, &src,
                           &origin, COLORONCOLOR);
    }, failing == 1 ? FALSE : TRUE));
    // Without a mask bitmap nothing may be drawn. With the second creation failing, both the mask
    // and the reduced picture still go out.
    EXPECT_EQ(images.size(), failing == 1 ? 0u : 2u);
  }
  {
    // The temporary bitmap exists by the time this stretch fails. The surface count in TearDown
    // shows whether it was released.
    plat::ScopedFault fault(plat::FaultPoint::EngStretchBlt, plat::FaultRule{1, 0, 0});
    Page([&] {
      return DrvStretchBlt(&surface_, source.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &src, nullptr,
                           COLORONCOLOR);
    }, FALSE);
  }
  // The 32-bit rows: the stretch of a row fails after the header was reserved.
  Picture deep(64, 64, BMF_32BPP);
  {
    // 192 bytes hold one 24-bit row of 64 pixels but not the whole picture, which forces the
    // row-by-row road. The third stretch then fails with the record already begun, and the page
    // must end up without it.
    plat::ScopedFault small(plat::FaultPoint::EngCreateBitmap, plat::FaultRule{0, 64 * 3, 0});
    plat::ScopedFault fault(plat::FaultPoint::EngStretchBlt, plat::FaultRule{3, 0, 0});
    EXPECT_EQ(Ops(Page([&] {
                return DrvStretchBlt(&surface_, deep.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &src,
                                     nullptr, COLORONCOLOR);
              }, FALSE)),
              (V{0x31}));
  }
  // Both image writers fail (no page block for the rows): FALSE, and no
  // part of the picture stays in the page.
  Picture big(400, 400, BMF_24BPP);
  RECTL bigRect{0, 0, 400, 400};
  EXPECT_EQ(Ops(Page([&] {
              // The fault lives inside the call, so starting and ending the page are not affected.
              // The rows come to 480000 bytes, and no allocation above 1000 bytes is granted for
              // them.
              plat::ScopedFault fault(plat::FaultPoint::GlobalAlloc, plat::FaultRule{0, 1000, 0});
              return DrvBitBlt(&surface_, big.so(), nullptr, nullptr, nullptr, &bigRect, &origin, nullptr, nullptr,
                               nullptr, 0xCCCC);
            }, FALSE)),
            (V{0x32, 0x31, 0x30}));
}

TEST_F(PictureTest, ADamagedRecordIsRefused) {
  // With the closing mark gone the entry points must refuse the record. They are called directly
  // here, without a page, as no output is expected.
  pdev_->tailMagic = 0;
  Picture source(4, 4, BMF_24BPP);
  RECTL rect{0, 0, 4, 4};
  POINTL origin{0, 0};
  // Cleared before each call, so the error code found afterwards cannot be one left by the call
  // before.
  SetLastError(0);
  EXPECT_FALSE(DrvCopyBits(&surface_, source.so(), nullptr, nullptr, &rect, &origin));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  EXPECT_FALSE(DrvStretchBlt(&surface_, source.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &rect, &rect,
                             nullptr, COLORONCOLOR));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  EXPECT_FALSE(DrvStretchBltROP(&surface_, source.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &rect, &rect,
                                nullptr, COLORONCOLOR, nullptr, 0xCCCC));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Put back so that the fixture takes down a valid record.
  pdev_->tailMagic = kGrPdevMagic;
}

// The smallest memory profile the platform opens: an ICC header of its size.
std::vector<BYTE> Profile() {
  // A 128-byte header and a tag count of zero. The size is stored big-endian in the first four
  // bytes, so 132 fits in byte 3, and the signature belongs at offset 36.
  std::vector<BYTE> p(132, 0);
  p[3] = 132;
  std::memcpy(p.data() + 36, "acsp", 4);
  return p;
}

TEST_F(PictureTest, ColourTransforms) {
  std::vector<BYTE> profile = Profile();
  LOGCOLORSPACEW space{};
  space.lcsSignature = LCS_SIGNATURE;
  HANDLE first = DrvIcmCreateColorTransform(pdev_, &space, nullptr, 0, profile.data(), 132, nullptr, 0, 0);
  ASSERT_NE(first, nullptr);
  // Kept because the next creation replaces the field. Closing the old handle later must fail,
  // which shows that the driver had already closed it.
  HANDLE firstProfile = pdev_->colorProfile;
  // A second transform releases the first: the record holds one.
  HANDLE second = DrvIcmCreateColorTransform(pdev_, &space, nullptr, 0, profile.data(), 132, nullptr, 0, 0);
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(DeleteColorTransform(first));
  EXPECT_FALSE(CloseColorProfile(firstProfile));
  HANDLE secondProfile = pdev_->colorProfile;
  // Deleting twice closes once.
  EXPECT_TRUE(DrvIcmDeleteColorTransform(pdev_, second));
  EXPECT_EQ(pdev_->colorTransform, nullptr);
  EXPECT_EQ(pdev_->colorProfile, nullptr);
  EXPECT_FALSE(CloseColorProfile(secondProfile));
  // The handle is stale by now, yet the call reports success because the record no longer holds a
  // transform.
  EXPECT_TRUE(DrvIcmDeleteColorTransform(pdev_, second));
  // A profile that does not open gives no transform.
  profile[36] = 'x';
  // The signature is broken, so the profile cannot be opened. The field must stay null rather than
  // keep a handle from the failed attempt.
  EXPECT_EQ(DrvIcmCreateColorTransform(pdev_, &space, nullptr, 0, profile.data(), 132, nullptr, 0, 0), nullptr);
  EXPECT_EQ(pdev_->colorProfile, nullptr);
  SetLastError(0);
  EXPECT_EQ(DrvIcmCreateColorTransform(nullptr, &space, nullptr, 0, profile.data(), 132, nullptr, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(DrvIcmDeleteColorTransform(nullptr, nullptr));
}

}  // namespace
}  // namespace kvdltest
