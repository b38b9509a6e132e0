// The DLL's driver entry points and the table of hooks it hands to GDI.
#include <iterator>

#include "code64/gr64/gr_draw.h"
#include "code64/gr64/gr_escape.h"
#include "code64/gr64/gr_image.h"
#include "code64/gr64/gr_pdev.h"
#include "code64/gr64/gr_text.h"
#include "platform/gdi/driver_hooks.h"
#include "platform/gdi/services.h"

namespace {

template <typename Fn>
PFN Hook(Fn fn) {
  return reinterpret_cast<PFN>(fn);
}

// The hooks by function index, in the order GDI receives them.
const DRVFN kHooks[] = {
    {INDEX_DrvEnablePDEV, Hook(DrvEnablePDEV)},
    {INDEX_DrvDisablePDEV, Hook(DrvDisablePDEV)},
    {INDEX_DrvCompletePDEV, Hook(DrvCompletePDEV)},
    {INDEX_DrvResetPDEV, Hook(DrvResetPDEV)},
    {INDEX_DrvEnableSurface, Hook(DrvEnableSurface)},
    {INDEX_DrvDisableSurface, Hook(DrvDisableSurface)},
    {INDEX_DrvStartPage, Hook(DrvStartPage)},
    {INDEX_DrvSendPage, Hook(DrvSendPage)},
    {INDEX_DrvStartDoc, Hook(DrvStartDoc)},
    {INDEX_DrvEndDoc, Hook(DrvEndDoc)},
    {INDEX_DrvStartBanding, Hook(DrvStartBanding)},
    {INDEX_DrvNextBand, Hook(DrvNextBand)},
    {INDEX_DrvBitBlt, Hook(DrvBitBlt)},
    {INDEX_DrvStretchBlt, Hook(DrvStretchBlt)},
    {INDEX_DrvStrokePath, Hook(DrvStrokePath)},
    {INDEX_DrvFillPath, Hook(DrvFillPath)},
    {INDEX_DrvStrokeAndFillPath, Hook(DrvStrokeAndFillPath)},
    {INDEX_DrvRealizeBrush, Hook(DrvRealizeBrush)},
    {INDEX_DrvEscape, Hook(DrvEscape)},
    {INDEX_DrvGetGlyphMode, Hook(DrvGetGlyphMode)},
    {INDEX_DrvDitherColor, Hook(DrvDitherColor)},
    {INDEX_DrvCopyBits, Hook(DrvCopyBits)},
    {INDEX_DrvQueryFont, Hook(DrvQueryFont)},
    {INDEX_DrvQueryFontData, Hook(DrvQueryFontData)},
    {INDEX_DrvQueryFontTree, Hook(DrvQueryFontTree)},
    {INDEX_DrvIcmCreateColorTransform, Hook(DrvIcmCreateColorTransform)},
    {INDEX_DrvIcmDeleteColorTransform, Hook(DrvIcmDeleteColorTransform)},
    {INDEX_DrvStretchBltROP, Hook(DrvStretchBltROP)},
    {INDEX_DrvQueryAdvanceWidths, Hook(DrvQueryAdvanceWidths)},
    {INDEX_DrvTextOut, Hook(DrvTextOut)},
};
static_assert(std::size(kHooks) == kGrHookCount);

}  // namespace

BOOL GrFillDriverEnableData(ULONG engineVersion, ULONG size, DRVENABLEDATA* data) {
  if (engineVersion <= 0x2FFFF) {
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return FALSE;
  }
  if (size < sizeof(DRVENABLEDATA) || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  data->iDriverVersion = kGrDriverVersion;
  data->c = kGrHookCount;
  data->pdrvfn = const_cast<DRVFN*>(kHooks);
  return TRUE;
}

KVDL_EXPORT BOOL DrvEnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data) {
  return GrFillDriverEnableData(engineVersion, size, data);
}

KVDL_EXPORT void DrvDisableDriver() {}

KVDL_EXPORT BOOL DrvQueryDriverInfo(DWORD query, PVOID buffer, DWORD size, PDWORD needed) {
  if (query != DRVQUERY_USERMODE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (needed) *needed = sizeof(DWORD);
  if (!buffer || size < sizeof(DWORD)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  *static_cast<DWORD*>(buffer) = 1;
  return TRUE;
}
