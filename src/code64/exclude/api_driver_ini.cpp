// Switches of the driver directory's ini that the settings API reads.
#include "api_driver_ini.h"

#include "api_handles.h"
#include "code64/settings/context/settings_paths.h"
#include "platform/win32.h"

std::uint32_t ApiGetFunc1Flags(SettingsContext* ctx) {
  if (ctx == nullptr) return 0;
  WCHAR path[kMaxPathChars] = {};
  ApiGetDriverIniPath(ctx->printer, path, kMaxPathChars);
  if (path[0] == 0) return 0;
  return static_cast<std::uint32_t>(GetPrivateProfileIntW(u"KVDLAPI", u"KVDLAPIFunc1", 0, path));
}
