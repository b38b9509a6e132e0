// Page records: each record's length rule and field rules, and the rules
// across the records of a page (span sequences, glyph references).
#include <cstring>

#include <gtest/gtest.h>

#include "byte_reader.h"
#include "decode_helpers.h"

namespace {

using kvdltest::Append;
using kvdltest::Bytes;
using kvdltest::Put16;
using kvdltest::Put32;
using kvdltest::PutS32;

// Checks page records one at a time and in sequence. Rules of a single record are tested by
// handing its bytes straight to the size and field checks, without a stream around them. Rules
// that need memory of earlier records, such as span sequences and held glyphs, go through Decode
// on a complete job. The tables usually start from a valid record and change one detail, so a row
// points at one rule. The closing tests cut records at block boundaries and give sizes that
// overflow.
std::string Problems(const Bytes& record) {
  kvdldump::PageRecord r;
  r.op = record[0];
  // RecordSize gets a pointer without a length, so the bytes passed in must cover every header
  // field it reads. The minimum taken below stops the checks from running past the vector when a
  // record claims more than it holds.
  r.bytes = record.data();
  // The size the record gives, as the decoder takes it.
  r.length = static_cast<std::uint32_t>(std::min<std::uint64_t>(kvdldump::RecordSize(record.data()), record.size()));
  std::vector<std::string> problems;
  kvdldump::CheckPageRecord(r, &problems);
  std::string all;
  for (const auto& p : problems) all += p + ";";
  return all;
}

// Not limited to the bytes present, unlike the length in Problems, so a wrong size shows up in a
// comparison.
std::uint64_t SizeOf(const Bytes& record) { return kvdldump::RecordSize(record.data()); }

// A font record (0x50) or download-font record (0x56) with the face name's bytes.
Bytes Font(std::uint8_t op, const std::string& face) {
  // The two kinds differ in the order of bytes 1 to 3 and in where the face name starts: at 24 for
  // 0x50, and at 32 for 0x56 after eight zero bytes.
  const bool download = op == 0x56;
  Bytes b{op};
  if (download) b.insert(b.end(), {128, 0x31, 0});
  else b.insert(b.end(), {0, 128, 0x31});
  Put16(b, 0x2000), Put16(b, 400), Put16(b, 0), Put16(b, 50), Put16(b, 100);
  Put16(b, 0);  // length, set below
  Put32(b, 0);
  Put16(b, 32), Put16(b, 63);
  if (download) b.resize(32, 0);
  // Non-zero 2-byte steps at the start of the face name.
  const std::string padded = face + std::string(3, '\0');
  // Three extra NULs guarantee that the loop meets a zero pair inside the string, whether the
  // name's length is odd or even. "Arial" gives the pairs "Ar", "ia" and "l" with a NUL, so 3
  // steps; "Ab" gives 1.
  std::size_t steps = 0;
  while (padded[2 * steps] || padded[2 * steps + 1]) ++steps;
  b.insert(b.end(), face.begin(), face.end());
  b.push_back(0);
  // Rounds down to a multiple of 4. "Arial" gives 6 + 28 = 34, so 32 bytes, or 6 + 36 = 42, so 40
  // bytes as a download font. "Ab" gives 30, so 28.
  b.resize((2 * steps + (download ? 36 : 28)) & ~std::size_t{3}, 0);
  // Fills in the low byte of the length left at zero above, which is enough while the record stays
  // below 256 bytes.
  b[14] = static_cast<std::uint8_t>(b.size());
  return b;
}

// The record sizes of the format's worked examples, and that each is clean.
TEST(KvdlDumpRecords, ExampleLengths) {
  // Two entries of 3 bytes. In the first image below they follow the 56-byte header, and three
  // rows of 10 bits padded to 4 bytes add 12; the sum of 74 is rounded up to 76.
  const Bytes palette = {0, 0, 0, 0xFF, 0xFF, 0xFF};
  struct Row {
    const char* name;
    Bytes record;
    std::uint64_t size;
  } rows[] = {
      {"1-bit 10x3 image with palette", kvdltest::Image(0, true, palette, 5, 5, 10, 3, 10, 3, Bytes(12, 0xAA)), 76},
      {"64x64 24-bit brush", kvdltest::Brush(0x81, 64, Bytes(64 * 64 * 3, 0x7F)), 12296},
      {"32x32 1-bit brush", kvdltest::Brush(0x80, 32, Bytes(128, 0x55)), 136},
      {"solid brush", kvdltest::Brush(0x00, 0, Bytes{}), 8},
      {"font, 5-byte face", Font(0x50, "Arial"), 32},
      {"download font, 5-byte face", Font(0x56, "Arial"), 40},
      {"font, 2-byte face", Font(0x50, "Ab"), 28},
      {"one colour", kvdltest::Colour(0x01, {0x112233}), 8},
      {"two colours", kvdltest::Colour(0x09, {0x112233, 0x445566}), 12},
      {"three colours", kvdltest::Colour(0x19, {1, 2, 3}), 16},
      {"fill rectangle", kvdltest::Rect(1, 0, 0, 5, 5), 40},
      {"clip rectangle", kvdltest::Rect(5, 0, 0, 5, 5), 24},
      {"glyph definition", kvdltest::GlyphDef(8, 65, 8, 3, Bytes{1, 2, 3}, 0), 32},
      {"glyph run of 3", kvdltest::GlyphRun(8, 0, 0, {{0, 0, 1}, {5, 0, 2}, {5, 0, 3}}), 56},
      {"rop", kvdltest::Rop(0xCC), 4},
      {"solid line width", Bytes{0x33, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF}, 8},
      {"page start", kvdltest::PageStart(100, 100, 600), 16},
  };
  for (const Row& row : rows) {
    // Holds the record builder to the expected size first, so a slip there is not mistaken for one
    // in RecordSize.
    EXPECT_EQ(row.record.size(), row.size) << row.name;
    EXPECT_EQ(SizeOf(row.record), row.size) << row.name << "\n" << kvdltest::HexDump(row.record);
    EXPECT_EQ(Problems(row.record), "") << row.name << "\n" << kvdltest::HexDump(row.record);
  }
}

// Each case breaks one rule of a single record.
TEST(KvdlDumpRecords, BrokenRecordRules) {
  const Bytes palette = {0, 0, 0, 0xFF, 0xFF, 0xFF};
  // Takes the record by value and returns the changed copy, so calls can be nested to alter two
  // bytes.
  auto patched = [](Bytes b, std::size_t at, std::uint8_t v) {
    b[at] = v;
    return b;
  };
  auto longer = [](Bytes b, std::size_t by) {
    b.resize(b.size() + by, 0);
    // Keeps the stated length equal to the real one, so the record is consistent but longer than
    // its fields call for. This fits records with their length at byte 4, and only while the low
    // byte does not carry: 76 becomes 80.
    b[4] = static_cast<std::uint8_t>(b[4] + by);
    return b;
  };
  // Some rows need arithmetic to follow. The escapement bytes 0x68 and 0x01 make 360. The packed
  // bytes 0x81 0xFF expand to 3 copies where an 8x2 glyph holds 2 bytes, and 0x03 announces 4
  // literal bytes of which 2 are there.
  struct Row {
    const char* name;
    Bytes record;
    const char* problem;
  } rows[] = {
      {"image length", longer(kvdltest::Image(0, true, palette, 0, 0, 10, 3, 10, 3, Bytes(12, 0)), 4), "length 80, the fields make 76"},
      {"image padding", patched(kvdltest::Image(0, true, palette, 0, 0, 10, 3, 10, 3, Bytes(12, 0)), 75, 1), "padding not zero"},
      {"24-bit image with palette bit", patched(kvdltest::Image(4, false, {}, 0, 0, 1, 1, 1, 1, Bytes(4, 0)), 2, 4), "24-bit image"},
      {"image boxes disagree", patched(kvdltest::Image(2, false, {}, 0, 0, 4, 1, 4, 1, Bytes(4, 0)), 16, 9), "disagree"},
      {"brush count", patched(kvdltest::Brush(0x80, 32, Bytes(128, 0)), 2, 16), "its kind and size make 32"},
      {"brush byte 3", patched(kvdltest::Brush(0, 0, {}), 3, 0), "byte 3 not 1"},
      {"colour length", patched(kvdltest::Colour(0x01, {1}), 2, 0x09), "length 8, the fields make 12"},
      {"colour without 0x01", patched(kvdltest::Colour(0x01, {1}), 2, 0x40), "0x01 missing"},
      {"rop F0", kvdltest::Rop(0xF0), "ROP 0xF0"},
      {"rect clip with 40 bytes", patched(kvdltest::Rect(1, 0, 0, 1, 1), 2, 5), "length 40, the fields make 24"},
      {"rect byte 1", patched(kvdltest::Rect(1, 0, 0, 1, 1), 1, 1), "byte 1 not zero"},
      {"font length", [&] {
         Bytes b = Font(0x50, "Arial");
         b.resize(36, 0);
         // A font record has its length at byte 14, not at byte 4, so the longer helper cannot be
         // used for it.
         b[14] = 36;
         return b;
       }(), "length 36, the fields make 32"},
      {"font escapement", patched(patched(Font(0x50, "Arial"), 8, 0x68), 9, 1), "escapement"},
      {"download font zeros", patched(Font(0x56, "Arial"), 26, 1), "bytes 24-31 not zero"},
      {"glyph run length", longer(kvdltest::GlyphRun(8, 0, 0, {{0, 0, 1}}), 4), "length 48, the fields make 44"},
      {"glyph flags", kvdltest::GlyphDef(0x0C, 1, 8, 1, Bytes{1}, 0), "neither glyph-index nor character"},
      {"empty definition", kvdltest::GlyphDef(8, 1, 8, 1, Bytes{}, 0), "without bitmap bytes"},
      {"raw glyph size", kvdltest::GlyphDef(8, 1, 8, 2, Bytes{1}, 0), "raw glyph of 1 bytes, its size makes 2"},
      {"packed beyond raw size", kvdltest::GlyphDef(8, 1, 8, 2, Bytes{0x81, 0xFF}, 2), "does not unpack within"},
      {"packed cut short", kvdltest::GlyphDef(8, 1, 8, 4, Bytes{0x03, 1, 2}, 2), "does not unpack within"},
      {"compression 1", kvdltest::GlyphDef(8, 1, 8, 1, Bytes{1}, 1), "neither 0 nor 2"},
      {"held glyph in 0x57", kvdltest::GlyphImage(0x57, 0x48, 1, 0, 0, 8, 1, {}, 0), "refers to a held glyph"},
      {"glyph box", patched(kvdltest::GlyphImage(0x57, 0x08, 1, 0, 0, 8, 1, Bytes{0xFF}, 0), 16, 9), "box and bitmap size disagree"},
      {"line cap", Bytes{0x35, 3, 0, 0}, "cap or join"},
      {"dash step", Bytes{0x33, 0, 1, 0, 0, 0, 0, 0}, "dash step 0"},
      {"page end bytes", Bytes{0x61, 0, 1, 0}, "unused bytes not zero"},
      {"text kind 0 length", patched(patched(Bytes(40, 0), 0, 0x51), 4, 40), "length 40, the fields make 36"},
  };
  for (const Row& row : rows) {
    const std::string got = Problems(row.record);
    EXPECT_NE(got.find(row.problem), std::string::npos) << row.name << " gave: " << got << "\n" << kvdltest::HexDump(row.record);
  }
}

// A path record: subpaths of (segment count, start, segments).
Bytes Path(std::uint8_t op, unsigned kind, const std::vector<std::vector<int>>& subpaths, int weightDelta = 0) {
  Bytes body;
  std::int32_t weight = 0;
  for (const auto& sp : subpaths) {
    // sp: start x, y, then per segment: 0 x y or 1 x1 y1 x2 y2 x y
    std::int32_t count = 0;
    // Steps from one segment type to the next: a line takes 3 values with its type, a curve 7.
    // Values that do not follow this pattern would give a wrong count or read past the vector.
    for (std::size_t i = 2; i < sp.size(); i += sp[i] == 0 ? 3 : 7) ++count;
    PutS32(body, count);
    for (int v : sp) PutS32(body, v);
    // Counts the 32-bit values written for the subpath, including its segment count. Two lines
    // have 8 values and the count, 9 in all.
    weight += static_cast<std::int32_t>(sp.size()) + 1;
  }
  // Several subpaths add one more: two lines and one curve make 9 + 10 + 1 = 20.
  if (subpaths.size() > 1) weight += 1;
  Bytes b{op, 0, static_cast<std::uint8_t>(kind | (subpaths.size() > 1 ? 0x10 : 0)), 0};
  // The header is 28 bytes: 4 for opcode and flags, 4 for this length, 16 for the four values
  // below and 4 for the weight.
  Put32(b, static_cast<std::uint32_t>(28 + body.size()));
  PutS32(b, 0), PutS32(b, 0), PutS32(b, 10), PutS32(b, 10);
  // A non-zero delta makes the stated weight wrong while the rest of the record stays valid.
  PutS32(b, weight + weightDelta);
  Append(b, body);
  return b;
}

TEST(KvdlDumpRecords, PathWeightAndSegments) {
  const std::vector<int> lines = {0, 0, 0, 160, 0, 0, 160, 160};
  const std::vector<int> curve = {0, 0, 1, 16, 0, 32, 16, 48, 48};
  EXPECT_EQ(Problems(Path(0x12, 1, {lines})), "");
  EXPECT_EQ(Problems(Path(0x11, 0x0A, {lines, curve})), "");
  // Weight 3 x 2 lines + 3 = 9 for one subpath of two lines.
  EXPECT_EQ(kvdldump::U32(Path(0x12, 1, {lines}).data() + 24), 9u);
  EXPECT_NE(Problems(Path(0x12, 1, {lines}, 1)).find("weight 10, the segments make 9"), std::string::npos);
  EXPECT_NE(Problems(Path(0x12, 1, {curve})).find("curve segment in a path of lines"), std::string::npos);
  Bytes noMulti = Path(0x11, 1, {lines, curve});
  // Overwrites 0x11 with 1, which clears the 0x10 bit that Path had set for the two subpaths.
  noMulti[2] = 1;
  EXPECT_NE(Problems(noMulti).find("several-subpath bit"), std::string::npos);
  Bytes badType = Path(0x12, 1, {lines});
  // Byte 40 is the low byte of the first segment's type, behind the 28-byte header, the 4-byte
  // count and the 8-byte start point. Type 2 is neither line nor curve, so the segments can no
  // longer be followed to the end of the record.
  badType[40] = 2;
  EXPECT_NE(Problems(badType).find("does not fill the record"), std::string::npos);
}

// 4001 spans make records of 2000, 2000 and 1 flagged 2, 4 and 12.
TEST(KvdlDumpRecords, SpanListSequence) {
  // Makes one span record per flag value, with the count at the same index; counts must therefore
  // be at least as long as flags.
  auto records = [](const std::vector<unsigned>& flags, const std::vector<std::size_t>& counts) {
    Bytes out;
    for (std::size_t i = 0; i < flags.size(); ++i) {
      std::vector<std::array<int, 3>> spans;
      for (std::size_t k = 0; k < counts[i]; ++k) spans.push_back({static_cast<int>(k % 40), 1, 30});
      Append(out, kvdltest::Spans(flags[i], 0, 0, 64, 48, spans));
    }
    return out;
  };
  const Bytes good = records({0x02, 0x04, 0x0C}, {2000, 2000, 1});
  // Each span takes 6 bytes after a 24-byte header, so 2000 spans add 12000. The last record has
  // 24 + 6 = 30 bytes and is padded to 32.
  EXPECT_EQ(good.size(), 24 + 12000 + 24 + 12000 + 32u);
  EXPECT_EQ(kvdltest::Decode(kvdltest::OnePageJob(good)).All(), "");
  // 0x0A opens and closes the list in one record: it joins the first-record bit 0x02 with the bit
  // 0x08 that 0x0C also has.
  EXPECT_EQ(kvdltest::Decode(kvdltest::OnePageJob(records({0x0A}, {5}))).All(), "");
  struct Row {
    std::vector<unsigned> flags;
    const char* problem;
  } rows[] = {
      {{0x02, 0x02}, "restarted before its last record"},
      {{0x04}, "continued span record without a first record"},
      {{0x0C}, "continued span record without a first record"},
      {{0x02}, "not ended by a record flagged 0x0C"},
      {{0x01}, "span flags not"},
  };
  for (const Row& row : rows) {
    const auto d = kvdltest::Decode(kvdltest::OnePageJob(records(row.flags, std::vector<std::size_t>(row.flags.size(), 3))));
    EXPECT_TRUE(d.Has(row.problem)) << row.problem << " gave:\n" << d.All();
  }
  // A target at x 0x8000 needs 32-bit entries.
  EXPECT_TRUE(kvdltest::Decode(kvdltest::OnePageJob(kvdltest::Spans(0x0A, 0, 0, 0x8000, 4, {{0, 0, 1}}))).Has("0x8000"));
  // Span records interrupted by another record.
  Bytes cut = records({0x02}, {3});
  // The closing 0x0C record does arrive, but the ROP in between has already broken off the
  // sequence.
  Append(cut, kvdltest::Rop(0xCC));
  Append(cut, records({0x0C}, {3}));
  EXPECT_TRUE(kvdltest::Decode(kvdltest::OnePageJob(cut)).Has("not ended by a record flagged 0x0C"));
}

TEST(KvdlDumpRecords, GlyphReferencesMustBeSentFirst) {
  const Bytes bits = {0xFF, 0x81};
  Bytes page;
  Append(page, Font(0x56, "Arial"));
  // The first image carries the bits of glyph 65 and the second, with 0x40 set, sends none and
  // relies on them. Together with the definition of 66 this makes both glyphs available to the run
  // below.
  Append(page, kvdltest::GlyphImage(0x53, 0x08, 65, 0, 0, 8, 2, bits, 0));
  Append(page, kvdltest::GlyphImage(0x53, 0x48, 65, 10, 0, 8, 2, {}, 0));
  Append(page, kvdltest::GlyphDef(0x08, 66, 8, 2, bits, 0));
  Append(page, kvdltest::GlyphRun(0x08, 0, 20, {{0, 0, 66}, {9, 0, 65}, {9, 0, 66}}));
  EXPECT_EQ(kvdltest::Decode(kvdltest::OnePageJob(page)).All(), "");
  // Entries of glyphs without a bitmap are (0, 0) and refer to nothing sent.
  EXPECT_EQ(kvdltest::Decode(kvdltest::OnePageJob(kvdltest::GlyphRun(0x08, 0, 0, {{0, 0, 72}, {0, 0, 73}}))).All(), "");

  // In the second row the entry at (0, 0) names glyph 71 and passes as one without a bitmap, so
  // the message has to name 70.
  struct Row {
    const char* name;
    Bytes page;
    const char* problem;
  } rows[] = {
      {"held glyph never sent", kvdltest::GlyphImage(0x53, 0x48, 65, 0, 0, 8, 2, {}, 0), "held glyph 65 was not sent"},
      {"run of an undefined glyph", kvdltest::GlyphRun(0x08, 0, 0, {{0, 0, 71}, {4, 0, 70}}), "refers to glyph 70"},
      {"glyph of another font", [&] {
         Bytes p = page;
         // A new font record ends the use of the glyphs sent under the previous one, so 66 is
         // unknown again although the page has defined it.
         Append(p, Font(0x56, "Times"));
         Append(p, kvdltest::GlyphRun(0x08, 0, 0, {{0, 0, 66}, {9, 0, 66}}));
         return p;
       }(), "refers to glyph 66"},
      {"glyph-index text is another glyph", [&] {
         Bytes p = page;
         // Flag 0x04 marks the numbers as glyph indices, while 66 was defined under 0x08 as a
         // character; the same number does not match across the two.
         Append(p, kvdltest::GlyphRun(0x04, 0, 0, {{0, 0, 66}, {9, 0, 66}}));
         return p;
       }(), "refers to glyph 66"},
      {"glyph image without caching is not kept", [&] {
         Bytes p = kvdltest::GlyphImage(0x57, 0x08, 67, 0, 0, 8, 2, bits, 0);
         Append(p, kvdltest::GlyphImage(0x53, 0x48, 67, 0, 0, 8, 2, {}, 0));
         return p;
       }(), "held glyph 67"},
  };
  for (const Row& row : rows) EXPECT_TRUE(kvdltest::Decode(kvdltest::OnePageJob(row.page)).Has(row.problem)) << row.name;

  // The next page starts without glyphs.
  Bytes two = kvdltest::OnePageJob(page);
  const Bytes second = kvdltest::OnePageJob(kvdltest::GlyphRun(0x08, 0, 0, {{0, 0, 66}, {9, 0, 66}}));
  // Leaves out the second job's 27-byte job-start record, so its page comes as a further page of
  // the same job, without a reset in between.
  Append(two, Bytes(second.begin() + 8 + 19, second.end()));
  EXPECT_TRUE(kvdltest::Decode(two).Has("refers to glyph 66"));
}

// An image's header and row groups may lie in different page blocks; any
// other cut of a record by a block boundary breaks the format.
TEST(KvdlDumpRecords, RecordsJoinAcrossBlocks) {
  Bytes rows(4 * 100, 0x5A);
  Bytes page = kvdltest::PageStart(64, 200, 600);
  Append(page, kvdltest::Image(2, false, {}, 0, 0, 4, 100, 4, 100, rows));
  Append(page, kvdltest::Rect(1, 0, 0, 8, 8));
  Append(page, kvdltest::PageEnd());
  // Cuts are ascending offsets into the page's records; the page's end is added as the last one.
  // Giving the same offset twice yields an empty block.
  auto cutAt = [&](std::vector<std::size_t> cuts) {
    std::vector<Bytes> blocks;
    std::size_t from = 0;
    cuts.push_back(page.size());
    for (std::size_t to : cuts) blocks.emplace_back(page.begin() + static_cast<std::ptrdiff_t>(from), page.begin() + static_cast<std::ptrdiff_t>(to)), from = to;
    return kvdltest::Decode(kvdltest::PageBlocksJob(blocks));
  };
  // The image starts at 16; its header is 56 bytes and its rows 4.
  const auto d = cutAt({16 + 56, 16 + 56 + 4 * 37, 16 + 56 + 4 * 37});
  EXPECT_EQ(d.All(), "");
  // Page start, image, rectangle and page end: the image counts once although its bytes are spread
  // over several blocks.
  EXPECT_EQ(d.summary.pageRecords, 4u);
  EXPECT_NE(d.listing.find("   20 image 456 format=0x000022 bits=8 palette=0 dest=0,0,4,100"), std::string::npos) << d.listing;
  // Offset 20 is 4 bytes into the image header. The next two cuts fall 2 bytes into the first
  // 4-byte row and 8 bytes into the rectangle, which may not be divided at all.
  EXPECT_TRUE(cutAt({20}).Has("image cut by a page-block boundary inside its header"));
  EXPECT_TRUE(cutAt({16 + 56 + 2}).Has("image cut by a page-block boundary inside its header or a row"));
  EXPECT_TRUE(cutAt({16 + 456 + 8}).Has("rectangle: record cut by a page-block boundary"));
}

// Forged sizes whose products pass 2^64 (image rows) or 2^32 (glyph row
// bytes) must not yield bitmap bytes the record does not hold.
TEST(KvdlDumpRecords, ForgedSizesGiveNoBitmap) {
  std::uint8_t image[56] = {};
  image[2] = 0x23;  // 24 bits a pixel, no palette
  // Three bytes a pixel make 2^33 - 2 bytes, which padding to 4 raises to 2^33. Multiplied by 2^31
  // rows, a 64-bit product wraps to 0 and would seem to fit the bare header.
  const std::uint32_t width = 2863311530u, rows = 0x80000000u;  // stride 2^33, stride * rows = 2^64
  std::memcpy(image + 32, &width, 4);
  std::memcpy(image + 36, &rows, 4);
  kvdldump::ImageView view;
  // Reading still succeeds, as the 56 header bytes are there; the view has to show the lack of
  // rows through a null pointer and an expected length above 56.
  ASSERT_TRUE(kvdldump::ReadImage(kvdldump::PageRecord{0, 0, image, sizeof image}, &view));
  EXPECT_EQ(view.rowBytes, nullptr);
  EXPECT_GT(view.expectedLength, sizeof image);

  kvdldump::GlyphView glyph;
  // Rounding up to whole bytes adds 7, which gives exactly 2^32 and would wrap to 0 in 32 bits.
  // Done in 64 bits and divided by 8, it gives 0x20000000.
  glyph.width = 0xFFFFFFF9u;
  glyph.height = 1;
  EXPECT_EQ(glyph.RawSize(), 0x20000000u);
}

}  // namespace
