// Font, text and glyph records, decoded strictly by kvdldump.
#include <gtest/gtest.h>

#include "stream_fixture.h"

namespace kvdltest {
namespace {

using TextRecordTest = StreamTest;

// Zeroes the descriptor first and copies at most one byte less than the face field holds, so a
// short or cut name stays terminated and untouched fields read as zero. Height 50 and width 25
// differ so that swapping them would show in the expected bytes.
GrFontDesc Font(const char* face, std::uint8_t mode) {
  GrFontDesc f{};
  std::strncpy(f.faceName, face, sizeof f.faceName - 1);
  f.mode = mode;
  f.charset = 0x80;
  f.pitchAndFamily = 0x31;
  f.weight = 700;
  f.escapement = 90;
  f.height = 50;
  f.width = 25;
  f.defaultChar = 0x20;
  f.glyphMode = 2;
  return f;
}

TEST_F(TextRecordTest, FontRecordsTakeTheFaceInTwoByteSteps) {
  GrFontDesc f = Font("Arial", 2);
  f.italic = 1;
  GrFontDesc g = Font("Arial", 5);
  g.glyphMode = 3;
  g.bold = g.boldCopy = 1;
  g.vertical = 1;
  GrFontDesc full = Font("", 4);
  // Overwrites the terminator that Font leaves, so the name's length has to come from the size of
  // the field.
  std::memset(full.faceName, 'W', sizeof full.faceName);  // no terminator in the field
  BeginPage();
  ASSERT_NE(CmdAddFont(s_, f), nullptr);
  ASSERT_NE(CmdAddDownloadFont(s_, g), nullptr);
  ASSERT_NE(CmdAddFont(s_, full), nullptr);
  EndPage();
  auto records = StrictRecords();
  ASSERT_EQ(records.size(), 3u);
  // Fixed fields take 24 bytes. The 5 bytes of Arial are zero-filled to 8, giving 32, the value
  // stored at offset 14. Weight 700 is 0x02BC, low byte first.
  const std::vector<std::uint8_t> font = {0x50, 0,    0x80, 0x31, 0x09, 0, 0xBC, 0x02, 90,  0,   25,
                                          0,    50,   0,    32,   0,    0, 0,    0,    0,   0,   0,
                                          0x20, 0,    'A',  'r',  'i',  'a', 'l',  0,    0,   0};
  EXPECT_EQ(records[0], font) << HexDump(records[0]);
  // Charset and pitch sit one byte earlier than in the 0x50 record, and the name starts at offset
  // 32. 32 + 5 rounds up to 40, again stored at offset 14.
  const std::vector<std::uint8_t> download = {0x56, 0x80, 0x31, 0,   0xF2, 0x20, 0xBC, 0x02, 90,  0,
                                              25,   0,    50,   0,   40,   0,    0,    0,    0,   0,
                                              0,    0,    0x20, 0,   0,    0,    0,    0,    0,   0,
                                              0,    0,    'A',  'r', 'i',  'a',  'l',  0,    0,   0};
  EXPECT_EQ(records[1], download) << HexDump(records[1]);
  // 260 + 28 = 288 is already a multiple of four. The same formula with 2 or 3 in place of 130
  // gives 32, the size of the Arial record.
  EXPECT_EQ(records[2].size(), (2u * 130 + 28) & ~3u);
}

TEST_F(TextRecordTest, TextAndGlyphStrings) {
  const RECTL bounds{1, 2, 3, 4};
  const std::uint8_t outline[5] = {1, 2, 3, 4, 5};
  const std::uint16_t glyphs[3] = {0x41, 0x42, 0x43};
  const std::int16_t advances[3] = {10, -11, 12};
  BeginPage();
  ASSERT_NE(CmdAddTextPosition(s_, bounds, POINTL{5, 6}, 3), nullptr);
  ASSERT_NE(CmdAddOutlineText(s_, bounds, POINTL{5, 6}, 3, outline, sizeof outline), nullptr);
  ASSERT_NE(CmdAddGlyphString(s_, bounds, POINTL{5, 6}, glyphs, 3, advances, false), nullptr);
  ASSERT_NE(CmdAddGlyphString(s_, bounds, POINTL{5, 6}, glyphs, 3, advances, true), nullptr);
  EndPage();
  auto records = StrictRecords();
  ASSERT_EQ(records.size(), 4u);
  // Size 36 at offset 4, then the four bounds, the point and the last argument, each as 32 bits
  // with the low byte first.
  std::vector<std::uint8_t> head = {0x51, 0, 0, 0, 36, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0,
                                    0,    0, 4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 3, 0, 0, 0};
  EXPECT_EQ(records[0], head) << HexDump(records[0]);
  // 36 + 5 = 41 rounds up to 44, which leaves three zero bytes after the outline data.
  EXPECT_EQ(records[1].size(), 44u);
  EXPECT_EQ(records[1][2], 1);
  EXPECT_EQ(Bytes(records[1].data() + 36, 8), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 0, 0, 0}));
  EXPECT_EQ(records[2].size(), 36u + 8);
  // With false, just the first advance is stored, ahead of the three glyph codes: 2 + 3 × 2 = 8
  // bytes.
  EXPECT_EQ(Bytes(records[2].data() + 36, 8), (std::vector<std::uint8_t>{10, 0, 0x41, 0, 0x42, 0, 0x43, 0}));
  EXPECT_EQ(records[3].size(), 36u + 12);
  EXPECT_EQ(records[3][2], 0x80);
  // With true, all three advances precede the codes: 6 + 6 = 12 bytes. As a 16-bit value -11 is
  // 0xFFF5, hence 0xF5, 0xFF.
  EXPECT_EQ(Bytes(records[3].data() + 36, 12),
            (std::vector<std::uint8_t>{10, 0, 0xF5, 0xFF, 12, 0, 0x41, 0, 0x42, 0, 0x43, 0}));
}

TEST_F(TextRecordTest, GlyphImagesDefinitionsAndRuns) {
  // A 10 × 3 glyph: rows of two bytes.
  const std::uint8_t bits[6] = {0xFF, 0xC0, 0x80, 0x40, 0xFF, 0xC0};
  GrGlyphBitmap glyph{0x08, 0x41, 10, 3, bits, 6, 0};
  GrGlyphBitmap held = glyph;
  held.flags |= kGrGlyphHeld;
  GrGlyphBitmap other{0x08, 0x42, 10, 3, bits, 6, 0};
  // Matches the 10 × 3 glyph placed at the point plus its offset: the top is 60 - 10 = 50, and the
  // far corner is 110, 53.
  const RECTL box{100, 50, 110, 53};
  const GrGlyphRunEntry run[2] = {{0, 0, 0x41}, {12, 0, 0x42}};
  BeginPage();
  ASSERT_NE(CmdAddGlyphImage(s_, true, glyph, box, POINTL{100, 60}, POINTL{0, -10}), nullptr);
  ASSERT_NE(CmdAddGlyphImage(s_, true, held, box, POINTL{100, 60}, POINTL{0, -10}), nullptr);
  ASSERT_NE(CmdAddGlyphImage(s_, false, glyph, box, POINTL{100, 60}, POINTL{0, -10}), nullptr);
  ASSERT_NE(CmdAddGlyphDef(s_, other), nullptr);
  ASSERT_NE(CmdAddGlyphRun(s_, 0x08, box, POINTL{100, 60}, run, 2), nullptr);
  GrGlyphBitmap empty = other;
  // A definition without bits is refused. The call is made while the page is open, so a record
  // written by mistake would make the count below six.
  empty.byteCount = 0;
  EXPECT_EQ(CmdAddGlyphDef(s_, empty), nullptr);
  EndPage();
  auto records = StrictRecords();
  ASSERT_EQ(records.size(), 5u);
  // The header is 64 bytes, and the 64 at offset 32 equals the position where the bits begin. Six
  // bytes of bits are padded to eight, for 72 in total.
  const std::vector<std::uint8_t> image = {
      0x53, 0,    0x08, 0, 72, 0,    0,    0,    100,  0, 0, 0, 50, 0, 0, 0, 110, 0,   0,   0, 53,  0,
      0,    0,    100,  0, 0,  0,    60,   0,    0,    0, 64, 0, 0, 0, 0,  0, 0,   0,   0xF6, 0xFF, 0xFF, 0xFF,
      10,   0,    0,    0, 3,  0,    0,    0,    6,    0, 0, 0, 0,  0, 0, 0, 0x41, 0, 0,   0,
      0xFF, 0xC0, 0x80, 0x40, 0xFF, 0xC0, 0, 0};
  EXPECT_EQ(records[0], image) << HexDump(records[0]);
  // The held glyph is the 64-byte header alone, with no bits after it.
  EXPECT_EQ(records[1].size(), 64u);
  EXPECT_EQ(records[1][2], 0x48);
  EXPECT_EQ(records[2][0], 0x57);
  // A definition carries no box or points: 28 bytes of header, 6 of bits and 2 of padding make 36.
  const std::vector<std::uint8_t> def = {0x54, 0, 0x08, 0, 36, 0, 0, 0, 6, 0, 0, 0, 10, 0, 0, 0, 3, 0, 0, 0,
                                         0,    0, 0,    0, 0x42, 0, 0, 0, 0xFF, 0xC0, 0x80, 0x40, 0xFF, 0xC0, 0, 0};
  EXPECT_EQ(records[3], def) << HexDump(records[3]);
  EXPECT_EQ(records[4].size(), 48u);
  // The entry count is 32 bits wide, and each entry is three 16-bit values: 4 + 2 × 6 = 16 bytes,
  // with no padding needed.
  EXPECT_EQ(Bytes(records[4].data() + 32, 16),
            (std::vector<std::uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 0x41, 0, 12, 0, 0, 0, 0x42, 0}));
}

}  // namespace
}  // namespace kvdltest
