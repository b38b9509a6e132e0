// The outer records, their writer and the page buffer.
#include <gtest/gtest.h>

#include "platform/gdi/fault_plan.h"
#include "stream_fixture.h"

namespace kvdltest {
namespace {

using JobStreamTest = StreamTest;

// Gives the capacity of a block, from its first data byte to its end, however much of it is
// reserved. The tests use it to see which size a reservation was given.
std::uint32_t DataBytes(PageBlock* b) { return static_cast<std::uint32_t>(b->end - b->Data()); }

TEST_F(JobStreamTest, ReservationOfTheExactFreeSpaceTakesANewBlock) {
  // Leaves 4 bytes free in the first block. The next reservation of 4 would fit exactly, yet it
  // goes to a new block: one already in use must keep at least a byte to spare.
  ASSERT_NE(CmdReserve(s_, kPageBlockBytes - 4), nullptr);
  EXPECT_EQ(s_->current, &s_->firstBlock.block);
  std::uint8_t* p = CmdReserve(s_, 4);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(s_->current, &s_->firstBlock.block);
  EXPECT_EQ(p, s_->current->Data());
  EXPECT_EQ(DataBytes(s_->current), kPageBlockBytes);
  // (kPageBlockBytes - 4) + 4: pending counts the bytes reserved, so the 4 bytes left unused at
  // the end of the first block are not in it.
  EXPECT_EQ(s_->pendingBytes, kPageBlockBytes);
  EXPECT_EQ(s_->recordCount, 2);
}

// A new block's size is the reservation rounded up to a multiple of 10240: 25000 becomes 3 x 10240
// = 30720 and 10241 becomes 20480, while 10240 and 20480 stay as they are. The reset before each
// case keeps the room left by the previous one from serving the next.
TEST_F(JobStreamTest, BlocksGrowInStepsToFitOneReservation) {
  struct Case {
    std::size_t n;
    std::uint32_t block;
  } cases[] = {{25000, 30720}, {10240, 10240}, {10241, 20480}, {20480, 20480}};
  for (const Case& c : cases) {
    CmdResetPageBuffer(s_);
    ASSERT_NE(CmdReserve(s_, c.n), nullptr) << c.n;
    // A fresh block may be filled exactly.
    EXPECT_EQ(DataBytes(s_->current), c.block) << c.n;
  }
}

// Reads the outer records of out_: (tag, length) each.
std::vector<std::pair<std::uint8_t, std::uint32_t>> Outer(const std::vector<std::uint8_t>& out) {
  std::vector<std::pair<std::uint8_t, std::uint32_t>> recs;
  // Steps from header to header: the tag is byte 0, the length bytes 4 to 7, and the next header
  // lies 8 + length further on. The loop condition keeps the header reads inside the buffer.
  for (std::size_t at = 0; at + 8 <= out.size();) {
    std::uint32_t len;
    std::memcpy(&len, &out[at + 4], 4);
    recs.emplace_back(out[at], len);
    at += 8 + len;
  }
  return recs;
}

TEST_F(JobStreamTest, MoreThanOneMebibytePendingIsWrittenBeforeTheNextBlock) {
  ASSERT_NE(CmdReserve(s_, 10236), nullptr);
  // Brings the pending bytes to 0x100001, one above the limit, and still nothing is written. The
  // limit is tested against what is pending when another block is needed, and at this call that
  // was 10236.
  ASSERT_NE(CmdReserve(s_, 0x100000 - 10236 + 1), nullptr);
  EXPECT_TRUE(out_.empty());
  ASSERT_NE(CmdReserve(s_, 40000), nullptr);
  using R = std::vector<std::pair<std::uint8_t, std::uint32_t>>;
  // Each block goes out as one 0xF5 record whose length is the bytes reserved in it, not its
  // capacity.
  EXPECT_EQ(Outer(out_), (R{{0xF5, 10236}, {0xF5, 0x100000 - 10236 + 1}}));
  EXPECT_EQ(s_->pendingBytes, 40000u);
  // The emptied first block goes out as an empty record ahead of the new one.
  out_.clear();
  ASSERT_TRUE(CmdFlushPageBuffer(s_));
  EXPECT_EQ(Outer(out_), (R{{0xF5, 0}, {0xF5, 40000}}));
  EXPECT_EQ(s_->head, &s_->firstBlock.block);
  EXPECT_EQ(s_->firstBlock.block.next, nullptr);
  out_.clear();
  // With nothing pending a flush succeeds and writes no record at all, not even an empty one for
  // the first block.
  EXPECT_TRUE(CmdFlushPageBuffer(s_));
  EXPECT_TRUE(out_.empty());
}

TEST_F(JobStreamTest, BlocksOfOneStepAreReusedAfterAFlush) {
  // The first block, three blocks of one step and a larger one; after the
  // flush the first block and the three spares serve new reservations
  // without memory from the system.
  for (std::size_t n : {8000, 8000, 8000, 8000, 15000}) ASSERT_NE(CmdReserve(s_, n), nullptr);
  ASSERT_TRUE(CmdFlushPageBuffer(s_));
  // A block of 10240 holds one reservation of 8000, as the 2240 left cannot take another. The four
  // reservations therefore use the first block and three more. The 20480 block made for 15000 is
  // not counted here.
  EXPECT_EQ(s_->spareCount, 3u);
  plat::ScopedFault fault(plat::FaultPoint::GlobalAlloc, plat::FaultRule{0, 1, 0});
  for (int i = 0; i < 4; ++i) ASSERT_NE(CmdReserve(s_, 8000), nullptr) << i;
  EXPECT_EQ(s_->spareCount, 0u);
  // First block and spares are used up, so this reservation has to allocate and meets the fault.
  // The four before it succeeded under the same fault, which shows they asked for no memory.
  EXPECT_EQ(CmdReserve(s_, 8000), nullptr);
}

TEST_F(JobStreamTest, LargerBlocksAreReusedAfterAFlushWithTheSameLayout) {
  // Two large blocks go back as spares; afterwards a reservation of either
  // size, or a smaller one, takes one without memory from the system and
  // shows only its own rounded size, so what follows lands as in a new one.
  ASSERT_NE(CmdReserve(s_, 10236), nullptr);
  ASSERT_NE(CmdReserve(s_, 600000), nullptr);
  // The 604160 block has only 4160 bytes left, so this takes a block of its own, 49 x 10240 =
  // 501760.
  ASSERT_NE(CmdReserve(s_, 500000), nullptr);
  ASSERT_TRUE(CmdFlushPageBuffer(s_));
  EXPECT_EQ(s_->spareLargeBytes, 604160u + 501760u);
  plat::ScopedFault fault(plat::FaultPoint::GlobalAlloc, plat::FaultRule{0, 1, 0});
  ASSERT_NE(CmdReserve(s_, 10236), nullptr);
  // Has to take the 501760 spare. Had it taken the 604160 one, the later reservation of 600000
  // would find no spare large enough and would fail under the fault.
  ASSERT_NE(CmdReserve(s_, 30000), nullptr);
  EXPECT_EQ(DataBytes(s_->current), 30720u);
  ASSERT_NE(CmdReserve(s_, 20), nullptr);
  ASSERT_NE(CmdReserve(s_, 600000), nullptr);
  EXPECT_EQ(DataBytes(s_->current), 604160u);
  // Both were taken: a third large block needs new memory.
  EXPECT_EQ(s_->spareLargeBytes, 0u);
  // The current block has 604160 - 600000 = 4160 bytes left and no large spare remains, so this
  // fails. It must leave nothing behind: the flush below writes just the three filled blocks.
  EXPECT_EQ(CmdReserve(s_, 20000), nullptr);
  out_.clear();
  ASSERT_TRUE(CmdFlushPageBuffer(s_));
  using R = std::vector<std::pair<std::uint8_t, std::uint32_t>>;
  // 30020 is the 30000 and the 20 together, since both lie in the block that showed 30720 bytes.
  EXPECT_EQ(Outer(out_), (R{{0xF5, 10236}, {0xF5, 30020}, {0xF5, 600000}}));
}

TEST_F(JobStreamTest, PassThroughWritesNoPageBlockOnPageOne) {
  pdev_->passThrough = 1;
  for (int page : {1, 2}) {
    pdev_->pageCount = page;
    out_.clear();
    ASSERT_NE(CmdAddPageEnd(s_), nullptr);
    EXPECT_TRUE(CmdFlushPageBuffer(s_));
    // On page two the 12 bytes are the outer header of 8 and the page end record of 4. On page one
    // the flush still succeeds and still empties the buffer, but writes nothing.
    EXPECT_EQ(out_.size(), page == 1 ? 0u : 12u) << page;
    EXPECT_EQ(s_->pendingBytes, 0u);
  }
}

TEST_F(JobStreamTest, PageBlockGoldenBytesHeaderAndBlockAreTwoWrites) {
  ASSERT_NE(CmdAddClipRect(s_, RECTL{1, 2, 0x300, -1}), nullptr);
  ASSERT_NE(CmdAddRop3(s_, 0xF0), nullptr);
  ASSERT_TRUE(CmdFlushPageBuffer(s_));
  const std::vector<std::uint8_t> golden = {
      0xF5, 0, 0, 0, 28, 0, 0, 0,                                        // header
      0x10, 0, 5, 0, 24, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 0,  // clip rectangle
      0xFF, 0xFF, 0xFF, 0xFF,                                            //
      0x31, 0xCC, 0, 0};                                                 // ROP
  EXPECT_EQ(out_, golden) << HexDump(out_);
  // The two drawing records, 24 + 4 bytes, leave in a single write because they share a block; the
  // outer header is written on its own before them.
  EXPECT_EQ(calls_, (std::vector<DWORD>{8, 28}));
}

TEST_F(JobStreamTest, ShortWriteLatchesOutputFailed) {
  std::vector<std::uint8_t> bytes(5000, 0x41);
  shortAt_ = 1;
  EXPECT_EQ(SplWriteBytes(s_, bytes.data(), bytes.size()), 0);
  // 5000 bytes would take pieces of 4096 and 904. After the first one comes up short, the second
  // is not attempted.
  EXPECT_EQ(calls_, (std::vector<DWORD>{4096}));
  EXPECT_TRUE(pdev_->flags & GrFlagOutputFailed);
}

// Bytes without an output would be lost while the job reports success.
TEST_F(JobStreamTest, WithoutAnOutputAWriteFailsAndLatches) {
  s_->outputModule = nullptr;
  std::uint8_t b[3] = {};
  EXPECT_EQ(SplWriteBytes(s_, b, 3), 0);
  EXPECT_TRUE(calls_.empty());
  EXPECT_TRUE(pdev_->flags & GrFlagOutputFailed);
}

// A producer of text: the length it measures, and the length it fills.
struct TextPlan {
  std::uint32_t measure = 0;
  std::uint32_t fill = 0;
  int measureResult = 0;
};
// PlannedText reads its plan from here, as none of its parameters carries one. Each test sets all
// three fields before use, so nothing is left over from another test.
TextPlan textPlan;
// Called twice for one record: with a null buffer it reports the length to expect, then it fills
// the buffer and reports the length again.
int PlannedText(SettingsContext*, std::uint32_t capacity, char* buffer, std::uint32_t* length) {
  if (!buffer) {
    *length = textPlan.measure;
    return textPlan.measureResult;
  }
  // Copies no more than the capacity but reports the planned length, so a plan longer than
  // measured shows up in the length without running over the buffer.
  std::uint32_t n = textPlan.fill < capacity ? textPlan.fill : capacity;
  std::memset(buffer, 'x', n);
  *length = textPlan.fill;
  return 0;
}

TEST_F(JobStreamTest, TextRecordGoesOutInPiecesOf4096) {
  textPlan = {10000, 10000, 0};
  ASSERT_TRUE(SplWriteTextRecord(s_, nullptr, GrTag::JobStart, &PlannedText));
  // The 8 header bytes travel with the text here: 8 + 10000 = 10008 = 4096 + 4096 + 1816. The
  // length in the header counts the text alone, 10000 = 0x2710.
  EXPECT_EQ(calls_, (std::vector<DWORD>{4096, 4096, 1816}));
  ASSERT_EQ(out_.size(), 10008u);
  EXPECT_EQ(Bytes(out_.data(), 8), (std::vector<std::uint8_t>{0xF3, 0, 0, 0, 0x10, 0x27, 0, 0}));
  EXPECT_EQ(out_.back(), 'x');
}

TEST_F(JobStreamTest, TextRecordFailuresWriteNothing) {
  const TextPlan cases[] = {
      {10, 10, -1},                   // measuring fails
      {10, 9, 0},                     // fill shorter than measured
      {10, 11, 0},                    // fill longer than measured
      {(16u << 20) + 1, 0, 0},        // above 16 MiB
  };
  for (const TextPlan& c : cases) {
    textPlan = c;
    EXPECT_EQ(SplWriteTextRecord(s_, nullptr, GrTag::PageEnd, &PlannedText), 0) << c.measure << " " << c.fill;
  }
  EXPECT_TRUE(out_.empty());
  // These failures come before any output, so the stream is still whole and the flag stays clear,
  // unlike after a short write.
  EXPECT_FALSE(pdev_->flags & GrFlagOutputFailed);
}

TEST_F(JobStreamTest, PageStartIsFollowedByTheEmptyRecord) {
  textPlan = {3, 3, 0};
  ASSERT_TRUE(SplWriteJobStart(s_, nullptr, &PlannedText));
  ASSERT_TRUE(SplWritePageStart(s_, nullptr, &PlannedText));
  ASSERT_TRUE(SplWritePageEnd(s_, nullptr, &PlannedText));
  const std::vector<std::uint8_t> golden = {0xF3, 0, 0, 0, 3, 0, 0, 0, 'x', 'x', 'x',  //
                                            0xF4, 0, 0, 0, 3, 0, 0, 0, 'x', 'x', 'x',  //
                                            0xF0, 0, 0, 0, 0, 0, 0, 0,                 //
                                            0xF1, 0, 0, 0, 3, 0, 0, 0, 'x', 'x', 'x'};
  EXPECT_EQ(out_, golden) << HexDump(out_);
}

TEST_F(JobStreamTest, TrimGivesBackTheUnusedTailRoundedUp) {
  ASSERT_NE(CmdAddPageEnd(s_), nullptr);
  std::uint8_t* p = CmdReservePath(s_, 2);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(s_->current->cur, p + 120);
  CmdTrimRecord(s_, p + 45);
  EXPECT_EQ(s_->current->cur, p + 48);
  // 4 + 120: trimming moves the block's write position back from p + 120 to p + 48 but leaves the
  // pending count as reserved. After a trim the count is an upper bound.
  EXPECT_EQ(s_->pendingBytes, 124u);
}

TEST_F(JobStreamTest, RollbackReturnsToTheMarkAndFreesNewBlocks) {
  ASSERT_NE(CmdAddPageEnd(s_), nullptr);
  // Taken inside the first block after 4 bytes. The 8000 that follow still fit there and the 30000
  // need a new block, so the rollback has to undo both a position and a block.
  CmdMarkPoint mark = CmdMark(s_);
  ASSERT_NE(CmdReserve(s_, 8000), nullptr);
  ASSERT_NE(CmdReserve(s_, 30000), nullptr);
  EXPECT_EQ(CmdRollback(s_, mark), 1);
  EXPECT_EQ(s_->current, &s_->firstBlock.block);
  EXPECT_EQ(s_->firstBlock.block.next, nullptr);
  EXPECT_EQ(s_->pendingBytes, 4u);
  EXPECT_EQ(s_->recordCount, 1);
  ASSERT_TRUE(CmdFlushPageBuffer(s_));
  EXPECT_EQ(out_, (std::vector<std::uint8_t>{0xF5, 0, 0, 0, 4, 0, 0, 0, 0x61, 0, 0, 0})) << HexDump(out_);
}

TEST_F(JobStreamTest, RollbackAfterAFlushLatchesOutputFailedAndDropsTheRest) {
  ASSERT_NE(CmdReserve(s_, 0x100000 + 1), nullptr);
  CmdMarkPoint mark = CmdMark(s_);
  ASSERT_NE(CmdReserve(s_, 20000), nullptr);  // flushes first
  EXPECT_FALSE(out_.empty());
  // The bytes ahead of the mark have already been written, so the position it names no longer
  // exists. The rollback answers 0 and empties the buffer instead of restoring it.
  EXPECT_EQ(CmdRollback(s_, mark), 0);
  EXPECT_TRUE(pdev_->flags & GrFlagOutputFailed);
  EXPECT_EQ(s_->pendingBytes, 0u);
  EXPECT_EQ(s_->firstBlock.block.next, nullptr);
}

}  // namespace
}  // namespace kvdltest
