// The glyph cache and the glyph senders with the platform's engine
// fonts: what each road writes, decoded strictly by kvdldump (every glyph
// referenced was stored earlier on its page).
#include <gtest/gtest.h>

#include <string>

#include "code64/gr64/gr_text.h"
#include "glyph_unpack.h"
#include "platform/gdi/fault_plan.h"
#include "platform/gdi/fonts.h"
#include "stream_fixture.h"

namespace kvdltest {
namespace {

// Sends short texts through the glyph senders and checks the records they leave in the stream.
// Page wraps one text in a page with its font record, decodes the output and hands back the glyph
// records, and Ops reduces these to their first bytes. In the cases here 0x54 defines a glyph,
// 0x55 draws a run of defined glyphs, 0x53 is an image that uses the cache and 0x57 an image that
// does not. The cache outlives a page in this fixture, so tests that send a second one clear both
// it and the collected output first.
constexpr std::size_t kSansFace = 0;
constexpr std::size_t kEudcFace = 8;

class GlyphSendTest : public StreamTest {
 protected:
  GrFontDesc Desc(const char* face, std::int16_t escapement = 0) {
    GrFontDesc d{};
    // Copying one byte less than the field leaves the last zero of the cleared struct as the
    // terminator.
    std::strncpy(d.familyName, face, sizeof d.familyName - 1);
    std::strncpy(d.faceName, face, sizeof d.faceName - 1);
    d.mode = 5;
    d.escapement = escapement;
    d.glyphMode = 2;
    return d;
  }
  // Sends the text on a page of its own, after the download-font record the
  // text hook would send, and returns the records after that one.
  std::vector<std::vector<std::uint8_t>> Page(plat::StringObject& text, const GrFontDesc& desc,
                                              const XFORML& transform = XFORML{1, 0, 0, 1, 0, 0}) {
    BeginPage();
    // The strict decoding needs the font known before glyphs refer to it, so this record goes
    // first and is dropped again from the result.
    EXPECT_NE(CmdAddDownloadFont(s_, desc), nullptr);
    EXPECT_EQ(GrChooseDownloadPath(pdev_, &text.font, &text, 12, transform, desc), 1);
    EndPage();
    auto records = StrictRecords();
    if (!records.empty()) records.erase(records.begin());
    return records;
  }
  static std::vector<std::uint8_t> Ops(const std::vector<std::vector<std::uint8_t>>& records) {
    std::vector<std::uint8_t> ops;
    for (const auto& r : records) ops.push_back(r[0]);
    return ops;
  }
  bool CacheEmpty() const {
    for (auto* head : pdev_->glyphBuckets) {
      if (head) return false;
    }
    return true;
  }
  // The raw bitmap a glyph record carries, unpacked.
  static std::vector<std::uint8_t> RecordBits(const std::vector<std::uint8_t>& r, std::size_t at,
                                              std::uint32_t count, int compression, std::size_t raw) {
    std::vector<std::uint8_t> bits;
    // The bitmap starts at a different place in each kind of record, 28 in a definition and 64 in
    // an image, so the caller passes the offset.
    EXPECT_TRUE(kvdldump::GlyphBits(r.data() + at, count, compression, raw, &bits)) << HexDump(r);
    return bits;
  }
  static std::vector<std::uint8_t> FontBits(plat::FontObject& font, char16_t c) {
    auto* g = font.GetGlyph(c);
    auto* gb = reinterpret_cast<const GLYPHBITS*>(g->bits.data());
    // Rows are padded to whole bytes: a glyph 9 pixels wide takes 2 bytes per row.
    std::size_t raw = (gb->sizlBitmap.cx + 7) / 8 * std::size_t(gb->sizlBitmap.cy);
    return {gb->aj, gb->aj + raw};
  }
  static std::uint32_t U32(const std::vector<std::uint8_t>& r, std::size_t at) {
    // Low byte first. The top byte is widened before its shift so that a value of 0x80 or more
    // does not run into the sign of an int.
    return r[at] | r[at + 1] << 8 | r[at + 2] << 16 | std::uint32_t{r[at + 3]} << 24;
  }
};

TEST_F(GlyphSendTest, HorizontalTextDefinesEachGlyphOnceAndRunsThem) {
  plat::FontObject font(kSansFace, 16, 7);
  plat::StringObject text(font, u"ABA", POINTL{100, 200});
  auto records = Page(text, Desc("Arial"));
  // Three characters but two definitions: the second "A" is already held when it comes up.
  ASSERT_EQ(Ops(records), (std::vector<std::uint8_t>{0x54, 0x54, 0x55}));

  // Each definition carries the glyph's own rows.
  for (int i = 0; i < 2; ++i) {
    const auto& def = records[i];
    EXPECT_EQ(def[2], 0x08);
    std::uint16_t code = def[24] | def[25] << 8;
    EXPECT_EQ(code, i == 0 ? u'A' : u'B');
    auto expected = FontBits(font, code);
    // The definition holds the bitmap's byte count at 8, the glyph code at 24 and the compression
    // at 26.
    EXPECT_EQ(RecordBits(def, 28, U32(def, 8), def[26], expected.size()), expected) << HexDump(def);
  }

  // The run: origin of the first glyph's cell, then steps by advance.
  auto* a = reinterpret_cast<const GLYPHBITS*>(font.GetGlyph(u'A')->bits.data());
  auto* b = reinterpret_cast<const GLYPHBITS*>(font.GetGlyph(u'B')->bits.data());
  // A position plus the glyph's own origin gives the corner of its bitmap, and the run is
  // expressed in these corners.
  LONG ax = 100 + a->ptlOrigin.x, ay = 200 + a->ptlOrigin.y;
  LONG bx = text.positions[1].ptl.x + b->ptlOrigin.x, by = 200 + b->ptlOrigin.y;
  LONG cx = text.positions[2].ptl.x + a->ptlOrigin.x;
  // The characters start at 40. Three codes and two pairs of steps take 14 bytes, up to 54, and
  // the last two bytes stay zero.
  std::vector<std::uint8_t> run(56, 0);
  auto put32 = [&](std::size_t at, LONG v) {
    for (int k = 0; k < 4; ++k) run[at + k] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k));
  };
  auto put16 = [&](std::size_t at, int v) {
    run[at] = static_cast<std::uint8_t>(v);
    run[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  run[0] = 0x55;
  run[2] = 0x08;
  put32(4, 56);
  put32(8, text.rclBkGround.left);
  put32(12, text.rclBkGround.top);
  put32(16, text.rclBkGround.right);
  put32(20, text.rclBkGround.bottom);
  put32(24, ax);
  put32(28, ay);
  put32(32, 3);
  put16(40, 'A');
  // A step is the distance between two bitmap corners, not the advance, so it includes the
  // difference between the origins of both glyphs.
  put16(42, bx - ax);
  put16(44, by - ay);
  put16(46, 'B');
  put16(48, cx - bx);
  // Going back to an "A" undoes the vertical step made for the "B".
  put16(50, ay - by);
  put16(52, 'A');
  EXPECT_EQ(records[2], run) << HexDump(records[2]);
}

TEST_F(GlyphSendTest, EveryPageDownloadsAgain) {
  plat::FontObject font(kSansFace, 16, 7);
  plat::StringObject first(font, u"AB", POINTL{100, 200});
  // The same glyphs in another order. They have to be defined again because a run may refer only
  // to glyphs stored earlier on its own page.
  plat::StringObject again(font, u"BA", POINTL{100, 300});
  EXPECT_EQ(Ops(Page(first, Desc("Arial"))), (std::vector<std::uint8_t>{0x54, 0x54, 0x55}));
  // The page end clears the cache.
  GrGlyphCacheClear(pdev_);
  // Dropping the first page's bytes leaves just the second page to decode.
  out_.clear();
  EXPECT_EQ(Ops(Page(again, Desc("Arial"))), (std::vector<std::uint8_t>{0x54, 0x54, 0x55}));
}

TEST_F(GlyphSendTest, RotatedTextSendsCachedImagesOnce) {
  plat::FontObject font(kSansFace, 16, 7);
  plat::StringObject text(font, u"AAB", POINTL{100, 200});
  auto records = Page(text, Desc("Arial", 90), XFORML{0, -1, 1, 0, 0, 0});
  ASSERT_EQ(Ops(records), (std::vector<std::uint8_t>{0x53, 0x53, 0x53}));
  EXPECT_EQ(records[0][2], 0x08);
  EXPECT_EQ(records[1][2], 0x48);  // held: no bitmap
  // With no bitmap the record is its 64-byte header, and the byte count at 52 is 0.
  EXPECT_EQ(records[1].size(), 64u);
  EXPECT_EQ(U32(records[1], 52), 0u);
  EXPECT_EQ(records[2][2], 0x08);
  // Reference point: the position less the cell offset at 90 degrees.
  EXPECT_EQ(static_cast<LONG>(U32(records[0], 24)), 100 - 12);
  EXPECT_EQ(static_cast<LONG>(U32(records[0], 28)), 200);
  auto expected = FontBits(font, u'A');
  EXPECT_EQ(RecordBits(records[0], 64, U32(records[0], 52), records[0][62], expected.size()), expected);
}

TEST_F(GlyphSendTest, EudcAndMirroredTextLeaveTheCacheAlone) {
  plat::FontObject eudc(kEudcFace, 16, 8);
  plat::StringObject eudcText(eudc, u"\uE000\uE000", POINTL{100, 200});
  // The same character twice gives two full images, since nothing is remembered between them.
  EXPECT_EQ(Ops(Page(eudcText, Desc("EUDC"))), (std::vector<std::uint8_t>{0x57, 0x57}));
  EXPECT_TRUE(CacheEmpty());

  out_.clear();
  plat::FontObject font(kSansFace, 16, 7);
  plat::StringObject mirrored(font, u"AA", POINTL{100, 200});
  // The negative last factor flips the text vertically, which rules out both the run and the
  // cached image.
  EXPECT_EQ(Ops(Page(mirrored, Desc("Arial"), XFORML{1, 0, 0, -1, 0, 0})),
            (std::vector<std::uint8_t>{0x57, 0x57}));
  EXPECT_TRUE(CacheEmpty());
}

TEST_F(GlyphSendTest, CacheFindsEntriesSharingABucketUntilCleared) {
  // Fonts 1024 apart with the same code share a bucket.
  int bucket = GrGlyphCacheKey(pdev_, 5, 0, u'A');
  // A shared bucket means that a lookup has to compare the whole entry and not just the key; the
  // misses below differ in one field each.
  ASSERT_EQ(GrGlyphCacheKey(pdev_, 5 + 1024, 0, u'A'), bucket);
  ASSERT_NE(GrGlyphCacheInsert(pdev_, bucket, 5, 0, u'A', 2), nullptr);
  ASSERT_NE(GrGlyphCacheInsert(pdev_, bucket, 5 + 1024, 0, u'A', 2), nullptr);
  EXPECT_EQ(GrGlyphCacheFind(pdev_, bucket, 5, 0, u'A', 2), 1);
  EXPECT_EQ(GrGlyphCacheFind(pdev_, bucket, 5 + 1024, 0, u'A', 2), 1);
  EXPECT_EQ(GrGlyphCacheFind(pdev_, bucket, 5, 0, u'A', 3), 0);
  EXPECT_EQ(GrGlyphCacheFind(pdev_, bucket, 5, 1, u'A', 2), 0);
  // The bucket count is one past the last valid index, so both calls have to refuse it.
  EXPECT_EQ(GrGlyphCacheInsert(pdev_, kGrGlyphBuckets, 5, 0, u'A', 2), nullptr);
  EXPECT_EQ(GrGlyphCacheFind(pdev_, kGrGlyphBuckets, 5, 0, u'A', 2), 0);

  EXPECT_EQ(GrGlyphCacheClear(pdev_), 1);
  EXPECT_EQ(GrGlyphCacheFind(pdev_, bucket, 5, 0, u'A', 2), 0);
  EXPECT_TRUE(CacheEmpty());
  EXPECT_EQ(pdev_->glyphGeneration, 1);
  // The generation wraps.
  pdev_->glyphGeneration = -1;
  GrGlyphCacheClear(pdev_);
  EXPECT_EQ(pdev_->glyphGeneration, 0);
}

TEST_F(GlyphSendTest, SendBufferFailureClearsTheCacheAndRetriesOnce) {
  plat::FontObject font(kSansFace, 40, 7);
  plat::StringObject text(font, u"A", POINTL{100, 200});
  GrFontDesc desc = Desc("Arial", 90);
  // An unrelated entry in a fixed bucket serves as a marker: it disappears only if the cache was
  // cleared.
  ASSERT_NE(GrGlyphCacheInsert(pdev_, 3, 99, 0, u'Z', 2), nullptr);
  BeginPage();
  {
    // One allocation fails. The sender clears the cache and tries again, which succeeds, so the
    // answer is 1 and the generation has moved by one.
    plat::ScopedFault fault(plat::FaultPoint::GlobalAlloc, plat::FaultRule{1, 0, 0});
    EXPECT_EQ(GrSendGlyphImages(pdev_, &font, &text, 12, true, desc), 1);
  }
  EXPECT_EQ(pdev_->glyphGeneration, 1);
  EXPECT_EQ(pdev_->glyphBuckets[3], nullptr);
  // The glyph was entered after the clear, under the number 7 given to the font object.
  int bucket = GrGlyphCacheKey(pdev_, 7, 1, u'A');
  EXPECT_EQ(GrGlyphCacheFind(pdev_, bucket, 7, 1, u'A', 2), 1);

  // Every send buffer refused (the glyph's is larger than a cache entry).
  plat::StringObject other(font, u"B", POINTL{100, 200});
  {
    plat::ScopedFault fault(plat::FaultPoint::GlobalAlloc, plat::FaultRule{0, 64, 0});
    EXPECT_EQ(GrSendGlyphImages(pdev_, &font, &other, 12, true, desc), 0);
  }
  // One more clear, although the second try failed too: the sender gives up after a single retry.
  EXPECT_EQ(pdev_->glyphGeneration, 2);
  EndPage();
  // Only the "A" reached the stream; the refused "B" left no partial record.
  EXPECT_EQ(Ops(StrictRecords()), (std::vector<std::uint8_t>{0x53}));
}

TEST_F(GlyphSendTest, FailedDefinitionFallsBackToUncachedImages) {
  plat::FontObject font(kSansFace, 16, 7);
  plat::StringObject text(font, u"AB", POINTL{100, 200});
  GrFontDesc desc = Desc("Arial");
  BeginPage();
  {
    plat::ScopedFault fault(plat::FaultPoint::GlobalAlloc, plat::FaultRule{1, 0, 0});
    EXPECT_EQ(GrChooseDownloadPath(pdev_, &font, &text, 12, XFORML{1, 0, 0, 1, 0, 0}, desc), 1);
  }
  EndPage();
  // A single failed allocation moves the whole text to uncached images, including the "B", whose
  // own definition was not the one that failed.
  EXPECT_EQ(Ops(StrictRecords()), (std::vector<std::uint8_t>{0x57, 0x57}));
  EXPECT_EQ(pdev_->glyphGeneration, 1);
  EXPECT_TRUE(CacheEmpty());
}

TEST_F(GlyphSendTest, StepsBeyondSixteenBitsGoAsImages) {
  plat::FontObject font(kSansFace, 16, 7);
  plat::StringObject far(font, u"ABA", POINTL{100, 200});
  // Both later glyphs move, so only the step from "A" to "B" exceeds the 32767 that sixteen signed
  // bits can hold. That one step is enough to send all three as images.
  far.positions[1].ptl.x += 40000;
  far.positions[2].ptl.x += 40000;
  auto records = Page(far, Desc("Arial"));
  // The definitions are already out when the run turns out not to fit, so the images refer to them
  // and carry no bitmap.
  ASSERT_EQ(Ops(records), (std::vector<std::uint8_t>{0x54, 0x54, 0x53, 0x53, 0x53}));
  EXPECT_EQ(static_cast<LONG>(U32(records[3], 24)), far.positions[1].ptl.x);
  for (int i = 2; i < 5; ++i) EXPECT_EQ(records[i][2], 0x48);

  // Fixed pitch: positions from the first glyph and the advance.
  out_.clear();
  GrGlyphCacheClear(pdev_);
  plat::StringObject fixed(font, u"AB", POINTL{100, 200});
  // A nonzero increment replaces the position list, so the 40000 alone makes the step too long.
  fixed.ulCharInc = 40000;
  EXPECT_EQ(Ops(Page(fixed, Desc("Arial"))), (std::vector<std::uint8_t>{0x54, 0x54, 0x53, 0x53}));
  out_.clear();
  GrGlyphCacheClear(pdev_);
  fixed.ulCharInc = 30000;
  auto run = Page(fixed, Desc("Arial"));
  ASSERT_EQ(Ops(run), (std::vector<std::uint8_t>{0x54, 0x54, 0x55}));
  auto* a = reinterpret_cast<const GLYPHBITS*>(font.GetGlyph(u'A')->bits.data());
  auto* b = reinterpret_cast<const GLYPHBITS*>(font.GetGlyph(u'B')->bits.data());
  // With 30000 the step fits. It is still measured between bitmap corners, so the difference of
  // the two origins is added to the increment.
  EXPECT_EQ(static_cast<std::int16_t>(run[2][42] | run[2][43] << 8), 30000 + b->ptlOrigin.x - a->ptlOrigin.x);
}

}  // namespace
}  // namespace kvdltest
