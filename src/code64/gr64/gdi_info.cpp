// The GDI information blocks that describe the device: GDIINFO, DEVINFO
// with its default palette, the halftone pattern size, and the table of
// Windows character sets and ANSI code pages.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "code64/gr64/gr_pdev.h"
#include "platform/gdi/services.h"

namespace {

// Character set -> ANSI code page.
constexpr GrCharsetCodePage kCharsetCodePages[] = {
    {0, 1252},   {128, 932},  {129, 949},  {130, 1361}, {134, 936},  {136, 950},  {177, 1255},
    {178, 1256}, {161, 1253}, {162, 1254}, {186, 1257}, {238, 1250}, {204, 1251}, {222, 874},
};

// Dither cell side by halftone pattern size.
constexpr USHORT kDitherCells[] = {2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12, 14, 14, 16, 16};

// Face of the default device font: "明朝".
constexpr WCHAR kDefaultFace[] = u"\u660E\u671D";

// A one-colour page of one-bit pixels.
bool MonoRaster(const GrPdev* pdev) { return pdev->rasterMode && pdev->colorMode == 1 && pdev->dmColor == 1; }

}  // namespace

// The lower of the two resolutions decides, so 600 x 1200 dpi gives 7. Every size returned is odd,
// from 3 to 15, and reduce steps down to the next smaller odd size, which turns that 7 into 5 and
// the lowest 3 into 1.
ULONG GrGetHalftonePatternSize(ULONG xDpi, ULONG yDpi, int reduce) {
  ULONG m = std::min(xDpi, yDpi);
  ULONG size = m >= 2400 ? 15 : m >= 1800 ? 13 : m >= 1200 ? 11 : m >= 900 ? 9 : m >= 400 ? 7 : m < 180 ? 3 : 5;
  return reduce ? size - 2 : size;
}

// Looks a row up by either column. A code page is compared in its low 16 bits, a charset in full,
// and any other direction matches nothing. On a miss out is left as it was. Callers must test the
// result, not the charset, because 1252 maps to the valid charset 0.
int GrMapCharsetCodePage(std::uint32_t value, GrCharsetCodePage* out, int direction) {
  for (const GrCharsetCodePage& row : kCharsetCodePages) {
    bool hit = direction == GrLookupCharset   ? row.charset == value
               : direction == GrLookupCodePage ? row.codePage == static_cast<std::uint16_t>(value)
                                               : false;
    if (!hit) continue;
    if (out) *out = row;
    return 1;
  }
  return 0;
}

// Besides filling the block, this records the surface size in pdev, and does so even when gdiInfo
// is null.
void GrFillGdiInfo(GrPdev* pdev, ULONG size, ULONG* gdiInfo) {
  GDIINFO gi{};
  gi.ulVersion = 0x500;
  gi.ulTechnology = DT_RASPRINTER;
  // Millimetres, or negative micrometres.
  if (pdev->printArea == 2) {
    // The lengths are held in tenths of a millimetre: 2970 becomes 297 here, dropping any odd
    // tenth, or -297000 in the other branch, which keeps it.
    gi.ulHorzSize = static_cast<ULONG>(pdev->printWidthMm10 / 10);
    gi.ulVertSize = static_cast<ULONG>(pdev->printLengthMm10 / 10);
  } else {
    gi.ulHorzSize = static_cast<ULONG>(-100 * pdev->printWidthMm10);
    gi.ulVertSize = static_cast<ULONG>(-100 * pdev->printLengthMm10);
  }
  gi.ulHorzRes = static_cast<ULONG>(pdev->printWidthDots);
  gi.ulVertRes = static_cast<ULONG>(pdev->printLengthDots);
  pdev->surfaceWidth = pdev->printWidthDots;
  pdev->surfaceHeight = pdev->printLengthDots;

  // Pixel format: bits, planes, colours, palette registers.
  auto format = [&](ULONG bits, ULONG planes, ULONG colors, ULONG registers) {
    gi.cBitsPixel = bits;
    gi.cPlanes = planes;
    gi.ulNumColors = colors;
    gi.ulNumPalReg = registers;
  };
  // Colour raster pages are described as three planes of 8 bits, while colorMode 2 in vector mode
  // packs 24 bits into one plane. colorMode 1 stays at one bit per pixel even when dmColor 2
  // raises the colour count to 8.
  if (pdev->rasterMode) {
    if (MonoRaster(pdev)) format(1, 1, 2, 2);
    else format(8, 3, 0xFFFFFF, 0xFFFFFF);
  } else if (pdev->colorMode == 1) {
    if (pdev->dmColor == 2) format(1, 1, 8, 20);
    else format(1, 1, 2, 2);
  } else if (pdev->colorMode == 2) {
    format(24, 1, 0xFFFFFF, 0xFFFFFF);
  } else {
    format(8, 3, 0xFFFFFF, 0xFFFFFF);
  }

  ULONG dpi = pdev->resolution;
  gi.flRaster = 0;
  gi.ulLogPixelsX = gi.ulLogPixelsY = dpi;
  gi.flTextCaps = 0x581F;
  gi.ulAspectX = gi.ulAspectY = dpi;
  // Diagonal resolution, dpi times the square root of two in integer arithmetic: 600 gives 848.
  gi.ulAspectXY = dpi * 1414 / 1000;
  gi.xStyleStep = gi.yStyleStep = 1;
  // A styled line advances one unit per dpi / 25 pixels, 24 at 600 dpi, so dashes keep about the
  // same length on paper at any resolution.
  gi.denStyleStep = static_cast<LONG>(dpi / 25);
  gi.ptlPhysOffset = POINTL{pdev->offsetXDots, pdev->offsetYDots};
  // The whole sheet, unlike ulHorzRes and ulVertRes, which cover the printable area alone.
  gi.szlPhysSize = SIZEL{static_cast<LONG>(pdev->paperWidthDots), static_cast<LONG>(pdev->paperLengthDots)};

  // Chromaticities and gammas are scaled by 10000, so 3127 is 0.3127 and 12500 is a gamma of 1.25.
  gi.ciDevice.Red = CIECHROMA{6380, 3350, 0};
  gi.ciDevice.Green = CIECHROMA{2345, 6075, 0};
  gi.ciDevice.Blue = CIECHROMA{1410, 932, 0};
  gi.ciDevice.Cyan = CIECHROMA{2000, 2450, 0};
  gi.ciDevice.Magenta = CIECHROMA{5210, 2100, 0};
  gi.ciDevice.Yellow = CIECHROMA{4750, 5100, 0};
  gi.ciDevice.AlignmentWhite = CIECHROMA{3127, 3290, 0};
  gi.ciDevice.RedGamma = gi.ciDevice.GreenGamma = gi.ciDevice.BlueGamma = 12500;
  gi.ciDevice.MagentaInCyanDye = 585;
  gi.ciDevice.YellowInCyanDye = 120;
  gi.ciDevice.MagentaInYellowDye = 10000;

  gi.ulDevicePelsDPI = 0;
  gi.ulPrimaryOrder = 4;
  gi.ulHTPatternSize = GrGetHalftonePatternSize(dpi, dpi, 0);
  if (gi.ulHTPatternSize > 15) gi.ulHTPatternSize = 5;
  // A vector surface needs monoVectorSurface as well to count as one-bit.
  bool oneBit = MonoRaster(pdev) ||
                (!pdev->rasterMode && pdev->monoVectorSurface && pdev->colorMode == 1 && pdev->dmColor == 1);
  gi.ulHTOutputFormat = oneBit ? 0 : 6;
  gi.flHTFlags = 2;  // the device has black dye
  // The caller's size caps the copy, so a shorter buffer receives the leading fields only.
  if (gdiInfo) std::memcpy(gdiInfo, &gi, std::min<ULONG>(size, kGrGdiInfoSize));
}

// Replaces the palette held in pdev on each call, which ends the life of the handle an earlier
// DEVINFO carried. Returns false, with devInfo unwritten, when no palette can be created.
bool GrFillDevInfo(GrPdev* pdev, ULONG size, DEVINFO* devInfo, ULONG halftonePatternSize) {
  DEVINFO di{};
  di.flGraphicsCaps = pdev->rasterMode ? 0x430 : 0x1F;
  if (pdev->emfSpool == 0 || pdev->forceRawFilter) di.flGraphicsCaps |= GCAPS_DONTJOURNAL;
  if (pdev->dmColor == 2 && pdev->colorMatching == 1 && pdev->icmType == 1) di.flGraphicsCaps |= GCAPS_ICM;

  LOGFONTW& font = di.lfDefaultFont;
  if (!pdev->rasterMode && pdev->languageId == 0 && pdev->defaultFontOn) {
    LONG dpi = pdev->resolution;
    // 10.5 points in device dots: at 600 dpi, 6300 / 72 gives 87, and the width 43.
    font.lfHeight = (dpi / 2 + dpi * 10) / 72;
    font.lfWidth = font.lfHeight / 2;
    font.lfWeight = 400;
    font.lfOutPrecision = 1;
    font.lfClipPrecision = 2;
    font.lfPitchAndFamily = 0x11;
    std::memcpy(font.lfFaceName, kDefaultFace, sizeof kDefaultFace);
  }
  USHORT oem = 0, ansi = 0;
  EngGetCurrentCodePage(&oem, &ansi);
  GrCharsetCodePage pair{};
  // The system's ANSI code page picks the charset, 932 giving 128, and an unlisted page falls back
  // to 0.
  font.lfCharSet = GrMapCharsetCodePage(ansi, &pair, GrLookupCodePage) ? static_cast<BYTE>(pair.charset) : 0;
  // Copied after the face and size are set, then put back to charset 0, so only the default font
  // follows the system code page.
  di.lfAnsiVarFont = font;
  di.lfAnsiVarFont.lfCharSet = 0;
  di.lfAnsiFixFont = di.lfAnsiVarFont;
  di.cFonts = 0;

  if (pdev->palette) EngDeletePalette(pdev->palette);
  // Cleared at once so that a failed creation below leaves no deleted handle in pdev.
  pdev->palette = nullptr;
  if (MonoRaster(pdev)) {
    di.iDitherFormat = BMF_1BPP;
    // The index is clamped to the table's last entry. Size 7 selects an 8 x 8 cell.
    USHORT cell = kDitherCells[std::min<ULONG>(halftonePatternSize, std::size(kDitherCells) - 1)];
    di.cxDither = di.cyDither = cell;
    di.flGraphicsCaps |= GCAPS_FORCEDITHER;
    ULONG colors[2] = {0x000000, 0xFFFFFF};
    pdev->palette = EngCreatePalette(PAL_INDEXED, 2, colors, 0, 0, 0);
  } else {
    di.iDitherFormat = BMF_24BPP;
    pdev->palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  }
  if (!pdev->palette) return false;
  di.hpalDefault = pdev->palette;
  if (devInfo) std::memcpy(devInfo, &di, std::min<ULONG>(size, kGrDevInfoSize));
  return true;
}
