// Packed glyph bitmaps: the worked examples both ways, and a round trip
// through a small packer written here from the packing rules.
#include <gtest/gtest.h>

#include <random>

#include "glyph_unpack.h"
#include "stream_builder.h"

namespace {

using kvdltest::Bytes;

void PutField(Bytes& out, std::size_t value, std::size_t max) {
  // Extension bytes of a field at its maximum: 255 announces one more byte.
  for (value -= max; value >= 255; value -= 255) out.push_back(255);
  out.push_back(static_cast<std::uint8_t>(value));
}

// The driver's packing rules, token by token.
Bytes Pack(const Bytes& in) {
  Bytes out;
  std::size_t i = 0;
  const std::size_t n = in.size();
  while (i < n) {
    std::size_t zeros = 0;
    while (i < n && in[i] == 0) ++zeros, ++i;
    if (i == n) break;
    std::size_t run = 1;
    while (i + run < n && in[i + run] == in[i]) ++run;
    bool repeat = run >= 3;
    std::size_t length;
    if (repeat) {
      length = run - 2;
    } else {
      std::size_t j = i + 1;
      while (j < n && in[j] != 0) {
        const bool four = j + 3 < n && in[j + 1] == in[j] && in[j + 2] == in[j] && in[j + 3] == in[j];
        const bool threeThenZero = j + 3 < n && in[j + 1] == in[j] && in[j + 2] == in[j] && in[j + 3] == 0;
        if (four || threeThenZero) break;
        ++j;
      }
      length = j - i - 1;
    }
    out.push_back(static_cast<std::uint8_t>((repeat ? 0x80 : 0) | std::min<std::size_t>(zeros, 15) << 3 | std::min<std::size_t>(length, 7)));
    if (zeros >= 15) PutField(out, zeros, 15);
    if (length >= 7) PutField(out, length, 7);
    if (repeat) {
      out.push_back(in[i]);
      i += run;
    } else {
      out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(i), in.begin() + static_cast<std::ptrdiff_t>(i + length + 1));
      i += length + 1;
    }
  }
  return out;
}

Bytes Unpack(const Bytes& packed, std::size_t raw) {
  Bytes out(raw, 0xEE);
  const std::int64_t n = kvdldump::UnpackGlyph(packed.data(), packed.size(), out.data(), raw);
  if (n < 0) return {0xBA, 0xD0};
  return out;
}

TEST(KvdlDumpGlyphs, WorkedExamples) {
  Bytes third(40, 0);
  third.insert(third.end(), 300, 0x7F);
  third.insert(third.end(), 5, 0);
  const Bytes distinct = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  Bytes distinctPacked = {0x07, 0x02};
  distinctPacked.insert(distinctPacked.end(), distinct.begin(), distinct.end());
  const struct {
    Bytes raw, packed;
  } rows[] = {
      {{0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x81}, {0x92, 0xFF, 0x08, 0x81}},
      {{0xAA, 0xBB, 0xAA, 0xBB, 0xCC, 0xCC, 0xCC, 0x00, 0xDD}, {0x03, 0xAA, 0xBB, 0xAA, 0xBB, 0x81, 0xCC, 0x08, 0xDD}},
      {third, {0xFF, 0x19, 0xFF, 0x24, 0x7F}},
      {distinct, distinctPacked},
      {Bytes(12, 0), {}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(kvdltest::HexDump(Pack(row.raw)), kvdltest::HexDump(row.packed));
    EXPECT_EQ(kvdltest::HexDump(Unpack(row.packed, row.raw.size())), kvdltest::HexDump(row.raw));
  }
  EXPECT_EQ(distinctPacked.size(), 12u);
}

TEST(KvdlDumpGlyphs, MalformedTokensFail) {
  const Bytes rows[] = {
      {0x03, 0xAA},        // literal of 4 with one byte
      {0x80},              // repeat without its byte
      {0x7F},              // extensions missing
      {0x7F, 0xFF},        // extension run not ended
      {0x81, 0x11, 0x81},  // second token cut
  };
  for (const Bytes& packed : rows) EXPECT_LT(kvdldump::UnpackGlyph(packed.data(), packed.size(), nullptr, 1000), 0) << kvdltest::HexDump(packed);
  // Exactly the raw size fits; one byte more does not.
  const Bytes five = {0x83, 0x11};  // 5 copies
  EXPECT_EQ(kvdldump::UnpackGlyph(five.data(), five.size(), nullptr, 5), 5);
  EXPECT_LT(kvdldump::UnpackGlyph(five.data(), five.size(), nullptr, 4), 0);
}

TEST(KvdlDumpGlyphs, PackedBitmapsRoundTrip) {
  std::mt19937 rng(35);
  for (int round = 0; round < 500; ++round) {
    Bytes raw(static_cast<std::size_t>(rng() % 700));
    // Runs of zeros, runs of one byte and noise, in random lengths.
    for (std::size_t i = 0; i < raw.size();) {
      const std::size_t len = 1 + rng() % (rng() % 4 == 0 ? 400 : 6);
      const unsigned kind = rng() % 3;
      const std::uint8_t v = static_cast<std::uint8_t>(rng());
      for (std::size_t k = 0; k < len && i < raw.size(); ++k, ++i)
        raw[i] = kind == 0 ? 0 : kind == 1 ? v : static_cast<std::uint8_t>(rng());
    }
    const Bytes packed = Pack(raw);
    ASSERT_EQ(kvdltest::HexDump(Unpack(packed, raw.size())), kvdltest::HexDump(raw)) << "packed: " << kvdltest::HexDump(packed);
  }
}

}  // namespace
