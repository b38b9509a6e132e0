/*
 * Interprets single page records by opcode: the kOps table gives each known opcode its name and
 * the way its size is found, and that size frames the record before anything else reads it. The
 * Read functions turn a framed record into a view whose pointers lead back into the record's own
 * bytes. CheckPageRecord tests one record by itself and VisitFields hands its fields to a visitor.
 * PageRules carries what spans several records of a page: the first and last record, the open span
 * list, the current font and the glyphs sent so far. Its Record must see the records in stream
 * order, with End after the last one.
 */
#include "page_records.h"

#include <array>

#include "byte_reader.h"
#include "glyph_unpack.h"

namespace kvdldump {
namespace {

// How a record tells its size.
enum class Sizing {
  kFixed,     // always `size` bytes
  kLength32,  // 32-bit at byte 4
  kColour,    // byte 1
  kBrush,     // 16-bit pattern byte count at byte 4, plus 8
  kFont,      // 16-bit at byte 14
};

struct OpRow {
  Op op;
  const char* name;
  Sizing sizing;
  std::uint32_t size;  // kFixed: the size; otherwise the smallest record (its fixed header)
};

// The size column is also a bounds guard: CheckPageRecord and VisitFields turn away shorter
// records, then read header fields without further tests. A size set lower than the highest header
// byte those functions read would let them run past the record. The image row needs 56, for
// example, because its last box value ends at byte 56.
constexpr OpRow kOps[] = {
    {Op::kRect, "rectangle", Sizing::kLength32, 24},
    {Op::kCurvePath, "path-curves", Sizing::kLength32, 28},
    {Op::kLinePath, "path-lines", Sizing::kLength32, 28},
    {Op::kSpans, "span-list", Sizing::kLength32, 24},
    {Op::kImage, "image", Sizing::kLength32, 56},
    {Op::kColour, "colour", Sizing::kColour, 8},
    {Op::kRop, "rop", Sizing::kFixed, 4},
    {Op::kMix, "mix", Sizing::kFixed, 4},
    {Op::kLineWidth, "line-width", Sizing::kFixed, 8},
    {Op::kDashOffset, "dash-offset", Sizing::kFixed, 4},
    {Op::kLineCap, "line-cap", Sizing::kFixed, 4},
    {Op::kLineJoin, "line-join", Sizing::kFixed, 8},
    {Op::kClipReset, "clip-reset", Sizing::kFixed, 4},
    {Op::kBrush, "brush", Sizing::kBrush, 8},
    {Op::kFont, "font", Sizing::kFont, 28},
    {Op::kText, "text", Sizing::kLength32, 36},
    {Op::kGlyphString, "glyph-string", Sizing::kLength32, 36},
    {Op::kCachedGlyph, "cached-glyph-image", Sizing::kLength32, 64},
    {Op::kGlyphDef, "glyph-definition", Sizing::kLength32, 28},
    {Op::kGlyphRun, "glyph-run", Sizing::kLength32, 36},
    {Op::kDownloadFont, "download-font", Sizing::kFont, 36},
    {Op::kGlyphImage, "glyph-image", Sizing::kLength32, 64},
    {Op::kPageStart, "page-start", Sizing::kFixed, 16},
    {Op::kPageEnd, "page-end", Sizing::kFixed, 4},
};

// The 256-entry index is built on the first call and covers every byte value, so an opcode without
// a row gives a null pointer rather than a read outside the table.
const OpRow* FindOp(std::uint8_t op) {
  static const std::array<const OpRow*, 256> index = [] {
    std::array<const OpRow*, 256> t{};
    for (const OpRow& row : kOps) t[static_cast<std::uint8_t>(row.op)] = &row;
    return t;
  }();
  return index[op];
}

std::string Hex2(unsigned v) {
  static const char kDigits[] = "0123456789ABCDEF";
  return std::string{kDigits[(v >> 4) & 15], kDigits[v & 15]};
}

// Adds problems to the caller's list and lets checking go on, so one record can yield several.
// Fail returns nothing, which lets a check both report and leave its function with "return
// c.Fail(...)".
class Checker {
 public:
  Checker(const PageRecord& r, std::vector<std::string>* problems) : r_(r), p_(problems) {}
  void Fail(const std::string& text) { p_->push_back(text); }
  void Expect(bool ok, const char* text) {
    if (!ok) Fail(text);
  }
  void Length(std::uint64_t expected) {
    if (r_.length != expected) Fail("length " + std::to_string(r_.length) + ", the fields make " + std::to_string(expected));
  }
  // Bytes [from, to) of the record are zero.
  void Zero(std::uint64_t from, std::uint64_t to, const char* what) {
    // The loop also ends at the record's end, so a range beyond a short record is no problem here;
    // Length reports that. Only the first non-zero byte is named, giving at most one problem per
    // range.
    for (std::uint64_t i = from; i < to && i < r_.length; ++i) {
      if (r_.bytes[i] != 0) {
        Fail(std::string(what) + " not zero (byte " + std::to_string(i) + ")");
        return;
      }
    }
  }
  void ZeroHeader() { Zero(1, 2, "byte 1"), Zero(3, 4, "byte 3"); }

 private:
  const PageRecord& r_;
  std::vector<std::string>* p_;
};

// Three bytes for each colour an index can name: 2 x 3 = 6, 16 x 3 = 48 and 256 x 3 = 768. A
// 24-bit image gets 0.
std::uint64_t PaletteBytes(int bits) { return bits == 1 ? 6 : bits == 4 ? 48 : bits == 8 ? 768 : 0; }

// Number of non-zero 2-byte steps at the start of a font record's face name.
std::uint32_t FaceSteps(const PageRecord& r, std::uint32_t base) {
  // A step ends the name only when both its bytes are zero, so 41 00 42 00 00 00 counts 2. The
  // loop needs both bytes inside the record, and a name without an end mark stops at the record's
  // end.
  std::uint32_t u = 0;
  while (base + 2 * u + 2 <= r.length && (r.bytes[base + 2 * u] | r.bytes[base + 2 * u + 1]) != 0) ++u;
  return u;
}

// The face name starts 8 bytes later in a download-font record. Every opcode other than kFont gets
// 32, so call it for the two font records only.
std::uint32_t FaceBase(const PageRecord& r) { return r.op == static_cast<std::uint8_t>(Op::kFont) ? 24 : 32; }

// Data is null when the bitmap does not lie within the record; the callers' length and offset
// checks speak for that case, so nothing is added here.
void CheckGlyphBitmap(const GlyphView& g, Checker& c) {
  if (!g.data) return;
  if (g.compression == 0) {
    if (g.byteCount != g.RawSize()) c.Fail("raw glyph of " + std::to_string(g.byteCount) + " bytes, its size makes " + std::to_string(g.RawSize()));
  } else if (g.compression == 2) {
    if (g.byteCount > Round4(g.RawSize())) c.Fail("packed glyph larger than its raw size rounded up to 4");
    // No output buffer is passed because only the result counts: a negative one means the packed
    // bytes do not unpack within the raw size.
    if (UnpackGlyph(g.data, g.byteCount, nullptr, g.RawSize()) < 0) c.Fail("packed glyph does not unpack within its raw size");
  } else {
    c.Fail("compression " + std::to_string(g.compression) + " is neither 0 nor 2");
  }
}

// Exactly one of 0x04 and 0x08 must be set, with 0x40 allowed beside it. So 0x44 passes, while
// 0x4C has only known bits but fails the second test because it names both kinds.
void CheckGlyphFlags(std::uint8_t flags, Checker& c) {
  c.Expect((flags & ~0x4Cu) == 0, "glyph flags other than 0x04, 0x08, 0x40");
  c.Expect((flags & 0x0C) == 0x04 || (flags & 0x0C) == 0x08, "glyph flags name neither glyph-index nor character text");
}

}  // namespace

const char* OpName(std::uint8_t op) {
  const OpRow* row = FindOp(op);
  return row ? row->name : nullptr;
}

// How many leading bytes must be at hand before RecordSize may be called: up to the end of the
// size field, so 6 for a 16-bit field at byte 4 and 16 for one at byte 14. The cases here and in
// RecordSize must change together. An unknown opcode gives 0.
std::size_t SizeFieldBytes(std::uint8_t op) {
  const OpRow* row = FindOp(op);
  if (!row) return 0;
  switch (row->sizing) {
    case Sizing::kFixed: return 1;
    case Sizing::kColour: return 2;
    case Sizing::kBrush: return 6;
    case Sizing::kLength32: return 8;
    case Sizing::kFont: return 16;
  }
  return 0;
}

// Reads as many bytes of head as SizeFieldBytes names, without a test of its own. The size is
// returned as the record states it, unchecked against the table's minimum; 0 comes back for an
// unknown opcode and also for a size field holding zero. A brush with 32 pattern bytes makes 40.
std::uint64_t RecordSize(const std::uint8_t* head) {
  const OpRow* row = FindOp(head[0]);
  if (!row) return 0;
  switch (row->sizing) {
    case Sizing::kFixed: return row->size;
    case Sizing::kColour: return head[1];
    case Sizing::kBrush: return std::uint64_t{U16(head + 4)} + 8;
    case Sizing::kLength32: return U32(head + 4);
    case Sizing::kFont: return U16(head + 14);
  }
  return 0;
}

// Returns false only when the 28-byte header is missing. Broken subpath data still returns true,
// with wellFormed cleared and the parts read up to there kept, so the listing can show them while
// CheckPageRecord reports the damage.
bool ReadPath(const PageRecord& r, PathView* out) {
  if (r.length < 28) return false;
  const std::uint8_t* b = r.bytes;
  out->kind = b[2] & 0x07;
  out->closed = (b[2] & 0x08) != 0;
  out->multiple = (b[2] & 0x10) != 0;
  for (int i = 0; i < 4; ++i) out->bounds[i] = S32(b + 8 + 4 * i);
  out->weight = S32(b + 24);
  out->subpaths.clear();
  out->words = 0;
  out->wellFormed = true;
  std::uint64_t pos = 28;
  while (pos < r.length) {
    if (r.length - pos < 12) return out->wellFormed = false, true;
    Subpath sp;
    std::int32_t count = S32(b + pos);
    sp.startX = S32(b + pos + 4);
    sp.startY = S32(b + pos + 8);
    pos += 12;
    out->words += 3;
    if (count < 0) return out->wellFormed = false, true;
    // The count comes from the record and is not trusted for memory: segments are appended one at
    // a time, each after its bytes are found present, so a huge count ends at the record's end.
    for (std::int32_t i = 0; i < count; ++i) {
      if (r.length - pos < 4) return out->subpaths.push_back(std::move(sp)), out->wellFormed = false, true;
      std::int32_t type = S32(b + pos);
      // A segment is a 4-byte type and its points: one point for a line (4 + 8 = 12 bytes), three
      // for a curve (4 + 24 = 28). Another type gives 0, which the next test treats as malformed,
      // as its length is unknown.
      std::uint64_t need = type == 0 ? 12 : type == 1 ? 28 : 0;
      if (need == 0 || r.length - pos < need) return out->subpaths.push_back(std::move(sp)), out->wellFormed = false, true;
      PathSegment seg;
      seg.curve = type == 1;
      for (std::uint64_t k = 0; k < (need - 4) / 4; ++k) seg.pts[k] = S32(b + pos + 4 + 4 * k);
      sp.segments.push_back(seg);
      pos += need;
      // Counts 32-bit words: 3 for each subpath head, 3 for a line, 7 for a curve. CheckPageRecord
      // compares the total with the weight in the header, so a subpath of two lines adds 9.
      out->words += need / 4;
    }
    out->subpaths.push_back(std::move(sp));
  }
  return true;
}

// Returns false only for a record shorter than its 56-byte header. Palette or rows that do not fit
// leave their pointers null, so callers must test those before use.
bool ReadImage(const PageRecord& r, ImageView* out) {
  if (r.length < 56) return false;
  const std::uint8_t* b = r.bytes;
  // The flag bytes are joined out of order: byte 1 highest, then byte 3, then byte 2.
  out->format = std::uint32_t{b[2]} | std::uint32_t{b[3]} << 8 | std::uint32_t{b[1]} << 16;
  const unsigned low = b[2] & 0x0F;
  out->bits = low == 0 ? 1 : low == 1 ? 4 : low == 2 ? 8 : 24;
  out->palette = (b[2] & 0x20) == 0;
  for (int i = 0; i < 4; ++i) out->dest[i] = S32(b + 8 + 4 * i);
  out->source[0] = S32(b + 24);
  out->source[1] = S32(b + 28);
  out->width = U32(b + 32);
  out->rows = U32(b + 36);
  for (int i = 0; i < 4; ++i) out->box[i] = S32(b + 40 + 4 * i);
  // Rows are padded to whole 32-bit words: 33 dots at 1 bit take (33 + 31) / 32 * 4 = 8 bytes. The
  // width is widened to 64 bits first so that the product cannot wrap.
  out->stride = (std::uint64_t{out->width} * out->bits + 31) / 32 * 4;
  const std::uint64_t p = out->palette ? PaletteBytes(out->bits) : 0;
  // stride * rows can pass 2^64 for a forged width and row count: such rows
  // never fit the record, so the length the rule asks for is the largest.
  const bool rowsFit = r.length >= 56 + p && (out->rows == 0 || out->stride <= (r.length - 56 - p) / out->rows);
  // An 8-bit image of 10 x 3 dots with a palette has a stride of 12 and makes 56 + 768 + 36 = 860
  // bytes. The multiplication runs only once the division above has shown that the rows fit.
  out->expectedLength = rowsFit ? Round4(56 + p + out->stride * out->rows) : UINT64_MAX;
  out->paletteBytes = p && 56 + p <= r.length ? b + 56 : nullptr;
  out->rowBytes = rowsFit && out->expectedLength <= r.length ? b + 56 + p : nullptr;
  return true;
}

// Handles two layouts: a glyph definition with its bitmap right after 28 bytes, and the glyph
// images with a 64-byte header that holds the bitmap's offset. Any opcode but kGlyphDef is read as
// the second, and only that one fills the box. True says that the header was read, not that data
// is set.
bool ReadGlyph(const PageRecord& r, GlyphView* out) {
  const std::uint8_t* b = r.bytes;
  std::uint64_t dataAt;
  if (r.op == static_cast<std::uint8_t>(Op::kGlyphDef)) {
    if (r.length < 28) return false;
    out->flags = b[2];
    out->byteCount = U32(b + 8);
    out->width = U32(b + 12);
    out->height = U32(b + 16);
    out->code = U16(b + 24);
    out->compression = b[26];
    dataAt = 28;
  } else {
    if (r.length < 64) return false;
    out->flags = b[2];
    for (int i = 0; i < 4; ++i) out->box[i] = S32(b + 8 + 4 * i);
    dataAt = U32(b + 32);
    out->width = U32(b + 44);
    out->height = U32(b + 48);
    out->byteCount = U32(b + 52);
    out->code = U16(b + 60);
    out->compression = b[62];
    // Offset 0 means that no bitmap is carried, as in a held glyph. Without this exit, data would
    // point at the record's own header.
    if (dataAt == 0) {
      out->data = nullptr;
      return true;
    }
  }
  // The offset is tested before it is subtracted, so the room left cannot wrap below zero and a
  // large byte count cannot pass.
  out->data = dataAt <= r.length && out->byteCount <= r.length - dataAt ? b + dataAt : nullptr;
  return true;
}

// FNV-1a hash over the whole record. Selecting a font again with identical bytes gives the same
// identity and so finds the glyphs sent under it earlier; any differing field, such as the
// escapement, is meant to count as another font.
std::uint64_t FontIdentity(const PageRecord& r) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (std::uint32_t i = 0; i < r.length; ++i) h = (h ^ r.bytes[i]) * 0x100000001B3ull;
  return h;
}

// The kind bits land on bits 18 and 19, above the 16-bit code, so glyph index 65 and character 65
// of one font get different keys. Bit 0x40 is masked out so that a held glyph's reference matches
// the record that sent the bitmap.
std::uint64_t GlyphKey(std::uint64_t font, std::uint8_t flags, std::uint16_t code) {
  return (font * 0x9E3779B97F4A7C15ull) ^ (std::uint64_t{flags & 0x0Cu} << 16) ^ code;
}

// Appends to the list and never clears it. It judges the record alone; rules between records
// belong to PageRules, and cuts at block boundaries to CheckRecordCuts.
void CheckPageRecord(const PageRecord& r, std::vector<std::string>* problems) {
  Checker c(r, problems);
  const OpRow* row = FindOp(r.op);
  if (!row) return c.Fail("unknown opcode 0x" + Hex2(r.op));
  if (r.length % 4 != 0) c.Fail("length " + std::to_string(r.length) + " is not a multiple of 4");
  // Fixed records must match exactly, others must reach their header size. The return is needed
  // because the cases below read header fields with no length test and ignore the results of
  // ReadPath, ReadImage and ReadGlyph.
  if (row->sizing == Sizing::kFixed ? r.length != row->size : r.length < row->size) {
    c.Fail("length " + std::to_string(r.length) + " below the record's " + std::to_string(row->size) + "-byte header");
    return;
  }
  const std::uint8_t* b = r.bytes;
  switch (static_cast<Op>(r.op)) {
    case Op::kRect: {
      c.ZeroHeader();
      // Kinds 5 and 6 carry one rectangle (8 + 16 = 24 bytes), the others a second one as well
      // (40).
      const bool clip = b[2] == 5 || b[2] == 6;
      c.Length(clip ? 24 : 40);
      break;
    }
    case Op::kCurvePath:
    case Op::kLinePath: {
      c.ZeroHeader();
      PathView path;
      ReadPath(r, &path);
      c.Expect(path.kind <= 5 && (b[2] & 0xE0) == 0, "path kind not 0 to 5 with the closed and several-subpath bits");
      if (!path.wellFormed) {
        c.Fail("subpath data does not fill the record with line and curve segments");
        break;
      }
      const std::size_t n = path.subpaths.size();
      c.Expect(n > 0, "path without subpaths");
      c.Expect(path.multiple == (n > 1), "several-subpath bit does not match the subpath count");
      // Several subpaths add one word to the total: two subpaths of one line each make 2 x (3 + 3)
      // + 1 = 13.
      const std::uint64_t weight = path.words + (n > 1 ? 1 : 0);
      // The weight goes through an unsigned 32-bit type first; widening it directly would turn a
      // value with the top bit set into a huge 64-bit number.
      if (static_cast<std::uint64_t>(static_cast<std::uint32_t>(path.weight)) != weight)
        c.Fail("weight " + std::to_string(path.weight) + ", the segments make " + std::to_string(weight));
      if (r.op == static_cast<std::uint8_t>(Op::kLinePath)) {
        for (const Subpath& sp : path.subpaths)
          for (const PathSegment& seg : sp.segments)
            if (seg.curve) return c.Fail("curve segment in a path of lines");
      }
      break;
    }
    case Op::kSpans: {
      c.ZeroHeader();
      const unsigned seq = b[2] & ~0x10u;
      c.Expect(seq == 0x02 || seq == 0x04 || seq == 0x0A || seq == 0x0C, "span flags not 0x02, 0x04, 0x0A or 0x0C (+0x10)");
      const bool wide = (b[2] & 0x10) != 0;
      const std::uint64_t entry = wide ? 12 : 6;
      // The record holds no span count, so it comes from the length and the remainder must be
      // padding. With 6-byte entries, 32 bytes give 1 span ending at 30 and two bytes of padding,
      // which is accepted; 40 bytes give 2 spans, which make only 36, so the length is reported.
      const std::uint64_t count = (r.length - 24) / entry;
      c.Length(Round4(24 + count * entry));
      c.Expect(count >= 1 && count <= 2000, "span count not 1 to 2000");
      c.Zero(24 + count * entry, r.length, "padding");
      if (!wide) {
        for (int i = 0; i < 4; ++i)
          if (S32(b + 8 + 4 * i) >= 0x8000) return c.Fail("16-bit spans with a target coordinate of 0x8000 or more");
      }
      break;
    }
    case Op::kImage: {
      ImageView img;
      ReadImage(r, &img);
      c.Length(img.expectedLength);
      c.Expect(img.stride != 0, "image of width 0");
      c.Expect(img.bits != 24 || !img.palette, "24-bit image without the no-palette bit");
      // The last two values of dest are the right and bottom edges, while those of box are a width
      // and height. The sums are made in 64 bits because extreme 32-bit coordinates would
      // overflow.
      c.Expect(img.dest[0] == img.box[0] && img.dest[1] == img.box[1] &&
                   static_cast<std::int64_t>(img.dest[2]) == std::int64_t{img.box[0]} + img.box[2] &&
                   static_cast<std::int64_t>(img.dest[3]) == std::int64_t{img.box[1]} + img.box[3],
               "destination rectangle and destination origin and size disagree");
      // Equal lengths prove that the rows fit, so stride * rows cannot wrap here. Without this
      // test a forged size could start the padding check at a meaningless place.
      if (r.length == img.expectedLength)
        c.Zero(56 + (img.palette ? PaletteBytes(img.bits) : 0) + img.stride * img.rows, r.length, "padding");
      break;
    }
    case Op::kColour: {
      c.Zero(3, 4, "byte 3");
      c.Expect((b[2] & 0x01) != 0, "colour flag 0x01 missing");
      c.Expect((b[2] & 0x26) == 0, "colour flags other than 0x01, 0x08, 0x10, 0x40, 0x80");
      const unsigned colours = 1 + ((b[2] & 0x08) ? 1 : 0) + ((b[2] & 0x10) ? 1 : 0);
      // Four header bytes and three for each colour, rounded up to 4: one, two and three colours
      // make 8, 12 and 16 bytes.
      c.Length((3 * colours + 7) & ~3u);
      c.Zero(4 + 3 * colours, r.length, "tail");
      break;
    }
    case Op::kRop:
      c.Zero(2, 4, "bytes 2-3");
      c.Expect(b[1] != 0xF0, "ROP 0xF0 (sent as 0xCC)");
      break;
    case Op::kMix:
    case Op::kDashOffset:
    case Op::kClipReset:
    case Op::kPageEnd:
      // Mix and dash-offset keep their value in byte 1, so their unused bytes start at 2;
      // clip-reset and page-end have no value and start at 1.
      c.Zero(r.op == static_cast<std::uint8_t>(Op::kClipReset) || r.op == static_cast<std::uint8_t>(Op::kPageEnd) ? 1 : 2, 4,
             "unused bytes");
      break;
    case Op::kLineWidth:
      // A solid line (pattern of all ones) goes with step 0.
      c.Expect(b[1] != 0 || U32(b + 4) == 0xFFFFFFFF, "dash step 0 with a dash pattern");
      break;
    case Op::kLineCap:
    case Op::kLineJoin:
      c.Expect(b[1] <= 2, "cap or join not 0, 1 or 2");
      c.Zero(2, 4, "bytes 2-3");
      break;
    case Op::kBrush: {
      c.Expect((b[1] & ~0xC1u) == 0, "brush flags other than 0x01, 0x40, 0x80");
      const unsigned size = b[2];
      c.Expect(size == 0 || size == 16 || size == 32 || size == 64, "pattern size not 16, 32, 64 or 0");
      c.Expect(b[3] == 1, "byte 3 not 1");
      const std::uint64_t n = U16(b + 4);
      // Without 0x80 there is no pattern. With 0x01 as well it takes 3 bytes a dot, otherwise one
      // bit: size 16 makes 768 or 32 bytes.
      const std::uint64_t expected = (b[1] & 0x80) == 0 ? 0 : (b[1] & 0x01) ? std::uint64_t{size} * size * 3 : size * size / 8;
      // A pattern of a size other than 16, 32 or 64 is sent with size 0.
      if (n != expected && !((b[1] & 0x80) && size == 0)) c.Fail("pattern of " + std::to_string(n) + " bytes, its kind and size make " + std::to_string(expected));
      // The pattern starts at byte 6 and the record is n + 8 bytes long, which leaves two bytes to
      // be zero.
      c.Zero(6 + n, r.length, "tail");
      break;
    }
    case Op::kFont:
    case Op::kDownloadFont: {
      const bool download = r.op == static_cast<std::uint8_t>(Op::kDownloadFont);
      c.Zero(download ? 3 : 1, download ? 4 : 2, download ? "byte 3" : "byte 1");
      c.Zero(16, 20, "bytes 16-19");
      if (download) c.Zero(24, 32, "bytes 24-31");
      c.Expect((U16(b + 4) & ~0x22FFu) == 0, "font flags outside the known bits");
      const std::int16_t esc = S16(b + 8);
      c.Expect(esc >= 0 && esc <= 359, "escapement not 0 to 359");
      const std::uint32_t base = FaceBase(r);
      const std::uint32_t u = FaceSteps(r, base);
      // The name is followed by a 2-byte zero step and the whole is rounded up to 4. In a font
      // record 3 steps make 24 + 6 + 2 = 32, and 4 steps make 34, rounded to 36.
      c.Length((2 * u + (download ? 36 : 28)) & ~3u);
      c.Zero(base + 2 * u, r.length, "face padding");
      break;
    }
    case Op::kText:
      c.ZeroHeader();
      c.Expect(b[2] <= 1, "text kind not 0 or 1");
      if (b[2] == 0) c.Length(36);
      c.Zero(34, 36, "bytes 34-35");
      break;
    case Op::kGlyphString: {
      c.ZeroHeader();
      c.Expect((b[2] & 0x7F) == 0, "glyph-string flags other than 0x80");
      const std::uint64_t g = U16(b + 32);
      // With 0x80 each glyph has its own advance, otherwise one advance serves them all. Three
      // glyphs make 36 + 12 = 48 bytes with the flag and 36 + 8 = 44 without.
      const std::uint64_t advances = (b[2] & 0x80) ? g : 1;
      c.Length(36 + Round4(2 * advances + 2 * g));
      c.Zero(34, 36, "bytes 34-35");
      break;
    }
    case Op::kCachedGlyph:
    case Op::kGlyphImage: {
      c.ZeroHeader();
      GlyphView g;
      ReadGlyph(r, &g);
      CheckGlyphFlags(g.flags, c);
      const std::uint32_t at = U32(b + 32);
      // Flag 0x40 marks a reference to a bitmap sent earlier, so the record must be the bare
      // 64-byte header. Whether that glyph really was sent is checked in PageRules::Record.
      if (g.flags & 0x40) {
        c.Expect(r.op == static_cast<std::uint8_t>(Op::kCachedGlyph), "glyph image without caching refers to a held glyph");
        c.Expect(at == 0 && g.byteCount == 0, "held glyph carries a bitmap");
        c.Length(64);
      } else {
        c.Expect(at == 64, "bitmap offset not 64");
        c.Length(Round4(64 + std::uint64_t{g.byteCount}));
        if (r.length == Round4(64 + std::uint64_t{g.byteCount})) c.Zero(64 + std::uint64_t{g.byteCount}, r.length, "padding");
        CheckGlyphBitmap(g, c);
      }
      c.Expect(static_cast<std::int64_t>(g.box[2]) - g.box[0] == g.width &&
                   static_cast<std::int64_t>(g.box[3]) - g.box[1] == g.height,
               "glyph box and bitmap size disagree");
      c.Zero(56, 60, "bytes 56-59");
      c.Zero(63, 64, "byte 63");
      break;
    }
    case Op::kGlyphDef: {
      c.ZeroHeader();
      GlyphView g;
      ReadGlyph(r, &g);
      CheckGlyphFlags(g.flags, c);
      c.Expect(g.byteCount > 0, "glyph definition without bitmap bytes");
      c.Length(Round4(28 + std::uint64_t{g.byteCount}));
      // Padding is checked only when the length is right; otherwise the bytes after the bitmap
      // have no known role and would add a second problem for the same cause.
      if (r.length == Round4(28 + std::uint64_t{g.byteCount})) c.Zero(28 + std::uint64_t{g.byteCount}, r.length, "padding");
      c.Zero(20, 24, "bytes 20-23");
      c.Zero(27, 28, "byte 27");
      CheckGlyphBitmap(g, c);
      break;
    }
    case Op::kGlyphRun:
      c.ZeroHeader();
      CheckGlyphFlags(b[2], c);
      // Each entry takes 6 bytes, so 3 glyphs make 36 + 18 = 54, rounded to 56. The count is
      // widened first because a large 32-bit count times 6 would wrap and could match a short
      // record.
      c.Length(Round4(36 + 6 * std::uint64_t{U32(b + 32)}));
      break;
    case Op::kPageStart:
      c.Zero(1, 4, "bytes 1-3");
      break;
  }
}

// The cuts are offsets from the start of the record. Only an image may be cut, and at most one
// problem is added however many cuts are wrong.
void CheckRecordCuts(const PageRecord& r, const std::vector<std::uint64_t>& cuts, std::vector<std::string>* problems) {
  ImageView img;
  if (r.op != static_cast<std::uint8_t>(Op::kImage) || !ReadImage(r, &img))
    return problems->push_back("record cut by a page-block boundary");
  // The header and palette are rounded up to 4: a 1-bit image with a palette has 62 bytes, so 64.
  // With a stride of 8, cuts at 64, 72 and 80 pass and one at 70 is reported.
  const std::uint64_t header = (56 + (img.palette ? PaletteBytes(img.bits) : 0) + 3) & ~std::uint64_t{3};
  for (std::uint64_t cut : cuts) {
    // The zero stride test must come before the remainder, which would otherwise divide by zero
    // for an image of width 0.
    if (cut < header || img.stride == 0 || (cut - header) % img.stride != 0)
      return problems->push_back("image cut by a page-block boundary inside its header or a row");
  }
}

// A record that fails the size test is passed over in silence, as CheckPageRecord is the one to
// report it. Beyond that, broken records are still shown as far as their bytes reach, so each
// variable part is bounded by the record's length and not by its own count.
void VisitFields(const PageRecord& r, FieldVisitor& v) {
  const OpRow* row = FindOp(r.op);
  if (!row || r.length < row->size || (row->sizing == Sizing::kFixed && r.length != row->size)) return;
  const std::uint8_t* b = r.bytes;
  auto rect = [&](const char* name, std::uint32_t at) {
    v.Ints(name, {S32(b + at), S32(b + at + 4), S32(b + at + 8), S32(b + at + 12)});
  };
  switch (static_cast<Op>(r.op)) {
    case Op::kRect:
      v.Int("kind", b[2]);
      rect("rect", 8);
      if (r.length >= 40) rect("second", 24);
      break;
    case Op::kCurvePath:
    case Op::kLinePath: {
      PathView path;
      ReadPath(r, &path);
      v.Int("kind", path.kind);
      v.Int("closed", path.closed);
      v.Ints("bounds", {path.bounds[0], path.bounds[1], path.bounds[2], path.bounds[3]});
      v.Int("weight", path.weight);
      v.Int("subpaths", static_cast<std::int64_t>(path.subpaths.size()));
      std::vector<std::int64_t> segs;
      for (const Subpath& sp : path.subpaths) segs.push_back(static_cast<std::int64_t>(sp.segments.size()));
      v.Ints("segments", segs);
      break;
    }
    case Op::kSpans: {
      v.Hex("flags", b[2], 2);
      rect("target", 8);
      const bool wide = (b[2] & 0x10) != 0;
      const std::uint64_t entry = wide ? 12 : 6;
      const std::uint64_t count = (r.length - 24) / entry;
      v.Int("spans", static_cast<std::int64_t>(count));
      // With no spans, count - 1 would wrap to a huge index. A single span is given as both first
      // and last.
      if (count > 0) {
        auto span = [&](std::uint64_t i) -> std::vector<std::int64_t> {
          const std::uint8_t* e = b + 24 + i * entry;
          if (wide) return {S32(e), S32(e + 4), S32(e + 8)};
          return {S16(e), S16(e + 2), S16(e + 4)};
        };
        v.Ints("first", span(0));
        v.Ints("last", span(count - 1));
      }
      break;
    }
    case Op::kImage: {
      ImageView img;
      ReadImage(r, &img);
      v.Hex("format", img.format, 6);
      v.Int("bits", img.bits);
      v.Int("palette", img.palette);
      v.Ints("dest", {img.dest[0], img.dest[1], img.dest[2], img.dest[3]});
      v.Ints("source", {img.source[0], img.source[1]});
      v.Int("width", img.width);
      v.Int("rows", img.rows);
      break;
    }
    case Op::kColour: {
      v.Hex("flags", b[2], 2);
      const unsigned colours = 1 + ((b[2] & 0x08) ? 1 : 0) + ((b[2] & 0x10) ? 1 : 0);
      static const char* const kNames[] = {"colour1", "colour2", "colour3"};
      // The last byte read for colour i is 6 + 3 * i, hence the 7 in the bound; flags that promise
      // more colours than the record holds yield only those present.
      for (unsigned i = 0; i < colours && 7 + 3 * i <= r.length; ++i) v.Hex(kNames[i], std::uint32_t{b[4 + 3 * i]} << 16 | std::uint32_t{b[5 + 3 * i]} << 8 | b[6 + 3 * i], 6);
      break;
    }
    case Op::kRop: v.Hex("rop", b[1], 2); break;
    case Op::kMix: v.Int("mix", b[1]); break;
    case Op::kLineWidth:
      v.Int("step", b[1]);
      v.Int("width", S16(b + 2));
      v.Hex("pattern", U32(b + 4), 8);
      break;
    case Op::kDashOffset: v.Int("offset", b[1]); break;
    case Op::kLineCap: v.Int("cap", b[1]); break;
    case Op::kLineJoin:
      v.Int("join", b[1]);
      v.Int("miter", U32(b + 4));
      break;
    case Op::kClipReset:
    case Op::kPageEnd: break;
    case Op::kBrush:
      v.Hex("flags", b[1], 2);
      v.Int("size", b[2]);
      v.Int("bytes", U16(b + 4));
      break;
    case Op::kFont:
    case Op::kDownloadFont: {
      const bool download = r.op == static_cast<std::uint8_t>(Op::kDownloadFont);
      v.Int("charset", b[download ? 1 : 2]);
      v.Hex("pitch", b[download ? 2 : 3], 2);
      v.Hex("flags", U16(b + 4), 4);
      v.Int("weight", S16(b + 6));
      v.Int("escapement", S16(b + 8));
      v.Int("em", S16(b + 10));
      v.Int("height", S16(b + 12));
      v.Int("first", S16(b + 20));
      v.Int("default", S16(b + 22));
      std::string face;
      // Ends at the first zero byte, while FaceSteps looks for a zero pair. Bytes outside
      // printable ASCII become '?', so the output stays plain text.
      for (std::uint32_t i = FaceBase(r); i < r.length && b[i] != 0; ++i)
        face += (b[i] >= 0x20 && b[i] < 0x7F) ? static_cast<char>(b[i]) : '?';
      v.Text("face", face);
      break;
    }
    case Op::kText:
      v.Int("kind", b[2]);
      rect("bounds", 8);
      v.Ints("origin", {S32(b + 24), S32(b + 28)});
      v.Int("chars", S16(b + 32));
      break;
    case Op::kGlyphString: {
      v.Hex("flags", b[2], 2);
      rect("bounds", 8);
      v.Ints("origin", {S32(b + 24), S32(b + 28)});
      const std::uint64_t g = U16(b + 32);
      const std::uint64_t a = (b[2] & 0x80) ? g : 1;
      std::vector<std::int64_t> advances, codes;
      // The glyph count may claim more than the record holds, so both loops also stop at its end.
      // The codes start after the advances, at 36 + 2 * a.
      for (std::uint64_t i = 0; i < a && 36 + 2 * i + 2 <= r.length; ++i) advances.push_back(S16(b + 36 + 2 * i));
      for (std::uint64_t i = 0; i < g && 36 + 2 * (a + i) + 2 <= r.length; ++i) codes.push_back(U16(b + 36 + 2 * (a + i)));
      v.Ints("advances", advances);
      v.Ints("codes", codes);
      break;
    }
    case Op::kCachedGlyph:
    case Op::kGlyphImage:
    case Op::kGlyphDef: {
      GlyphView g;
      ReadGlyph(r, &g);
      v.Hex("flags", g.flags, 2);
      v.Int("code", g.code);
      // A glyph definition has no box, reference point or origin; ReadGlyph leaves the box unset
      // for it, and these offsets would fall on other fields or the bitmap.
      if (r.op != static_cast<std::uint8_t>(Op::kGlyphDef)) {
        v.Ints("box", {g.box[0], g.box[1], g.box[2], g.box[3]});
        v.Ints("ref", {S32(b + 24), S32(b + 28)});
        v.Ints("origin", {S32(b + 36), S32(b + 40)});
      }
      v.Int("width", g.width);
      v.Int("height", g.height);
      v.Int("bytes", g.byteCount);
      v.Int("compression", g.compression);
      break;
    }
    case Op::kGlyphRun: {
      v.Hex("flags", b[2], 2);
      rect("bounds", 8);
      v.Ints("origin", {S32(b + 24), S32(b + 28)});
      const std::uint64_t g = U32(b + 32);
      v.Int("glyphs", static_cast<std::int64_t>(g));
      std::vector<std::int64_t> codes;
      for (std::uint64_t i = 0; i < g && 36 + 6 * i + 6 <= r.length; ++i) codes.push_back(U16(b + 36 + 6 * i + 4));
      v.Ints("codes", codes);
      break;
    }
    case Op::kPageStart:
      v.Int("width", U32(b + 4));
      v.Int("length", U32(b + 8));
      v.Int("xres", U16(b + 12));
      v.Int("yres", U16(b + 14));
      break;
  }
}

// Call it once for each record in stream order. The tests on count_ and ended_ come before their
// updates, so they describe the page before this record and a page-end record does not count as
// following itself.
void PageRules::Record(const PageRecord& r, std::vector<std::string>* problems) {
  const Op op = static_cast<Op>(r.op);
  if (count_ == 0 && op != Op::kPageStart) problems->push_back("page does not begin with the page-start record");
  if (count_ > 0 && op == Op::kPageStart) problems->push_back("page-start record after the page's first record");
  if (ended_) problems->push_back("record after the page-end record");
  ++count_;
  if (op == Op::kPageEnd) ended_ = true;
  // Any other record breaks an open span list. The flag is cleared so that the break is reported
  // once, not again for each later record or in End.
  if (spansOpen_ && op != Op::kSpans) {
    problems->push_back("span list not ended by a record flagged 0x0C");
    spansOpen_ = false;
  }
  switch (op) {
    case Op::kSpans: {
      if (r.length < 24) break;
      const unsigned seq = r.bytes[2] & ~0x10u;
      // 0x02 starts a list and 0x04 continues it, both with more to follow; 0x0C closes it, and
      // 0x0A is a list in one record. The sequence 0x02, 0x04, 0x0C therefore raises nothing,
      // while 0x0C on its own is a continuation without a first record.
      const bool continuing = seq == 0x04 || seq == 0x0C;
      if (spansOpen_ && !continuing) problems->push_back("span list restarted before its last record");
      if (!spansOpen_ && continuing) problems->push_back("continued span record without a first record");
      spansOpen_ = seq == 0x02 || seq == 0x04;
      break;
    }
    case Op::kFont:
    case Op::kDownloadFont: font_ = FontIdentity(r); break;
    case Op::kCachedGlyph:
    case Op::kGlyphDef: {
      GlyphView g;
      if (!ReadGlyph(r, &g)) break;
      const std::uint64_t key = GlyphKey(font_, g.flags, g.code);
      // A definition or an image carrying its bitmap makes the glyph known for the current font;
      // only a reference with 0x40 has to find it. A glyph sent under another font does not count,
      // since the font is part of the key.
      if (op == Op::kGlyphDef || !(g.flags & 0x40))
        glyphs_.insert(key);
      else if (!glyphs_.count(key))
        problems->push_back("held glyph " + std::to_string(g.code) + " was not sent on this page");
      break;
    }
    case Op::kGlyphRun: {
      // This function has no general size test, so each case guards its own header reads; a short
      // record is skipped here and left to CheckPageRecord.
      if (r.length < 36) break;
      const std::uint64_t g = U32(r.bytes + 32);
      for (std::uint64_t i = 0; i < g && 36 + 6 * i + 6 <= r.length; ++i) {
        const std::uint8_t* e = r.bytes + 36 + 6 * i;
        // A glyph without a bitmap is never sent; its entry is (0, 0), the
        // form every first entry has too.
        if (U16(e) == 0 && U16(e + 2) == 0) continue;
        const std::uint16_t code = U16(e + 4);
        // The run's own flags supply the kind, so a glyph sent as an index does not satisfy a run
        // of characters. The loop ends at the first unknown glyph, giving one problem per run.
        if (!glyphs_.count(GlyphKey(font_, r.bytes[2], code))) {
          problems->push_back("glyph run refers to glyph " + std::to_string(code) + " not defined on this page");
          break;
        }
      }
      break;
    }
    default: break;
  }
}

// Reports what only the end of the page can show, and resets nothing. A span list is still open
// here only if the page's last record was a span record that promised more.
void PageRules::End(std::vector<std::string>* problems) {
  if (count_ == 0) problems->push_back("page holds no page records");
  else if (!ended_) problems->push_back("page does not end with the page-end record");
  if (spansOpen_) problems->push_back("span list not ended by a record flagged 0x0C");
}

}  // namespace kvdldump
