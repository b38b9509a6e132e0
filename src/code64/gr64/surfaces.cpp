// The drawing surface of a record: in raster mode a banding bitmap that the
// engine renders each band into; in vector mode a device surface whose
// drawing all comes to the driver's hooks.
#include <algorithm>
#include <cstdint>

#include "code64/gr64/gr_pdev.h"

namespace {

// Raster mode hooks bit-block transfers, stretching and text.
constexpr FLONG kRasterHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT;  // 0xB
// Vector mode hooks all drawing, with or without stretching with a ROP.
constexpr FLONG kVectorHooksNoRop = kRasterHooks | HOOK_STROKEPATH | HOOK_FILLPATH | HOOK_STROKEANDFILLPATH |
                                    HOOK_COPYBITS;  // 0x4EB
constexpr FLONG kVectorHooks = kVectorHooksNoRop | HOOK_STRETCHBLTROP;  // 0x24EB
static_assert(kRasterHooks == 0xB && kVectorHooksNoRop == 0x4EB && kVectorHooks == 0x24EB);

// A one-bit band holds about this many bytes.
constexpr LONG kBandBytes = 307200;

bool OneBit(const GrPdev* pdev) { return pdev->colorMode == 1 && pdev->dmColor == 1; }

// The engine's limits of a bitmap: each side within GDI's 28.4 fixed-point
// coordinates (2^27 pixels), its bytes within a 32-bit size.
constexpr std::uint64_t kMaxBitmapSide = std::uint64_t{1} << 27;
constexpr std::uint64_t kMaxBitmapBytes = 0xFFFFFFFFull;

// Whether a band of width x lines at bits a pixel fits those limits; in 64
// bits, where a very wide 24-bit band would wrap 32.
bool BandFits(LONG width, LONG lines, std::uint64_t bits) {
  const auto w = static_cast<std::uint64_t>(width), h = static_cast<std::uint64_t>(lines);
  if (w > kMaxBitmapSide || h > kMaxBitmapSide) return false;
  const std::uint64_t stride = (w * bits + 31) / 32 * 4;  // at most 2^27 * 24 / 8
  return stride * h <= kMaxBitmapBytes;                   // at most 2^56: no wrap
}

}  // namespace

LONG GrBandHeight(LONG width, LONG height) {
  if (width <= 0 || height <= 0) return 0;
  // The rule uses the one-bit stride whatever the bitmap's format.
  LONG stride = static_cast<LONG>((std::int64_t{width} + 31) / 32 * 4);
  return std::min<LONG>(kBandBytes / stride / 32 * 32 + 32, height);
}

HSURF DrvEnableSurface(DHPDEV dhpdev) {
  GrPdev* pdev = GrAcceptPdev(dhpdev);
  if (!pdev) return nullptr;
  HSURF surface = nullptr;
  FLONG hooks = 0;
  if (pdev->rasterMode) {
    LONG band = GrBandHeight(pdev->surfaceWidth, pdev->surfaceHeight);
    ULONG format = OneBit(pdev) ? BMF_1BPP : BMF_24BPP;
    if (band == 0 || !BandFits(pdev->surfaceWidth, band, format == BMF_1BPP ? 1 : 24)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    surface = reinterpret_cast<HSURF>(
        EngCreateBitmap(SIZEL{pdev->surfaceWidth, band}, 0, format, BMF_TOPDOWN, nullptr));
    if (surface && !EngMarkBandingSurface(surface)) {
      EngDeleteSurface(surface);
      surface = nullptr;
    }
    hooks = kRasterHooks;
  } else {
    ULONG format = pdev->monoVectorSurface && OneBit(pdev) ? BMF_1BPP : BMF_24BPP;
    surface = EngCreateDeviceSurface(static_cast<DHSURF>(pdev),
                                     SIZEL{pdev->printWidthDots, pdev->printLengthDots}, format);
    hooks = pdev->noStretchBltRop ? kVectorHooksNoRop : kVectorHooks;
  }
  if (!surface) return nullptr;
  if (!EngAssociateSurface(surface, pdev->engineDevice, hooks)) {
    EngDeleteSurface(surface);
    return nullptr;
  }
  pdev->surface = surface;
  return surface;
}

void DrvDisableSurface(DHPDEV dhpdev) {
  GrPdev* pdev = GrAcceptPdev(dhpdev);
  if (!pdev) return;
  if (pdev->surface) EngDeleteSurface(pdev->surface);
  pdev->surface = nullptr;
}
