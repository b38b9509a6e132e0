// Module 8: administrator locks. Command 312 remembers the locked values in
// the lock-info items; a command of a control whose item is locked puts the
// item back to its lock default through the restore map.
#include "code64/settings/jobsettings/ucf_module_locks.h"

#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/ucf_handlers.h"

namespace {

// {lock-info item, the setting it remembers}.
struct RememberRow {
  std::uint16_t info, item;
};
constexpr RememberRow kRemembered[] = {
    {1202, 13},     // wdmLock001Info := dmDefaultSource
    {1203, 54},     // wdmLock002Info := kdmMediaType
    {1204, 91},     // wdmLock003Info := kdmNUPPOSTKind
    {1207, 209},    // wdmLock006Info := kdmPrnMethod
    {1208, 10434},  // wdmLock007Info := kdmLockDstResolutionBoth
    {1209, 15},     // wdmLock008Info := dmColor
};

}  // namespace

std::uint16_t UcfRestoreItemOfCode(std::uint16_t code) {
  for (const RestoreMapRow* row = TblGetRestoreItemMap(); row->code != 0; ++row) {
    if (row->code == code) return row->itemId;
  }
  return 0;
}

void UcfRememberLockedValues(SettingsContext* ctx) {
  for (const RememberRow& row : kRemembered) CtxSetItemValue(ctx, row.info, CtxGetItemValue(ctx, row.item));
}

std::uint32_t UcfRestoreLockedItem(SettingsContext* ctx, std::uint16_t code) {
  const std::uint16_t item = UcfRestoreItemOfCode(code);
  if (item == 0) return 0;
  CtxSetItemValue(ctx, item, CtxGetLockDefaultItemValue(ctx, item));
  return 1;
}

std::uint32_t UcfLocksOnCommand(SettingsContext* ctx, std::uint16_t code, void*) {
  if (code == UcfCmdRememberLocks) {
    UcfRememberLockedValues(ctx);
    return 1;
  }
  if (code >= UcfCmdRestoreLockFirst && code <= UcfCmdRestoreLockLast && CtxIsDefaultLocked(ctx) != 0) {
    return UcfRestoreLockedItem(ctx, code);
  }
  return 0;
}
