// The user print macro the settings API treats apart.
#include "api_user_macro.h"

#include <cstdint>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"

namespace {

constexpr std::uint64_t kUserPrintMacro160 = 160;

}  // namespace

int ApiIsUserPrintMacro160(SettingsContext* ctx) {
  return CtxGetItemValue(ctx, item::kdmUseUserMacro) != 0 &&
                 CtxGetItemValue(ctx, item::kdmUserPrintMacro) == kUserPrintMacro160
             ? 1
             : 0;
}
