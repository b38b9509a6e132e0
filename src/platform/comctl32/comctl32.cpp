// comctl32.dll: the library's version. The controls themselves live in the
// window system (CreatePropertySheetPageW, PropertySheetW and the classes).
#include "platform/text/facts.h"
#include "platform/ui/themes.h"

extern "C" __attribute__((visibility("default"))) HRESULT DllGetVersion(DLLVERSIONINFO* info) {
  if (!info || info->cbSize != sizeof(DLLVERSIONINFO)) return E_INVALIDARG;
  // Version 6 (visual styles) when themes are on, else 5.82.
  bool v6 = plat::Facts().themes;
  info->dwMajorVersion = v6 ? 6 : 5;
  info->dwMinorVersion = v6 ? 10 : 82;
  info->dwBuildNumber = 19041;
  info->dwPlatformID = DLLVER_PLATFORM_NT;
  return S_OK;
}
