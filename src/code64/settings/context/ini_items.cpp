// Items and languages read from the driver-directory ini, the settings ini
// and printer data.
#include <algorithm>
#include <initializer_list>

#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/languages.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"

namespace {

// The printer-data value "HelpFileName" in the work area's scratch text, or
// null when it is missing.
const WCHAR* ReadHelpFileName(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return nullptr;
  auto read = CtxSeams().syncReadHelpFileName;
  WCHAR* text = ctx->work->scratchText;
  return read != nullptr && read(text, kScratchTextChars, ctx) ? text : nullptr;
}

}  // namespace

void CtxLoadDriverId(SettingsContext* ctx) {
  const WCHAR* path = CtxGetDriverIniPath(ctx);
  // A UNC or drive-less path reads nothing (0): the ini reads refuse it.
  CtxSetItemValue(ctx, item::kdmDriverID, IniGetInt(CtxGetDriverName(ctx), u"DriverID", 0, path));
}

void CtxLoadChapterLimits(SettingsContext* ctx) {
  // The items have no ini key of their own: an administrator may set either
  // under its field name in the printer's section; without one the driver's
  // limits hold. The tray limit never exceeds the eight use-tray items.
  struct Limit {
    std::uint16_t id;
    int byDefault;
    int most;
  };
  for (const Limit& limit : {Limit{item::wdmChapterMax, kChapterMaxDefault, kChapterMaxMost},
                             Limit{item::wdmChapterTrayMax, kChapterTrayMaxDefault, kChapterTrayMaxDefault}}) {
    SettingsItem* item = CtxFindItem(ctx, limit.id);
    if (item == nullptr) continue;
    const WCHAR* key = item->iniKey != nullptr ? item->iniKey : CtxGetItemName(ctx, limit.id);
    int value = limit.byDefault;
    if (key != nullptr) {
      value = static_cast<int>(IniGetInt(CtxGetPrinterName(ctx), key, limit.byDefault, CtxGetSettingsIniPath(ctx)));
    }
    CtxWriteItemValue(ctx, item, static_cast<std::uint32_t>(std::clamp(value, 0, limit.most)));
  }
}

std::uint16_t CtxGetHelpLanguageId(SettingsContext* ctx) {
  return ResLanguageIdFromFileName(ReadHelpFileName(ctx));
}

const WCHAR* CtxGetHelpLanguageCode(SettingsContext* ctx) {
  return ResLanguageCodeFromFileName(ReadHelpFileName(ctx));
}
