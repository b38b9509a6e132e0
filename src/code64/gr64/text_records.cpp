// Font, text, glyph-string and glyph records.
#include <cstring>

#include "code64/gr64/record_writer.h"

using namespace grrec;

namespace {

// Non-zero 2-byte steps at the start of the face name, within its field.
std::uint32_t FaceSteps(const GrFontDesc& font) {
  // Each step is one 16-bit unit, and it ends the name only when both of its bytes are zero, so a
  // unit such as 00 4E still counts. Testing 2 * u + 1 against the field size keeps both reads
  // inside the field, so a name that fills it needs no terminator.
  std::uint32_t u = 0;
  while (2 * u + 1 < kGrFaceBytes && (font.faceName[2 * u] || font.faceName[2 * u + 1])) ++u;
  return u;
}

// Bold in mode 4 gives 0x0002 | 0x0200 | 0x2000 = 0x2202. Bits 0x0008 and 0x2000 exclude each
// other: mode 2 sets the first, every other mode the second.
std::uint16_t FontFlags(const GrFontDesc& font) {
  std::uint16_t flags = 0;
  if (font.italic) flags |= 0x0001;
  if (font.bold) flags |= 0x0002;
  if (font.boldCopy) flags |= 0x0020;
  if (font.mode == 2) flags |= 0x0008;
  if (font.mode == 4) flags |= 0x0200;
  if (font.mode == 5) flags |= 0x0040;
  if (font.mode != 2) flags |= 0x2000;
  if (font.glyphMode == 3) flags |= 0x0010;
  if (font.vertical) flags |= 0x0080;
  return flags;
}

// Builds both font records; they differ in the operation byte, the place of the character set and
// where the face name starts. Null means the stream could not reserve the space, and nothing was
// written.
std::uint8_t* AddFontRecord(GrOutputStream* stream, const GrFontDesc& font, bool download) {
  std::uint32_t u = FaceSteps(font);
  std::uint32_t base = download ? 32 : 24;
  // Adding 4 before rounding down leaves 2 or 4 zero bytes after the name, so it is always
  // terminated. Five units in the plain form give 10 + 24 + 4 = 38, cut to 36: the name ends at 34
  // and two zeros follow.
  std::uint32_t length = (2 * u + base + 4) & ~3u;
  std::uint8_t* p = CmdReserve(stream, length);
  if (!p) return nullptr;
  // Bytes 16 to 19, the download form's 24 to 31 and the end of the name are not written below, so
  // they depend on this clearing.
  std::memset(p, 0, length);
  p[0] = static_cast<std::uint8_t>(download ? GrOp::DownloadFont : GrOp::Font);
  // The download form has no zero byte 1: its character set comes first.
  std::uint8_t* q = download ? p + 1 : p + 2;
  // The pair lands at bytes 1 and 2 in the download form and at 2 and 3 in the plain one; the byte
  // left over stays zero.
  q[0] = font.charset;
  q[1] = font.pitchAndFamily;
  Put16(p + 4, FontFlags(font));
  Put16(p + 6, static_cast<std::uint16_t>(font.weight));
  Put16(p + 8, static_cast<std::uint16_t>(font.escapement));
  Put16(p + 10, static_cast<std::uint16_t>(font.width));
  Put16(p + 12, static_cast<std::uint16_t>(font.height));
  // The length sits here in 16 bits, unlike the text and glyph records, which keep 32 bits of it
  // at offset 4.
  Put16(p + 14, length);
  Put16(p + 20, static_cast<std::uint16_t>(font.rangeFirst));
  Put16(p + 22, font.defaultChar);
  std::memcpy(p + base, font.faceName, 2 * u);
  return p;
}

// The 36-byte head shared by positioned text and glyph strings.
void PutTextHead(std::uint8_t* p, GrOp op, std::uint8_t kind, std::uint32_t length, const RECTL& bounds, POINTL origin,
                 std::uint32_t count) {
  PutHead(p, op, 0, kind, 0);
  // The length covers the whole record with its padding, not just the head.
  Put32(p + 4, length);
  PutRect(p + 8, bounds);
  Put32(p + 24, static_cast<std::uint32_t>(origin.x));
  Put32(p + 28, static_cast<std::uint32_t>(origin.y));
  // Only 16 bits are kept, which is why the callers refuse a count above 0xFFFF before they
  // reserve anything.
  Put16(p + 32, count);
  Put16(p + 34, 0);
}

}  // namespace

std::uint8_t* CmdAddFont(GrOutputStream* stream, const GrFontDesc& font) { return AddFontRecord(stream, font, false); }

std::uint8_t* CmdAddDownloadFont(GrOutputStream* stream, const GrFontDesc& font) {
  return AddFontRecord(stream, font, true);
}

// A record of the head alone. The positioned road in text_roads.cpp passes a character code as
// count, one record per character, so the field is not a number of glyphs there.
std::uint8_t* CmdAddTextPosition(GrOutputStream* stream, const RECTL& bounds, POINTL origin, std::uint32_t count) {
  if (count > 0xFFFF) return nullptr;
  std::uint8_t* p = CmdReserve(stream, 36);
  if (p) PutTextHead(p, GrOp::Text, 0, 36, bounds, origin, count);
  return p;
}

// Kind 1 tells this record from the bare positioned one under the same operation. The outline road
// also puts a character code in count.
std::uint8_t* CmdAddOutlineText(GrOutputStream* stream, const RECTL& bounds, POINTL origin, std::uint32_t count,
                                const void* data, std::size_t bytes) {
  // The sum is made in 64 bits so that a huge byte count cannot wrap and pass the limit. With 21
  // bytes, 57 rounds up to 60 and three zero bytes close the record.
  std::uint64_t length = RoundUp4(36 + std::uint64_t{bytes});
  if (count > 0xFFFF || length > kMaxRecordBytes) return nullptr;
  std::uint8_t* p = CmdReserve(stream, static_cast<std::size_t>(length));
  if (!p) return nullptr;
  PutTextHead(p, GrOp::Text, 1, static_cast<std::uint32_t>(length), bounds, origin, count);
  if (bytes) std::memcpy(p + 36, data, bytes);
  std::memset(p + 36 + bytes, 0, static_cast<std::size_t>(length - 36 - bytes));
  return p;
}

// Advances come first, then the glyph codes. With perGlyph the caller must supply count advances
// and the kind is 0x80; without it only advances[0] is read. Three glyphs take 36 + 6 + 6 = 48
// bytes with their own advances, or 36 + 8 = 44 with a shared one.
std::uint8_t* CmdAddGlyphString(GrOutputStream* stream, const RECTL& bounds, POINTL origin, const std::uint16_t* glyphs,
                                std::uint32_t count, const std::int16_t* advances, bool perGlyph) {
  if (count > 0xFFFF) return nullptr;
  std::uint32_t advanceCount = perGlyph ? count : 1;
  auto length = static_cast<std::uint32_t>(36 + RoundUp4(2 * std::uint64_t{advanceCount} + 2 * std::uint64_t{count}));
  std::uint8_t* p = CmdReserve(stream, length);
  if (!p) return nullptr;
  PutTextHead(p, GrOp::GlyphString, perGlyph ? 0x80 : 0, length, bounds, origin, count);
  std::uint8_t* q = p + 36;
  for (std::uint32_t i = 0; i < advanceCount; ++i, q += 2) Put16(q, static_cast<std::uint16_t>(advances[i]));
  for (std::uint32_t i = 0; i < count; ++i, q += 2) Put16(q, glyphs[i]);
  // Clears the padding, which is two bytes when advances and glyphs add up to an odd number and
  // none otherwise.
  std::memset(q, 0, static_cast<std::size_t>(p + length - q));
  return p;
}

std::uint8_t* CmdAddGlyphImage(GrOutputStream* stream, bool caching, const GrGlyphBitmap& glyph, const RECTL& box,
                               POINTL reference, POINTL origin) {
  // A held glyph goes without its bits: the byte count and the data offset are both written as 0
  // and glyph.bits is not read, while size, code and placement are still sent.
  bool held = glyph.flags & kGrGlyphHeld;
  std::uint32_t bytes = held ? 0 : glyph.byteCount;
  std::uint64_t length = RoundUp4(64 + std::uint64_t{bytes});
  if (length > kMaxRecordBytes) return nullptr;
  std::uint8_t* p = CmdReserve(stream, static_cast<std::size_t>(length));
  if (!p) return nullptr;
  PutHead(p, caching ? GrOp::CachedGlyph : GrOp::GlyphImage, 0, glyph.flags, 0);
  Put32(p + 4, static_cast<std::uint32_t>(length));
  PutRect(p + 8, box);
  Put32(p + 24, static_cast<std::uint32_t>(reference.x));
  Put32(p + 28, static_cast<std::uint32_t>(reference.y));
  Put32(p + 32, held ? 0 : 64);
  Put32(p + 36, static_cast<std::uint32_t>(origin.x));
  Put32(p + 40, static_cast<std::uint32_t>(origin.y));
  Put32(p + 44, glyph.width);
  Put32(p + 48, glyph.height);
  Put32(p + 52, bytes);
  Put32(p + 56, 0);
  Put16(p + 60, glyph.code);
  p[62] = glyph.packed;
  p[63] = 0;
  if (bytes) std::memcpy(p + 64, glyph.bits, bytes);
  std::memset(p + 64 + bytes, 0, static_cast<std::size_t>(length - 64 - bytes));
  return p;
}

// A definition must carry bits, so an empty glyph is refused before any space is reserved; null
// therefore does not always mean a full stream.
std::uint8_t* CmdAddGlyphDef(GrOutputStream* stream, const GrGlyphBitmap& glyph) {
  if (glyph.byteCount == 0) return nullptr;
  std::uint64_t length = RoundUp4(28 + std::uint64_t{glyph.byteCount});
  if (length > kMaxRecordBytes) return nullptr;
  std::uint8_t* p = CmdReserve(stream, static_cast<std::size_t>(length));
  if (!p) return nullptr;
  PutHead(p, GrOp::GlyphDef, 0, glyph.flags, 0);
  Put32(p + 4, static_cast<std::uint32_t>(length));
  Put32(p + 8, glyph.byteCount);
  Put32(p + 12, glyph.width);
  Put32(p + 16, glyph.height);
  Put32(p + 20, 0);
  Put16(p + 24, glyph.code);
  p[26] = glyph.packed;
  p[27] = 0;
  std::memcpy(p + 28, glyph.bits, glyph.byteCount);
  std::memset(p + 28 + glyph.byteCount, 0, static_cast<std::size_t>(length - 28 - glyph.byteCount));
  return p;
}

std::uint8_t* CmdAddGlyphRun(GrOutputStream* stream, std::uint8_t flags, const RECTL& bounds, POINTL origin,
                             const GrGlyphRunEntry* entries, std::uint32_t count) {
  // Six bytes an entry, multiplied in 64 bits so the limit test sees the true size. Three entries
  // give 36 + 18 = 54, rounded up to 56.
  std::uint64_t length = RoundUp4(36 + 6 * std::uint64_t{count});
  if (length > kMaxRecordBytes) return nullptr;
  std::uint8_t* p = CmdReserve(stream, static_cast<std::size_t>(length));
  if (!p) return nullptr;
  PutHead(p, GrOp::GlyphRun, 0, flags, 0);
  Put32(p + 4, static_cast<std::uint32_t>(length));
  PutRect(p + 8, bounds);
  Put32(p + 24, static_cast<std::uint32_t>(origin.x));
  Put32(p + 28, static_cast<std::uint32_t>(origin.y));
  // The count has 32 bits here, so the record limit bounds it and no 0xFFFF test is needed.
  Put32(p + 32, count);
  std::uint8_t* q = p + 36;
  for (std::uint32_t i = 0; i < count; ++i, q += 6) {
    Put16(q, static_cast<std::uint16_t>(entries[i].dx));
    Put16(q + 2, static_cast<std::uint16_t>(entries[i].dy));
    Put16(q + 4, entries[i].code);
  }
  std::memset(q, 0, static_cast<std::size_t>(p + length - q));
  return p;
}
