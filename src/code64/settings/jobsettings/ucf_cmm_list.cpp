// The colour-matching profile counters and the selected profile.
#include "code64/settings/jobsettings/ucf_cmm_list.h"

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/static_tables.h"

namespace {

std::int32_t ReadCounter(SettingsContext* ctx, const WCHAR* key, std::int32_t missing) {
  return static_cast<std::int32_t>(IniGetInt(IniGetCmmSection(ctx), key, missing, CtxGetSettingsIniPath(ctx)));
}

}  // namespace

std::int32_t UcfGetCmmCount(SettingsContext* ctx) { return ReadCounter(ctx, u"CmmCount", 0); }
std::int32_t UcfGetCmmDefault(SettingsContext* ctx) { return ReadCounter(ctx, u"CmmDefault", 4); }
std::int32_t UcfGetCmmMax(SettingsContext* ctx) { return ReadCounter(ctx, u"CmmMax", 16); }

std::int32_t UcfCmmIndexOfValue(SettingsContext* ctx, std::int64_t value) {
  const std::int64_t index = value - kCmmFirstValue;
  return index >= 0 && index < UcfGetCmmCount(ctx) ? static_cast<std::int32_t>(index) : -1;
}

std::int32_t UcfCurrentCmmIndex(SettingsContext* ctx) {
  PageDescriptor* page = CtxFindPage(ctx, kCmmSelectorPage);
  const ControlEntry* selector = page != nullptr ? CtxFindControlById(ctx, page, kCmmSelectorControl) : nullptr;
  SettingsItem* item = selector != nullptr ? CtxFindItemBySymbol(ctx, selector->symbol) : nullptr;
  if (item == nullptr) return -1;
  return UcfCmmIndexOfValue(ctx, static_cast<std::int32_t>(CtxReadItemValue(ctx, item)));
}
