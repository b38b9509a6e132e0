// The glyph packer: golden tokens, every capacity up to the packed length,
// and random bitmaps back through kvdldump's unpacker.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "code64/gr64/gr_text.h"
#include "glyph_unpack.h"
#include "stream_fixture.h"

namespace kvdltest {
namespace {

// Runs the glyph packer against hand-written tokens, against output buffers that are too small,
// and against random data unpacked again. Pack surrounds a call with guard bytes and returns just
// the packed bytes, while Repeat and Join build inputs that are too long to write out. The random
// test calls the packer directly and relies on a separate unpacker, so that both sides have to
// agree on the format. The last test covers the wrapper that reports a packed size, or 0.
std::vector<std::uint8_t> Pack(const std::vector<std::uint8_t>& in, std::size_t capacity, std::int64_t* length) {
  // The 16 extra bytes hold a fixed mark, so a write past the capacity is noticed without leaving
  // the buffer.
  std::vector<std::uint8_t> out(capacity + 16, 0xCD);
  *length = CmdPackGlyphBitmap(in.data(), in.size(), out.data(), capacity);
  // Nothing is written past the capacity.
  for (std::size_t i = capacity; i < out.size(); ++i) EXPECT_EQ(out[i], 0xCD) << "byte " << i << " past capacity";
  // A failed call gives -1, which would turn into a huge size if it were not mapped to an empty
  // result.
  out.resize(*length > 0 ? static_cast<std::size_t>(*length) : 0);
  return out;
}

std::vector<std::uint8_t> Repeat(std::size_t n, std::uint8_t b) { return std::vector<std::uint8_t>(n, b); }

std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// In a token the top bit marks a run, the next four bits count leading zeros and the low three
// hold the length, less 2 for a run and less 1 for a literal. 0x92 is thus two zeros and a run of
// four, and 0x08 is one zero and one literal byte.
TEST(GlyphPackTest, GoldenTokens) {
  struct Case {
    const char* name;
    // A full field goes on in extension bytes, zeros first. For 40 zeros and 300 equal bytes, 15 +
    // 0x19 gives 40, and 7 + 0xFF + 0x24 + 2 gives 300. The five trailing zeros are not stored at
    // all.
    std::vector<std::uint8_t> in, packed;
  } cases[] = {
      {"zeros then a run", {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0x81}, {0x92, 0xFF, 0x08, 0x81}},
      {"literal before three equal and a zero",
       {0xAA, 0xBB, 0xAA, 0xBB, 0xCC, 0xCC, 0xCC, 0, 0xDD},
       {0x03, 0xAA, 0xBB, 0xAA, 0xBB, 0x81, 0xCC, 0x08, 0xDD}},
      {"extensions of both fields", Join({Repeat(40, 0), Repeat(300, 0x7F), Repeat(5, 0)}), {0xFF, 0x19, 0xFF, 0x24, 0x7F}},
      {"ten distinct bytes", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {0x07, 0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"fifteen zeros take an extension byte of 0", Join({Repeat(15, 0), {5}}), {0x78, 0x00, 5}},
      {"two equal bytes stay literal", {9, 9}, {0x01, 9, 9}},
      {"three equal bytes at the end stay in the literal", {1, 2, 2, 2}, {0x03, 1, 2, 2, 2}},
      {"all zero packs to nothing", Repeat(64, 0), {}},
  };
  for (const auto& c : cases) {
    std::int64_t length = 0;
    // The spare room matters because packing can grow the data: ten distinct bytes become twelve.
    auto out = Pack(c.in, c.in.size() + 8, &length);
    EXPECT_EQ(length, static_cast<std::int64_t>(c.packed.size())) << c.name;
    EXPECT_EQ(out, c.packed) << c.name << HexDump(out);
  }
}

TEST(GlyphPackTest, EveryCapacityGivesAllOrNothing) {
  std::vector<std::vector<std::uint8_t>> inputs = {
      {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0x81},
      {0xAA, 0xBB, 0xAA, 0xBB, 0xCC, 0xCC, 0xCC, 0, 0xDD},
      Join({Repeat(40, 0), Repeat(300, 0x7F), Repeat(5, 0)}),
      Join({Repeat(600, 0), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, Repeat(3, 0), Repeat(520, 0x55)}),
  };
  for (const auto& in : inputs) {
    std::int64_t full = 0;
    auto whole = Pack(in, in.size() + 16, &full);
    ASSERT_GT(full, 0);
    // The last pass has exactly the packed length, which must succeed with the same bytes. One
    // byte less must give -1.
    for (std::size_t capacity = 0; capacity <= static_cast<std::size_t>(full); ++capacity) {
      std::int64_t length = 0;
      auto out = Pack(in, capacity, &length);
      if (capacity < static_cast<std::size_t>(full)) {
        EXPECT_EQ(length, -1) << "capacity " << capacity;
      } else {
        EXPECT_EQ(out, whole) << HexDump(out);
      }
    }
  }
}

TEST(GlyphPackTest, RandomBitmapsUnpackToThemselves) {
  // A fixed seed makes a failing round repeatable.
  std::mt19937 random(69);
  for (int round = 0; round < 300; ++round) {
    // Glyph-like bytes: mostly zeros and runs, some noise.
    std::size_t n = random() % 700;
    std::vector<std::uint8_t> in;
    while (in.size() < n) {
      // Every third round allows runs of up to 400 bytes, long enough to need extension bytes.
      std::size_t run = 1 + random() % (round % 3 == 0 ? 400 : 12);
      std::uint8_t b = (random() % 3 == 0) ? 0 : static_cast<std::uint8_t>(random());
      if (random() % 2) {
        in.insert(in.end(), run, b);
      } else {
        // About a quarter of the noise bytes are forced to zero, which breaks literals up.
        for (std::size_t i = 0; i < run; ++i) in.push_back(static_cast<std::uint8_t>(random() % 4 ? random() : 0));
      }
    }
    // The last piece may run past n. A size of 0 can also come up and has to pass.
    in.resize(n);
    std::vector<std::uint8_t> out(2 * n + 16);
    std::int64_t length = CmdPackGlyphBitmap(in.data(), in.size(), out.data(), out.size());
    ASSERT_GE(length, 0);
    // The fill is not zero because trailing zeros are missing from the packed data: the unpacker
    // has to write them itself for the comparison to hold.
    std::vector<std::uint8_t> raw(n, 0xCD);
    ASSERT_GE(kvdldump::UnpackGlyph(out.data(), static_cast<std::size_t>(length), raw.data(), n), 0)
        << HexDump(Bytes(out.data(), static_cast<std::size_t>(length)));
    EXPECT_EQ(raw, in) << "round " << round;
  }
}

TEST(GlyphPackTest, CompressGivesZeroWhenPackingDoesNotHelp) {
  std::uint8_t zeros[12] = {};
  std::uint8_t distinct[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  std::uint8_t out[12];
  // Twelve zeros pack to no bytes, so the result is 0 although nothing failed.
  EXPECT_EQ(CmdCompressGlyph(nullptr, zeros, out, sizeof out, 3, 4), 0u);
  // The limit is the output size and not the raw size: ten bytes that grow to twelve are accepted
  // here, and refused with 0 when only eleven fit.
  EXPECT_EQ(CmdCompressGlyph(nullptr, distinct, out, sizeof out, 5, 2), 12u);
  EXPECT_EQ(CmdCompressGlyph(nullptr, distinct, out, 11, 5, 2), 0u);
}

}  // namespace
}  // namespace kvdltest
