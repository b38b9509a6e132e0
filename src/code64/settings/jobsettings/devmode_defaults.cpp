// The settings block of a new context and the driver defaults.
#include "code64/settings/jobsettings/devmode_defaults.h"

#include <cstring>

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/languages.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_version.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/font_lists.h"
#include "code64/settings/jobsettings/lock_data.h"
#include "code64/settings/jobsettings/public_fields.h"
#include "code64/settings/model/model_readers.h"

namespace {

enum : std::uint16_t {
  kItemFirstWorkDefault = item::Fin2250PortSet,
};

// kdmPresetNo's value ids start at the id of preset 0.
constexpr std::uint32_t kPresetIdFirst = 119;
// The font-list items (10004 to 10009) are the allowed-value list of this
// index; their buffers are the font loader's.
constexpr int kFontListItems = 2;
// Both authentication charset items.
constexpr std::uint32_t kAuthCharSetsBoth = 3;
// A font face item holds at most this many characters.
constexpr std::size_t kFaceChars = 32;
constexpr char kSignatureText[4] = {'K', 'V', 'D', 'L'};

// The items the settings API keeps while their administrator lock is on.
struct LockedItem {
  std::uint16_t itemId;
  int (*locked)(SettingsContext* ctx);
};
constexpr LockedItem kLockedItems[] = {
    {item::dmDefaultSource, CtxIsTrayLocked},
    {item::kdmMediaType, CtxIsMediaLocked},
    {item::kdmNUPPOSTKind, CtxIsNupKindLocked},
    {item::kdmFuncSelectDuplex, CtxIsDuplexLocked},
    {item::kdmLockPrnMethod, CtxIsPrintTypeLocked},
    {item::kdmLockDstResolutionBoth, CtxIsResolutionLocked},
    {item::dmColor, CtxIsColorLocked},
};

bool IsLockedItem(SettingsContext* ctx, std::uint16_t id) {
  for (const LockedItem& row : kLockedItems) {
    if (row.itemId == id) return row.locked(ctx) != 0;
  }
  return false;
}

template <typename T>
void StoreAt(BYTE* block, std::uint32_t offset, T value) {
  std::memcpy(block + offset, &value, sizeof value);
}

void SetHelpLanguage(SettingsContext* ctx) {
  const std::uint16_t language = CtxGetHelpLanguageId(ctx);
  CtxSetItemValue(ctx, item::kdmLanguageID, language);
  CtxSetItemValue(ctx, item::kdmDspLanguageID, language);
}

void SetFaceItem(SettingsContext* ctx, std::uint16_t id, const WCHAR* face) {
  CtxSetItemText(ctx, CtxFindItem(ctx, id), face);
}

// A model without a kdmDriverType node leaves the walk's 0 there; the
// driver's own defaults must still pass its own version tests.
void KeepDriverType(SettingsContext* ctx) {
  const std::uint64_t constant = CtxGetConstNumber(ctx, DrvConstDriverType);
  const auto current = static_cast<BYTE>(CtxGetItemValue(ctx, item::kdmDriverType));
  if (DmIsDriverTypeAccepted(constant, current) == 0) CtxSetItemValue(ctx, item::kdmDriverType, constant);
}

}  // namespace

void DmApplyModelDefault(SettingsContext* ctx, SettingsItem* item) {
  if (ctx == nullptr || item == nullptr) return;
  const ValueKind kind = ItemTypeKind(item->type);
  const auto id = static_cast<std::uint16_t>(item->id);
  // A buffer takes no number, and a text without a default has no string to
  // load: both are cleared.
  const std::uint32_t value = IsBufferKind(kind) ? 0 : MdlGetItemDefault(id, ctx);
  if (IsBufferKind(kind) || (IsTextKind(kind) && value == 0)) {
    CtxWriteItemValue(ctx, item, 0);
    return;
  }
  CtxSetItemOrString(ctx, id, value);
}

void DmInitPrivateHeader(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->block == nullptr) return;
  BYTE* block = ctx->block;
  std::memcpy(block + kDmSignatureText, kSignatureText, sizeof kSignatureText);
  StoreAt<std::uint32_t>(block, kDmSignatureText + sizeof kSignatureText, 0);
  StoreAt(block, kDmPrivSignature, static_cast<std::uint32_t>(CtxGetConstNumber(ctx, DrvConstPrivSignature)));
  StoreAt(block, kDmPrivSizeField, kDmPrivateSize);
  StoreAt(block, kDmPrivVersion, static_cast<std::uint32_t>(CtxGetConstNumber(ctx, DrvConstPrivVersion)));
  DmInitSectionOffsets(block);
}

void DmApplyItemDefaults(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->block == nullptr || ctx->items == nullptr) return;
  DmInitPrivateHeader(ctx);
  // The UI and graphics DLLs set locked items too; the administrator's
  // values return with the locks.
  const bool keepLocked = CtxGetLibraryHost() == CtxLibraryHost::Api;
  for (std::int16_t i = 0; i < ctx->items->count; ++i) {
    SettingsItem* item = &ctx->items->rows[i];
    const auto id = static_cast<std::uint16_t>(item->id);
    if (id == item::kdmPresetNo) {
      const std::uint32_t preset = MdlGetItemDefault(id, ctx);
      CtxWriteItemValue(ctx, item, preset >= kPresetIdFirst ? preset - kPresetIdFirst : 0);
      continue;
    }
    if (TblIsValueAllowedAt(kFontListItems, id) != 0) continue;
    if (keepLocked && IsLockedItem(ctx, id)) continue;
    DmApplyModelDefault(ctx, item);
  }
  SetHelpLanguage(ctx);
  WCHAR face[kFaceChars] = {};
  FontGetDefaultFace(ctx, face, kFaceChars);
  SetFaceItem(ctx, item::kdmHFFontName, face);
  SetFaceItem(ctx, item::kdmCopyProtectFontName, face);
  CtxSetAuthCharSets(ctx, kAuthCharSetsBoth);
  CtxLoadDriverId(ctx);
  CtxSetItemToAnsiCharSet(ctx, item::kdmCharSet);
}

void DmStampDriverVersion(SettingsContext* ctx) {
  const WCHAR* version = CtxGetConstText(ctx, DrvConstModelVersion);
  CtxSetItemText(ctx, CtxFindItem(ctx, item::wdmDriverVersion), version != nullptr ? version : u"");
}

void DmResetWorkItemDefaults(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->items == nullptr) return;
  for (std::int16_t i = 0; i < ctx->items->count; ++i) {
    SettingsItem* item = &ctx->items->rows[i];
    if (item->id >= kItemFirstWorkDefault && ItemTypePart(item->type) == ItemPart::Work) {
      DmApplyModelDefault(ctx, item);
    }
  }
}

void DmStampPrinterModes(SettingsContext* ctx) {
  CtxSetPresentUIMode(ctx, CtxGetItemValue(ctx, item::kdmUIModeChange) != 0 ? 1 : 0);
  CtxSetBidiSupport(ctx, CtxIsBidiEnabled(ctx));
  CtxSetServerClientMode(ctx, CtxIsRemotePrinter(ctx));
}

void DmInitPrivateFlags(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->block == nullptr) return;
  CtxSetCallSrcDefault(ctx);
  CtxSetOSKind(ctx, static_cast<int>(EnvIsNT5OrLater() ? DmOSKind::NT5 : DmOSKind::NT4));
  CtxSetTSE(ctx, EnvIsTerminalServerCached(ctx->printer));
  CtxSetAdmin(ctx, CtxIsCallerAdmin(ctx));
  CtxSetBatchInstOn(ctx);
  CtxSetPrintLogOff(ctx);
  CtxSetBiDirectOff(ctx);
  CtxSetNoPermissionOff(ctx);
  DmStampPrinterModes(ctx);
  CtxSetUserCodeFIX(ctx, CtxGetItemValue(ctx, item::kdmLogCodeUse) != 0 ? 1 : 0);
  CtxSetUserCodeGetOff(ctx);
  // The UI DLL knows whether the companion tools are installed.
  const bool ui = CtxGetLibraryHost() == CtxLibraryHost::Ui;
  const CompanionTools tools = ui ? RegReadCompanionTools(ctx) : CompanionTools{0, 0};
  CtxSetJBInstalled(ctx, tools.jobBinder);
  CtxSetVLInstalled(ctx, tools.preview);
  CtxSetPropertyTypeOff(ctx);
  CtxSetUserCodeDllOff(ctx);
}

void DmApplyDriverDefaults(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->block == nullptr) return;
  const LockItems locks = LockSaveItems(ctx);
  DmApplyItemDefaults(ctx);
  DmStampDriverVersion(ctx);
  DmInitPublicFields(ctx->block, kPublicInitValidate, ctx);
  DmFinishDriverDefaults(ctx->block, ctx);
  DmInitPrivateFlags(ctx);
  SetHelpLanguage(ctx);
  KeepDriverType(ctx);
  // The printer's locks outlive the defaults, and the defaults of a locked
  // setting are the administrator's values.
  LockRestoreItems(ctx, locks);
  LockEnforceLockedValues(ctx->printer, ctx);
}

int DmTakePrinterDevmode(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->block == nullptr) return 0;
  const DEVMODEW* stored = nullptr;
  BYTE* info = CtxFetchPrinterDevmode(ctx, &stored);
  // The stored DEVMODE has the block's layout (the sizes the block is laid
  // out for, not its size fields, which item defaults may have cleared), so
  // the whole of it is copied.
  const bool take = stored != nullptr && DmGetSpecVersion(stored) != 0 && stored->dmDriverVersion != 0 &&
                    stored->dmSize == kDmPublicSize && stored->dmDriverExtra == kDmPrivateSize &&
                    DmIsCurrentVersion(stored);
  if (take) std::memcpy(ctx->block, stored, kDmTotalSize);
  MemFree(info);
  return take ? 1 : 0;
}

BYTE* DmBuildDefault(SettingsContext* ctx, int buildType) {
  if (ctx == nullptr) return nullptr;
  auto* block = static_cast<BYTE*>(MemAllocZero(kSettingsBlockSize));
  if (block == nullptr) return nullptr;
  BYTE* previous = ctx->block;
  ctx->block = block;
  const bool own = CtxLoadPrinterDevmode(ctx) != 0;
  if (own && buildType != kBuildTypeOverlay) {
    DmInitSectionOffsets(block);
    DmResetWorkItemDefaults(ctx);
    DmStampDriverVersion(ctx);
    if (buildType == kBuildTypeDerive) DmSyncDerivedItems(block, ctx, kDeriveAfterDefaults);
  } else {
    // Only the overlay keeps what a stored DEVMODE left where the defaults
    // do not write.
    if (buildType != kBuildTypeOverlay) std::memset(block, 0, kDmTotalSize);
    DmApplyDriverDefaults(ctx);
    DmTakePrinterDevmode(ctx);
  }
  ctx->block = previous;
  return block;
}

int DmUpgradeVersion(const DEVMODEW* dm, SettingsContext* ctx) {
  if (ctx == nullptr || ctx->block == nullptr) return 0;
  if (DmCheckVersion(dm) != static_cast<int>(VersionRelation::OlderStep)) return 0;
  const auto driver = static_cast<std::uint32_t>(CtxGetConstNumber(ctx, DrvConstPrivVersion));
  const int result = CtxRunConvertSteps(DmGetPrivVersion(dm), driver, ctx);
  // The context's DEVMODE is this driver's version now, converted or not.
  StoreAt(ctx->block, kDmPrivVersion, driver);
  return result;
}
