// Row 8's command and event handlers: the library's lock commands and
// events, the locked stamps loaded while the default lock holds, the stored
// DEVMODE reloaded, the print type remembered, and the lock steps of the
// device sheet's apply and of the scenario export.
#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/devmode_merge.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/settings/jobsettings/ucf_handlers.h"
#include "code64/ui64/entry/ui_members.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/pages/lock_module.h"

namespace {

constexpr std::uint16_t kCmdLoadLockedStampFirst = 318, kCmdLoadLockedStampLast = 322;
constexpr std::uint16_t kCmdReloadStoredDevmode = 323;
constexpr std::uint16_t kCmdRememberPrintType = 326;
// Print types a lock never holds: proof, merge file, overlay.
constexpr std::uint64_t kUnlockablePrintTypes[] = {2, 5, 7};
// The merge of the reloaded DEVMODE, as the device sheet's own.
constexpr std::uint32_t kReloadMergeFlags = 0x408000C;
// The stored items of the work record and the DEVMODE.
constexpr int kSyncKindDevmodeAreas = 1;

bool IsRestoreCode(std::uint16_t code) { return code >= UcfCmdRestoreLockFirst && code <= UcfCmdRestoreLockLast; }

// The lock steps that change what the printer stores.
bool IsStoringLockStep(std::uint32_t code) {
  return code == UcfEvLockedPresets || code == UcfEvLockedQualitySets || code == UcfEvLockDefaultsStored ||
         code == UcfEvLockDefaultsNotStored;
}

}  // namespace

bool LockCallerMayChange(SettingsContext* ctx) {
  if (ctx == nullptr || CtxIsCallerAdmin(ctx) == 0) return false;
  const UiRecord* record = UiRecordOf(ctx);
  return record == nullptr || record->sheetKind == UiSheetKind::None || CtxGetNoPermission(ctx) == 0;
}

std::uint32_t LockReloadStoredDevmode(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->block == nullptr) return 0;
  // Two-way communication and the sheet's permission belong to this
  // session, not to the stored DEVMODE.
  const int biDirect = CtxGetBiDirect(ctx);
  const BYTE bidiFunc = CtxGetBidiFunc(ctx);
  const int noPermission = CtxGetNoPermission(ctx);
  CtxLoadPrinterDevmode(ctx);
  CtxSetBiDirect(ctx, biDirect);
  CtxSetBidiFunc(ctx, bidiFunc);
  CtxSetNoPermission(ctx, noPermission);
  SyncLoadItemsByKind(ctx->printer, kSyncKindDevmodeAreas, ctx);
  CtxSetPropertyType(ctx, 1);
  return static_cast<std::uint32_t>(DmMergePrivate(ctx, nullptr, kReloadMergeFlags));
}

void LockRememberPrintType(SettingsContext* ctx) {
  const std::uint64_t type = CtxGetItemValue(ctx, item::kdmPrnMethod) & 0xFF;
  for (std::uint64_t kept : kUnlockablePrintTypes) {
    if (type == kept) return;
  }
  CtxSetItemValue(ctx, item::kdmLockPrnMethod, type);
}

std::uint32_t LockCommand(SettingsContext* ctx, std::uint16_t code, void* buffer) {
  if (ctx == nullptr) return 0;
  if (code == UcfCmdRememberLocks || IsRestoreCode(code)) return UcfLocksOnCommand(ctx, code, buffer);
  if (code >= kCmdLoadLockedStampFirst && code <= kCmdLoadLockedStampLast) {
    if (CtxIsDefaultLocked(ctx) == 0) return 0;
    LockLoadStamp(ctx, code - kCmdLoadLockedStampFirst);
    return 1;
  }
  if (code == kCmdReloadStoredDevmode) return LockReloadStoredDevmode(ctx);
  if (code == kCmdRememberPrintType) {
    LockRememberPrintType(ctx);
    return 1;
  }
  return 0;
}

std::uint32_t LockEventHook(SettingsContext* ctx, std::uint32_t code, void* payload, void* buffer) {
  if (ctx == nullptr) return 0;
  // The steps are this row's whoever asks; only a caller who may change the
  // printer gets them done.
  if (IsStoringLockStep(code) && !LockCallerMayChange(ctx)) return 1;
  switch (code) {
    case UcfEvLockedPresets:
    case UcfEvLockedQualitySets:
      return UcfLocksOnEvent(ctx, code, payload, buffer);
    case UcfEvLockDefaultsStored:
      LockSaveStamps(ctx);
      return 1;
    case UcfEvLockDefaultsNotStored:
      LockDeleteStampSections(ctx);
      return 1;
    case UcfEvScenarioSaved:
      LockClearScenarioPresets(ctx, static_cast<const WCHAR*>(payload));
      return 1;
    case UcfEvScenarioSaved2:
      LockClearScenarioQualitySets(ctx, static_cast<const WCHAR*>(payload));
      return 1;
    default:
      return 0;
  }
}
