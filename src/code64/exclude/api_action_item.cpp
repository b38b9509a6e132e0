// The action settings the settings API writes as one packed word.
#include "api_action_item.h"

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_types.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/item_sync.h"

namespace {

enum ApiActionItem : std::uint16_t {
  kItemFirstAction = item::kdmActionSecurity,
  kItemLastAction = item::kdmAction15,
};
constexpr const WCHAR* kActionKey = u"kdmAction";
constexpr std::uint32_t kPackedActionKind = 5;  // unsigned 16-bit

}  // namespace

int ApiWriteActionItem(HANDLE printer, SettingsContext* ctx, std::uint16_t setting, const WCHAR* iniPath) {
  if (setting < kItemFirstAction || setting > kItemLastAction) return 0;
  SettingsItem* item = CtxFindItem(ctx, setting);
  if (item == nullptr) return 0;
  // The DEVMODE-part action settings have no settings-ini key: nothing to write.
  if (item->storage != ItemStorage::IniKey || item->iniKey == nullptr) return 1;
  // A copy of the row under the packed name and kind: the same part, offset
  // and size, so the same bytes are written as through the row itself.
  SettingsItem packed = *item;
  packed.iniKey = kActionKey;
  packed.iniSection = nullptr;
  packed.type = (item->type & ~(std::uint64_t{0x3F} << 24)) | (std::uint64_t{kPackedActionKind} << 24);
  return SyncWriteItem(printer, ctx, &packed, iniPath);
}
