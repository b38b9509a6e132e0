// Image records: layout, grey conversion, row groups and the two-byte shift,
// each decoded strictly by kvdldump; a record cut by a failed reservation.
#include <gtest/gtest.h>

#include <algorithm>

#include "page_records.h"
#include "platform/gdi/fault_plan.h"
#include "stream_fixture.h"

namespace kvdltest {
namespace {

using ImageRecordTest = StreamTest;

// Source rows of a given stride, each byte a function of its place.
struct Source {
  std::vector<std::uint8_t> bytes;
  std::size_t stride;
  Source(std::size_t strideBytes, std::uint32_t rows) : bytes(strideBytes * rows), stride(strideBytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + i / 7);
  }
};

GrImageDesc Desc(std::uint32_t format, const std::uint8_t* palette, std::uint32_t width, std::uint32_t rows,
                 const Source& src) {
  return GrImageDesc{format, palette, width, rows, src.bytes.data(), static_cast<std::int64_t>(src.stride),
                     100, 200, 30, 40, 7, 8};
}

kvdldump::ImageView View(const std::vector<std::uint8_t>& record) {
  kvdldump::PageRecord r;
  r.op = record[0];
  r.bytes = record.data();
  r.length = static_cast<std::uint32_t>(record.size());
  kvdldump::ImageView v;
  EXPECT_TRUE(kvdldump::ReadImage(r, &v));
  return v;
}

TEST_F(ImageRecordTest, OneBitImageWithPaletteHasItsRowsAtByte62) {
  const std::uint8_t palette[6] = {0, 0, 0, 0xFF, 0xFF, 0xFF};
  Source src(4, 3);
  pdev_->rasterMode = 1;
  BeginPage();
  ASSERT_NE(CmdAddImage(pdev_, Desc(0, palette, 10, 3, src)), nullptr);
  ASSERT_NE(CmdAddImagePlain(pdev_, Desc(0, palette, 10, 3, src)), nullptr);
  ASSERT_NE(CmdAddImageRows(pdev_, Desc(0, palette, 10, 3, src)), nullptr);
  EndPage();
  auto records = StrictRecords();
  ASSERT_EQ(records.size(), 3u);
  std::vector<std::uint8_t> golden = {0x20, 0, 0x00, 0x04, 76, 0, 0, 0,   // raster mode
                                      100, 0, 0, 0, 200, 0, 0, 0, 130, 0, 0, 0, 240, 0, 0, 0,
                                      7, 0, 0, 0, 8, 0, 0, 0, 10, 0, 0, 0, 3, 0, 0, 0,
                                      100, 0, 0, 0, 200, 0, 0, 0, 30, 0, 0, 0, 40, 0, 0, 0};
  golden.insert(golden.end(), palette, palette + 6);
  golden.insert(golden.end(), src.bytes.begin(), src.bytes.end());
  golden.insert(golden.end(), {0, 0});
  EXPECT_EQ(records[0], golden) << HexDump(records[0]);
  EXPECT_EQ(records[1], golden) << HexDump(records[1]);
  golden[3] = 0;  // the row-by-row builder does not mark raster mode
  EXPECT_EQ(records[2], golden) << HexDump(records[2]);
}

TEST_F(ImageRecordTest, TwentyFourBitsOnAMonochromeJobBecomeGrey) {
  // Two pixels a row: white, and (R 10, G 20, B 30); a row of 8 bytes.
  Source src(8, 2);
  for (int row = 0; row < 2; ++row) {
    std::uint8_t px[6] = {0xFF, 0xFF, 0xFF, 30, 20, 10};
    std::memcpy(&src.bytes[row * 8], px, 6);
  }
  struct Case {
    std::uint32_t colorMachine, dmColor;
    bool grey;
  } cases[] = {{0, 2, true}, {1, 1, true}, {1, 2, false}};
  for (const Case& c : cases) {
    out_.clear();
    pdev_->colorMachine = c.colorMachine;
    pdev_->dmColor = c.dmColor;
    BeginPage();
    ASSERT_NE(CmdAddImage(pdev_, Desc(4, nullptr, 2, 2, src)), nullptr);
    EndPage();
    auto records = StrictRecords();
    ASSERT_EQ(records.size(), 1u);
    const auto& r = records[0];
    if (!c.grey) {
      EXPECT_EQ(r[2], 0x24);
      EXPECT_EQ(r.size(), 56u + 16);
      continue;
    }
    EXPECT_EQ(r[2], 0x32);
    ASSERT_EQ(r.size(), 56u + 8);
    const int grey = (10 * 306 + 20 * 601 + 30 * 117) >> 10;
    for (int row = 0; row < 2; ++row)
      EXPECT_EQ(Bytes(r.data() + 56 + 4 * row, 4), (std::vector<std::uint8_t>{0xFF, grey, 0, 0})) << HexDump(r);
  }
}

TEST_F(ImageRecordTest, LargeImagesGoInGroupsOfAtMostOneMebibyte) {
  // A one-bit image with palette whose rows are 32 KiB: 32 rows a group,
  // each group shifted by two bytes; and a bottom-up 24-bit image.
  const std::uint8_t palette[6] = {1, 2, 3, 4, 5, 6};
  Source oneBit(0x8000, 100);
  Source colour(3000, 700);
  pdev_->colorMachine = 1;
  pdev_->dmColor = 2;
  GrImageDesc bottomUp = Desc(4, nullptr, 1000, 700, colour);
  bottomUp.bits = colour.bytes.data() + colour.stride * 699;
  bottomUp.delta = -static_cast<std::int64_t>(colour.stride);
  BeginPage();
  ASSERT_NE(CmdAddImage(pdev_, Desc(0, palette, 0x8000 * 8, 100, oneBit)), nullptr);
  ASSERT_NE(CmdAddImage(pdev_, bottomUp), nullptr);
  EndPage();
  auto records = StrictRecords();
  ASSERT_EQ(records.size(), 2u);
  kvdldump::ImageView v = View(records[0]);
  ASSERT_EQ(records[0].size(), 64u + 0x8000 * 100);
  EXPECT_EQ(0, std::memcmp(v.rowBytes, oneBit.bytes.data(), oneBit.bytes.size()));
  EXPECT_EQ(records[0][records[0].size() - 1], 0);
  EXPECT_EQ(records[0][records[0].size() - 2], 0);
  kvdldump::ImageView w = View(records[1]);
  ASSERT_EQ(w.rows, 700u);
  for (std::uint32_t row = 0; row < 700; ++row)
    ASSERT_EQ(0, std::memcmp(w.rowBytes + row * 3000, colour.bytes.data() + (699 - row) * 3000, 3000)) << row;
}

// Rows that follow each other at the record's stride are lent to the page
// buffer rather than copied; the job's bytes are the same as for rows that
// must be copied (each row followed by padding), block for block: groups
// that go out in flushes during the record, a group still lent when the
// record ends, a last group that goes in what its neighbour's block leaves
// free, records after the picture in the last block's free end.
TEST_F(ImageRecordTest, LentRowsGoOutAsCopiedRowsDo) {
  struct Case {
    const char* name;
    std::uint32_t width, rows;  // 24-bit pixels
  };
  const Case cases[] = {
      {"nine groups, flushed on the way", 2000, 1500},
      {"three groups, the last in the second's block", 1000, 700},
      {"one group", 1000, 100},
      {"two groups, the first filling its block", 2048, 256},
  };
  auto job = [&](const Case& c, std::size_t padding) {
    TearDown();
    SetUp();
    out_.clear();
    pdev_->colorMachine = 1;
    pdev_->dmColor = 2;
    // The same rows either way, padding after each when asked.
    const std::size_t stride = c.width * 3;
    const Source rows(stride, c.rows);
    Source src(stride + padding, c.rows);
    for (std::uint32_t r = 0; r < c.rows; ++r)
      std::memcpy(&src.bytes[r * src.stride], &rows.bytes[r * stride], stride);
    BeginPage();
    EXPECT_NE(CmdAddImage(pdev_, Desc(4, nullptr, c.width, c.rows, src)), nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_NE(CmdAddClipReset(s_), nullptr);
    // The source's rows change once the record is laid out: nothing of the
    // record may read them later.
    std::fill(src.bytes.begin(), src.bytes.end(), 0xEE);
    EndPage();
    return out_;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.width * 3 % 4, 0u);  // rows of the record's stride
    const std::vector<std::uint8_t> lent = job(c, 0);
    ASSERT_TRUE(Decode().issues.empty()) << Joined(Decode().issues);
    const std::vector<std::uint8_t> copied = job(c, 8);
    ASSERT_EQ(lent.size(), copied.size());
    const auto diff = std::mismatch(lent.begin(), lent.end(), copied.begin());
    if (diff.first != lent.end()) {
      const std::size_t at = static_cast<std::size_t>(diff.first - lent.begin()) / 16 * 16;
      const std::size_t n = std::min<std::size_t>(64, lent.size() - at);
      ADD_FAILURE() << "jobs differ from byte " << (diff.first - lent.begin()) << "; lent:"
                    << HexDump(Bytes(lent.data() + at, n)) << "\ncopied:" << HexDump(Bytes(copied.data() + at, n));
    }
  }
}

// A group still lent when the record ends needs a block of its own: when
// none can be had, the record is taken back whole.
TEST_F(ImageRecordTest, LentRowsWithoutABlockToKeepThemTakeTheRecordBack) {
  // Three groups; the first stays lent to the end, and its block is the
  // third allocation (after the first lent group and the second group).
  Source src(3000, 700);
  pdev_->colorMachine = 1;
  pdev_->dmColor = 2;
  BeginPage();
  {
    plat::ScopedFault fault(plat::FaultPoint::GlobalAlloc, plat::FaultRule{3, 0, 0});
    EXPECT_EQ(CmdAddImage(pdev_, Desc(4, nullptr, 1000, 700, src)), nullptr);
  }
  EXPECT_FALSE(pdev_->flags & GrFlagOutputFailed);
  EndPage();
  // The page holds its start and end and nothing of the picture.
  EXPECT_TRUE(StrictRecords().empty()) << HexDump(out_);
}

TEST_F(ImageRecordTest, ImagesWithoutRowsOrWidth) {
  Source src(4, 1);
  const std::uint8_t palette[6] = {};
  BeginPage();
  EXPECT_EQ(CmdAddImage(pdev_, Desc(0, palette, 0, 1, src)), nullptr);
  ASSERT_NE(CmdAddImage(pdev_, Desc(0, palette, 10, 0, src)), nullptr);
  EndPage();
  auto records = StrictRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].size(), 64u);
}

TEST_F(ImageRecordTest, AFailedReservationLeavesNoPartOfTheImage) {
  // Header, a group of four 256 KiB rows, and a group of two after a flush,
  // which takes the first group's block back: two allocations in all, so a
  // third one failing never shows. A flush that fails to write cuts the
  // record after its header and first group were handed out.
  enum class Failing { HeaderBlock, FirstGroup, FlushWrite, Nothing };
  const std::uint8_t palette[6] = {};
  Source src(0x40000, 6);
  for (Failing failing : {Failing::HeaderBlock, Failing::FirstGroup, Failing::FlushWrite, Failing::Nothing}) {
    SCOPED_TRACE(static_cast<int>(failing));
    TearDown();
    SetUp();
    out_.clear();
    calls_.clear();
    shortAt_ = 0;
    BeginPage();
    FillFirstBlock();
    if (failing == Failing::FlushWrite) shortAt_ = calls_.size() + 1;
    std::uint8_t* image;
    {
      const std::uint64_t allocation = failing == Failing::HeaderBlock ? 1 : failing == Failing::FirstGroup ? 2 : 3;
      plat::ScopedFault fault(plat::FaultPoint::GlobalAlloc, plat::FaultRule{allocation, 0, 0});
      image = CmdAddImage(pdev_, Desc(0, palette, 0x40000 * 8, 6, src));
    }
    if (failing == Failing::Nothing) {
      // Nothing failed: the whole record is there.
      ASSERT_NE(image, nullptr);
      EndPage();
      auto records = StrictRecords();
      EXPECT_EQ(records.back().size(), 64u + 0x40000 * 6);
      continue;
    }
    EXPECT_EQ(image, nullptr);
    if (failing == Failing::FlushWrite) {
      // Part of the record had gone out with the flush.
      EXPECT_TRUE(pdev_->flags & GrFlagOutputFailed);
      EXPECT_EQ(s_->pendingBytes, 0u);
      continue;
    }
    EXPECT_FALSE(pdev_->flags & GrFlagOutputFailed);
    EndPage();
    auto records = StrictRecords();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back()[0], 0x37);
  }
}

TEST_F(ImageRecordTest, RowByRowImagesRollBackToo) {
  const std::uint8_t palette[6] = {};
  Source src(0x3000, 3);
  BeginPage();
  FillFirstBlock();
  {
    plat::ScopedFault fault(plat::FaultPoint::GlobalAlloc, plat::FaultRule{3, 0, 0});
    EXPECT_EQ(CmdAddImageRows(pdev_, Desc(0, palette, 0x3000 * 8, 3, src)), nullptr);
  }
  EndPage();
  auto records = StrictRecords();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back()[0], 0x37);
}

}  // namespace
}  // namespace kvdltest
