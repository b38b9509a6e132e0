// Checked reading of .bmp file layouts.
#include "code64/ui64/sheet/bmp_file.h"

#include <cstring>
#include <vector>

#include "platform/gdi/dc.h"

namespace {

// The bytes are joined one by one, lowest first, so the pointer needs no alignment. The casts come
// before the shifts to keep a top byte of 128 or more out of the sign bit of an int.
std::uint32_t Read32(const BYTE* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t Read16(const BYTE* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint64_t kMaskBytes = 12;  // red, green and blue masks of BI_BITFIELDS

bool ValidBits(std::uint16_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

// The caller's head must hold 54 bytes. Each field is read into a local header first, and out is
// written only after the last check, so a refused file leaves it untouched.
int BmpReadLayout(const BYTE* head, std::uint64_t fileSize, BmpFileLayout* out) {
  if (head == nullptr || out == nullptr || fileSize < kBmpHeadBytes) return 0;
  const BYTE* h = head + kFileHeaderBytes;
  BITMAPINFOHEADER info{};
  info.biSize = Read32(h);
  info.biWidth = static_cast<LONG>(Read32(h + 4));
  info.biHeight = static_cast<LONG>(Read32(h + 8));
  info.biPlanes = Read16(h + 12);
  info.biBitCount = Read16(h + 14);
  info.biCompression = Read32(h + 16);
  info.biXPelsPerMeter = static_cast<LONG>(Read32(h + 24));
  info.biYPelsPerMeter = static_cast<LONG>(Read32(h + 28));
  info.biClrUsed = Read32(h + 32);
  if (info.biSize != kInfoHeaderBytes || info.biPlanes != 1 || !ValidBits(info.biBitCount)) return 0;
  const std::uint16_t bits = info.biBitCount;
  const bool masks = info.biCompression == BI_BITFIELDS && (bits == 16 || bits == 32);
  if (info.biCompression != BI_RGB && !masks) return 0;
  // Sizes in 64 bits: a height of INT32_MIN must not wrap when negated.
  const std::int64_t width = info.biWidth;
  const std::int64_t height = info.biHeight < 0 ? -static_cast<std::int64_t>(info.biHeight) : info.biHeight;
  // These limits keep the later sums small: 4096 by 4096 pixels at 32 bits make 64 MiB, which fits
  // the 32-bit biSizeImage.
  if (width < 1 || width > kBmpMaxSide || height < 1 || height > kBmpMaxSide) return 0;
  // The table holds biClrUsed entries; 0 means all 2^bits of an indexed
  // picture and none of a true-colour one.
  std::uint64_t colours = info.biClrUsed;
  const std::uint64_t maxColours = bits <= 8 ? std::uint64_t{1} << bits : 0;
  // A true-colour file has a maximum of 0 here, so one that states a palette is refused.
  if (colours > maxColours) return 0;
  if (colours == 0) colours = maxColours;
  const std::uint64_t table = colours * 4 + (masks ? kMaskBytes : 0);
  // Rows are padded to whole 32-bit units: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 gives
  // 4 units, so 16 bytes.
  const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bits + 31) / 32) * 4;
  const std::uint64_t image = stride * static_cast<std::uint64_t>(height);
  const std::uint64_t bitsOffset = Read32(head + 10);
  if (kBmpHeadBytes + table > fileSize) return 0;
  // The offset is compared first so that the subtraction cannot wrap below zero.
  if (bitsOffset > fileSize || image > fileSize - bitsOffset) return 0;
  // The stated count becomes the real one: an 8-bit file with biClrUsed 0 leaves with 256 and a
  // table of 1024 bytes.
  info.biClrUsed = static_cast<DWORD>(colours);
  info.biSizeImage = static_cast<DWORD>(image);
  out->info = info;
  out->tableBytes = table;
  out->bitsOffset = bitsOffset;
  out->imageBytes = image;
  out->width = static_cast<std::int32_t>(width);
  out->height = static_cast<std::int32_t>(height);
  return 1;
}

// A null table is accepted only when the layout has no table bytes. Both buffers must hold the
// byte counts of the layout, since they are copied without a further check.
HBITMAP BmpMakeBitmap(const BmpFileLayout& layout, const BYTE* table, const BYTE* rows) {
  if ((layout.tableBytes != 0 && table == nullptr) || rows == nullptr) return nullptr;
  // One packed DIB: header, table, rows (at most 40 + 1036 + 64 MiB bytes).
  std::vector<BYTE> packed(kInfoHeaderBytes + layout.tableBytes + layout.imageBytes);
  std::memcpy(packed.data(), &layout.info, kInfoHeaderBytes);
  if (layout.tableBytes != 0) std::memcpy(packed.data() + kInfoHeaderBytes, table, layout.tableBytes);
  std::memcpy(packed.data() + kInfoHeaderBytes + layout.tableBytes, rows, layout.imageBytes);
  // The screen DC serves this one call and is deleted whether or not a bitmap came back. The
  // caller owns the bitmap.
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  if (screen == nullptr) return nullptr;
  HBITMAP bitmap = plat::dc::CreateDibitmapFromPacked(screen, packed.data(), packed.size());
  DeleteDC(screen);
  return bitmap;
}
