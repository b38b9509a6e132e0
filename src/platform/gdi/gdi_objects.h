// GDI objects of the platform stand-in: so far bitmaps, as LoadBitmap
// makes them. A bitmap keeps the format of the device-independent bitmap it
// came from (width, height, bits per pixel, colour table, pixel rows).
#pragma once
#include <atomic>
#include <memory>
#include <vector>

#include "platform/types.h"

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4);

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // positive: rows bottom-up; negative: top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);
using LPBITMAPINFOHEADER = BITMAPINFOHEADER*;
using PBITMAPINFOHEADER = BITMAPINFOHEADER*;

struct BITMAPCOREHEADER {
  DWORD bcSize;
  WORD bcWidth;
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
};
static_assert(sizeof(BITMAPCOREHEADER) == 12);

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
using LPBITMAPINFO = BITMAPINFO*;
using PBITMAPINFO = BITMAPINFO*;

#pragma pack(push, 2)
struct BITMAPFILEHEADER {
  WORD bfType;  // "BM"
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);

// What GetObject reports for a bitmap. bmWidthBytes is the row size of a
// device-dependent bitmap (rounded to 2 bytes); bmBits is null.
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};
static_assert(sizeof(BITMAP) == 32);
using PBITMAP = BITMAP*;
using LPBITMAP = BITMAP*;

inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_RLE8 = 1;
inline constexpr DWORD BI_RLE4 = 2;
inline constexpr DWORD BI_BITFIELDS = 3;
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr UINT DIB_PAL_COLORS = 1;

extern "C" {
// Writes the object's description (a BITMAP for a bitmap) and returns the
// bytes written; with a null buffer returns the size needed; 0 for an unknown
// handle or a buffer too small.
int GetObjectW(HGDIOBJ object, int size, LPVOID buffer);
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer);
BOOL DeleteObject(HGDIOBJ object);

// Reads a bitmap's rows as a device-independent bitmap. With a null `bits`
// and biBitCount 0 it fills the header with the bitmap's own format; with a
// null `bits` otherwise it fills biSizeImage and the colour table. With
// `bits` it copies `lines` rows from scan line `start` (0 is the bottom row;
// a negative biHeight asks for top-down order), in the bitmap's own bit count
// (with its colour table) or converted to 24 or 32 bits per pixel. The
// header's width and height must be the bitmap's. Returns the rows copied
// (or nonzero for the header calls), 0 on failure.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage);
}

namespace plat {

struct GdiObject {
  virtual ~GdiObject() = default;
  // What GetObject writes for objects other than bitmaps: the bytes
  // written, the size needed for a null buffer, 0 when it does not fit.
  virtual int Describe(int /*size*/, LPVOID /*buffer*/) const { return 0; }
  std::atomic<int> selected{0};  // DCs it is selected into: not deletable meanwhile
  bool stock = false;  // stock objects are never deleted
};

// A bitmap: rows bottom-up, each padded to 4 bytes (the DIB layout).
struct GdiBitmap : GdiObject {
  LONG width = 0;
  LONG height = 0;
  WORD bitCount = 0;              // 1, 4, 8, 16, 24 or 32
  std::vector<RGBQUAD> palette;   // bitCount <= 8
  DWORD masks[3] = {0, 0, 0};     // red, green, blue for 16 and 32 bits
  std::vector<BYTE> bits;
  std::size_t Stride() const {
    return ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
  }
};

// Takes ownership of an object and hands out its handle.
HGDIOBJ AddGdiObject(std::unique_ptr<GdiObject> object);
// The object of a handle, or null; valid until DeleteObject.
GdiObject* FindGdiObject(HGDIOBJ object);
const GdiBitmap* FindGdiBitmap(HBITMAP bitmap);

// A bitmap from a packed device-independent bitmap (header, colour table,
// rows), as BITMAP resources hold it. Uncompressed 1, 4, 8, 16, 24 and 32
// bits per pixel; null with ERROR_INVALID_DATA for anything malformed or
// larger than the data.
HBITMAP CreateBitmapFromPackedDib(const void* dib, std::size_t size);

}  // namespace plat
