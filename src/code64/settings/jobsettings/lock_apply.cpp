// The administrator's locked values forced onto a context's items.
#include <iterator>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/lock_data.h"
#include "code64/settings/jobsettings/public_fields.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/settings/model/model_caps.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/model_records.h"
#include "platform/spooler/spool_scope.h"

namespace {

// A locked value: a 4-byte printer-data value; false when it is missing.
bool ReadLockValue(HANDLE printer, const WCHAR* name, std::uint32_t* value) {
  *value = 0;
  return PrnGetData(printer, value, sizeof *value, name) != 0;
}

// An item takes its locked value; one that already holds it is not written,
// so holding a lock marks nothing changed.
void Hold(SettingsContext* ctx, std::uint16_t id, std::uint64_t value) {
  SettingsItem* item = CtxFindItem(ctx, id);
  if (item != nullptr && CtxReadItemValue(ctx, item) != value) CtxWriteItemValue(ctx, item, value);
}

// Items set from one locked value, in order; 0 ends the list.
struct LockedValue {
  const WCHAR* valueName;
  std::uint16_t items[2];
};

bool ApplyValues(HANDLE printer, SettingsContext* ctx, const LockedValue* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t value = 0;
    if (!ReadLockValue(printer, values[i].valueName, &value)) return false;
    for (std::uint16_t id : values[i].items) {
      if (id != 0) Hold(ctx, id, value);
    }
  }
  return true;
}

bool ApplyTray(HANDLE printer, SettingsContext* ctx) {
  static constexpr LockedValue kValues[] = {{u"LockTrayData", {item::dmDefaultSource, 0}}};
  return ApplyValues(printer, ctx, kValues, std::size(kValues));
}
bool ApplyMedia(HANDLE printer, SettingsContext* ctx) {
  static constexpr LockedValue kValues[] = {{u"LockMediaData", {item::kdmMediaType, 0}}};
  return ApplyValues(printer, ctx, kValues, std::size(kValues));
}
bool ApplyPrintType(HANDLE printer, SettingsContext* ctx) {
  static constexpr LockedValue kValues[] = {{u"LockPrnMethodData", {item::kdmPrnMethod, item::kdmLockPrnMethod}}};
  return ApplyValues(printer, ctx, kValues, std::size(kValues));
}
bool ApplyColor(HANDLE printer, SettingsContext* ctx) {
  static constexpr LockedValue kValues[] = {{u"LockColorData", {item::dmColor, 0}}};
  return ApplyValues(printer, ctx, kValues, std::size(kValues));
}
bool ApplyNupKind(HANDLE printer, SettingsContext* ctx) {
  static constexpr LockedValue kValues[] = {{u"LockNUPPOSTKindData", {item::kdmNUPPOSTKind, 0}},
                                            {u"LockNUPTypeData", {item::kdmNUPType, 0}}};
  Hold(ctx, item::kdmFuncSelectNup, 1);
  return ApplyValues(printer, ctx, kValues, std::size(kValues));
}
bool ApplyDuplex(HANDLE printer, SettingsContext* ctx) {
  static constexpr LockedValue kValues[] = {{u"LockDuplexTypeData", {item::kdmDuplexType, 0}}};
  Hold(ctx, item::kdmFuncSelectDuplex, 1);
  return ApplyValues(printer, ctx, kValues, std::size(kValues));
}
// The locked resolution code: both resolution items from its row, and the
// code itself where the model takes a number. The code comes from printer
// data, so one the resolution table lacks changes nothing.
bool ApplyResolution(HANDLE, SettingsContext* ctx) {
  const auto code = static_cast<std::uint32_t>(CtxGetItemValue(ctx, item::kdmLockDstResolutionBoth));
  const int mode = LockResolutionMode(ctx);
  if (mode < 0) return false;
  const ResolutionRow* row = MdlFindResolutionByCode(code & 0xFFFF);
  if (row == nullptr) return false;
  if (mode == 1) Hold(ctx, item::kdmDstResolutionBoth, code);
  Hold(ctx, item::kdmDstResolutionW, row->xDpi);
  Hold(ctx, item::kdmDstResolutionH, row->yDpi);
  return true;
}

// The public fields that mirror a locked private item follow it, so a
// DEVMODE handed out says what will print.
void FollowMedia(SettingsContext* ctx) { Hold(ctx, item::dmMediaType, CtxGetItemValue(ctx, item::kdmMediaType)); }
void FollowDuplex(SettingsContext* ctx) {
  SettingsItem* item = CtxFindItem(ctx, item::dmDuplex);
  if (item == nullptr) return;
  const CtxItemWriteUndo undo = CtxSaveItemForUndo(ctx, item);
  DmSetPublicDuplex(ctx);
  if (CtxReadItemValue(ctx, item) == undo.value) CtxUndoItemWrite(ctx, item, undo);
}
void FollowResolution(SettingsContext* ctx) {
  const std::uint64_t resolution = CtxGetItemValue(ctx, item::kdmDstResolutionW);
  Hold(ctx, item::dmPrintQuality, resolution);
  Hold(ctx, item::dmYResolution, resolution);
}

struct LockRow {
  int (*locked)(SettingsContext* ctx);
  bool (*apply)(HANDLE printer, SettingsContext* ctx);
  void (*follow)(SettingsContext* ctx);  // public fields after the items; null: none
  std::uint16_t settings[3];             // the settings the lock holds; 0 ends the list
};
constexpr LockRow kLocks[] = {
    {CtxIsTrayLocked, ApplyTray, nullptr, {item::dmDefaultSource}},
    {CtxIsMediaLocked, ApplyMedia, FollowMedia, {item::kdmMediaType}},
    {CtxIsPrintTypeLocked, ApplyPrintType, nullptr, {item::kdmPrnMethod}},
    {CtxIsColorLocked, ApplyColor, nullptr, {item::dmColor}},
    {CtxIsNupKindLocked, ApplyNupKind, nullptr, {item::kdmFuncSelectNup, item::kdmNUPPOSTKind, item::kdmNUPType}},
    {CtxIsDuplexLocked, ApplyDuplex, FollowDuplex, {item::kdmFuncSelectDuplex, item::kdmDuplexType}},
    {CtxIsResolutionLocked,
     ApplyResolution,
     FollowResolution,
     {item::kdmDstResolutionBoth, item::kdmDstResolutionW, item::kdmDstResolutionH}},
};

}  // namespace

void LockHoldIncomingFields(SettingsContext* ctx, DEVMODEW* incoming) {
  if (ctx == nullptr || ctx->block == nullptr || incoming == nullptr) return;
  const auto* own = reinterpret_cast<const DEVMODEW*>(ctx->block);
  if (CtxIsTrayLocked(ctx) != 0) incoming->dmDefaultSource = own->dmDefaultSource;
  if (CtxIsMediaLocked(ctx) != 0) incoming->dmMediaType = own->dmMediaType;
  if (CtxIsColorLocked(ctx) != 0) incoming->dmColor = own->dmColor;
  if (CtxIsDuplexLocked(ctx) != 0) incoming->dmDuplex = own->dmDuplex;
  if (CtxIsResolutionLocked(ctx) != 0) {
    incoming->dmPrintQuality = own->dmPrintQuality;
    incoming->dmYResolution = own->dmYResolution;
  }
}

LockItems LockSaveItems(SettingsContext* ctx) {
  LockItems items{};
  for (std::uint16_t id = kLockItemFirst; id <= kLockItemLast; ++id) {
    items.values[id - kLockItemFirst] = CtxGetItemValue(ctx, id);
  }
  return items;
}

void LockRestoreItems(SettingsContext* ctx, const LockItems& items) {
  for (std::uint16_t id = kLockItemFirst; id <= kLockItemLast; ++id) Hold(ctx, id, items.values[id - kLockItemFirst]);
}

int LockResolutionMode(SettingsContext* ctx) {
  const ItemNode* node = MdlFindItemNode(item::kdmDstResolutionW, ctx);
  if (node == nullptr) return -1;
  const std::uint16_t kind = KindBase(MdlNodeKind(node));
  const std::int32_t choices = MdlCountItemChoices(item::kdmDstResolutionW, ctx);
  if (kind == KindWord(ModelKind::PickOne)) return choices > 0 ? 0 : -1;
  if (kind == KindWord(ModelKind::Numeric)) {
    if (CtxGetItemValue(ctx, item::kdmDstResolutionW) == 0) return -1;
    return choices > 0 ? 0 : 1;
  }
  return -1;
}

int LockIsSettingLocked(SettingsContext* ctx, std::uint16_t itemId) {
  if (ctx == nullptr || ctx->block == nullptr || itemId == 0) return 0;
  for (const LockRow& lock : kLocks) {
    for (std::uint16_t id : lock.settings) {
      if (id == itemId) return lock.locked(ctx) != 0 ? 1 : 0;
    }
  }
  return 0;
}

int LockEnforceLockedValues(HANDLE printer, SettingsContext* ctx) {
  if (ctx == nullptr || ctx->block == nullptr) return 0;
  // The locked values are read one after the other, with only the context's
  // own items written in between: one look at the spooler's store serves
  // them all, and the next enforcement looks again.
  plat::SpoolReadScope oneLook;
  // A missing value leaves its own lock unenforced, never the later ones.
  bool all = true;
  for (const LockRow& lock : kLocks) {
    if (lock.locked(ctx) == 0) continue;
    if (!lock.apply(printer, ctx)) {
      all = false;
    } else if (lock.follow != nullptr) {
      lock.follow(ctx);
    }
  }
  return all ? 1 : 0;
}

int LockApplyLockedValues(HANDLE printer, SettingsContext* ctx) {
  if (ctx == nullptr || ctx->block == nullptr) return 0;
  const int all = LockEnforceLockedValues(printer, ctx);
  UcfSendCommand(ctx, UcfCmdRememberLocks);
  return all;
}
