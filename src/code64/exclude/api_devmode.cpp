// The DEVMODE requests of the settings API on a settings context.
#include "api_devmode.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "api_handles.h"
#include "api_levels.h"
#include "api_margins.h"
#include "api_page_limits.h"
#include "api_resolution_form.h"
#include "api_rules.h"
#include "api_user_macro.h"
#include "code64/settings/context/bidi_flags.h"
#include "code64/settings/context/device_query.h"
#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/font_buffers.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/job_control.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/paper_codes.h"
#include "code64/settings/context/print_notify.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_version.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/devmode_defaults.h"
#include "code64/settings/jobsettings/devmode_merge.h"
#include "code64/settings/jobsettings/installer_presets.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/settings/jobsettings/job_side.h"
#include "code64/settings/jobsettings/public_fields.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/undo_stack.h"
#include "code64/settings/model/model_caps.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/rule_evaluator.h"
#include "kvdlexc.h"

namespace {

enum ApiDevmodeItem : std::uint16_t {
  kItemFirstPlane = item::kdmPlaneUseCMYKCyan,  // kdmPlaneUseCMYKCyan to kdmPlaneUseCMYKBlack
  kItemLastPlane = item::kdmPlaneUseCMYKBlack,
};

constexpr std::uint32_t kChangeFlagUiMode = 0x4000000;
constexpr std::int32_t kPlaneStepBelowLevel = 6;
constexpr std::int32_t kPrintNotifyLevel = 10;
constexpr std::int32_t kShippedPresetsLevel = 11;
constexpr std::uint32_t kJobControlMask = 0x389F;
constexpr std::int32_t kApiQualitySet = 128;
constexpr std::int32_t kSharedDstResolution = 3;

// Machine 130's forced resolution and the memory codes of its duplex test
// (the larger one with the CF unit supported and fitted).
constexpr std::uint64_t kForceMachineId = 130;
constexpr std::uint64_t kForcedDpi = 600;
constexpr std::uint64_t kForcedBoth = 3;
constexpr std::uint64_t kBoth1200 = 4;
constexpr std::uint64_t kMemoryLarge = 160;
constexpr std::uint64_t kMemorySmall = 32;

// The switches whose detail setting survives a merge while the rules hide
// the switch.
struct HiddenSwitch {
  std::uint16_t setting;
  std::uint16_t detail;
};
constexpr HiddenSwitch kHiddenSwitches[] = {
    {item::kdmFuncSelectDuplex, item::kdmDuplexType},
    {item::kdmFuncSelectStaple, item::kdmStapleType},
    {item::kdmFuncSelectPunch, item::kdmPunchType},
    {item::kdmFuncSelectFold, item::kdmFoldType},
};
constexpr int kHiddenSwitchCount = static_cast<int>(sizeof kHiddenSwitches / sizeof kHiddenSwitches[0]);

// A custom width and length a DEVMODE carries: both field bits and both
// sizes non-zero, read only when its public part holds them.
struct CustomPaper {
  bool kept = false;
  SHORT width = 0;
  SHORT length = 0;
};
constexpr DWORD kCustomBits = DM_PAPERLENGTH | DM_PAPERWIDTH;

CustomPaper FindCustomPaper(const DEVMODEW* dm) {
  constexpr std::size_t kPaperFieldsEnd = offsetof(DEVMODEW, dmPaperWidth) + sizeof(SHORT);
  CustomPaper p;
  if (dm->dmSize >= kPaperFieldsEnd && (dm->dmFields & kCustomBits) == kCustomBits && dm->dmPaperWidth != 0 &&
      dm->dmPaperLength != 0) {
    p = CustomPaper{true, dm->dmPaperWidth, dm->dmPaperLength};
  }
  return p;
}

// Puts a custom paper back into the context's DEVMODE: both field bits set,
// DM_PAPERSIZE cleared.
void RestoreCustomPaper(SettingsContext* ctx, const CustomPaper& p) {
  if (!p.kept) return;
  auto* live = reinterpret_cast<DEVMODEW*>(ctx->block);
  live->dmFields = (live->dmFields | kCustomBits) & ~static_cast<DWORD>(DM_PAPERSIZE);
  live->dmPaperWidth = p.width;
  live->dmPaperLength = p.length;
}

bool IsHiddenByRule(SettingsContext* ctx, std::uint16_t setting) {
  const ItemNode* node = ApiGetEffectiveNode(setting, ctx);
  return node != nullptr && RuleIsHidden(node, 0, ctx) != 0;
}

void ApplyConsequences(SettingsContext* ctx, std::uint16_t setting) {
  if (const ItemNode* node = ApiGetEffectiveNode(setting, ctx)) RuleApply(node, ctx);
}

// The environment bytes an application's DEVMODE may not decide: whether
// the printer runs under terminal services and whether the user is an
// administrator, from the live tests.
void StampEnvironment(SettingsContext* ctx) {
  CtxSetTSE(ctx, EnvIsTerminalServerCached(ctx->printer));
  CtxSetAdmin(ctx, CtxIsCallerAdmin(ctx));
}

void RecordOsKind(SettingsContext* ctx) {
  CtxSetOSKind(ctx, static_cast<int>(EnvIsNT5OrLater() ? DmOSKind::NT5 : DmOSKind::NT4));
}

void ClearChapterMark(SettingsContext* ctx) {
  if (JobSide* side = JobSideOf(ctx)) side->chaptersLoaded = 0;
}

// The print-notification availability an add-on loaded: the merge of the
// re-validation writes 0 into both items, so the request puts it back after.
struct NotifyFlags {
  bool loaded = false;
  std::uint64_t jobComplete = 0;
  std::uint64_t jobError = 0;
};

void KeepNotifyFlags(SettingsContext* ctx, const NotifyFlags& notify) {
  if (!notify.loaded) return;
  CtxSetItemValue(ctx, item::kdmSupportFunc2SelectJobComplete, notify.jobComplete);
  CtxSetItemValue(ctx, item::kdmSupportFunc2SelectJobErr, notify.jobError);
}

// The add-ons of a request: the device query (with current or defaults
// only), the print-notification flags and the shipped presets at their
// levels.
NotifyFlags RunAddOns(SettingsContext* ctx, std::uint32_t flags, std::int32_t level, bool deviceQuery) {
  if (deviceQuery && (flags & ApiDevmodeQueryDevice) != 0) {
    if (BidiIsIniFlagOn(ctx) != 0) BidiLoadIniSection(ctx);
    if (BidiQueryDevice(ctx) != 0) BidiApplyDefaultInsertTrays(ctx);
  }
  NotifyFlags notify;
  if ((flags & ApiDevmodePrintNotify) != 0 && level >= kPrintNotifyLevel) {
    CtxLoadPrintNotifyFlags(ctx, kPrintNotifyAvailabilityOnly);
    notify = NotifyFlags{true, CtxGetItemValue(ctx, item::kdmSupportFunc2SelectJobComplete),
                         CtxGetItemValue(ctx, item::kdmSupportFunc2SelectJobErr)};
  }
  if ((flags & ApiDevmodeShippedPresets) != 0 && level >= kShippedPresetsLevel) QstInstallShippedPresets(ctx, 0);
  return notify;
}

// Request 1: everything stored for the printer reloaded; under the
// administrator's default lock only the lock-default copy is rebuilt.
void BuildCurrent(SettingsContext* ctx, std::uint32_t flags, std::int32_t level) {
  ApiStoreContextLastError(ctx, KvdlErrNone);
  bool locked = false;
  if (CtxIsDefaultLocked(ctx) != 0) {
    CtxRebuildLockDefault(ctx);
    locked = true;
  }
  if (!locked) {
    DmApplyDriverDefaults(ctx);
    RecordOsKind(ctx);
    ApiPrepareDevmodeRequest(ctx, flags);
    FontFreeItemLists(ctx);
    SyncOpenItems(ctx);
  }
  const NotifyFlags notify = RunAddOns(ctx, flags, level, true);
  if (locked) return;
  SyncLoadItemsByKind(ctx->printer, 1, ctx);
  JcReadAttributesIfEnabled(ctx, kJobControlMask);
  CtxApplyLocaleDefaults(ctx);
  if (CtxGetConstNumber(ctx, DrvConstDriverType) == 1 && ctx->work != nullptr)
    CtxSetItemValue(ctx, item::dmPaperSize, ctx->work->defaultPaper);
  ApiRevalidateSettings(ctx, nullptr);
  KeepNotifyFlags(ctx, notify);
}

// Request 2: a fresh default block with the stored items; false when memory
// ran out (the settings stay as they were).
bool BuildDefaults(SettingsContext* ctx, std::uint32_t flags, std::int32_t level) {
  ApiStoreContextLastError(ctx, KvdlErrNone);
  FontFreeItemLists(ctx);
  BYTE* fresh = DmBuildDefault(ctx, 0);
  if (fresh == nullptr) return false;
  MemFree(ctx->block);
  ctx->block = fresh;
  SyncOpenItems(ctx);
  ApiPrepareDevmodeRequest(ctx, flags);
  const NotifyFlags notify = RunAddOns(ctx, flags, level, true);
  ApiResetShiftDefaults(ctx);
  ApiClearMarginsIfOff(ctx);
  JcReadAttributesIfEnabled(ctx, kJobControlMask);
  StampEnvironment(ctx);
  ApiRevalidateSettings(ctx, nullptr);
  KeepNotifyFlags(ctx, notify);
  return true;
}

// Request 4: the settings as they stand, re-validated.
void BuildRevalidated(SettingsContext* ctx, std::uint32_t flags, std::int32_t level) {
  ApiPrepareDevmodeRequest(ctx, flags);
  const NotifyFlags notify = RunAddOns(ctx, flags, level, false);
  // A single combined resolution: its consequences, without the prompt.
  if (ApiGetResolutionForm(ctx) == 1) {
    CtxSetItemValue(ctx, item::wdmCtrlWorkPrompt, 1);
    ApplyConsequences(ctx, item::kdmDstResolutionBoth);
    CtxSetItemValue(ctx, item::wdmCtrlWorkPrompt, 0);
  }
  if (ApiMustForce600Dpi(ctx) != 0) {
    CtxSetItemValue(ctx, item::kdmDstResolutionW, kForcedDpi);
    CtxSetItemValue(ctx, item::kdmDstResolutionH, kForcedDpi);
    CtxSetItemValue(ctx, item::kdmDstResolutionBoth, kForcedBoth);
    DmSyncPublicFields(ctx->block, ctx, kSharedDstResolution);
  }
  ApiRevalidateSettings(ctx, nullptr);
  KeepNotifyFlags(ctx, notify);
  if (ApiIsUserPrintMacro160(ctx) != 0) PrsSaveQualityIndex(ctx, kApiQualitySet);
}

std::int32_t CopyOut(SettingsContext* ctx, DEVMODEW* out) {
  if (out != nullptr) std::memcpy(out, ctx->block, kDmTotalSize);
  return static_cast<std::int32_t>(kDmTotalSize);
}

}  // namespace

void ApiPrepareDevmodeRequest(SettingsContext* ctx, std::uint32_t flags) {
  CtxSetItemValue(ctx, item::kdmUIModeChange, 0);
  CtxSetPresentUIModeOff(ctx);
  CtxClearChangeFlags(ctx, kChangeFlagUiMode);
  if ((flags & ApiDevmodeRevalidate) == 0) {
    if ((flags & ApiDevmodeCurrent) != 0) {
      CtxSetItemValue(ctx, item::kdmUseUserMacro, 0);
      CtxSetItemValue(ctx, item::kdmUserPrintMacro, 0);
    } else if ((flags & ApiDevmodeDefaults) != 0 && ApiGetCurrentLevel() < kPlaneStepBelowLevel) {
      ApiApplyUserMacroPlanes(ctx);
    }
  }
  // The paper-change step derives the public paper fields from setting 8;
  // a custom width and length the DEVMODE carries stay as the merge keeps
  // them.
  const CustomPaper custom = FindCustomPaper(reinterpret_cast<const DEVMODEW*>(ctx->block));
  CtxApplyPaperChange(ctx, static_cast<int>(PaperChange::PaperSetting));
  RestoreCustomPaper(ctx, custom);
}

void ApiApplyUserMacroPlanes(SettingsContext* ctx) {
  if (CtxGetItemValue(ctx, item::kdmUseUserMacro) != 1) return;
  const std::uint64_t macro = CtxGetItemValue(ctx, item::kdmUserPrintMacro);
  if (macro < kUserMacroQualityFirst || macro > kUserMacroQualityLast) return;
  constexpr int kPlanes = kItemLastPlane - kItemFirstPlane + 1;
  std::uint64_t planes[kPlanes] = {};
  {
    PrsUndoScope keep(ctx);
    PrsApplyQualityIndex(ctx, static_cast<std::int32_t>(macro - kUserMacroQualityFirst));
    for (int i = 0; i < kPlanes; ++i)
      planes[i] = CtxGetItemValue(ctx, static_cast<std::uint16_t>(kItemFirstPlane + i));
  }
  for (int i = 0; i < kPlanes; ++i) CtxSetItemValue(ctx, static_cast<std::uint16_t>(kItemFirstPlane + i), planes[i]);
}

void ApiResetShiftDefaults(SettingsContext* ctx) {
  // The shift margin is on offer when the model gives the range of
  // kdmShiftMarginY.
  std::int32_t lower = 0, upper = 0;
  if (MdlGetShiftMarginRange(ctx, nullptr, nullptr, &lower, &upper) != 0) return;
  for (std::uint16_t id : {item::kdmShiftDir, item::kdmShiftMarginX})
    CtxSetItemValueId(ctx, id, MdlGetItemDefault(id, ctx));
}

std::int32_t ApiBuildDevmode(SettingsContext* ctx, std::uint32_t flags, DEVMODEW* out) {
  if (ctx == nullptr || ctx->block == nullptr) return -1;
  // The first request bit set decides, and the request runs as if it were
  // the only one (3 acts as 1, 6 as 2).
  for (std::uint32_t request : {ApiDevmodeCurrent, ApiDevmodeDefaults, ApiDevmodeRevalidate}) {
    if ((flags & request) != 0) {
      flags = (flags & ~kApiDevmodeRequests) | request;
      break;
    }
  }
  const std::int32_t level = ApiGetCurrentLevel();
  const std::uint64_t uiModeChange = CtxGetItemValue(ctx, item::kdmUIModeChange);
  ClearChapterMark(ctx);
  if ((flags & ApiDevmodeCurrent) != 0) {
    BuildCurrent(ctx, flags, level);
  } else if ((flags & ApiDevmodeDefaults) != 0) {
    if (!BuildDefaults(ctx, flags, level)) {
      ApiStoreContextLastError(ctx, KvdlErrGeneral);
      return -1;
    }
  } else if ((flags & ApiDevmodeRevalidate) != 0) {
    BuildRevalidated(ctx, flags, level);
  } else {
    ApiStoreContextLastError(ctx, KvdlErrDevmodeRequest);
    return -1;
  }
  CtxSetItemValue(ctx, item::kdmUIModeChange, uiModeChange);
  return CopyOut(ctx, out);
}

void ApiRevalidateSettings(SettingsContext* ctx, const DEVMODEW* dm) {
  bool hidden[kHiddenSwitchCount] = {};
  std::uint64_t details[kHiddenSwitchCount] = {};
  for (int i = 0; i < kHiddenSwitchCount; ++i) {
    hidden[i] = IsHiddenByRule(ctx, kHiddenSwitches[i].setting);
    if (hidden[i]) details[i] = CtxGetItemValue(ctx, kHiddenSwitches[i].detail);
  }
  // The adjust mode stays off through the merge.
  const bool adjust = CtxGetItemValue(ctx, item::kdmAdjustMode) == 1;
  if (adjust) CtxSetItemValue(ctx, item::kdmAdjustMode, 0);
  ApiMergeAndRecompute(ctx, dm);
  if (adjust) CtxSetItemValue(ctx, item::kdmAdjustMode, 1);
  for (int i = 0; i < kHiddenSwitchCount; ++i) {
    if (hidden[i] && IsHiddenByRule(ctx, kHiddenSwitches[i].setting))
      CtxSetItemValue(ctx, kHiddenSwitches[i].detail, details[i]);
  }
  CtxSetItemValue(ctx, item::dmCollate, CtxGetItemValue(ctx, item::kdmFuncSelectSort) != 0 ? 1 : 0);
}

int ApiMergeAndRecompute(SettingsContext* ctx, const DEVMODEW* dm) {
  if (ctx == nullptr || ctx->block == nullptr) return 0;
  // Without a DEVMODE the context's own is merged again, from a copy since
  // the merge rewrites the block. Without the copy the settings would go out
  // unchecked: the call around fails instead.
  std::unique_ptr<BYTE, void (*)(void*)> copy(nullptr, MemFree);
  const DEVMODEW* source = dm;
  if (source == nullptr) {
    copy.reset(static_cast<BYTE*>(MemAllocZero(DmGetTotalSize())));
    if (copy == nullptr) throw std::bad_alloc();
    std::memcpy(copy.get(), ctx->block, DmGetTotalSize());
    source = reinterpret_cast<const DEVMODEW*>(copy.get());
  }
  const CustomPaper custom = FindCustomPaper(source);
  const int merged = DmMergePrivate(ctx, source, dm != nullptr ? kApiMergeIncoming : kApiMergeOwn);
  if (dm != nullptr) StampEnvironment(ctx);
  RestoreCustomPaper(ctx, custom);
  ApplyConsequences(ctx, item::kdmMediaType);
  return merged;
}

int ApiMustForce600Dpi(SettingsContext* ctx) {
  if (CtxGetItemValue(ctx, item::kdmMachineID) != kForceMachineId) return 0;
  const bool large = CtxGetItemValue(ctx, item::kdmOutOptionSupportCFUnit) != 0 &&
                     CtxGetItemValue(ctx, item::kdmOutputOptionTypeCFUnit) != 0;
  const std::uint64_t memory = large ? kMemoryLarge : kMemorySmall;
  if (ApiIsPageWithinLimits(ctx) == 0) return 1;
  return MdlIsDuplexInstalled(ctx) != 0 && CtxGetItemValue(ctx, item::kdmFuncSelectDuplex) != 0 &&
                 CtxGetItemValue(ctx, item::kdmPrinterMemory) == memory &&
                 CtxGetItemValue(ctx, item::kdmDstResolutionBoth) == kBoth1200
             ? 1
             : 0;
}

std::int32_t ApiMergeDevmodeRequest(SettingsContext* ctx, const DEVMODEW* in, DEVMODEW* out) {
  if (ctx == nullptr || ctx->block == nullptr) return -1;
  ClearChapterMark(ctx);
  if (in == nullptr) {
    ApiStoreContextLastError(ctx, KvdlErrMissingPointer);
    return -1;
  }
  if (in->dmSize < kDmPublicSize) {
    ApiStoreContextLastError(ctx, KvdlErrInvalidValue);
    return -1;
  }
  ApiRevalidateSettings(ctx, in);
  const std::uint64_t uiModeChange = CtxGetItemValue(ctx, item::kdmUIModeChange);
  ApiPrepareDevmodeRequest(ctx, ApiDevmodeMerge);
  ApiResetShiftDefaults(ctx);
  ApiClearMarginsIfOff(ctx);
  JcReadAttributesIfEnabled(ctx, kJobControlMask);
  ApiRevalidateSettings(ctx, nullptr);
  CtxSetItemValue(ctx, item::kdmUIModeChange, uiModeChange);
  return CopyOut(ctx, out);
}
