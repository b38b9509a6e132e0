// Drawing, attribute and page records, each decoded strictly by kvdldump.
#include <gtest/gtest.h>

#include <functional>

#include "stream_fixture.h"

namespace kvdltest {
namespace {

using PageRecordTest = StreamTest;

struct RecordCase {
  const char* name;
  // Run between BeginPage and EndPage. It returns the reserved record, or null, which stops the
  // test before the lists of records can get out of step.
  std::function<std::uint8_t*(GrOutputStream*)> build;
  std::vector<std::uint8_t> golden;
};

TEST_F(PageRecordTest, FixedAndColourRecordsDecodeToTheirGoldenBytes) {
  // The third value goes out first, low byte first: 0x123456 becomes 56 34 12. A second colour
  // adds 0x08 to the flags and a third 0x10, and the length is 4 + 3 for each colour, rounded up
  // to 4: 7 to 8, 10 to 12, 13 to 16.
  GrColorState one{1, 0, 0x123456, 0, 0, 0, 0};
  GrColorState two{2, 0xABCDEF, 0x010203, 0, 0, 2, 1};
  GrColorState three{2, 0x0A0B0C, 0x010203, 0x112233, 1, 1, 0};
  // Sends a third colour without a second. The value 0x0A0B0C is set but must not appear, as the
  // leading 1 leaves it out.
  GrColorState firstAndThird{1, 0x0A0B0C, 0x010203, 0x112233, 1, 0, 0};
  RECTL r{10, 20, 30, 40};
  RECTL r2{-1, 0, 1, 2};
  // A fill rectangle always has room for two, 8 + 16 + 16 = 40 bytes, with zeros when there is no
  // second. A clip rectangle stops after the first, at 24, even when a second is passed.
  const RecordCase cases[] = {
      {"fill rect", [&](GrOutputStream* s) { return CmdAddRect(s, kGrRectFill, r, &r2); },
       {0x10, 0, 1, 0, 40, 0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 40, 0, 0, 0,
        0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}},
      {"rect without second", [&](GrOutputStream* s) { return CmdAddRect(s, kGrRectFill, r, nullptr); },
       {0x10, 0, 1, 0, 40, 0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 40, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"clip kind 6", [&](GrOutputStream* s) { return CmdAddRect(s, kGrRectClip2, r, &r2); },
       {0x10, 0, 6, 0, 24, 0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 40, 0, 0, 0}},
      {"colour of one", [&](GrOutputStream* s) { return CmdAddColor(s, one); },
       {0x30, 8, 0x01, 0, 0x56, 0x34, 0x12, 0}},
      {"colour of two, text, host matched", [&](GrOutputStream* s) { return CmdAddColor(s, two); },
       {0x30, 12, 0xC9, 0, 0x03, 0x02, 0x01, 0xEF, 0xCD, 0xAB, 0, 0}},
      {"colour of three", [&](GrOutputStream* s) { return CmdAddColor(s, three); },
       {0x30, 16, 0x19, 0, 0x03, 0x02, 0x01, 0x0C, 0x0B, 0x0A, 0x33, 0x22, 0x11, 0, 0, 0}},
      {"colour first and third", [&](GrOutputStream* s) { return CmdAddColor(s, firstAndThird); },
       {0x30, 12, 0x11, 0, 0x03, 0x02, 0x01, 0x33, 0x22, 0x11, 0, 0}},
      {"rop pattern copy", [](GrOutputStream* s) { return CmdAddRop3(s, 0xF0); }, {0x31, 0xCC, 0, 0}},
      {"rop", [](GrOutputStream* s) { return CmdAddRop3(s, 0x66); }, {0x31, 0x66, 0, 0}},
      {"mix", [](GrOutputStream* s) { return CmdAddMix(s, 0x22); }, {0x32, 0x22, 0, 0}},
      {"line width", [](GrOutputStream* s) { return CmdAddLineWidth(s, 3, 0x102, 0xF0F0F0F0); },
       {0x33, 3, 0x02, 0x01, 0xF0, 0xF0, 0xF0, 0xF0}},
      {"dash offset", [](GrOutputStream* s) { return CmdAddLineStyleStep(s, 7); }, {0x34, 7, 0, 0}},
      {"line cap", [](GrOutputStream* s) { return CmdAddLineCap(s, 2); }, {0x35, 2, 0, 0}},
      {"line join", [](GrOutputStream* s) { return CmdAddLineJoin(s, 2, 1152); }, {0x36, 2, 0, 0, 0x80, 0x04, 0, 0}},
      {"clip reset", [](GrOutputStream* s) { return CmdAddClipReset(s); }, {0x37, 0, 0, 0}},
  };
  BeginPage();
  for (const RecordCase& c : cases) ASSERT_NE(c.build(s_), nullptr) << c.name;
  EndPage();
  auto records = StrictRecords();
  // StrictRecords leaves out the 0x60 and 0x61 records that BeginPage and EndPage add, so record i
  // belongs to case i.
  ASSERT_EQ(records.size(), std::size(cases));
  for (std::size_t i = 0; i < records.size(); ++i)
    EXPECT_EQ(records[i], cases[i].golden) << cases[i].name << HexDump(records[i]);
}

TEST_F(PageRecordTest, PageStartCarriesTheSizeAndResolution) {
  BeginPage();
  EndPage();
  Decoded d = Decode();
  ASSERT_TRUE(d.issues.empty()) << Joined(d.issues);
  ASSERT_EQ(d.records.size(), 2u);
  // Two 32-bit sizes, 0x1298 = 4760 and 0x1A9E = 6814, then two 16-bit resolutions of 0x0258 =
  // 600.
  EXPECT_EQ(d.records[0], (std::vector<std::uint8_t>{0x60, 0, 0, 0, 0x98, 0x12, 0, 0, 0x9E, 0x1A, 0, 0, 0x58, 0x02,
                                                      0x58, 0x02}))
      << HexDump(d.records[0]);
  EXPECT_EQ(d.records[1], (std::vector<std::uint8_t>{0x61, 0, 0, 0}));
}

TEST_F(PageRecordTest, MixTableIsThePrintersBytes) {
  // Valid mixes run from 1 to 16; 0, 17 and the largest value check that anything outside becomes
  // 0xCC, the same as R2_COPYPEN (13). R2_BLACK (1) gives 0xFF and R2_WHITE (16) gives 0x00, the
  // reverse of GDI's BLACKNESS and WHITENESS codes.
  const std::pair<std::uint32_t, std::uint8_t> cases[] = {{0, 0xCC},  {1, 0xFF},  {2, 0x11},  {9, 0x88},
                                                          {13, 0xCC}, {15, 0xEE}, {16, 0x00}, {17, 0xCC},
                                                          {0xFFFFFFFF, 0xCC}};
  for (auto [mix, rop] : cases) EXPECT_EQ(CmdMixToRop3(mix), rop) << mix;
}

// A brush record with its pattern bytes behind it.
struct BrushWithPattern {
  GrBrush brush;
  std::uint8_t pattern[64 * 64 * 3];
};

TEST_F(PageRecordTest, BrushPatternsBySizeAndDepth) {
  static BrushWithPattern b;
  // As 7 is odd, the byte values repeat only after 256 bytes, so a pattern copied from a slightly
  // wrong offset fails the comparison.
  for (std::size_t i = 0; i < sizeof b.pattern; ++i) b.pattern[i] = static_cast<std::uint8_t>(i * 7);
  // The length is 8 plus the pattern: 32 x 32 / 8 = 128 gives 136, and 64 x 64 x 3 = 12288 gives
  // 12296. In the flags 0x80 marks a pattern, 0x40 host matching and 0x01 a depth of 24 bits,
  // which follows the depth and not the kind.
  struct Case {
    std::uint16_t kind, bits, size;
    std::uint32_t host;
    std::size_t length;
    std::uint8_t flags, sizeByte;
  } cases[] = {
      {0, 1, 32, 0, 8, 0x00, 32},         // solid
      {2, 1, 32, 1, 136, 0xC0, 32},       // one bit, host matched
      {3, 1, 16, 0, 40, 0x80, 16},        // 24-bit kind with a one-bit pattern
      {3, 24, 64, 0, 12296, 0x81, 64},    // 64 × 64 24 bits
      {3, 24, 32, 0, 3080, 0x81, 32},
      {2, 1, 8, 0, 16, 0x80, 0},          // another size
  };
  BeginPage();
  for (const Case& c : cases) {
    b.brush = GrBrush{c.kind, 3, 4, 0, 0xFFFFFF, c.bits, c.size, c.host};
    ASSERT_NE(CmdAddBrushPattern(s_, b.brush), nullptr) << c.kind << "/" << c.bits;
  }
  EndPage();
  auto records = StrictRecords();
  ASSERT_EQ(records.size(), std::size(cases));
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Case& c = cases[i];
    const auto& r = records[i];
    ASSERT_EQ(r.size(), c.length) << i;
    EXPECT_EQ(Bytes(r.data(), 4), (std::vector<std::uint8_t>{0x40, c.flags, c.sizeByte, 1})) << i;
    std::size_t n = c.length - 8;
    // The pattern's length is a 16-bit value at byte 4 and the pattern starts at byte 6. Two zero
    // bytes close the record, which makes 6 + n + 2.
    EXPECT_EQ(r[4] | r[5] << 8, static_cast<int>(n)) << i;
    EXPECT_EQ(0, std::memcmp(r.data() + 6, b.pattern, n)) << i;
    EXPECT_EQ(r[6 + n], 0);
    EXPECT_EQ(r[7 + n], 0);
  }
  // Kinds and depths without a record.
  for (auto [kind, bits] : {std::pair{1, 1}, {2, 24}, {3, 8}}) {
    b.brush = GrBrush{static_cast<std::uint16_t>(kind), 0, 0, 0, 0, static_cast<std::uint16_t>(bits), 32, 0};
    EXPECT_EQ(CmdAddBrushPattern(s_, b.brush), nullptr) << kind << "/" << bits;
  }
}

TEST_F(PageRecordTest, SpanListsOf16And32BitEntries) {
  const GrSpan spans[] = {{5, 1, 9}, {6, 2, 8}, {7, 3, 7}};
  BeginPage();
  ASSERT_NE(CmdAddRectList(s_, 0x02, RECTL{0, 0, 100, 100}, spans, 3), nullptr);
  ASSERT_NE(CmdAddRectList(s_, 0x04, RECTL{0, 0, 100, 100}, spans, 1), nullptr);
  // A bound of 0x8000 does not fit a signed 16-bit value, so the entries take 12 bytes instead of
  // 6 and the kind gains 0x10, 0x0C becoming 0x1C. The bounds decide this, not the spans, whose
  // values are as small as before.
  ASSERT_NE(CmdAddRectList(s_, 0x0C, RECTL{0, 0x8000, 100, 0x8010}, spans, 2), nullptr);
  EndPage();
  auto records = StrictRecords();
  ASSERT_EQ(records.size(), 3u);
  // The head is 24 bytes, 8 and the bounds, and three entries of 6 make 42, padded with two zeros
  // to 44.
  const std::vector<std::uint8_t> first = {0x13, 0, 0x02, 0, 44, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0,
                                           100, 0, 0, 0, 5, 0, 1, 0, 9, 0, 6, 0, 2, 0, 8, 0, 7, 0, 3, 0, 7, 0, 0, 0};
  EXPECT_EQ(records[0], first) << HexDump(records[0]);
  EXPECT_EQ(records[1].size(), 32u);  // 24 + 6, rounded up
  EXPECT_EQ(records[2].size(), 48u);  // 24 + 2 × 12
  EXPECT_EQ(records[2][2], 0x1C);
  // The count must be refused before the list is read, as the array behind it holds three spans.
  EXPECT_EQ(CmdAddRectList(s_, 0x0A, RECTL{}, spans, kGrMaxSpans + 1), nullptr);
}

TEST_F(PageRecordTest, PathOfLinesAndCurvesTrimmedToItsLength) {
  BeginPage();
  // Two subpaths: a closed triangle of lines, then one curve.
  std::uint8_t* p = CmdReservePath(s_, 3);
  ASSERT_NE(p, nullptr);
  // The 28 bytes of the head are skipped and written last, because the length is known only once
  // the points are in place.
  std::uint8_t* q = p + 28;
  auto put = [&q](std::int32_t v) {
    std::memcpy(q, &v, 4);
    q += 4;
  };
  // A subpath opens with its number of segments and its start point, 12 bytes. Each line then
  // takes 12 more and a curve 28.
  put(2), put(0), put(0);
  q = CmdAddLinePoints(q, POINTFIX{160, 0});
  q = CmdAddLinePoints(q, POINTFIX{0, 160});
  put(1), put(16), put(16);
  const POINTFIX curve[3] = {{32, 16}, {48, 32}, {64, 64}};
  q = CmdAddCurvePoints(q, curve);
  // 6 + 7 + 3 + 3 + 1 = 20, which is also the number of 32-bit words from the weight to the end of
  // the record: (104 - 24) / 4.
  const std::int32_t weight = 3 * 2 + 7 * 1 + 3 * 1 + 3 + 1;
  std::uint8_t head[28] = {0x11, 0, 1 + 0x08 + 0x10, 0};
  std::uint32_t length = static_cast<std::uint32_t>(q - p);
  std::memcpy(head + 4, &length, 4);
  // The bounds are in whole units while the points stay in 28.4: 160 / 16 = 10.
  const std::int32_t bounds[4] = {0, 0, 10, 10};
  std::memcpy(head + 8, bounds, 16);
  std::memcpy(head + 24, &weight, 4);
  std::memcpy(p, head, 28);
  CmdTrimRecord(s_, q);
  EndPage();
  auto records = StrictRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].size(), 28u + 12 + 24 + 12 + 28);
}

}  // namespace
}  // namespace kvdltest
