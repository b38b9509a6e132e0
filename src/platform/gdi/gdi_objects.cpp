// The GDI object table and bitmaps. Handles are the objects' addresses,
// checked against the table before use.
#include "platform/gdi/gdi_objects.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/lasterror.h"
#include "platform/modules/resource_table.h"

namespace {

// Keeps GDI objects in one process-wide map from address to owned object, and carries bitmaps into
// and out of it. CreateBitmapFromPackedDib checks a packed DIB, stores its rows bottom-up with
// explicit channel masks and registers the result through AddGdiObject; GetDIBits reads those rows
// back, going through PixelColor when the depth changes. One mutex guards the map, held only while
// it is searched or changed. Pointers from FindGdiObject are used after the lock is released, so
// the caller must keep the object alive meanwhile.
std::mutex& TableLock() {
  static std::mutex mu;
  return mu;
}
std::map<const void*, std::unique_ptr<plat::GdiObject>>& Table() {
  static std::map<const void*, std::unique_ptr<plat::GdiObject>> objects;
  return objects;
}

// Bits per pixel a bitmap may have.
bool SupportedDepth(unsigned bpp) {
  return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

// One channel of a 16- or 32-bit pixel, scaled to 0..255.
BYTE Channel(DWORD pixel, DWORD mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  DWORD max = mask >> shift;
  DWORD v = (pixel & mask) >> shift;
  // Rounds to the nearest step: under mask 0x7C00 the maximum is 31, so a channel value of 16
  // gives (16 * 255 + 15) / 31 = 132. The product is 64-bit because a wide mask would overflow 32
  // bits.
  return static_cast<BYTE>((static_cast<std::uint64_t>(v) * 255 + max / 2) / max);
}

// The colour of pixel x of a stored row.
RGBQUAD PixelColor(const plat::GdiBitmap& b, const BYTE* row, LONG x) {
  std::size_t i = static_cast<std::size_t>(x);
  RGBQUAD c{0, 0, 0, 0};
  auto fromPalette = [&](unsigned index) {
    // The palette may hold fewer entries than the depth allows, so an index past its end stays
    // black.
    if (index < b.palette.size()) c = b.palette[index];
    c.rgbReserved = 0;
  };
  switch (b.bitCount) {
    // The leftmost pixel sits in the highest bit: x = 10 reads byte 1 and shifts it right by 5.
    case 1: fromPalette((row[i / 8] >> (7 - i % 8)) & 1); break;
    case 4: fromPalette((row[i / 2] >> (i % 2 ? 0 : 4)) & 0xF); break;
    case 8: fromPalette(row[i]); break;
    case 16:
    case 32: {
      DWORD p = b.bitCount == 16 ? plat::Read16(row + 2 * i) : plat::Read32(row + 4 * i);
      c.rgbRed = Channel(p, b.masks[0]);
      c.rgbGreen = Channel(p, b.masks[1]);
      c.rgbBlue = Channel(p, b.masks[2]);
      break;
    }
    case 24:
      c.rgbBlue = row[3 * i];
      c.rgbGreen = row[3 * i + 1];
      c.rgbRed = row[3 * i + 2];
      break;
  }
  return c;
}

int DescribeObject(HGDIOBJ object, int size, LPVOID buffer) {
  std::lock_guard<std::mutex> lock(TableLock());
  auto found = Table().find(object);
  if (found == Table().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const auto* bmp = dynamic_cast<const plat::GdiBitmap*>(found->second.get());
  // Describe runs with the table locked, and the mutex is not recursive, so an override must not
  // look up, add or delete objects.
  if (!bmp) return found->second->Describe(size, buffer);
  if (!buffer) return sizeof(BITMAP);
  if (size < static_cast<int>(sizeof(BITMAP))) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  BITMAP bm{};
  bm.bmWidth = bmp->width;
  bm.bmHeight = bmp->height;
  // This is the 2-byte rounding, not the stored stride: 10 pixels at 1 bit give 2 bytes here,
  // while Stride() gives 4.
  bm.bmWidthBytes = static_cast<LONG>(((static_cast<std::size_t>(bmp->width) * bmp->bitCount + 15) / 16) * 2);
  bm.bmPlanes = 1;
  bm.bmBitsPixel = bmp->bitCount;
  std::memcpy(buffer, &bm, sizeof bm);
  return sizeof(BITMAP);
}

}  // namespace

extern "C" int GetObjectW(HGDIOBJ object, int size, LPVOID buffer) { return DescribeObject(object, size, buffer); }
extern "C" int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) { return DescribeObject(object, size, buffer); }

extern "C" BOOL DeleteObject(HGDIOBJ object) {
  // Declared outside the locked block so that the object's destructor runs after the mutex is
  // released; a destructor that reached the table under the lock would deadlock.
  std::unique_ptr<plat::GdiObject> doomed;
  {
    std::lock_guard<std::mutex> lock(TableLock());
    auto found = Table().find(object);
    if (found == Table().end() || found->second->selected > 0 || found->second->stock) return FALSE;
    doomed = std::move(found->second);
    Table().erase(found);
  }
  return TRUE;
}

extern "C" int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info,
                         UINT usage) {
  const plat::GdiBitmap* b = plat::FindGdiBitmap(bitmap);
  if (!b || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || usage != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  BITMAPINFOHEADER& h = info->bmiHeader;
  // The format query returns before any colour table is written, so a bare header is enough room
  // for it.
  if (!bits && h.biBitCount == 0) {
    h.biWidth = b->width;
    h.biHeight = b->height;
    h.biPlanes = 1;
    h.biBitCount = b->bitCount;
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(b->bits.size());
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    return 1;
  }
  WORD outBpp = h.biBitCount;
  bool same = outBpp == b->bitCount;
  if ((!same && outBpp != 24 && outBpp != 32) || h.biCompression != BI_RGB) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Rows are padded to 4 bytes: 3 pixels at 24 bits are 72 bits, which round up to 12 bytes.
  std::size_t outStride = ((static_cast<std::size_t>(b->width) * outBpp + 31) / 32) * 4;
  h.biSizeImage = static_cast<DWORD>(outStride * static_cast<std::size_t>(b->height));
  if (same && outBpp <= 8) {
    // The colour table follows the header: 1 << bits entries.
    BYTE* table = reinterpret_cast<BYTE*>(info) + h.biSize;
    // The table is filled to its full length whatever the palette holds, so the caller needs room
    // for it behind the header: 256 entries, 1024 bytes, at 8 bits.
    std::size_t n = std::size_t{1} << outBpp;
    for (std::size_t i = 0; i < n; ++i) {
      RGBQUAD c = i < b->palette.size() ? b->palette[i] : RGBQUAD{0, 0, 0, 0};
      std::memcpy(table + i * sizeof c, &c, sizeof c);
    }
  }
  if (!bits) return 1;
  // The size is checked only once rows are wanted; the calls without a buffer succeed whatever
  // width and height the header holds.
  if (h.biWidth != b->width || (h.biHeight != b->height && h.biHeight != -b->height)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }

  UINT total = static_cast<UINT>(b->height);
  if (start >= total) return 0;
  // The test above keeps this subtraction from wrapping. With a height of 10, start 8 and 5 lines
  // asked for, 2 rows are copied.
  UINT count = std::min(lines, total - start);
  BYTE* out = static_cast<BYTE*>(bits);
  bool topDown = h.biHeight < 0;
  for (UINT k = 0; k < count; ++k) {
    // Scan line n counts from the bottom; stored rows are bottom-up.
    std::size_t srcRow = start + k;
    const BYTE* src = b->bits.data() + srcRow * b->Stride();
    // Top-down order flips the rows within the copied band, not within the whole bitmap: for 2
    // rows, the first one read lands in output row 1.
    std::size_t dstRow = topDown ? count - 1 - k : k;
    BYTE* dst = out + dstRow * outStride;
    if (same) {
      // Equal depth and width make Stride() equal to outStride, so whole padded rows can be
      // copied.
      std::memcpy(dst, src, b->Stride());
      continue;
    }
    // Clears the row padding and, at 32 bits, the fourth byte of each pixel, which the loop below
    // does not write.
    std::memset(dst, 0, outStride);
    for (LONG x = 0; x < b->width; ++x) {
      RGBQUAD c = PixelColor(*b, src, x);
      BYTE* p = dst + static_cast<std::size_t>(x) * (outBpp / 8);
      p[0] = c.rgbBlue;
      p[1] = c.rgbGreen;
      p[2] = c.rgbRed;
    }
  }
  return static_cast<int>(count);
}

namespace plat {

HGDIOBJ AddGdiObject(std::unique_ptr<GdiObject> object) {
  std::lock_guard<std::mutex> lock(TableLock());
  // The address is taken before the move, which leaves the pointer empty.
  HGDIOBJ h = object.get();
  Table()[h] = std::move(object);
  return h;
}

GdiObject* FindGdiObject(HGDIOBJ object) {
  std::lock_guard<std::mutex> lock(TableLock());
  auto found = Table().find(object);
  return found == Table().end() ? nullptr : found->second.get();
}

const GdiBitmap* FindGdiBitmap(HBITMAP bitmap) { return dynamic_cast<const GdiBitmap*>(FindGdiObject(bitmap)); }

HBITMAP CreateBitmapFromPackedDib(const void* dib, std::size_t size) {
  const BYTE* p = static_cast<const BYTE*>(dib);
  auto fail = [] {
    SetLastError(ERROR_INVALID_DATA);
    return static_cast<HBITMAP>(nullptr);
  };
  if (!p || size < sizeof(BITMAPCOREHEADER)) return fail();
  DWORD headerSize = Read32(p);
  auto bmp = std::make_unique<GdiBitmap>();
  std::int64_t width, height;
  DWORD compression = BI_RGB, clrUsed = 0;
  std::size_t entrySize = 4, tableAt = headerSize;
  if (headerSize == sizeof(BITMAPCOREHEADER)) {
    // The core header has unsigned 16-bit sizes, so its rows cannot be marked top-down, and its
    // colour entries are 3 bytes long.
    width = Read16(p + 4);
    height = Read16(p + 6);
    bmp->bitCount = Read16(p + 10);
    entrySize = 3;
  } else if (headerSize >= sizeof(BITMAPINFOHEADER) && headerSize <= size) {
    // The cast to LONG keeps the sign before widening; a negative height marks top-down rows.
    width = static_cast<LONG>(Read32(p + 4));
    height = static_cast<LONG>(Read32(p + 8));
    bmp->bitCount = Read16(p + 14);
    compression = Read32(p + 16);
    clrUsed = Read32(p + 32);
  } else {
    return fail();
  }
  // INT32_MIN is refused because its negation does not fit in a LONG.
  if (!SupportedDepth(bmp->bitCount) || width <= 0 || height == 0 || height == INT32_MIN) return fail();
  if (compression != BI_RGB && !(compression == BI_BITFIELDS && (bmp->bitCount == 16 || bmp->bitCount == 32)))
    return fail();
  bool topDown = height < 0;
  bmp->width = static_cast<LONG>(width);
  bmp->height = static_cast<LONG>(topDown ? -height : height);

  // Colour masks: in the header from version 2 on, else after a 40-byte one.
  if (bmp->bitCount == 16) bmp->masks[0] = 0x7C00, bmp->masks[1] = 0x03E0, bmp->masks[2] = 0x001F;
  if (bmp->bitCount == 32) bmp->masks[0] = 0xFF0000, bmp->masks[1] = 0xFF00, bmp->masks[2] = 0xFF;
  if (compression == BI_BITFIELDS) {
    // With a 40-byte header the masks follow it and push the colour table to byte 52; a header of
    // 52 bytes or more already contains them, so the table stays right behind it.
    std::size_t at = headerSize >= 52 ? 40 : headerSize;
    if (at + 12 > size) return fail();
    for (int k = 0; k < 3; ++k) bmp->masks[k] = Read32(p + at + 4 * static_cast<std::size_t>(k));
    if (headerSize < 52) tableAt += 12;
  }

  // Colour table: clrUsed entries (at most 1 << bits for indexed bitmaps).
  std::size_t colors = clrUsed;
  if (bmp->bitCount <= 8) {
    std::size_t max = std::size_t{1} << bmp->bitCount;
    if (colors == 0) colors = max;
    if (colors > max) return fail();
  }
  // Dividing the space left avoids an overflow in colors * entrySize, and the min keeps the
  // subtraction from wrapping when the table would start past the end. Above 8 bits the entries
  // are skipped, not stored.
  if (colors > (size - std::min(size, tableAt)) / entrySize) return fail();
  if (bmp->bitCount <= 8) {
    for (std::size_t i = 0; i < colors; ++i) {
      const BYTE* e = p + tableAt + i * entrySize;
      bmp->palette.push_back(RGBQUAD{e[0], e[1], e[2], 0});
    }
  }

  // Rows, flipped to bottom-up when stored top-down.
  std::size_t bitsAt = tableAt + colors * entrySize;
  std::size_t stride = bmp->Stride();
  std::size_t rows = static_cast<std::size_t>(bmp->height);
  // The order matters: the first test keeps size - bitsAt from wrapping and the second prevents a
  // division by zero.
  if (bitsAt > size || stride == 0 || rows > (size - bitsAt) / stride) return fail();
  bmp->bits.resize(stride * rows);
  for (std::size_t r = 0; r < rows; ++r) {
    std::size_t from = topDown ? rows - 1 - r : r;
    std::memcpy(bmp->bits.data() + r * stride, p + bitsAt + from * stride, stride);
  }
  return static_cast<HBITMAP>(AddGdiObject(std::move(bmp)));
}

}  // namespace plat
