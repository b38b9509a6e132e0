// Image records written straight from a source's rows, without a
// temporary bitmap of the picture: a part of a 24-bit bitmap, and the
// unscaled rows of a picture no temporary bitmap could be had for.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "code64/gr64/gr_image.h"
#include "code64/gr64/record_writer.h"
#include "platform/gdi/engine.h"

using namespace grrec;

namespace {

const std::uint8_t* ScanLine(const SURFOBJ* so, std::int64_t y) {
  return static_cast<const std::uint8_t*>(so->pvScan0) + y * so->lDelta;
}

// The 56-byte header: flag bytes, length, destination rectangle, source
// origin and size, destination origin and size.
void PutImageHeader(std::uint8_t* p, std::uint8_t byte1, std::uint8_t byte2, std::uint64_t length, LONG destX,
                    LONG destY, LONG destWidth, LONG destHeight, LONG width, LONG rows) {
  PutHead(p, GrOp::Image, byte1, byte2, 0);
  Put32(p + 4, static_cast<std::uint32_t>(length));
  PutRect(p + 8, RECTL{destX, destY, destX + destWidth, destY + destHeight});
  Put32(p + 24, 0);
  Put32(p + 28, 0);
  Put32(p + 32, static_cast<std::uint32_t>(width));
  Put32(p + 36, static_cast<std::uint32_t>(rows));
  PutRect(p + 40, RECTL{destX, destY, destWidth, destHeight});
}

// The smaller corner and absolute extents of a rectangle; false when an
// extent does not fit 32 bits.
bool Normalized(const RECTL& r, LONG* x, LONG* y, LONG* width, LONG* height) {
  std::int64_t w = std::llabs(std::int64_t{r.right} - r.left), h = std::llabs(std::int64_t{r.bottom} - r.top);
  if (w > INT32_MAX || h > INT32_MAX) return false;
  *x = std::min(r.left, r.right), *y = std::min(r.top, r.bottom);
  *width = static_cast<LONG>(w), *height = static_cast<LONG>(h);
  return true;
}

}  // namespace

std::uint8_t* GrCopyImageCropped(GrPdev* pdev, SURFOBJ* source, const POINTL& sourcePoint, const RECTL& dest) {
  if (!source || source->iBitmapFormat != BMF_24BPP || !source->pvScan0 || sourcePoint.x < 0 || sourcePoint.y < 0)
    return nullptr;
  LONG x, y, width, rows;
  if (!Normalized(dest, &x, &y, &width, &rows) || width == 0 || rows == 0) return nullptr;
  if (source->sizlBitmap.cx < std::int64_t{sourcePoint.x} + width ||
      source->sizlBitmap.cy < std::int64_t{sourcePoint.y} + rows)
    return nullptr;
  const std::uint64_t stride = (std::uint64_t{static_cast<std::uint32_t>(width)} * 3 + 3) & ~std::uint64_t{3};
  const std::uint64_t total = kGrImageHeaderBytes + stride * static_cast<std::uint32_t>(rows);
  if (total > kMaxRecordBytes) return nullptr;
  // One reservation: it is there whole or not at all.
  std::uint8_t* record = CmdReserve(&pdev->stream, static_cast<std::size_t>(total));
  if (!record) return nullptr;
  PutImageHeader(record, 0, 0x24, total, x, y, width, rows, width, rows);
  std::uint8_t* out = record + kGrImageHeaderBytes;
  std::memset(out, 0, static_cast<std::size_t>(stride * static_cast<std::uint32_t>(rows)));
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  for (LONG i = 0; i < rows; ++i, out += stride)
    std::memcpy(out, ScanLine(source, std::int64_t{sourcePoint.y} + i) + std::size_t(sourcePoint.x) * 3, rowBytes);
  return record;
}

std::uint8_t* GrStretchImageRows(GrPdev* pdev, SURFOBJ* source, const RECTL& sourceRect, const RECTL& dest,
                                 XLATEOBJ* xlate, COLORADJUSTMENT* adjustment, POINTL* htOrigin, bool grey) {
  if (!source || !source->pvScan0) return nullptr;
  std::uint32_t bytesIn, bytesOut, paletteBytes = 0;
  switch (source->iBitmapFormat) {
    case BMF_24BPP: bytesIn = bytesOut = 3; break;
    case BMF_8BPP:
      bytesIn = bytesOut = 1;
      if (xlate && xlate->pulXlate && xlate->cEntries && !grey) paletteBytes = 768;
      break;
    case BMF_32BPP: bytesIn = 4, bytesOut = 3; break;
    default: return nullptr;
  }
  LONG destX, destY, destWidth, destHeight, sx, sy, width, rows;
  if (!Normalized(dest, &destX, &destY, &destWidth, &destHeight) || !Normalized(sourceRect, &sx, &sy, &width, &rows))
    return nullptr;
  // Rows are read from the bitmap only: the rectangle must lie inside it.
  if (sx < 0 || sy < 0 || width == 0 || rows == 0 || std::int64_t{sx} + width > source->sizlBitmap.cx ||
      std::int64_t{sy} + rows > source->sizlBitmap.cy)
    return nullptr;

  // A 32-bit picture shrunk both ways, or above 10 MiB as 24 bits, goes at
  // half its size: every second pixel of every second row.
  const bool deep = source->iBitmapFormat == BMF_32BPP;
  const bool halved = deep && ((destWidth < width && destHeight < rows) ||
                               std::uint64_t{static_cast<std::uint32_t>(width)} * static_cast<std::uint32_t>(rows) * 3 >
                                   0xA00000);
  const LONG sentWidth = halved ? width / 2 : width, sentRows = halved ? rows / 2 : rows;
  if (sentWidth == 0 || sentRows == 0) return nullptr;
  const std::uint64_t stride = (std::uint64_t{static_cast<std::uint32_t>(sentWidth)} * bytesOut + 3) & ~std::uint64_t{3};
  const std::uint32_t header = (paletteBytes + 59) & ~3u;
  const std::uint64_t total = header + stride * static_cast<std::uint32_t>(sentRows);
  if (total > kMaxRecordBytes) return nullptr;

  // The one-row bitmap each 32-bit row is converted in.
  SURFOBJ* row = nullptr;
  HSURF rowHandle = nullptr;
  if (deep && !(row = GrCreateTempSurface(pdev, &rowHandle, width, 1, BMF_24BPP))) return nullptr;

  GrOutputStream* stream = &pdev->stream;
  CmdMarkPoint mark = CmdMark(stream);
  std::uint8_t* record = CmdReserve(stream, header);
  bool ok = record != nullptr;
  if (ok) {
    GrMendMark(stream, &mark);
    std::uint8_t byte2 = deep || bytesIn == 3 ? 0x24 : static_cast<std::uint8_t>(0x02 | (paletteBytes ? 0 : 0x20));
    PutImageHeader(record, halved ? 2 : 0, byte2, total, destX, destY, destWidth, destHeight, sentWidth, sentRows);
    std::memset(record + kGrImageHeaderBytes, 0, header - kGrImageHeaderBytes);
    for (std::uint32_t i = 0; paletteBytes && i < 256; ++i) {
      ULONG v = i < xlate->cEntries ? xlate->pulXlate[i] : 0;
      Put24(record + kGrImageHeaderBytes + 3 * i, v);
    }
  }
  const std::size_t rowBytes = static_cast<std::size_t>(sentWidth) * bytesOut;
  for (LONG i = 0; ok && i < sentRows; ++i) {
    const std::int64_t line = std::int64_t{sy} + (halved ? 2 * std::int64_t{i} : i);
    const std::uint8_t* from;
    if (deep) {
      RECTL to{0, 0, width, 1};
      RECTL part{sx, static_cast<LONG>(line), sx + width, static_cast<LONG>(line + 1)};
      ok = EngStretchBlt(row, source, nullptr, nullptr, xlate, adjustment, htOrigin, &to, &part, nullptr,
                         COLORONCOLOR) != FALSE;
      from = static_cast<const std::uint8_t*>(row->pvScan0);
    } else {
      from = ScanLine(source, line) + std::size_t(sx) * bytesIn;
    }
    std::uint8_t* out = ok ? CmdReserve(stream, static_cast<std::size_t>(stride)) : nullptr;
    ok = out != nullptr;
    if (!ok) break;
    if (halved) {
      for (LONG x = 0; x < sentWidth; ++x) std::memcpy(out + 3 * std::size_t(x), from + 6 * std::size_t(x), 3);
    } else {
      std::memcpy(out, from, rowBytes);
    }
    std::memset(out + rowBytes, 0, static_cast<std::size_t>(stride - rowBytes));
  }
  GrFreeTempSurface(row, rowHandle);
  if (!ok) {
    // No header without all its rows stays in the page buffer.
    if (record) CmdRollback(stream, mark);
    return nullptr;
  }
  return record;
}
