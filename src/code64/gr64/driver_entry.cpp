// The DLL's driver entry points and the table of hooks it hands to GDI.
#include <cstddef>
#include <iterator>
#include <type_traits>

#include "code64/export_guard.h"
#include "code64/gr64/gr_draw.h"
#include "code64/gr64/gr_escape.h"
#include "code64/gr64/gr_image.h"
#include "code64/gr64/gr_pdev.h"
#include "code64/gr64/gr_text.h"
#include "platform/gdi/driver_hooks.h"
#include "platform/gdi/services.h"

namespace {

// The record a hook works on, by its first argument: a device handle or a
// surface of one (none for the others).
template <typename T>
GrPdev* RecordOf(T) {
  return nullptr;
}
GrPdev* RecordOf(DHPDEV dhpdev) {
  auto* pdev = static_cast<GrPdev*>(dhpdev);
  return GrIsValidPdev(pdev) ? pdev : nullptr;
}
GrPdev* RecordOf(SURFOBJ* pso) { return pso != nullptr ? RecordOf(pso->dhpdev) : nullptr; }

// A hook as GDI calls it: the hook's body inside the export guard. An
// exception that ends a hook on a record may have left a record or text
// half written, so the job fails from there on, as after a short write.
template <auto Fn, auto Failure>
struct Guarded;
template <typename R, typename First, typename... Rest, R (*Fn)(First, Rest...), auto Failure>
struct Guarded<Fn, Failure> {
  static R Call(First first, Rest... rest) noexcept {
    try {
      return Fn(first, rest...);
    } catch (...) {
      if (GrPdev* pdev = RecordOf(first)) pdev->flags |= GrFlagOutputFailed;
      KvdlNoteException();
      if constexpr (!std::is_void_v<R>) return static_cast<R>(Failure);
    }
  }
};

// The failure answers by the hook's result.
constexpr BOOL kNo = FALSE;
constexpr std::nullptr_t kNone = nullptr;
constexpr int kNothing = 0;

template <auto Fn, auto Failure>
PFN Hook() {
  return reinterpret_cast<PFN>(&Guarded<Fn, Failure>::Call);
}

// The hooks by function index, in the order GDI receives them.
const DRVFN kHooks[] = {
    {INDEX_DrvEnablePDEV, Hook<DrvEnablePDEV, kNone>()},
    {INDEX_DrvDisablePDEV, Hook<DrvDisablePDEV, kNothing>()},
    {INDEX_DrvCompletePDEV, Hook<DrvCompletePDEV, kNothing>()},
    {INDEX_DrvResetPDEV, Hook<DrvResetPDEV, kNo>()},
    {INDEX_DrvEnableSurface, Hook<DrvEnableSurface, kNone>()},
    {INDEX_DrvDisableSurface, Hook<DrvDisableSurface, kNothing>()},
    {INDEX_DrvStartPage, Hook<DrvStartPage, kNo>()},
    {INDEX_DrvSendPage, Hook<DrvSendPage, kNo>()},
    {INDEX_DrvStartDoc, Hook<DrvStartDoc, kNo>()},
    {INDEX_DrvEndDoc, Hook<DrvEndDoc, kNo>()},
    {INDEX_DrvStartBanding, Hook<DrvStartBanding, kNo>()},
    {INDEX_DrvNextBand, Hook<DrvNextBand, kNo>()},
    {INDEX_DrvBitBlt, Hook<DrvBitBlt, kNo>()},
    {INDEX_DrvStretchBlt, Hook<DrvStretchBlt, kNo>()},
    {INDEX_DrvStrokePath, Hook<DrvStrokePath, kNo>()},
    {INDEX_DrvFillPath, Hook<DrvFillPath, kNo>()},
    {INDEX_DrvStrokeAndFillPath, Hook<DrvStrokeAndFillPath, kNo>()},
    {INDEX_DrvRealizeBrush, Hook<DrvRealizeBrush, kNo>()},
    {INDEX_DrvEscape, Hook<DrvEscape, static_cast<ULONG>(-1)>()},
    {INDEX_DrvGetGlyphMode, Hook<DrvGetGlyphMode, ULONG{FO_GLYPHBITS}>()},
    {INDEX_DrvDitherColor, Hook<DrvDitherColor, ULONG{DCR_HALFTONE}>()},
    {INDEX_DrvCopyBits, Hook<DrvCopyBits, kNo>()},
    {INDEX_DrvQueryFont, Hook<DrvQueryFont, kNone>()},
    {INDEX_DrvQueryFontData, Hook<DrvQueryFontData, GDI_ERROR>()},
    {INDEX_DrvQueryFontTree, Hook<DrvQueryFontTree, kNone>()},
    {INDEX_DrvIcmCreateColorTransform, Hook<DrvIcmCreateColorTransform, kNone>()},
    {INDEX_DrvIcmDeleteColorTransform, Hook<DrvIcmDeleteColorTransform, kNo>()},
    {INDEX_DrvStretchBltROP, Hook<DrvStretchBltROP, kNo>()},
    {INDEX_DrvQueryAdvanceWidths, Hook<DrvQueryAdvanceWidths, kNo>()},
    {INDEX_DrvTextOut, Hook<DrvTextOut, kNo>()},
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
  return KvdlGuardExport(BOOL{FALSE}, [&] { return GrFillDriverEnableData(engineVersion, size, data); });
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
