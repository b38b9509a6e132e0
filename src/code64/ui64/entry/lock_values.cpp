// Lock values, the lock-default copy and the lock take-over of a connection.
#include "code64/ui64/entry/lock_values.h"

#include <cstring>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/settings/jobsettings/lock_data.h"

namespace {

// A lock, the item whose value it keeps and the printer-data value.
struct LockValueRow {
  // Decides whether the row is due; the value written comes from itemId, not from this answer.
  int (*isLocked)(SettingsContext* ctx);
  std::uint16_t itemId;
  const WCHAR* valueName;
};
// Rows are written in this order. The N-up kind lock guards two rows, so that one lock stores both
// item 91 and item 92.
constexpr LockValueRow kLockValues[] = {
    {CtxIsTrayLocked, 13, u"LockTrayData"},            // dmDefaultSource
    {CtxIsMediaLocked, 54, u"LockMediaData"},          // kdmMediaType
    {CtxIsPrintTypeLocked, 689, u"LockPrnMethodData"},  // kdmLockPrnMethod
    {CtxIsColorLocked, 15, u"LockColorData"},           // dmColor
    {CtxIsNupKindLocked, 91, u"LockNUPPOSTKindData"},   // kdmNUPPOSTKind
    {CtxIsNupKindLocked, 92, u"LockNUPTypeData"},       // kdmNUPType
    {CtxIsDuplexLocked, 94, u"LockDuplexTypeData"},     // kdmDuplexType
};

// The packed lock bytes: first item, last item, value name.
struct LockGroup {
  std::uint16_t first;
  std::uint16_t last;
  const WCHAR* name;
};
// Each range is inclusive and spans eight consecutive items, as many as a byte has bits.
constexpr LockGroup kLockGroups[] = {
    {10418, 10425, u"kdmLock000InfoBit"},
    {10426, 10433, u"kdmLock001InfoBit"},
};
constexpr std::uint32_t kPackedByteKind = 4;  // an unsigned byte

// kdmLockInfoLockInfo: administrator locks are in force.

constexpr int kKindDefault = 0;
constexpr int kKindFirstInstall = 1;
constexpr int kKindConnection = 2;

}  // namespace

// With no lock set nothing is written and the answer is 1. If the tray write fails and the others
// succeed, the others are stored but the answer is 0.
int UiWriteLockValues(HANDLE printer, SettingsContext* ctx) {
  if (ctx == nullptr) return 0;
  int ok = 1;
  for (const LockValueRow& row : kLockValues) {
    if (row.isLocked(ctx) == 0) continue;
    // Narrowed to 32 bits so that sizeof below stores exactly four bytes.
    auto value = static_cast<std::uint32_t>(CtxGetItemValue(ctx, row.itemId));
    if (PrnSetBinaryData(printer, &value, sizeof value, row.valueName) == 0) ok = 0;
  }
  return ok;
}

int InstWriteLockDefault(HANDLE printer, SettingsContext* ctx, int kind) {
  if (kind != kKindDefault && kind != kKindFirstInstall) return 0;
  if (ctx == nullptr || ctx->block == nullptr || ctx->work == nullptr || ctx->work->lockDefault == nullptr) return 0;
  if (CtxGetItemValue(ctx, item::kdmLockInfoLockInfo) == 0 || CtxIsDefaultLocked(ctx) == 0) return 0;
  // Both buffers must hold kSettingsBlockSize bytes. The copy is made before the write, and
  // nothing here brings back the earlier contents if the write fails.
  std::memcpy(ctx->work->lockDefault, ctx->block, kSettingsBlockSize);
  return LockWriteDefaultData(printer, ctx);
}

// The order matters: both groups are loaded, then the locked values are applied, and only then do
// the events go out, so their receivers run after the locks are in place.
int InstTakeServerLocks(HANDLE printer, SettingsContext* ctx, int kind, int userUpgrade) {
  if (kind != kKindConnection || userUpgrade != 0 || ctx == nullptr || CtxIsRemotePrinter(ctx) == 0) return 0;
  for (const LockGroup& g : kLockGroups) {
    SettingsItem* first = CtxFindItem(ctx, g.first);
    // A group whose first item is not found is skipped; the other group, the applying and the
    // events still go ahead, and the answer is still 1.
    if (first != nullptr) {
      LockLoadPackedGroup(printer, ctx, first, SyncStore::PrinterData, kPackedByteKind, g.name, g.first, g.last);
    }
  }
  LockApplyLockedValues(printer, ctx);
  SeamSendEvent(ctx, kUiEventLocksLoaded, nullptr);
  SeamSendEvent(ctx, kUiEventLocksApplied, nullptr);
  return 1;
}
