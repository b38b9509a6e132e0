// Whether the settings API's working watermark holds a watermark.
#include "api_working_watermark.h"

#include <cstdint>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/stored_lists.h"

namespace {

// The stamp number the API's working watermark is stored under.
constexpr std::int32_t kApiWatermark = 256;

}  // namespace

int ApiHasWorkingWatermark(SettingsContext* ctx) {
  const WCHAR* field = CtxGetItemName(ctx, item::kdmWmKind);
  if (field == nullptr) return 0;
  WCHAR section[kStoredKeyChars] = {};
  PrsFormatStampSection(section, kApiWatermark, ctx);
  WCHAR kind[kStoredValueChars] = {};
  IniGetString(section, field, u"", kind, kStoredValueChars, CtxGetSettingsIniPath(ctx));
  return kind[0] != 0 ? 1 : 0;
}
