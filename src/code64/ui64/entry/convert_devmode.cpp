// DrvConvertDevMode: the conversion core, then the installation roads.
#include "code64/ui64/entry/convert_devmode.h"

#include <algorithm>
#include <cstddef>

#include "code64/export_guard.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_context.h"
#include "code64/ui64/entry/convert_devmode_install.h"
#include "platform/win32.h"

namespace {

// The header fields every DEVMODE copy reads and writes lie within these
// leading bytes.
constexpr LONG kHeaderBytes = offsetof(DEVMODEW, dmFields);

int Fail(DWORD error) {
  SetLastError(error);
  return UiConvertFailed;
}

// The caller's output layout decides: the copy fits when the buffer holds
// the output's header and its dmSize + dmDriverExtra. An output of this
// driver's own layout whose header names no driver version gets this
// driver's: a DEVMODE without one is refused as a stored one later.
int ConvertIntoCallerLayout(const DEVMODEW* in, DEVMODEW* out, LONG* needed) {
  if (out == nullptr || *needed < kHeaderBytes) return Fail(ERROR_INVALID_PARAMETER);
  const LONG outBytes = static_cast<LONG>(out->dmSize) + out->dmDriverExtra;
  if (*needed < outBytes || DmCopyOldSpecDevmode(in, out) <= 0) return Fail(ERROR_INVALID_PARAMETER);
  if (out->dmSize == kDmPublicSize && out->dmDriverExtra == kDmPrivateSize && out->dmDriverVersion == 0)
    out->dmDriverVersion = static_cast<WORD>(CtxGetConstNumber(CtxGetTemplate(), DrvConstDriverVersion));
  *needed = outBytes;
  return UiConvertDone;
}

int ConvertInto351(const DEVMODEW* in, DEVMODEW* out, LONG* needed) {
  constexpr auto kNeeded = static_cast<LONG>(kDm351TotalSize);
  if (out == nullptr || *needed < kNeeded) {
    *needed = kNeeded;
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  out->dmSpecVersion = kDm351SpecVersion;
  out->dmSize = kDm351Size;
  out->dmDriverVersion = kDm351DriverVersion;
  out->dmDriverExtra = static_cast<WORD>(kDmPrivateSize);
  if (DmCopyOldSpecDevmode(in, out) <= 0) return Fail(ERROR_INVALID_PARAMETER);
  *needed = kNeeded;
  return UiConvertDone;
}

int AskDriverDefault(const DEVMODEW* out, LONG* needed) {
  constexpr auto kNeeded = static_cast<LONG>(kDmTotalSize);
  const bool fits = out != nullptr && *needed >= kNeeded;
  *needed = kNeeded;
  return fits ? UiConvertDriverDefault : Fail(ERROR_INSUFFICIENT_BUFFER);
}

}  // namespace

int UiConvertDevModeCore(const WCHAR*, const DEVMODEW* pdmIn, DEVMODEW* pdmOut, LONG* pcbNeeded, DWORD fMode) {
  if (pcbNeeded == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  switch (fMode) {
    case CDM_CONVERT: return ConvertIntoCallerLayout(pdmIn, pdmOut, pcbNeeded);
    case CDM_CONVERT351: return ConvertInto351(pdmIn, pdmOut, pcbNeeded);
    case CDM_DRIVER_DEFAULT: return AskDriverDefault(pdmOut, pcbNeeded);
    default: return UiConvertDriverDefault;
  }
}

KVDL_EXPORT BOOL DrvConvertDevMode(LPWSTR printerName, DEVMODEW* pdmIn, DEVMODEW* pdmOut, LONG* pcbNeeded,
                                   DWORD fMode) {
  return KvdlGuardExport(BOOL{FALSE}, [&]() -> BOOL {
    if (fMode != CDM_CONVERT && fMode != CDM_CONVERT351 && fMode != CDM_DRIVER_DEFAULT) return FALSE;
    const int core = UiConvertDevModeCore(printerName, pdmIn, pdmOut, pcbNeeded, fMode);
    if (core == UiConvertFailed) return FALSE;
    if (fMode == CDM_CONVERT351) return core == UiConvertDone ? TRUE : FALSE;
    if (fMode == CDM_DRIVER_DEFAULT) return DriverDefaultRoad(printerName, pdmOut);
    return ConvertRoad(printerName, pdmIn, pdmOut);
  });
}
