// Builders of the drawing, attribute and page records. Blocks of the page
// buffer are not zeroed, so every builder writes every byte of its record.
#include <cstring>

#include "code64/gr64/record_writer.h"

using namespace grrec;

// Clip kinds take 24 bytes, an 8-byte head and one rectangle; every other kind takes 40, with room
// for a second. The returned pointer leads into the page buffer, and a later reservation may flush
// that buffer and free its blocks, so finish any change to the record before reserving again.
std::uint8_t* CmdAddRect(GrOutputStream* stream, std::uint8_t kind, const RECTL& rect, const RECTL* second) {
  bool clip = kind == kGrRectClip || kind == kGrRectClip2;
  std::uint32_t length = clip ? 24 : 40;
  std::uint8_t* p = CmdReserve(stream, length);
  if (!p) return nullptr;
  PutHead(p, GrOp::Rect, 0, kind, 0);
  Put32(p + 4, length);
  PutRect(p + 8, rect);
  // A clip record ends here: its reservation has no bytes 24 to 39, so a second rectangle passed
  // with a clip kind is ignored.
  if (clip) return p;
  if (second) PutRect(p + 24, *second);
  else std::memset(p + 24, 0, 16);
  return p;
}

std::uint8_t* CmdAddClipRect(GrOutputStream* stream, const RECTL& bounds) {
  return CmdAddRect(stream, kGrRectClip, bounds, nullptr);
}

// Reserves space only; the caller writes the head and the segments. Each count covers one curve
// segment of 28 bytes plus one line segment of 12, on top of a fixed 40 bytes, so 3 curves reserve
// 160. The sum is made in 64 bits so that a huge count meets the limit instead of wrapping to a
// small size.
std::uint8_t* CmdReservePath(GrOutputStream* stream, std::uint32_t curves) {
  std::uint64_t bytes = std::uint64_t{curves} * 40 + 40;
  if (bytes > kMaxRecordBytes) return nullptr;
  return CmdReserve(stream, static_cast<std::size_t>(bytes));
}

// Writes a 12-byte segment, type 0 and its end point, and returns where the next one goes. Nothing
// is checked against the reservation, so the caller must have reserved enough.
std::uint8_t* CmdAddLinePoints(std::uint8_t* at, POINTFIX end) {
  Put32(at, 0);
  Put32(at + 4, static_cast<std::uint32_t>(end.x));
  Put32(at + 8, static_cast<std::uint32_t>(end.y));
  return at + 12;
}

// Type 1 and three points at offsets 4, 12 and 20, 28 bytes in all; the result chains into the
// next segment as for a line.
std::uint8_t* CmdAddCurvePoints(std::uint8_t* at, const POINTFIX points[3]) {
  Put32(at, 1);
  for (int i = 0; i < 3; ++i) {
    Put32(at + 4 + 8 * i, static_cast<std::uint32_t>(points[i].x));
    Put32(at + 8 + 8 * i, static_cast<std::uint32_t>(points[i].y));
  }
  return at + 28;
}

std::uint8_t* CmdAddRectList(GrOutputStream* stream, std::uint8_t flags, const RECTL& target, const GrSpan* spans,
                             std::uint32_t count) {
  if (count > kGrMaxSpans) return nullptr;
  // Entries of 16 bits unless the target reaches 0x8000.
  bool wide = target.left >= 0x8000 || target.top >= 0x8000 || target.right >= 0x8000 || target.bottom >= 0x8000;
  // Three values per span, y, left and right, at four or two bytes each.
  std::uint32_t entry = wide ? 12 : 6;
  // Rounded up to keep the next record aligned: 3 narrow spans need 18 + 24 = 42 bytes and take
  // 44.
  auto length = static_cast<std::uint32_t>(RoundUp4(std::uint64_t{count} * entry + 24));
  std::uint8_t* p = CmdReserve(stream, length);
  if (!p) return nullptr;
  // Bit 0x10 tells the reader of the record that the entries are 32 bits wide.
  PutHead(p, GrOp::Spans, 0, static_cast<std::uint8_t>(flags | (wide ? 0x10 : 0)), 0);
  Put32(p + 4, length);
  PutRect(p + 8, target);
  std::uint8_t* q = p + 24;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t v[3] = {static_cast<std::uint32_t>(spans[i].y), static_cast<std::uint32_t>(spans[i].left),
                                static_cast<std::uint32_t>(spans[i].right)};
    for (std::uint32_t x : v) {
      if (wide) {
        Put32(q, x);
        q += 4;
      } else {
        Put16(q, x);
        q += 2;
      }
    }
  }
  // An odd count of narrow entries leaves two bytes of padding, which would otherwise hold old
  // buffer contents; in the other cases the length here is 0.
  std::memset(q, 0, static_cast<std::size_t>(p + length - q));
  return p;
}

// The colours are packed without gaps, so the third colour moves into the second slot when mode is
// not 2; flags 0x08 and 0x10 say which ones are present.
std::uint8_t* CmdAddColor(GrOutputStream* stream, const GrColorState& state) {
  std::uint8_t flags = 0x01;
  std::uint32_t colors[3] = {state.color, 0, 0};
  int n = 1;
  if (state.mode == 2) {
    flags |= 0x08;
    colors[n++] = state.color2;
  }
  if (state.hasColor3) {
    flags |= 0x10;
    colors[n++] = state.color3;
  }
  if (state.kind == 2) flags |= 0x40;
  if (state.flag) flags |= 0x80;
  // 8, 12 or 16 bytes: the colours after the four header bytes, zero tail.
  auto length = static_cast<std::uint32_t>((3 * n + 7) & ~3);
  std::uint8_t* p = CmdReserve(stream, length);
  if (!p) return nullptr;
  PutHead(p, GrOp::Color, static_cast<std::uint8_t>(length), flags, 0);
  // Cleared before the colours go in, because they seldom fill the words: two colours end at byte
  // 10 of a 12-byte record.
  std::memset(p + 4, 0, length - 4);
  for (int i = 0; i < n; ++i) Put24(p + 4 + 3 * i, colors[i]);
  return p;
}

namespace {

// A four-byte record: opcode, one value, two zero bytes.
std::uint8_t* AddSmall(GrOutputStream* stream, GrOp op, std::uint8_t value) {
  // Null from a failed reservation passes straight through to the callers of the small builders.
  std::uint8_t* p = CmdReserve(stream, 4);
  if (p) PutHead(p, op, value, 0, 0);
  return p;
}

}  // namespace

std::uint8_t* CmdAddRop3(GrOutputStream* stream, std::uint8_t rop3) {
  // A pattern copy paints the fill's own colour, as a source copy does.
  return AddSmall(stream, GrOp::Rop, rop3 == 0xF0 ? 0xCC : rop3);
}

std::uint8_t* CmdAddMix(GrOutputStream* stream, std::uint8_t mix) { return AddSmall(stream, GrOp::Mix, mix); }

std::uint8_t* CmdAddLineWidth(GrOutputStream* stream, std::uint8_t dashStep, std::int16_t width,
                              std::uint32_t dashPattern) {
  std::uint8_t* p = CmdReserve(stream, 8);
  if (!p) return nullptr;
  // The head is written by hand because the width occupies bytes 2 and 3.
  p[0] = static_cast<std::uint8_t>(GrOp::LineWidth);
  p[1] = dashStep;
  Put16(p + 2, static_cast<std::uint16_t>(width));
  Put32(p + 4, dashPattern);
  return p;
}

std::uint8_t* CmdAddLineStyleStep(GrOutputStream* stream, std::uint8_t dashOffset) {
  return AddSmall(stream, GrOp::DashOffset, dashOffset);
}

std::uint8_t* CmdAddLineCap(GrOutputStream* stream, std::uint8_t cap) { return AddSmall(stream, GrOp::LineCap, cap); }

std::uint8_t* CmdAddLineJoin(GrOutputStream* stream, std::uint8_t join, std::uint32_t miterLimit) {
  std::uint8_t* p = CmdReserve(stream, 8);
  if (!p) return nullptr;
  PutHead(p, GrOp::LineJoin, join, 0, 0);
  // In 1/256 units as GrConvertLineAttrs delivers it: a limit of 10 arrives as 2560.
  Put32(p + 4, miterLimit);
  return p;
}

std::uint8_t* CmdAddClipReset(GrOutputStream* stream) { return AddSmall(stream, GrOp::ClipReset, 0); }

std::uint8_t* CmdAddPageStart(GrPdev* pdev) {
  std::uint8_t* p = CmdReserve(&pdev->stream, 16);
  if (!p) return nullptr;
  PutHead(p, GrOp::PageStart, 0, 0, 0);
  Put32(p + 4, static_cast<std::uint32_t>(pdev->printWidthDots));
  Put32(p + 8, static_cast<std::uint32_t>(pdev->printLengthDots));
  // The one device resolution fills both 16-bit fields.
  Put16(p + 12, pdev->resolution);
  Put16(p + 14, pdev->resolution);
  return p;
}

std::uint8_t* CmdAddPageEnd(GrOutputStream* stream) { return AddSmall(stream, GrOp::PageEnd, 0); }

// The size is settled and checked before anything is reserved, so a refused brush leaves the
// buffer untouched. A 32 by 32 pattern at 1 bit has 1024 / 8 = 128 bytes and makes a 136-byte
// record; a 4 by 4 one has 2 bytes and is refused, since 10 is not a multiple of 4.
std::uint8_t* CmdAddBrushPattern(GrOutputStream* stream, const GrBrush& brush) {
  // Pattern bytes by kind and depth; any other brush has no record.
  std::uint64_t area = std::uint64_t{brush.size} * brush.size;
  std::uint64_t n;
  if (brush.kind == 0) n = 0;
  else if ((brush.kind == 2 || brush.kind == 3) && brush.bitsPerPixel == 1) n = area / 8;
  else if (brush.kind == 3 && brush.bitsPerPixel == 24) n = area * 3;
  else return nullptr;
  // The count is a 16-bit field, and the next record must start aligned.
  if (n > 0xFFFF || (n + 8) % 4 != 0) return nullptr;
  std::uint8_t flags = 0;
  if (brush.kind == 3 && brush.bitsPerPixel == 24) flags |= 0x01;
  if (brush.kind != 0) flags |= 0x80;
  if (brush.hostMatched) flags |= 0x40;
  // Other sizes are recorded as 0, though their pattern bytes are still written.
  std::uint8_t size = (brush.size == 16 || brush.size == 32 || brush.size == 64) ? static_cast<std::uint8_t>(brush.size) : 0;
  std::uint8_t* p = CmdReserve(stream, static_cast<std::size_t>(n + 8));
  if (!p) return nullptr;
  PutHead(p, GrOp::Brush, flags, size, 1);
  Put16(p + 4, static_cast<std::uint32_t>(n));
  if (n) std::memcpy(p + 6, brush.Pattern(), static_cast<std::size_t>(n));
  // Two zero bytes close the record: 4 of head, 2 of count, n of pattern and these 2 make the n +
  // 8 reserved.
  Put16(p + 6 + n, 0);
  return p;
}

// The range test comes before the lookup, as the table ends at index 16.
std::uint8_t CmdMixToRop3(std::uint32_t mix) {
  // Mix codes 1 (black) to 16 (white); 0 and anything above paint the fill.
  static constexpr std::uint8_t kRop3[17] = {0xCC, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                             0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x00};
  return mix > 16 ? 0xCC : kRop3[mix];
}
