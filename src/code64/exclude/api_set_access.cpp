// The preset choice, the printer's authentication mode with its network key,
// and the user macros of the quality settings.
#include "api_set_access.h"

#include <cstring>

#include "api_caps_dispatch.h"
#include "api_levels.h"
#include "api_rules.h"
#include "api_set_working.h"
#include "api_settings_ops.h"
#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/job_control.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/rule_evaluator.h"
#include "kvdlexc.h"

namespace {

constexpr std::uint32_t kCapsAuthentication = 82;
constexpr std::uint32_t kCapsPrintMacros = 266, kCapsBalanceMacros = 268;
constexpr std::uint32_t kJobControlNetworkKey = 8192;
constexpr std::uint32_t kMacroFromQualitySet = 32;  // macro values from 32 name quality set value - 32
constexpr std::uint32_t kSaveQualityMacro = 160;    // the user macro that saves the settings as set 128
constexpr std::int32_t kSavedQualitySet = 128;

// The selectors of status 50 and the levels from which they act.
enum DriverInfoSelector : std::uint32_t {
  kSelUserCode = 246,
  kSelLoadWatermark = 247,
  kSelFirstFixed = 248,
  kSelLastFixed = 253,
  kSelRidIzedir = 254,
  kSelNone = 255,
  kSelJobTrace = 256,
};
constexpr std::int32_t kLevelUserCode = 13, kLevelSelectors = 12, kLevelJobTrace = 10;
constexpr std::int16_t kUserCodePage = 1010, kUserCodeControl = 2570;
constexpr std::uint32_t kJcAttributeUserCode = 1, kJcKindText = 1;
// Status 50's text field: offset 40 to the end of the 300-byte record.
constexpr std::size_t kInfoTextOffset = 40, kInfoTextField = 260;
constexpr std::size_t kUserCodeDigits = 8, kJobTraceChars = 20;

// The network key field: 33 bytes, at most 32 characters and its NUL.
constexpr std::size_t kNetworkKeyOffset = 8, kNetworkKeyField = 33;

std::uint32_t U32(const void* record, std::size_t offset) { return SetRecU32(record, offset); }

// A capability of the same handle answers a count (neither 0 nor -1).
std::int32_t AskCount(SettingsContext* ctx, std::uint32_t id, CapsAskRules rules) {
  const std::int32_t answer = CapsAsk(ctx, id, nullptr, kCapsRoomUnknown, rules);
  return answer == -1 ? 0 : answer;
}

// The network key: 1 when a NUL ends it within its field and every byte
// before is printable ASCII; 0 for a missing NUL (too long); -1 for a byte
// that is not allowed (a control byte, 127, a DBCS lead byte or any byte of
// the upper half).
int NetworkKeyKind(const void* record) {
  const auto* bytes = static_cast<const std::uint8_t*>(record) + kNetworkKeyOffset;
  for (std::size_t i = 0; i < kNetworkKeyField; ++i) {
    if (bytes[i] == 0) return 1;
    if (bytes[i] < 32 || bytes[i] > 126) return -1;
  }
  return 0;
}

// The user code at offset 40: 1 to 8 decimal digits. A non-digit among the
// first 8 characters is a refusal for characters (code 11); an empty or
// longer code, or a field without its NUL, refuses with the transaction's
// code.
std::int32_t CheckUserCode(SettingsContext* ctx, const void* record) {
  const auto* text = static_cast<const char*>(record) + kInfoTextOffset;
  std::size_t n = 0;
  while (n < kUserCodeDigits && text[n] != '\0') {
    if (text[n] < '0' || text[n] > '9') return ApiSetRefuse(ctx, KvdlErrBadCharacters);
    ++n;
  }
  return n == 0 || text[n] != '\0' ? -1 : 1;
}

// The user code, checked by CheckUserCode, into 203 and to where the
// job-control library keeps it: printer data "JCUserCode" (UTF-16 with its
// NUL) when the library can read the attribute for the printer, else the
// library itself.
std::int32_t StoreUserCode(SettingsContext* ctx, const char* code) {
  ApiSetPlan plan(ctx);
  plan.PutText(item::kdmUserCode, code);
  if (plan.Commit() != 1) return -1;
  WCHAR probe[kUserCodeDigits + 2] = {};
  if (JcReadAttributeOnce(ctx->printer, kJcAttributeUserCode, kJcKindText, probe) == 0) {
    ApiWriteJobControl(ctx, kJcAttributeUserCode);
    return 1;
  }
  // 8 digits make 8 UTF-16 characters; the room holds them and the NUL.
  WCHAR wide[kUserCodeDigits + 1] = {};
  const int chars = MultiByteToWideChar(CP_ACP, 0, code, -1, wide, kUserCodeDigits + 1);
  if (chars <= 1) return -1;
  const auto bytes = static_cast<DWORD>(chars * sizeof(WCHAR));
  return PrnSetData(ctx->printer, wide, bytes, REG_SZ, u"JCUserCode") != 0 ? 1 : -1;
}

}  // namespace

std::int32_t ApiSetDriverInfo(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const std::uint32_t selector = U32(record, 4);
  const std::int32_t level = ApiGetCurrentLevel();
  if (selector == kSelUserCode) {
    if (level < kLevelUserCode) return 1;
    if (ApiIsPageControlEnabled(ctx, kUserCodePage, kUserCodeControl, kApiTestHidden) == 0) return -1;
    if (EnvIsUserAdmin() != 1) return ApiSetRefuse(ctx, KvdlErrNeedsAdmin);
    if (CheckUserCode(ctx, record) != 1) return -1;
    return StoreUserCode(ctx, static_cast<const char*>(record) + kInfoTextOffset);
  }
  if (selector == kSelLoadWatermark)
    return level < kLevelSelectors ? 1 : ApiLoadWorkingWatermark(ctx, U32(record, 24));
  if (selector >= kSelFirstFixed && selector <= kSelLastFixed)
    return level < kLevelSelectors ? 1 : ApiSetRefuse(ctx, KvdlErrCannotSetAtLevel);
  if (selector == kSelRidIzedir) {
    if (level < kLevelSelectors) return 1;
    ApiSetPlan plan(ctx);
    plan.Test(item::kdmRidIzedir, U32(record, 24));
    return plan.Commit();
  }
  if (selector == kSelJobTrace) {
    if (level < kLevelJobTrace) return 1;
    const char* trace = ApiSetRecordText(record, kInfoTextOffset, kInfoTextField);
    if (trace == nullptr) {
      const bool ended = std::memchr(static_cast<const char*>(record) + kInfoTextOffset, 0, kInfoTextField) != nullptr;
      return ended ? ApiSetRefuse(ctx, KvdlErrBadCharacters) : -1;
    }
    if (std::strlen(trace) > kJobTraceChars) return -1;
    ApiSetPlan plan(ctx);
    plan.PutText(item::kdmJobTrace, trace);
    return plan.Commit();
  }
  return 1;
}

std::int32_t ApiSetPresetChoice(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  // Version-1 records carry no preset number.
  if (U32(record, 0) < 2) return -1;
  const std::uint32_t number = U32(record, 816);
  const std::int32_t count = PrsGetPresetCount(ctx);
  if (number < 1 || count < 1 || number > static_cast<std::uint32_t>(count)) return -1;
  CtxSetItemValue(ctx, item::kdmPresetNo, number - 1);
  PrsApplyPresetIndex(ctx, static_cast<std::int32_t>(number - 1));
  CtxSaveWorkItemsToIni(ctx);
  return 1;
}

std::int32_t ApiSetAuthenticationMode(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const std::int32_t modes = AskCount(ctx, kCapsAuthentication, CapsAskRules::Dispatch);
  if (modes == 0) return -1;
  // The live rights of the calling thread, never a byte of a DEVMODE.
  if (EnvIsUserAdmin() != 1) return ApiSetRefuse(ctx, KvdlErrNeedsAdmin);
  const std::uint32_t mode = U32(record, 4);
  if (mode > 2 || (mode == 2 && modes < 2)) return -1;
  if (mode == 2) {
    const int key = NetworkKeyKind(record);
    if (key < 0) return ApiSetRefuse(ctx, KvdlErrBadCharacters);
    if (key == 0) return -1;
  }
  SettingsItem* first = CtxFindItem(ctx, item::kdmPrnFuncAuthenticationMode);
  SettingsItem* second = CtxFindItem(ctx, item::kdmPrnFuncAuthenticationSecureMode);
  if (first == nullptr || second == nullptr) return -1;

  // Both modes are stored at once; a failed store puts both settings back
  // and stores again what was already written.
  const std::uint64_t wasMode = CtxGetItemValue(ctx, item::kdmPrnFuncAuthenticationMode);
  const std::uint64_t wasSecure = CtxGetItemValue(ctx, item::kdmPrnFuncAuthenticationSecureMode);
  CtxSetItemValue(ctx, item::kdmPrnFuncAuthenticationMode, mode != 0 ? 1 : 0);
  CtxSetItemValue(ctx, item::kdmPrnFuncAuthenticationSecureMode, mode == 2 ? 1 : 0);
  const auto putBack = [&] {
    CtxSetItemValue(ctx, item::kdmPrnFuncAuthenticationMode, wasMode);
    CtxSetItemValue(ctx, item::kdmPrnFuncAuthenticationSecureMode, wasSecure);
  };
  if (SyncWritePrinterItem(ctx->printer, ctx, first) == 0) {
    putBack();
    return -1;
  }
  if (SyncWritePrinterItem(ctx->printer, ctx, second) == 0) {
    putBack();
    SyncWritePrinterItem(ctx->printer, ctx, first);
    return -1;
  }
  if (mode == 2) {
    // The key goes to the job-control library, which seals it; the secret
    // item is never written anywhere in the clear.
    ApiSetPlan plan(ctx);
    plan.PutText(item::wdmAuthenticationNetworkKey,
                 reinterpret_cast<const char*>(static_cast<const std::uint8_t*>(record) + kNetworkKeyOffset));
    if (plan.Commit() != 1) return -1;
    ApiWriteJobControl(ctx, kJobControlNetworkKey);
  }
  return 1;
}

std::int32_t ApiSetUserMacro(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const std::uint32_t use = U32(record, 28);
  const bool printMacros = AskCount(ctx, kCapsPrintMacros, CapsAskRules::HandlerOnly) != 0;
  const bool balanceMacros = AskCount(ctx, kCapsBalanceMacros, CapsAskRules::HandlerOnly) != 0;
  if (use == 0) {
    const std::uint32_t print = U32(record, 4);
    const std::uint32_t balance = U32(record, 8);
    if (printMacros && !ApiSetValueOk(ctx, item::kdmPrintMacro, print)) return -1;
    if (balanceMacros && !ApiSetValueOk(ctx, item::kdmBalanceMacro, balance)) return -1;
    CtxSetItemValue(ctx, item::kdmUseUserMacro, 0);
    if (printMacros) CtxSetItemValue(ctx, item::kdmPrintMacro, print);
    if (balanceMacros) {
      // The media type's consequences run as the sheet's start would run
      // them, with the user macro on its quality-set value.
      CtxSetItemValue(ctx, item::wdmUIStart, 1);
      CtxSetItemValue(ctx, item::kdmUserPrintMacro, kMacroFromQualitySet);
      for (const ItemNode* n = MdlFirstNode(ctx); n != nullptr; n = MdlNodeNext(n))
        if (MdlNodeItemId(n) == item::kdmMediaType) RuleApply(n, ctx);
      CtxSetItemValue(ctx, item::wdmUIStart, 0);
      CtxSetItemValue(ctx, item::kdmBalanceMacro, balance);
      if (balance == kMacroFromQualitySet) {
        const auto set = static_cast<std::int32_t>(CtxGetItemValue(ctx, item::kdmUserPrintMacro)) -
                         static_cast<std::int32_t>(kMacroFromQualitySet);
        PrsApplyQualityIndex(ctx, set);
      }
    }
    return 1;
  }
  const std::uint32_t macro = U32(record, 12);
  if (!ApiSetValueOk(ctx, item::kdmUserPrintMacro, macro)) return -1;
  if (macro == kSaveQualityMacro) {
    PrsSaveQualityIndex(ctx, kSavedQualitySet);
  } else {
    if (ApiIsItemShown(ctx, item::kdmUserPrintMacro) != 1) return -1;
    PrsApplyQualityIndex(ctx, static_cast<std::int32_t>(macro - kMacroFromQualitySet));
  }
  CtxSetItemValue(ctx, item::kdmUseUserMacro, use);
  CtxSetItemValue(ctx, item::kdmUserPrintMacro, macro);
  if (!printMacros && balanceMacros) CtxSetItemValue(ctx, item::kdmBalanceMacro, kMacroFromQualitySet);
  return 1;
}
