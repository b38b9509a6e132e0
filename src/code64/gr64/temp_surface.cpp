// Temporary engine bitmaps of one drawing call: patterns scaled for a brush,
// pictures converted before they are sent.
#include <cstring>

#include "code64/gr64/gr_draw.h"

std::uint32_t GrBitmapStride(ULONG format, LONG width) {
  static constexpr std::uint64_t kBits[] = {0, 1, 4, 8, 16, 24};
  std::uint64_t w = width > 0 ? static_cast<std::uint64_t>(width) : 0;
  if (format == BMF_32BPP) return static_cast<std::uint32_t>(4 * w);
  if (format < BMF_1BPP || format > BMF_24BPP) return 0;
  std::uint64_t bits = w * kBits[format];
  return static_cast<std::uint32_t>(((bits + 7) / 8 + 3) & ~std::uint64_t{3});
}

SURFOBJ* GrCreateTempSurface(GrPdev* pdev, HSURF* handle, LONG width, LONG height, ULONG format) {
  *handle = nullptr;
  HBITMAP bitmap = EngCreateBitmap(SIZEL{width, height}, static_cast<LONG>(GrBitmapStride(format, width)), format,
                                   BMF_TOPDOWN | BMF_NOZEROINIT, nullptr);
  if (!bitmap) return nullptr;
  auto surface = reinterpret_cast<HSURF>(bitmap);
  SURFOBJ* so = nullptr;
  if (EngAssociateSurface(surface, pdev->engineDevice, 0)) so = EngLockSurface(surface);
  if (!so) {
    EngDeleteSurface(surface);
    return nullptr;
  }
  // The bitmap is not cleared, but the bytes of a row past its last whole
  // pixel byte are: the drawing leaves them as they were, and the rows go
  // into the job as they stand, so stale memory would reach the printer.
  static constexpr std::uint64_t kRowBits[] = {0, 1, 4, 8, 16, 24, 32};
  const std::uint64_t pixels = width > 0 ? static_cast<std::uint64_t>(width) : 0;
  const std::uint64_t used = format <= BMF_32BPP ? pixels * kRowBits[format] / 8 : 0;
  const std::uint64_t stride = GrBitmapStride(format, width);
  if (used < stride)
    for (LONG y = 0; y < height; ++y)
      std::memset(static_cast<std::uint8_t*>(so->pvScan0) + y * so->lDelta + used, 0, stride - used);
  *handle = surface;
  return so;
}

void GrFreeTempSurface(SURFOBJ* surface, HSURF handle) {
  if (surface) EngUnlockSurface(surface);
  if (handle) EngDeleteSurface(handle);
}
