// Bitmaps made for DCs: compatible bitmaps and bitmaps from device-
// independent headers, checked strictly before any size is trusted.
#include <cstring>

#include "platform/gdi/dc_internal.h"
#include "platform/lasterror.h"

namespace plat::dc {
namespace {

constexpr int kMaxSide = 4096;

bool ValidBits(int bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32; }

bool Refuse() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

// An empty bitmap of the format (1 << bits colours copied from like when
// indexed).
HBITMAP EmptyBitmap(int width, int height, int bits, const GdiBitmap* like) {
  auto b = std::make_unique<GdiBitmap>();
  b->width = width;
  b->height = height;
  b->bitCount = static_cast<WORD>(bits);
  if (bits <= 8) {
    if (like && like->bitCount == bits && !like->palette.empty()) {
      b->palette = like->palette;
    } else if (bits == 1) {
      b->palette = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    } else {
      b->palette.assign(std::size_t{1} << bits, RGBQUAD{0, 0, 0, 0});
    }
  }
  if (bits == 16) b->masks[0] = 0x7C00, b->masks[1] = 0x03E0, b->masks[2] = 0x001F;
  if (bits == 32) b->masks[0] = 0xFF0000, b->masks[1] = 0xFF00, b->masks[2] = 0xFF;
  b->bits.assign(b->Stride() * static_cast<std::size_t>(height), 0);
  return static_cast<HBITMAP>(AddGdiObject(std::move(b)));
}

// The bit depth of bitmaps a DC makes: its selected bitmap's for memory DCs
// (a fresh memory DC holds a monochrome one), 32 for windows and the display.
int DcBits(HDC h, const GdiBitmap** like) {
  DcGuard g(DcLock());
  *like = nullptr;
  Dc* dc = h ? FindDc(h) : nullptr;
  if (!dc || dc->kind != DcKind::kMemory) return 32;
  *like = BitmapOf(dc->bitmap);
  return *like ? (*like)->bitCount : 32;
}

}  // namespace

bool CheckDibHeader(const BITMAPINFOHEADER* h, std::size_t available, DibLayout* out) {
  if (!h) return Refuse();
  DibLayout l;
  l.headerSize = h->biSize;
  // The header versions: info (40), with masks (52, 56), 4 (108) and 5 (124).
  if (l.headerSize != 40 && l.headerSize != 52 && l.headerSize != 56 && l.headerSize != 108 && l.headerSize != 124)
    return Refuse();
  if (h->biPlanes != 1 || !ValidBits(h->biBitCount)) return Refuse();
  l.bits = h->biBitCount;
  l.compression = h->biCompression;
  if (l.compression != BI_RGB && !(l.compression == BI_BITFIELDS && (l.bits == 16 || l.bits == 32))) return Refuse();
  std::int64_t width = h->biWidth, height = h->biHeight;
  if (width < 1 || width > kMaxSide || height == 0 || height < -kMaxSide || height > kMaxSide) return Refuse();
  l.width = static_cast<int>(width);
  l.topDown = height < 0;
  l.height = static_cast<int>(l.topDown ? -height : height);
  // Colour table: up to 1 << bits entries (0: all of them) for indexed
  // bitmaps, an optional table of up to 256 for the others.
  std::uint64_t colors = h->biClrUsed;
  if (l.bits <= 8) {
    std::uint64_t max = std::uint64_t{1} << l.bits;
    if (colors == 0) colors = max;
    if (colors > max) return Refuse();
  } else if (colors > 256) {
    return Refuse();
  }
  l.colors = static_cast<std::size_t>(colors);
  std::uint64_t table = colors * 4 + (l.compression == BI_BITFIELDS && l.headerSize == 40 ? 12 : 0);
  std::uint64_t stride = ((static_cast<std::uint64_t>(l.width) * static_cast<std::uint64_t>(l.bits) + 31) / 32) * 4;
  std::uint64_t image = stride * static_cast<std::uint64_t>(l.height);
  if (available && l.headerSize + table > available) return Refuse();
  l.tableBytes = static_cast<std::size_t>(table);
  l.stride = static_cast<std::size_t>(stride);
  l.imageBytes = static_cast<std::size_t>(image);
  *out = l;
  return true;
}

HBITMAP BitmapFromDib(const BITMAPINFO* info, const DibLayout& l, const void* bits) {
  // One packed copy (header, table, rows) read by the bitmap loader.
  std::vector<BYTE> packed(l.headerSize + l.tableBytes + l.imageBytes);
  std::memcpy(packed.data(), info, l.headerSize + l.tableBytes);
  std::memcpy(packed.data() + l.headerSize + l.tableBytes, bits, l.imageBytes);
  return CreateBitmapFromPackedDib(packed.data(), packed.size());
}

HBITMAP CreateDibitmapFromPacked(HDC dc, const void* data, std::size_t size) {
  if (size < sizeof(BITMAPINFOHEADER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // An aligned copy: the caller's bytes may sit anywhere.
  std::vector<std::uint32_t> aligned((size + 3) / 4);
  std::memcpy(aligned.data(), data, size);
  const auto* info = reinterpret_cast<const BITMAPINFO*>(aligned.data());
  DibLayout l;
  if (!CheckDibHeader(&info->bmiHeader, size, &l)) return nullptr;
  std::size_t at = l.headerSize + l.tableBytes;
  if (l.imageBytes > size - at) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateDIBitmap(dc, &info->bmiHeader, CBM_INIT, reinterpret_cast<const BYTE*>(aligned.data()) + at, info,
                        DIB_RGB_COLORS);
}

}  // namespace plat::dc

using namespace plat::dc;

extern "C" HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  if (width == 0 || height == 0) return EmptyBitmap(1, 1, 1, nullptr);
  if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const plat::GdiBitmap* like = nullptr;
  int bits = DcBits(dc, &like);
  return EmptyBitmap(width, height, bits, like);
}

extern "C" HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                                  const BITMAPINFO* info, UINT usage) {
  DibLayout size;
  if (!CheckDibHeader(header, 0, &size)) return nullptr;
  DibLayout source;
  if ((init & CBM_INIT) &&
      (!bits || !info || usage != DIB_RGB_COLORS || !CheckDibHeader(&info->bmiHeader, 0, &source))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HBITMAP out = CreateCompatibleBitmap(dc, size.width, size.height);
  if (!out || !(init & CBM_INIT)) return out;
  HBITMAP decoded = BitmapFromDib(info, source, bits);
  if (!decoded) {
    DeleteObject(out);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The rows land in the new bitmap's format through a block transfer.
  HDC from = CreateCompatibleDC(nullptr), to = CreateCompatibleDC(nullptr);
  HGDIOBJ oldFrom = SelectObject(from, decoded), oldTo = SelectObject(to, out);
  // A monochrome source maps through its own two colours.
  if (const plat::GdiBitmap* d = plat::FindGdiBitmap(decoded); d && d->bitCount == 1 && d->palette.size() == 2) {
    SetTextColor(to, RGB(d->palette[0].rgbRed, d->palette[0].rgbGreen, d->palette[0].rgbBlue));
    SetBkColor(to, RGB(d->palette[1].rgbRed, d->palette[1].rgbGreen, d->palette[1].rgbBlue));
  }
  BitBlt(to, 0, 0, size.width, size.height, from, 0, 0, SRCCOPY);
  SelectObject(from, oldFrom);
  SelectObject(to, oldTo);
  DeleteDC(from);
  DeleteDC(to);
  DeleteObject(decoded);
  return out;
}
