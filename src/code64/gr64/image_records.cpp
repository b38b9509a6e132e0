// Image records: a 56-byte header, the palette and the rows. Rows go in
// groups of at most 1 MiB so that no reservation grows beyond it; a record
// of several reservations that cannot be finished is taken back whole.
#include <algorithm>
#include <cstring>

#include "code64/gr64/record_writer.h"

using namespace grrec;

namespace {

enum class RowReservations { Grouped, Whole, PerRow };

// Everything the record's layout follows from.
struct ImagePlan {
  std::uint32_t bits;
  bool grey;                 // 24-bit rows sent as 8-bit grey
  std::uint32_t paletteBytes;
  std::uint32_t headBytes;   // header and palette, rounded down to 4
  bool shifted;              // a one-bit palette leaves the rows two bytes off alignment
  std::uint64_t stride;
  std::uint64_t total;
  std::uint8_t byte1, byte2, byte3;
};

std::uint32_t BitsOf(std::uint32_t select) {
  switch (select) {
    case 0: return 1;
    case 1: return 4;
    case 2: return 8;
    default: return 24;
  }
}

std::uint32_t PaletteBytesOf(std::uint32_t bits) {
  switch (bits) {
    case 1: return 6;
    case 4: return 48;
    case 8: return 768;
    default: return 0;
  }
}

bool Plan(const GrPdev* pdev, const GrImageDesc& image, RowReservations how, ImagePlan* plan) {
  plan->bits = BitsOf(how == RowReservations::PerRow ? image.format & 0x7F : image.format & 0x0F);
  plan->paletteBytes = image.palette ? PaletteBytesOf(plan->bits) : 0;
  plan->headBytes = (kGrImageHeaderBytes + plan->paletteBytes + 3) & ~3u;
  plan->shifted = plan->headBytes != kGrImageHeaderBytes + plan->paletteBytes;
  plan->byte1 = static_cast<std::uint8_t>(image.format >> 16);
  plan->byte2 = static_cast<std::uint8_t>(image.format | (plan->paletteBytes ? 0 : 0x20));
  plan->byte3 = static_cast<std::uint8_t>(image.format >> 8);
  if (how != RowReservations::PerRow && pdev->rasterMode) plan->byte3 |= 0x04;
  // A 24-bit image on a job printed without colour goes as 8-bit grey.
  plan->grey = how == RowReservations::Grouped && image.format == 4 && (pdev->colorMachine == 0 || pdev->dmColor == 1);
  if (plan->grey) plan->byte2 = static_cast<std::uint8_t>((plan->byte2 & 0xE0) | 0x12);
  std::uint64_t rowBits = std::uint64_t{image.width} * (plan->grey ? 8 : plan->bits);
  plan->stride = (rowBits + 31) / 32 * 4;
  if (plan->stride == 0 || plan->stride > kMaxRecordBytes) return false;
  plan->total = plan->headBytes + plan->stride * image.rows;
  return plan->total <= kMaxRecordBytes;
}

void PutHeader(std::uint8_t* p, const ImagePlan& plan, const GrImageDesc& image) {
  PutHead(p, GrOp::Image, plan.byte1, plan.byte2, plan.byte3);
  Put32(p + 4, static_cast<std::uint32_t>(plan.total));
  PutRect(p + 8, RECTL{image.destX, image.destY, image.destX + image.destWidth, image.destY + image.destHeight});
  Put32(p + 24, static_cast<std::uint32_t>(image.sourceX));
  Put32(p + 28, static_cast<std::uint32_t>(image.sourceY));
  Put32(p + 32, image.width);
  Put32(p + 36, image.rows);
  PutRect(p + 40, RECTL{image.destX, image.destY, image.destWidth, image.destHeight});
  if (plan.paletteBytes) std::memcpy(p + kGrImageHeaderBytes, image.palette, plan.paletteBytes);
}

const std::uint8_t* SourceRow(const GrImageDesc& image, std::uint32_t row) {
  return image.bits + static_cast<std::int64_t>(row) * image.delta;
}

// One whole row of the record's stride at out.
void PutRow(const ImagePlan& plan, const GrImageDesc& image, std::uint32_t row, std::uint8_t* out) {
  const std::uint8_t* src = SourceRow(image, row);
  if (!plan.grey) {
    std::memcpy(out, src, plan.stride);
    return;
  }
  // Blue, green, red to grey; the row's tail is zero.
  for (std::uint32_t x = 0; x < image.width; ++x, src += 3)
    out[x] = static_cast<std::uint8_t>((src[2] * 306u + src[1] * 601u + src[0] * 117u) >> 10);
  std::memset(out + image.width, 0, plan.stride - image.width);
}

// The first two bytes of a row, or the record's two zero bytes after the last.
void PutShiftedStart(const GrImageDesc& image, std::uint32_t row, std::uint8_t* out) {
  if (row < image.rows) std::memcpy(out, SourceRow(image, row), 2);
  else out[0] = out[1] = 0;
}

std::uint8_t* BuildImage(GrPdev* pdev, const GrImageDesc& image, RowReservations how) {
  ImagePlan plan;
  if (!Plan(pdev, image, how, &plan)) return nullptr;
  GrOutputStream* stream = &pdev->stream;
  CmdMarkPoint mark = CmdMark(stream);
  std::size_t first = how == RowReservations::Whole ? plan.total : plan.headBytes;
  std::uint8_t* record = CmdReserve(stream, first);
  if (!record) return nullptr;
  PutHeader(record, plan, image);
  // Rows are laid out from the end of the header and palette. With the
  // shift, each reservation ends with the first two bytes of the next row,
  // written before the next reservation (which may flush this one out).
  std::uint8_t* dest = record + plan.headBytes;
  if (plan.shifted) PutShiftedStart(image, 0, dest - 2);
  std::uint64_t perGroup = how == RowReservations::PerRow ? 1
                           : how == RowReservations::Whole ? std::max<std::uint64_t>(image.rows, 1)
                                                           : std::max<std::uint64_t>(kGrImageGroupBytes / plan.stride, 1);
  // Rows that follow each other at the record's stride are lent to the
  // buffer as they lie rather than copied, a group at a time, where that
  // leaves the buffer's layout as it is: the group takes a block of its own
  // and the next group does not fit in what that block leaves free. Groups
  // still lent when the rows are laid out are copied then.
  const bool lendable = how == RowReservations::Grouped && !plan.grey && !plan.shifted &&
                        image.delta == static_cast<std::int64_t>(plan.stride);
  bool lent = false;
  for (std::uint32_t row = 0; row < image.rows;) {
    auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(perGroup, image.rows - row));
    const std::size_t bytes = static_cast<std::size_t>(count * plan.stride);
    const std::uint64_t next = std::min<std::uint64_t>(perGroup, image.rows - row - count) * plan.stride;
    if (lendable && next > 0 && CmdTakesNewBlock(stream, bytes) && next >= CmdNewBlockBytes(bytes) - bytes) {
      if (!CmdLend(stream, SourceRow(image, row), bytes)) {
        CmdRollback(stream, mark);
        return nullptr;
      }
      lent = true;
      row += count;
      continue;
    }
    if (how != RowReservations::Whole) {
      dest = CmdReserve(stream, bytes);
      if (!dest) {
        CmdRollback(stream, mark);
        return nullptr;
      }
    }
    for (std::uint32_t r = 0; r < count; ++r, ++row) {
      if (!plan.shifted) PutRow(plan, image, row, dest + r * plan.stride);
      else if (r == 0) std::memcpy(dest, SourceRow(image, row) + 2, plan.stride - 2);
      else PutRow(plan, image, row, dest + r * plan.stride - 2);
    }
    dest += count * plan.stride;
    if (plan.shifted) PutShiftedStart(image, row, dest - 2);
  }
  if (lent && !CmdKeepLent(stream)) {
    CmdRollback(stream, mark);
    return nullptr;
  }
  return record;
}

}  // namespace

std::uint8_t* CmdAddImage(GrPdev* pdev, const GrImageDesc& image) {
  if (pdev->prnMethod == 5 || pdev->prnMethod == 7 || pdev->apiUse || pdev->devmodeRecord)
    return CmdAddImagePlain(pdev, image);
  return BuildImage(pdev, image, RowReservations::Grouped);
}

std::uint8_t* CmdAddImagePlain(GrPdev* pdev, const GrImageDesc& image) {
  return BuildImage(pdev, image, RowReservations::Whole);
}

std::uint8_t* CmdAddImageRows(GrPdev* pdev, const GrImageDesc& image) {
  return BuildImage(pdev, image, RowReservations::PerRow);
}
