// The settings cache of the device record: the item values the hooks read
// instead of the settings library, the page geometry, and the output filters
// registered for the driver directory.
#include <string>

#include "code64/gr64/gr_items.h"
#include "code64/gr64/gr_pdev.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/model/model_paper.h"

namespace {

// The driver directory in the ANSI code page, as the plug-in list reads it,
// is at most this many bytes with its terminator.
constexpr ULONG kFilterDirBytes = 128;

std::uint64_t Item(GrPdev* pdev, std::uint16_t id) { return CtxGetItemValue(pdev->settings, id); }

// The registered output filters of the driver directory; a directory that
// does not fit the plug-in list's 128 bytes whole, or has no ANSI form, is
// not looked up.
void LoadFilters(GrPdev* pdev) {
  pdev->filtersPresent = 0;
  pdev->forceRawFilter = 0;
  WCHAR dir[kGrPathChars] = {};
  if (!GrGetSpoolDllPath(pdev, pdev->printer, dir, 0)) return;
  char narrow[kFilterDirBytes];
  if (GrPathToAnsi(dir, narrow, sizeof narrow) <= 0) return;
  pdev->filterList = PlugEnumerate(kPluginKindFilter, narrow);
  if (!pdev->filterList) return;
  pdev->filtersPresent = 1;
  for (std::uint32_t i = 0; i < pdev->filterList->count; ++i)
    if (pdev->filterList->rows[i] && pdev->filterList->rows[i]->forceRaw) pdev->forceRawFilter = 1;
}

}  // namespace

void GrLoadPageGeometry(GrPdev* pdev) {
  pdev->paperSizeCode = static_cast<std::uint32_t>(Item(pdev, item::dmPaperSize));
  pdev->paperWidthDots = static_cast<std::uint32_t>(Item(pdev, item::kdmSrcPaperWidthDot));
  pdev->paperLengthDots = static_cast<std::uint32_t>(Item(pdev, item::kdmSrcPaperLengthDot));
  MdlSize paper{};
  if (MdlGetCurrentPaperSize(pdev->settings, &paper)) {
    pdev->paperSizeX = paper.width;
    pdev->paperSizeY = paper.length;
  }
  pdev->printWidthDots = static_cast<std::int32_t>(Item(pdev, item::kdmSrcPaperPrnWidthDot));
  pdev->printLengthDots = static_cast<std::int32_t>(Item(pdev, item::kdmSrcPaperPrnLengthDot));
  if (pdev->resolution != 0) {
    pdev->printWidthMm10 = static_cast<std::int32_t>(std::int64_t{pdev->printWidthDots} * 254 / pdev->resolution);
    pdev->printLengthMm10 = static_cast<std::int32_t>(std::int64_t{pdev->printLengthDots} * 254 / pdev->resolution);
  }
  pdev->offsetXDots = static_cast<std::int32_t>(Item(pdev, item::kdmSrcXOffset));
  pdev->offsetYDots = static_cast<std::int32_t>(Item(pdev, item::kdmSrcYOffset));
}

int GrLoadPdevSettings(GrPdev* pdev) {
  pdev->flags = 0;
  pdev->pageCount = 0;
  pdev->resolution = static_cast<std::uint16_t>(Item(pdev, item::dmPrintQuality));
  if (pdev->resolution == 0) pdev->resolution = 600;
  pdev->orientation = static_cast<std::int16_t>(Item(pdev, item::dmOrientation) - 1);
  pdev->colorMode = static_cast<std::int16_t>(Item(pdev, item::kdmColorProcess));
  pdev->rasterMode = static_cast<std::int16_t>(Item(pdev, item::kdmImagePrint));
  pdev->languageId = static_cast<std::int16_t>(Item(pdev, item::kdmLanguageID));
  pdev->passThrough = static_cast<std::int16_t>(Item(pdev, item::kdmRidIzedir) & 1);
  if (pdev->passThrough) pdev->rasterMode = 0;
  pdev->colorMachine = static_cast<std::uint32_t>(Item(pdev, item::kdmMachineTypeColor));
  pdev->emfSpool = static_cast<std::uint32_t>(Item(pdev, item::kdmExtOutputEMFSpool));
  pdev->dmColor = static_cast<std::uint32_t>(Item(pdev, item::dmColor));
  pdev->copies = static_cast<std::int16_t>(Item(pdev, item::dmCopies));
  pdev->colorMatching = static_cast<std::uint8_t>(Item(pdev, item::kdmColorMatching));
  pdev->icmType = static_cast<std::uint8_t>(Item(pdev, item::kdmICMType));
  pdev->printArea = static_cast<std::int16_t>(Item(pdev, item::kdmExtPrintArea));
  pdev->defaultFontOn = static_cast<std::uint32_t>(Item(pdev, item::kdmHiddenFunc4));
  pdev->eudcMode = Item(pdev, item::kdmHiddenFunc15) != 0 || (Item(pdev, item::kdmFrontFunc) & kGrFrontFuncEudc) != 0;
  pdev->dropDrawing = static_cast<std::uint32_t>(Item(pdev, item::kdmHiddenFunc18));
  pdev->monoVectorSurface = static_cast<std::int16_t>(Item(pdev, item::kdmHiddenFunc30));
  pdev->noStretchBltRop = static_cast<std::int16_t>(Item(pdev, item::kdmHiddenFunc5));
  if (pdev->rasterMode == 0 && pdev->colorMode == 0 && Item(pdev, item::kdmHidden2Func9) != 0) pdev->colorMode = 2;
  pdev->complexClipLimit = static_cast<std::uint32_t>(Item(pdev, item::kdmHidden2Func11));
  pdev->textAsBitmap = Item(pdev, item::kdmQualityFuncTextBitmapSupport) != 0
                           ? Item(pdev, item::kdmQualityFuncTextBitmap) != 0
                           : Item(pdev, item::kdmHiddenFunc26) != 0;
  pdev->prnMethod = static_cast<std::uint32_t>(Item(pdev, item::kdmPrnMethod));
  pdev->takeOver = Item(pdev, item::kdmPrnFuncTakeOver) != 0;
  GrLoadPageGeometry(pdev);
  pdev->prnMethod7 = pdev->prnMethod == 7;

  // Shrunk 24- and 32-bit images may be reduced on the host only when the
  // page is not enlarged, not an N-up poster and not a special print method.
  bool notEnlarged = Item(pdev, item::kdmSrcPaperPrnLengthDot) >= Item(pdev, item::kdmDstPaperPrnLengthDot) &&
                     Item(pdev, item::kdmSrcPaperPrnWidthDot) >= Item(pdev, item::kdmDstPaperPrnWidthDot);
  bool poster = Item(pdev, item::kdmFuncSelectNup) != 0 && Item(pdev, item::kdmNUPPOSTKind) == kGrNupPostKindNoReduce;
  bool unscaled = Item(pdev, item::kdmScaleH) <= 100 && Item(pdev, item::kdmScaleV) <= 100;
  pdev->reduceImages = notEnlarged && !poster && unscaled && !pdev->prnMethod7 && pdev->prnMethod != 5;

  LoadFilters(pdev);
  pdev->spoolDllName = CtxGetConstText(pdev->settings, DrvConstOutputDllName);
  pdev->stream.owner = pdev;
  return 1;
}
