// Hand-made job streams and page records for the decoder tests, written
// from the record layouts (not with the graphics DLL's writers).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvdltest {

using Bytes = std::vector<std::uint8_t>;

// Keeps only the low eight bits of v, so callers may hand in wider values without masking them
// first.
inline void Put8(Bytes& b, unsigned v) { b.push_back(static_cast<std::uint8_t>(v)); }
// Little-endian, low byte first: 0x1234 is appended as 34 12. Bits above the sixteenth are
// dropped, so a negative int cast to unsigned keeps its two's complement form, and -1 becomes FF
// FF.
inline void Put16(Bytes& b, unsigned v) { Put8(b, v & 0xFF), Put8(b, (v >> 8) & 0xFF); }
inline void Put32(Bytes& b, std::uint32_t v) { Put16(b, v & 0xFFFF), Put16(b, v >> 16); }
inline void PutS32(Bytes& b, std::int32_t v) { Put32(b, static_cast<std::uint32_t>(v)); }
// Counts from the start of the vector, so b must begin where the record begins. A size that is
// already a multiple of 4, zero included, stays as it is.
inline void Pad4(Bytes& b) {
  while (b.size() % 4) b.push_back(0);
}
inline void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
// Pads a variable-size record to 4 and stores its size at byte 4.
inline Bytes Sized(Bytes b) {
  // Padding comes first so that the stored size includes it: a record of 65 bytes grows to 68 and
  // stores 44 00 00 00.
  Pad4(b);
  // Overwrites bytes 4 to 7, so b needs at least eight bytes. The builders that end in Sized put a
  // zero there to hold the place.
  for (int i = 0; i < 4; ++i) b[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(b.size() >> (8 * i));
  return b;
}

// An outer record: tag, three zero bytes, 32-bit length, payload.
inline Bytes Outer(std::uint8_t tag, const Bytes& payload) {
  Bytes b{tag, 0, 0, 0};
  // The length counts the payload alone, not the eight bytes of tag and length, and the payload is
  // not padded.
  Put32(b, static_cast<std::uint32_t>(payload.size()));
  Append(b, payload);
  return b;
}
// The text goes in without a terminating zero, so an empty string gives a bare eight-byte record.
inline Bytes Outer(std::uint8_t tag, std::string_view text) { return Outer(tag, Bytes(text.begin(), text.end())); }

inline Bytes PageStart(std::uint32_t width, std::uint32_t length, unsigned res) {
  Bytes b{0x60, 0, 0, 0};
  Put32(b, width), Put32(b, length), Put16(b, res), Put16(b, res);
  return b;
}
inline Bytes PageEnd() { return {0x61, 0, 0, 0}; }

inline Bytes Rect(unsigned kind, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t bottom) {
  // Kinds 5 and 6 carry one rectangle, 8 + 16 = 24 bytes. Other kinds carry the same rectangle
  // twice, 8 + 32 = 40 bytes, and the stored size has to agree with what is appended below.
  const bool clip = kind == 5 || kind == 6;
  Bytes b{0x10, 0, static_cast<std::uint8_t>(kind), 0};
  Put32(b, clip ? 24 : 40);
  PutS32(b, l), PutS32(b, t), PutS32(b, r), PutS32(b, bottom);
  if (!clip) PutS32(b, l), PutS32(b, t), PutS32(b, r), PutS32(b, bottom);
  return b;
}

// Colours as three bytes each in record order.
inline Bytes Colour(unsigned flags, const std::vector<std::uint32_t>& colours) {
  Bytes b{0x30, 0, static_cast<std::uint8_t>(flags), 0};
  for (std::uint32_t c : colours) Put8(b, c & 0xFF), Put8(b, (c >> 8) & 0xFF), Put8(b, (c >> 16) & 0xFF);
  // Four header bytes plus three per colour, rounded up to 4: one colour gives 7, stored as 8, and
  // two give 10, stored as 12.
  b.resize((3 * colours.size() + 7) & ~std::size_t{3}, 0);
  // The size has a single byte here, so at most 82 colours (252 bytes) fit; 83 would round up to
  // 256 and store 0.
  b[1] = static_cast<std::uint8_t>(b.size());
  return b;
}

inline Bytes Rop(unsigned rop) { return {0x31, static_cast<std::uint8_t>(rop), 0, 0}; }
inline Bytes Mix(unsigned mix) { return {0x32, static_cast<std::uint8_t>(mix), 0, 0}; }

inline Bytes Brush(unsigned flags, unsigned size, const Bytes& pattern) {
  Bytes b{0x40, static_cast<std::uint8_t>(flags), static_cast<std::uint8_t>(size), 1};
  // The pattern's length stands before it and two zero bytes follow. Nothing is padded, so the
  // record ends on a multiple of 4 only if the pattern's length is one.
  Put16(b, static_cast<unsigned>(pattern.size()));
  Append(b, pattern);
  Put16(b, 0);
  return b;
}

// A 0x20 image; rows are given whole (stride bytes each).
inline Bytes Image(unsigned formatLow, bool withPalette, const Bytes& palette, std::int32_t x, std::int32_t y,
                   std::int32_t w, std::int32_t h, std::uint32_t srcWidth, std::uint32_t rows, const Bytes& rowBytes) {
  // Bit 0x20 is set when the record has no palette.
  Bytes b{0x20, 0, static_cast<std::uint8_t>(formatLow | (withPalette ? 0 : 0x20)), 0};
  Put32(b, 0);
  PutS32(b, x), PutS32(b, y), PutS32(b, x + w), PutS32(b, y + h);
  PutS32(b, 0), PutS32(b, 0);
  Put32(b, srcWidth), Put32(b, rows);
  PutS32(b, x), PutS32(b, y), PutS32(b, w), PutS32(b, h);
  // The palette starts at byte 56 and the rows follow it with no gap; Sized pads only the end of
  // the record.
  if (withPalette) Append(b, palette);
  Append(b, rowBytes);
  return Sized(std::move(b));
}

// A span-list record of 16-bit spans.
inline Bytes Spans(unsigned flags, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t bottom,
                   const std::vector<std::array<int, 3>>& spans) {
  Bytes b{0x13, 0, static_cast<std::uint8_t>(flags), 0};
  Put32(b, 0);
  PutS32(b, l), PutS32(b, t), PutS32(b, r), PutS32(b, bottom);
  // Six bytes a span after a 24-byte head, so an odd number of spans leaves two bytes of padding:
  // one span makes 30, stored as 32.
  for (const auto& s : spans) Put16(b, static_cast<unsigned>(s[0])), Put16(b, static_cast<unsigned>(s[1])), Put16(b, static_cast<unsigned>(s[2]));
  return Sized(std::move(b));
}

// A glyph image (0x53 or 0x57) with its bitmap at byte 64.
inline Bytes GlyphImage(std::uint8_t op, unsigned flags, std::uint16_t code, std::int32_t left, std::int32_t top,
                        std::uint32_t w, std::uint32_t h, const Bytes& data, unsigned compression) {
  Bytes b{op, 0, static_cast<std::uint8_t>(flags), 0};
  Put32(b, 0);
  PutS32(b, left), PutS32(b, top), PutS32(b, left + static_cast<std::int32_t>(w)), PutS32(b, top + static_cast<std::int32_t>(h));
  PutS32(b, left), PutS32(b, top);
  // The fields up to the compression bytes fill exactly 64 bytes, so a field added or removed here
  // must change this offset too. Without data the offset is 0, which is how a record asks for the
  // glyph already held under its code.
  Put32(b, data.empty() ? 0 : 64);
  PutS32(b, 0), PutS32(b, 0);
  Put32(b, w), Put32(b, h);
  Put32(b, static_cast<std::uint32_t>(data.size()));
  Put32(b, 0);
  Put16(b, code);
  Put8(b, compression), Put8(b, 0);
  Append(b, data);
  return Sized(std::move(b));
}

inline Bytes GlyphDef(unsigned flags, std::uint16_t code, std::uint32_t w, std::uint32_t h, const Bytes& data,
                      unsigned compression) {
  Bytes b{0x54, 0, static_cast<std::uint8_t>(flags), 0};
  Put32(b, 0);
  Put32(b, static_cast<std::uint32_t>(data.size()));
  Put32(b, w), Put32(b, h), Put32(b, 0);
  Put16(b, code);
  Put8(b, compression), Put8(b, 0);
  // The bitmap starts at byte 28 and, unlike in a glyph image, no offset field points to it.
  Append(b, data);
  return Sized(std::move(b));
}

// A glyph run: entries of (dx, dy, code).
inline Bytes GlyphRun(unsigned flags, std::int32_t x, std::int32_t y, const std::vector<std::array<int, 3>>& glyphs) {
  Bytes b{0x55, 0, static_cast<std::uint8_t>(flags), 0};
  Put32(b, 0);
  // The box is a fixed 100 x 100 from the start point, whatever the entries say, so glyphs placed
  // further out lie outside it.
  PutS32(b, x), PutS32(b, y), PutS32(b, x + 100), PutS32(b, y + 100);
  PutS32(b, x), PutS32(b, y);
  Put32(b, static_cast<std::uint32_t>(glyphs.size()));
  for (const auto& g : glyphs) Put16(b, static_cast<unsigned>(g[0])), Put16(b, static_cast<unsigned>(g[1])), Put16(b, static_cast<unsigned>(g[2]));
  return Sized(std::move(b));
}

// A job of one page whose page records come in the given page blocks.
inline Bytes PageBlocksJob(const std::vector<Bytes>& blocks, std::string_view jobStart = "x", std::string_view pageStart = "") {
  Bytes b = Outer(0xF3, jobStart);
  Append(b, Outer(0xF4, pageStart));
  Append(b, Outer(0xF0, Bytes{}));
  // Each block gets its own 0xF5 record, which lets a test split a page's records between blocks.
  // An empty list gives a page with no block.
  for (const Bytes& block : blocks) Append(b, Outer(0xF5, block));
  Append(b, Outer(0xF1, ""));
  return b;
}

// The job header and one page holding the given page records between the
// page-start and page-end records.
inline Bytes OnePageJob(const Bytes& records, std::uint32_t width = 64, std::uint32_t length = 48) {
  Bytes page = PageStart(width, length, 600);
  Append(page, records);
  Append(page, PageEnd());
  return PageBlocksJob({page}, "\x1B%-12345X@PJL JOB\r\n", "@PJL COMMENT PAGE\r\n");
}

// Hex dump for failure messages.
inline std::string HexDump(const Bytes& b) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  for (std::size_t i = 0; i < b.size(); ++i) {
    // The separator goes before each byte but the first, so the dump has 16 bytes to a row and no
    // trailing space or newline.
    if (i) s += (i % 16) ? ' ' : '\n';
    s += kDigits[b[i] >> 4];
    s += kDigits[b[i] & 15];
  }
  return s;
}

}  // namespace kvdltest
