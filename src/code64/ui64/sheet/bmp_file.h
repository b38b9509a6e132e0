// The layout of a .bmp file, read from its first 54 bytes and checked against
// the file's size before any part of the file is trusted.
#pragma once
#include <cstdint>

#include "platform/win32.h"

inline constexpr std::uint32_t kBmpHeadBytes = 54;  // BITMAPFILEHEADER (14) + BITMAPINFOHEADER (40)
inline constexpr std::int32_t kBmpMaxSide = 4096;

struct BmpFileLayout {
  BITMAPINFOHEADER info;     // the file's header with biClrUsed and biSizeImage made exact
  std::uint64_t tableBytes;  // colour table (and the three masks of BI_BITFIELDS) right after the header
  std::uint64_t bitsOffset;  // the rows, from bfOffBits
  std::uint64_t imageBytes;
  std::int32_t width;
  std::int32_t height;       // positive also for a top-down file
};

// 1 when the file is a sound bitmap: a 40-byte header, 1, 4, 8, 16, 24 or 32
// bits per pixel (BI_RGB, or BI_BITFIELDS for 16 and 32), 1 to 4096 pixels
// each way, a colour table of biClrUsed entries (0: 2^bits for up to 8 bits,
// none above) and a table and rows that lie within the file's size.
int BmpReadLayout(const BYTE* head, std::uint64_t fileSize, BmpFileLayout* out);
// The bitmap of a checked layout with its table and rows, made through the
// platform's checked DIB path; null when it cannot be made.
HBITMAP BmpMakeBitmap(const BmpFileLayout& layout, const BYTE* table, const BYTE* rows);
