// The DEVMODE merge.
#include "code64/settings/jobsettings/devmode_merge.h"

#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_validation.h"
#include "code64/settings/context/job_control.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/plugins.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_version.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/devmode_defaults.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/settings/jobsettings/lock_data.h"
#include "code64/settings/jobsettings/public_fields.h"
#include "code64/settings/jobsettings/public_merge.h"
#include "code64/settings/jobsettings/value_checks.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/rule_evaluator.h"
#include "platform/spooler/spool_scope.h"

namespace {

// Output on the input paper size.
constexpr std::uint32_t kOutPaperSameSize = 1024;
// The job-owner attributes a merge with prompt reads.
constexpr std::uint32_t kJobOwnerMergeMask = 14495;
// Feature bits of the plug-in steps (off in this build).
constexpr int kFeaturePluginTint = 8, kFeaturePluginFlags = 10;
// N-up kinds the tint-block plug-in cannot print, and its N-up types.
constexpr std::uint32_t kNupKindPoster = 10, kNupKindPoster2 = 11;
constexpr std::uint32_t kNupTypePortrait = 1, kNupTypeLandscape = 3;
// Version verdicts.
enum class Verdict { Take = 0, Convert = 1, Replace = 2 };
// The dmSize and dmDriverExtra fields lie within this many leading bytes.
constexpr std::size_t kDevmodeHeaderBytes = offsetof(DEVMODEW, dmFields);

// The flag bytes of the context that no incoming DEVMODE overrides.
constexpr DmFlagByte kKeptFlagBytes[] = {
    DmFlagByte::CallSrc,          DmFlagByte::OSKind,       DmFlagByte::BatchInst, DmFlagByte::PrintLog,
    DmFlagByte::BiDirect,         DmFlagByte::NoPermission, DmFlagByte::ServerClientMode,
    DmFlagByte::PropertyType,     DmFlagByte::TSE,          DmFlagByte::Admin,     DmFlagByte::BidiFunc,
};
struct KeptBytes {
  BYTE flags[std::size(kKeptFlagBytes)];
  BYTE lockPrnMethod;
  std::uint32_t frontFunc;
  std::uint32_t support;
};

DEVMODEW* AsDevmode(BYTE* bytes) { return reinterpret_cast<DEVMODEW*>(bytes); }

Verdict VerdictOf(const DEVMODEW* dm) {
  if (DmIsCurrentVersion(dm) != 0) return Verdict::Take;
  if (DmIsSameModel(dm) != 0) return static_cast<Verdict>(DmCheckVersion(dm));
  return Verdict::Replace;
}

// An incoming private part this long holds the exchange request and every
// mark of the model test (the driver type is the last).
constexpr std::uint32_t kRequestCarrierExtra = kDmDriverType + 1 - kDmPublicSize;

// Step 4: the incoming DEVMODE over the work copy, its private part
// converted or replaced by its version. False when the conversion buffer
// cannot be allocated. ownRequest tells whether the work copy's exchange
// request is the incoming DEVMODE's own, of this model.
bool TakeIncoming(SettingsContext* ctx, const DEVMODEW* incoming, BYTE* work, bool* ownRequest) {
  DmCopyMatchingDevmode(incoming, AsDevmode(work));
  // Texts from outside end inside their fields.
  DEVMODEW* dm = AsDevmode(work);
  dm->dmDeviceName[std::size(dm->dmDeviceName) - 1] = 0;
  dm->dmFormName[std::size(dm->dmFormName) - 1] = 0;
  *ownRequest = incoming->dmDriverExtra >= kRequestCarrierExtra && DmIsSameModel(dm) != 0;
  switch (VerdictOf(dm)) {
    case Verdict::Take:
      break;
    case Verdict::Convert: {
      auto* saved = static_cast<BYTE*>(MemAllocZero(kDmTotalSize));
      if (saved == nullptr) return false;
      std::memcpy(saved, ctx->block, kDmTotalSize);
      std::memcpy(ctx->block, work, kDmTotalSize);
      DmUpgradeVersion(AsDevmode(work), ctx);
      std::memcpy(work, ctx->block, kDmTotalSize);
      std::memcpy(ctx->block, saved, kDmTotalSize);
      MemFree(saved);
      break;
    }
    default:
      std::memcpy(work + kDmPublicSize, ctx->block + kDmPublicSize, kDmPrivateSize);
      break;
  }
  return true;
}

KeptBytes SaveKept(const DEVMODEW* own, std::uint32_t flags) {
  KeptBytes kept{};
  for (std::size_t i = 0; i < std::size(kKeptFlagBytes); ++i) kept.flags[i] = DmGetFlagByte(own, kKeptFlagBytes[i]);
  kept.lockPrnMethod = DmGetLockPrnMethod(own);
  kept.frontFunc = DmGetFrontFunc(own);
  if ((flags & DmMergeSupportBits) != 0) kept.support = DmGetSupportFunc2Bits(own);
  return kept;
}

void RestoreKept(SettingsContext* ctx, const KeptBytes& kept, std::uint32_t flags) {
  DEVMODEW* own = AsDevmode(ctx->block);
  for (std::size_t i = 0; i < std::size(kKeptFlagBytes); ++i) DmSetFlagByte(own, kKeptFlagBytes[i], kept.flags[i]);
  // The administrator's print type outlives the merge unless a preview asks
  // for another.
  if (CtxIsPrintTypeLocked(ctx) != 0 && CtxGetItemValue(ctx, item::kdmFunc2SelectPreviewFlag) == 0 &&
      (flags & DmMergeNoLockPrnMethod) == 0) {
    DmSetLockPrnMethod(own, kept.lockPrnMethod);
  }
  DmSetFrontFunc(own, kept.frontFunc);
  if ((flags & DmMergeSupportBits) != 0) {
    DmSetSupportJobComplete(own, kept.support);
    DmSetSupportJobErr(own, kept.support);
  }
}

void SetIf(SettingsContext* ctx, std::uint16_t id, bool on) { CtxSetItemValue(ctx, id, on ? 1 : 0); }

// The tint-block plug-in takes over copy protection and leaves out what it
// cannot print.
void ApplyTintPlugin(SettingsContext* ctx) {
  char path[kPathChars] = {};
  if (PlugIsZulmoListed(ctx) == 0 || PlugGetZulmoPath(ctx, path) == 0) {
    CtxSetItemValue(ctx, item::kdmFunc2SelectTintBlockUI, 0);
    return;
  }
  CtxSetItemValue(ctx, item::kdmFunc2SelectTintBlockUI, 1);
  CtxSetItemValue(ctx, item::kdmFuncSelectCopyProtect, 1);
  CtxSetItemValue(ctx, item::kdmFuncSelectWaterMark, 0);
  CtxSetItemValue(ctx, item::kdmFuncSelectTonerSave, 0);
  const auto kind = static_cast<std::uint32_t>(CtxGetItemValue(ctx, item::kdmNUPPOSTKind));
  if (kind == kNupKindPoster || kind == kNupKindPoster2) {
    CtxSetItemValue(ctx, item::kdmFuncSelectNup, 0);
    CtxSetItemValue(ctx, item::kdmNUPPOSTKind, 1);
    CtxSetItemValue(ctx, item::kdmNUPType,
                    CtxGetItemValue(ctx, item::dmOrientation) == 1 ? kNupTypePortrait : kNupTypeLandscape);
  }
}

// The merge after the work copy is ready (steps 5 to 19).
void MergeWorkCopy(SettingsContext* ctx, BYTE* work, std::uint32_t flags) {
  DEVMODEW* own = AsDevmode(ctx->block);
  const KeptBytes kept = SaveKept(own, flags);
  std::memcpy(ctx->block + kDmPublicSize, work + kDmPublicSize, kDmPrivateSize);
  RestoreKept(ctx, kept, flags);
  SetIf(ctx, item::kdmQualityFuncTextBitmapSupport, MdlGetItemDefault(item::kdmQualityFuncTextBitmapSupport, ctx) != 0);
  if (MdlGetItemDefault(item::wdmCustomFunc1, ctx) != 0) CtxSetItemValue(ctx, item::kdmHidden2Func7, 1);
  if ((flags & DmMergeImageForm) != 0 && CtxGetItemValue(ctx, item::wdmImageFormJob) != 0) {
    CtxSetItemValue(ctx, item::kdmFuncSelectScale, 0);
    CtxSetItemValue(ctx, item::kdmOutPaperSize, kOutPaperSameSize);
    CtxSetItemValue(ctx, item::kdmExtOutput2A4Fit, 0);
  }
  if (EnvTestFeatureBit(kFeaturePluginTint) != 0 && (flags & kDmMergePluginSteps) != 0) ApplyTintPlugin(ctx);
  // The locks are enforced up to three times below, each time reading the
  // same locked values from printer data. From here on the merge's reads of
  // the spooler's store answer from one look (spool_scope.h), except where
  // a step may wait for another process: the job-control library and the
  // plug-ins are other programs' modules, the area load and the remote
  // printer's lock lists take the driver mutex, and the feature modules told
  // of the merged fields, or asked by a rule, may do either. Each such step
  // lifts the stretch, so the reads after it look again. The rest waits for
  // nothing: it writes the context's items, and of the module rows only the
  // lock row (remembering the locked values) and the custom-size and job
  // rows (answering the public fields' events) act on what it sends, on
  // items alone; no row acts on the merge-done and defaults-built events.
  plat::SpoolReadScope oneLook;
  // The administrator's locks hold for every caller, whatever it asked for;
  // only the callers of the lock steps tell the locked lists.
  if ((flags & kDmMergeLockSteps) != 0) {
    LockApplyLockedValues(ctx->printer, ctx);
    if (CtxIsRemotePrinter(ctx) != 0) {
      plat::SpoolReadPause modulesWait;
      SeamSendEvent(ctx, UcfEvLockedQualitySets, nullptr);
      SeamSendEvent(ctx, UcfEvLockedPresets, nullptr);
    }
  } else {
    LockEnforceLockedValues(ctx->printer, ctx);
  }
  LockHoldIncomingFields(ctx, AsDevmode(work));
  DmMergePublicFields(own, AsDevmode(work), ctx);
  const CtxLibraryHost host = CtxGetLibraryHost();
  if (host != CtxLibraryHost::Graphics) {
    const CompanionTools tools = RegReadCompanionTools(ctx);
    CtxSetJBInstalled(ctx, tools.jobBinder);
    CtxSetVLInstalled(ctx, tools.preview);
  }
  // The job-control library's calls lift the stretch themselves.
  if (host == CtxLibraryHost::Ui && (flags & DmMergeWithPrompt) != 0) {
    JcReadAttributesIfEnabled(ctx, kJobOwnerMergeMask);
  }
  if ((flags & DmMergeQuiet) == 0 && (flags & kDmMergeLockSteps) != 0) {
    plat::SpoolReadPause mutexWait;
    SyncLoadArea(ctx->printer, ctx, 1, 0);
  }
  if (EnvTestFeatureBit(kFeaturePluginFlags) != 0 && (flags & kDmMergeUiFlagSteps) != 0) {
    plat::SpoolReadPause pluginCall;
    PlugApplyUiControlFlags(ctx);
  }
  {
    plat::SpoolReadPause modulesTold;
    DmApplyPublicToItems(own, AsDevmode(work), ctx);
  }
  // Public fields of the incoming DEVMODE (a duplex of 1, another colour)
  // must not undo a lock either, nor steer the rules: the locked values once
  // more, quietly.
  LockEnforceLockedValues(ctx->printer, ctx);
  UcfMergeDoneEvent done{flags};
  SeamSendEvent(ctx, UcfEvMergeDone, &done);
  CtxSetItemValue(ctx, item::kdmExtOutputEMFSpool, 1);
  CtxSetItemValue(ctx, item::wdmUIStart, 0);
  if ((flags & kDmMergeRuleSteps) != 0) {
    // A rule's built-in function, where the UI installs one, sends its code
    // to the feature modules.
    std::optional<plat::SpoolReadPause> modulesAsked;
    if (RuleGetSources().builtInFunc != nullptr) modulesAsked.emplace();
    RuleApplyAll(ctx);
  }
  const std::uint32_t merged = ctx->work->workFlags;
  if ((merged & (DmMergeExchanged | DmMergeWithPrompt)) != 0) {
    DmSyncPublicFields(ctx->block, ctx, kDeriveAfterMerge);
  } else {
    const auto paper = static_cast<std::uint32_t>(static_cast<std::uint16_t>(own->dmPaperSize));
    auto prepare = CtxSeams().prsPrepareFreeSizeSlot;
    if (DmIsFreeSizeSlotCode(paper) != 0 && prepare != nullptr) prepare(ctx, paper, 1);
    DmUpdateDstGeometry(ctx->block, ctx);
  }
  // A rule may switch a locked item (transparency turning duplex off): the
  // locks hold after the last rule pass, with the public fields that mirror
  // the locked items, whatever the flags.
  LockEnforceLockedValues(ctx->printer, ctx);
}

}  // namespace

int DmMergePrivate(SettingsContext* ctx, const DEVMODEW* incoming, std::uint32_t flags) {
  if (incoming == nullptr) return DmMergePrivateSized(ctx, nullptr, 0, flags);
  const std::size_t size = static_cast<std::size_t>(incoming->dmSize) + incoming->dmDriverExtra;
  return DmMergePrivateSized(ctx, incoming, size, flags);
}

std::size_t DmMinimumPublicSize() { return kDevmodeHeaderBytes + sizeof(DWORD); }

DmSizeCheck DmCheckIncomingSize(const void* incoming, std::size_t size) {
  const auto* in = static_cast<const DEVMODEW*>(incoming);
  if (in == nullptr || size < DmMinimumPublicSize()) return DmSizeCheck::BufferTooShort;
  if (in->dmSize < DmMinimumPublicSize()) return DmSizeCheck::PublicPartTooShort;
  if (static_cast<std::size_t>(in->dmSize) + in->dmDriverExtra > size) return DmSizeCheck::PastTheBuffer;
  return DmSizeCheck::Fits;
}

int DmMergePrivateSized(SettingsContext* ctx, const void* incoming, std::size_t size, std::uint32_t flags) {
  if ((flags & kDmMergeAny) == 0) return 1;
  if (ctx == nullptr || ctx->block == nullptr || ctx->work == nullptr) return 0;
  const auto* in = static_cast<const DEVMODEW*>(incoming);
  // An incoming DEVMODE is outside input: its sizes must lie inside the
  // buffer, and it is read through a copy of the block's layout only.
  if (in != nullptr && DmCheckIncomingSize(in, size) != DmSizeCheck::Fits) return 0;
  ctx->work->workFlags = flags;
  if ((flags & DmMergeQuiet) == 0) SetIf(ctx, item::wdmCtrlWorkPrompt, (flags & DmMergeWithPrompt) != 0);
  // The work copy is the block's bytes whole: nothing reads it before the
  // copy fills it. Without it nothing would be merged while the caller went
  // on with the settings unchecked: the call around fails instead.
  std::unique_ptr<BYTE, void (*)(void*)> workCopy(static_cast<BYTE*>(MemAllocUnzeroed(kDmTotalSize)), MemFree);
  if (workCopy == nullptr) throw std::bad_alloc();
  BYTE* work = workCopy.get();
  std::memcpy(work, ctx->block, kDmTotalSize);
  // The work copy has the block's layout whatever the block's own size
  // fields say.
  AsDevmode(work)->dmSize = kDmPublicSize;
  AsDevmode(work)->dmDriverExtra = kDmPrivateSize;
  bool ownRequest = true;
  if (in != nullptr && !TakeIncoming(ctx, in, work, &ownRequest)) return 0;
  // The same bytes of another driver's DEVMODE, or of one too short to show
  // its model, are no request.
  if (!ownRequest) std::memset(work + kDmExchangeRequest, 0, kDmExchangeBlockSize);
  // The UI DLL answers an application's exchange request first.
  if (CtxGetLibraryHost() == CtxLibraryHost::Ui && CtxSeams().uiApplyExchangeRequest != nullptr) {
    if (CtxSeams().uiApplyExchangeRequest(ctx, work) == 0) return 0;
    if ((ctx->work->workFlags & DmMergeExchanged) != 0) flags |= DmMergeExchanged;
  }
  MergeWorkCopy(ctx, work, flags);
  return 1;
}
