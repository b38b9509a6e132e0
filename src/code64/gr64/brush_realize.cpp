// DrvRealizeBrush: GDI's hatch and pattern brushes as brush records of 32 x
// 32 pixels, one bit a pixel (two colours) or 24 bits. Patterns are read in
// picture order, top row first (BMF_TOPDOWN says which row of the bits is
// the top), and every read stays inside the pattern's bits.
#include <cstring>

#include "code64/gr64/gr_draw.h"

namespace {

constexpr std::uint32_t kEdge = kGrPatternEdge;
constexpr std::uint32_t kColorRow = kEdge * 3;

// The 8 x 8 cells of the hatch styles 0 to 5, rows top to bottom, bit 7 the
// left pixel.
constexpr std::uint8_t kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

// The rows of a pattern surface, checked once against its bits: row y of
// the picture (0 the top) and the bits-per-pixel it was opened with.
struct Rows {
  const std::uint8_t* low = nullptr;  // lowest address of the bits
  std::uint64_t stride = 0;
  std::uint32_t width = 0, height = 0;
  bool topDown = false;
  const std::uint8_t* Row(std::uint32_t y) const { return low + (topDown ? y : height - 1 - y) * stride; }
};

bool OpenRows(const SURFOBJ* so, std::uint32_t bpp, Rows* rows) {
  if (!so->pvBits || so->sizlBitmap.cx <= 0 || so->sizlBitmap.cy <= 0) return false;
  std::uint64_t width = static_cast<std::uint64_t>(so->sizlBitmap.cx);
  std::uint64_t height = static_cast<std::uint64_t>(so->sizlBitmap.cy);
  std::uint64_t rowBytes = (width * bpp + 7) / 8;
  std::uint64_t stride = so->lDelta < 0 ? 0 - static_cast<std::uint64_t>(std::int64_t{so->lDelta})
                                        : static_cast<std::uint64_t>(so->lDelta);
  if (stride < rowBytes || (height - 1) * stride + rowBytes > so->cjBits) return false;
  rows->low = static_cast<const std::uint8_t*>(so->pvBits);
  rows->stride = stride;
  rows->width = static_cast<std::uint32_t>(width);
  rows->height = static_cast<std::uint32_t>(height);
  rows->topDown = (so->fjBitmap & BMF_TOPDOWN) != 0;
  return true;
}

// Entry i of the translation; one beyond the table goes to the engine.
ULONG Entry(XLATEOBJ* xlate, ULONG i) {
  if (xlate && xlate->pulXlate && i < xlate->cEntries) return xlate->pulXlate[i];
  return XLATEOBJ_iXlate(xlate, i);
}

void SetBit(std::uint8_t* bits, std::uint32_t x, std::uint32_t y) {
  bits[y * (kEdge / 8) + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
}

// An 8 x 8 one-bit cell scaled by factor and tiled over the record.
void TileCell(const std::uint8_t cell[8], std::uint32_t factor, std::uint8_t* bits) {
  for (std::uint32_t y = 0; y < kEdge; ++y)
    for (std::uint32_t x = 0; x < kEdge; ++x)
      if (cell[(y / factor) % 8] & (0x80 >> ((x / factor) % 8))) SetBit(bits, x, y);
}

// A colour 0x00RRGGBB as the record stores it: blue, green, red.
void PutColor(std::uint8_t* p, ULONG c) {
  p[0] = static_cast<std::uint8_t>(c);
  p[1] = static_cast<std::uint8_t>(c >> 8);
  p[2] = static_cast<std::uint8_t>(c >> 16);
}

// The 24-bit record from a function giving the colour of picture pixel
// (x, y), each coordinate already taken within the tile.
template <typename Color>
void FillColors(std::uint8_t* out, std::uint32_t tileW, std::uint32_t tileH, Color color) {
  for (std::uint32_t y = 0; y < kEdge; ++y)
    for (std::uint32_t x = 0; x < kEdge; ++x) PutColor(out + y * kColorRow + x * 3, color(x % tileW, y % tileH));
}

std::uint32_t Bits1(const Rows& r, std::uint32_t x, std::uint32_t y) { return r.Row(y)[x / 8] >> (7 - (x & 7)) & 1; }
std::uint32_t Bits4(const Rows& r, std::uint32_t x, std::uint32_t y) {
  return r.Row(y)[x / 2] >> ((x & 1) ? 0 : 4) & 0x0F;
}
ULONG Bgr(const std::uint8_t* p) { return ULONG{p[2]} << 16 | ULONG{p[1]} << 8 | p[0]; }

// The tile of a cell format: 8 x 8, or the whole pattern when it is
// smaller (its bits do not cover a cell).
std::uint32_t CellEdge(std::uint32_t n) { return n < 8 ? n : 8; }

GrBrush* NewRecord(BRUSHOBJ* brush, std::uint16_t kind, std::uint16_t bpp, std::uint32_t bytes) {
  auto* record = static_cast<GrBrush*>(BRUSHOBJ_pvAllocRbrush(brush, static_cast<ULONG>(sizeof(GrBrush) + bytes)));
  if (!record) return nullptr;
  *record = GrBrush{};
  record->kind = kind;
  record->bitsPerPixel = bpp;
  record->size = static_cast<std::uint16_t>(kEdge);
  std::memset(record + 1, 0, bytes);
  return record;
}

std::uint8_t* PatternOf(GrBrush* record) { return reinterpret_cast<std::uint8_t*>(record + 1); }

bool RealizeOneBit(BRUSHOBJ* brush, const Rows& r, XLATEOBJ* xlate) {
  GrBrush* record = NewRecord(brush, 2, 1, kGrOneBitPatternBytes);
  if (!record) return false;
  record->foreground = xlate ? Entry(xlate, 0) : 0x000000;
  record->background = xlate ? Entry(xlate, 1) : 0xFFFFFF;
  std::uint8_t* bits = PatternOf(record);
  // A 0 pixel of the pattern is a set bit (the first colour).
  if (r.width == 8 && r.height == 8) {
    std::uint8_t cell[8];
    for (std::uint32_t y = 0; y < 8; ++y) cell[y] = static_cast<std::uint8_t>(~r.Row(y)[0]);
    TileCell(cell, 2, bits);
    return true;
  }
  for (std::uint32_t y = 0; y < kEdge; ++y)
    for (std::uint32_t x = 0; x < kEdge; ++x)
      if (!Bits1(r, x % r.width, y % r.height)) SetBit(bits, x, y);
  return true;
}

bool RealizeTwoColors(BRUSHOBJ* brush, const Rows& r, const std::uint32_t colors[2]) {
  GrBrush* record = NewRecord(brush, 2, 1, kGrOneBitPatternBytes);
  if (!record) return false;
  record->foreground = colors[0];
  record->background = colors[1];
  std::uint8_t cell[8];
  for (std::uint32_t y = 0; y < 8; ++y) {
    cell[y] = 0;
    for (std::uint32_t x = 0; x < 8; ++x)
      if (Bgr(r.Row(y) + 3 * x) == colors[0]) cell[y] |= static_cast<std::uint8_t>(0x80 >> x);
  }
  TileCell(cell, 2, PatternOf(record));
  return true;
}

bool RealizeColors(GrPdev* pdev, BRUSHOBJ* brush, SURFOBJ* pattern, const Rows& r, XLATEOBJ* xlate) {
  GrBrush* record = NewRecord(brush, 3, 24, kGrColorPatternBytes);
  if (!record) return false;
  record->foreground = 0;
  record->background = 0xFFFFFF;
  std::uint8_t* out = PatternOf(record);
  const std::uint32_t cw = CellEdge(r.width), ch = CellEdge(r.height);
  switch (pattern->iBitmapFormat) {
    case BMF_4BPP:
      FillColors(out, cw, ch, [&](std::uint32_t x, std::uint32_t y) { return Entry(xlate, Bits4(r, x, y)); });
      break;
    case BMF_8BPP:
      if (!GrScalePatternTo32(pdev, pattern, xlate, out))
        FillColors(out, r.width, r.height, [&](std::uint32_t x, std::uint32_t y) { return Entry(xlate, r.Row(y)[x]); });
      break;
    case BMF_16BPP:
      FillColors(out, cw, ch, [&](std::uint32_t x, std::uint32_t y) {
        const std::uint8_t* p = r.Row(y) + 2 * x;
        std::uint32_t v = p[0] | std::uint32_t{p[1]} << 8;
        std::uint32_t blue = (v & 0x1F) * 255 / 32, green = ((v >> 5) & 0x1F) * 255 / 32;
        std::uint32_t red = ((v >> 10) & 0x1F) * 255 / 32;
        return red << 16 | green << 8 | blue;
      });
      break;
    case BMF_24BPP:
      if (!GrScalePatternTo32(pdev, pattern, nullptr, out))
        FillColors(out, r.width, r.height, [&](std::uint32_t x, std::uint32_t y) { return Bgr(r.Row(y) + 3 * x); });
      break;
    case BMF_32BPP:
      FillColors(out, cw, ch, [&](std::uint32_t x, std::uint32_t y) { return Bgr(r.Row(y) + 4 * x); });
      break;
    default:
      break;  // no pixels the printer can show: the record stays zero
  }
  return true;
}

}  // namespace

int GrIsTwoColorPattern(const std::uint8_t* bits, std::int64_t stride, std::uint32_t colors[2]) {
  int known = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      ULONG c = Bgr(bits + y * stride + 3 * x);
      if (known > 0 && c == colors[0]) continue;
      if (known > 1 && c == colors[1]) continue;
      if (known == 2) return 0;  // a third colour
      colors[known++] = c;
    }
  }
  if (known == 1) colors[1] = 0;
  return 1;
}

int GrScalePatternTo32(GrPdev* pdev, SURFOBJ* pattern, XLATEOBJ* xlate, std::uint8_t* out) {
  LONG w = pattern->sizlBitmap.cx, h = pattern->sizlBitmap.cy;
  if (w == 8 && h == 8) return 0;
  LONG b = w <= 2 ? 4 : w <= 4 ? 8 : w > 10 ? 32 : 16;
  HSURF handle;
  SURFOBJ* temp = GrCreateTempSurface(pdev, &handle, b, b, BMF_24BPP);
  if (!temp) return 0;
  RECTL to{0, 0, b, b}, from{0, 0, w, h};
  BOOL ok = EngStretchBlt(temp, pattern, nullptr, nullptr, xlate, nullptr, nullptr, &to, &from, nullptr, COLORONCOLOR);
  // The temporary is top-down, so its rows are the picture's from the top.
  if (ok) {
    const auto* rows = static_cast<const std::uint8_t*>(temp->pvScan0);
    const auto edge = static_cast<std::uint32_t>(b);
    for (std::uint32_t y = 0; y < kEdge; ++y)
      for (std::uint32_t x = 0; x < kEdge; ++x)
        std::memcpy(out + y * kColorRow + x * 3, rows + std::ptrdiff_t{y % edge} * temp->lDelta + (x % edge) * 3, 3);
  }
  GrFreeTempSurface(temp, handle);
  return ok ? 1 : 0;
}

BOOL DrvRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xlate, ULONG hatch) {
  GrPdev* pdev = GrAcceptSurface(target);
  if (!pdev || !brush) return FALSE;
  if (hatch < 6) {
    GrBrush* record = NewRecord(brush, 2, 1, kGrOneBitPatternBytes);
    if (!record) return FALSE;
    record->foreground = Entry(xlate, 1);
    record->background = Entry(xlate, 0);
    TileCell(kHatches[hatch], 4, PatternOf(record));
    return TRUE;
  }
  if (!pattern) return FALSE;
  Rows rows;
  std::uint32_t colors[2];
  switch (pattern->iBitmapFormat) {
    case BMF_1BPP:
      return OpenRows(pattern, 1, &rows) && RealizeOneBit(brush, rows, xlate);
    case BMF_24BPP:
      if (!OpenRows(pattern, 24, &rows)) return FALSE;
      if (rows.width == 8 && rows.height == 8 &&
          GrIsTwoColorPattern(rows.Row(0), rows.topDown ? static_cast<std::int64_t>(rows.stride)
                                                        : -static_cast<std::int64_t>(rows.stride), colors))
        return RealizeTwoColors(brush, rows, colors);
      return RealizeColors(pdev, brush, pattern, rows, xlate);
    default: {
      // A format without pixels the printer can show is not read.
      std::uint32_t bpp = plat::FormatBits(pattern->iBitmapFormat);
      if (bpp && !OpenRows(pattern, bpp, &rows)) return FALSE;
      return RealizeColors(pdev, brush, pattern, rows, xlate);
    }
  }
}
