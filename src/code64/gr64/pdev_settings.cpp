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

std::uint64_t Item(GrPdev* pdev, GrItem id) { return CtxGetItemValue(pdev->settings, id); }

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
  pdev->paperSizeCode = static_cast<std::uint32_t>(Item(pdev, GrItemPaperSize));
  pdev->paperWidthDots = static_cast<std::uint32_t>(Item(pdev, GrItemSrcPaperWidthDot));
  pdev->paperLengthDots = static_cast<std::uint32_t>(Item(pdev, GrItemSrcPaperLengthDot));
  MdlSize paper{};
  if (MdlGetCurrentPaperSize(pdev->settings, &paper)) {
    pdev->paperSizeX = paper.width;
    pdev->paperSizeY = paper.length;
  }
  pdev->printWidthDots = static_cast<std::int32_t>(Item(pdev, GrItemSrcPrnWidthDot));
  pdev->printLengthDots = static_cast<std::int32_t>(Item(pdev, GrItemSrcPrnLengthDot));
  if (pdev->resolution != 0) {
    pdev->printWidthMm10 = static_cast<std::int32_t>(std::int64_t{pdev->printWidthDots} * 254 / pdev->resolution);
    pdev->printLengthMm10 = static_cast<std::int32_t>(std::int64_t{pdev->printLengthDots} * 254 / pdev->resolution);
  }
  pdev->offsetXDots = static_cast<std::int32_t>(Item(pdev, GrItemSrcXOffset));
  pdev->offsetYDots = static_cast<std::int32_t>(Item(pdev, GrItemSrcYOffset));
}

int GrLoadPdevSettings(GrPdev* pdev) {
  pdev->flags = 0;
  pdev->pageCount = 0;
  pdev->resolution = static_cast<std::uint16_t>(Item(pdev, GrItemPrintQuality));
  if (pdev->resolution == 0) pdev->resolution = 600;
  pdev->orientation = static_cast<std::int16_t>(Item(pdev, GrItemOrientation) - 1);
  pdev->colorMode = static_cast<std::int16_t>(Item(pdev, GrItemColorProcess));
  pdev->rasterMode = static_cast<std::int16_t>(Item(pdev, GrItemImagePrint));
  pdev->languageId = static_cast<std::int16_t>(Item(pdev, GrItemLanguageId));
  pdev->passThrough = static_cast<std::int16_t>(Item(pdev, GrItemRidIzedir) & 1);
  if (pdev->passThrough) pdev->rasterMode = 0;
  pdev->colorMachine = static_cast<std::uint32_t>(Item(pdev, GrItemMachineTypeColor));
  pdev->emfSpool = static_cast<std::uint32_t>(Item(pdev, GrItemEmfSpool));
  pdev->dmColor = static_cast<std::uint32_t>(Item(pdev, GrItemColor));
  pdev->copies = static_cast<std::int16_t>(Item(pdev, GrItemCopies));
  pdev->colorMatching = static_cast<std::uint8_t>(Item(pdev, GrItemColorMatching));
  pdev->icmType = static_cast<std::uint8_t>(Item(pdev, GrItemIcmType));
  pdev->printArea = static_cast<std::int16_t>(Item(pdev, GrItemExtPrintArea));
  pdev->defaultFontOn = static_cast<std::uint32_t>(Item(pdev, GrItemHiddenFunc4));
  pdev->eudcMode = Item(pdev, GrItemHiddenFunc15) != 0 || (Item(pdev, GrItemFrontFunc) & kGrFrontFuncEudc) != 0;
  pdev->dropDrawing = static_cast<std::uint32_t>(Item(pdev, GrItemHiddenFunc18));
  pdev->monoVectorSurface = static_cast<std::int16_t>(Item(pdev, GrItemHiddenFunc30));
  pdev->noStretchBltRop = static_cast<std::int16_t>(Item(pdev, GrItemHiddenFunc5));
  if (pdev->rasterMode == 0 && pdev->colorMode == 0 && Item(pdev, GrItemHidden2Func9) != 0) pdev->colorMode = 2;
  pdev->complexClipLimit = static_cast<std::uint32_t>(Item(pdev, GrItemHidden2Func11));
  pdev->textAsBitmap = Item(pdev, GrItemTextBitmapSupport) != 0 ? Item(pdev, GrItemTextBitmap) != 0
                                                                 : Item(pdev, GrItemHiddenFunc26) != 0;
  pdev->prnMethod = static_cast<std::uint32_t>(Item(pdev, GrItemPrnMethod));
  pdev->takeOver = Item(pdev, GrItemPrnFuncTakeOver) != 0;
  GrLoadPageGeometry(pdev);
  pdev->prnMethod7 = pdev->prnMethod == 7;

  // Shrunk 24- and 32-bit images may be reduced on the host only when the
  // page is not enlarged, not an N-up poster and not a special print method.
  bool notEnlarged = Item(pdev, GrItemSrcPrnLengthDot) >= Item(pdev, GrItemDstPrnLengthDot) &&
                     Item(pdev, GrItemSrcPrnWidthDot) >= Item(pdev, GrItemDstPrnWidthDot);
  bool poster = Item(pdev, GrItemFuncSelectNup) != 0 && Item(pdev, GrItemNupPostKind) == kGrNupPostKindNoReduce;
  bool unscaled = Item(pdev, GrItemScaleH) <= 100 && Item(pdev, GrItemScaleV) <= 100;
  pdev->reduceImages = notEnlarged && !poster && unscaled && !pdev->prnMethod7 && pdev->prnMethod != 5;

  LoadFilters(pdev);
  pdev->spoolDllName = CtxGetConstText(pdev->settings, DrvConstOutputDllName);
  pdev->stream.owner = pdev;
  return 1;
}
