// The set handlers of the small groups: user ID, resolution, colour planes,
// load sharing, index-sheet rotation, inserted-sheet media and page
// separation.
#include "api_set_single.h"

#include <atomic>

#include "api_rules.h"
#include "api_settings_ops.h"
#include "api_text.h"
#include "code64/settings/context/item_ids.h"
#include "kvdlexc.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/public_fields.h"
#include "code64/settings/model/model_caps.h"
#include "code64/settings/model/rule_evaluator.h"

namespace {

constexpr std::uint32_t kMediaIndexSheets = 272;
constexpr std::uint32_t kFunc1PageSeparation = 0x200;
constexpr std::uint32_t kJobControlUserId = 8;

// The user ID's field: offset 12, 8 characters and the NUL.
constexpr std::size_t kUserIdOffset = 12;
constexpr std::size_t kUserIdField = 9;

constexpr int kFormList = 0;
constexpr int kFormCombined = 1;

std::atomic<ApiPaperLimitsCheck> g_paperLimits{ApiRecheckPaperLimits};

}  // namespace

ApiPaperLimitsCheck ApiSetPaperLimitsCheck(ApiPaperLimitsCheck check) {
  return g_paperLimits.exchange(check != nullptr ? check : ApiRecheckPaperLimits);
}

std::int32_t ApiJudgePaperLimits(SettingsContext* ctx) { return g_paperLimits.load()(ctx); }

std::int32_t ApiSetUserId(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  // A text that fills the field without a NUL is refused, never read on
  // into the next field.
  const char* text = ApiSetRecordText(record, kUserIdOffset, kUserIdField);
  if (text == nullptr) return -1;
  if (text[0] == 0) {
    // Jobs that need a user ID (print methods 1 and 2) cannot go without one.
    const std::uint64_t method = CtxGetItemValue(ctx, item::kdmPrnMethod);
    if (method == 1 || method == 2) return -1;
  } else if (ApiIsAlnum(text) != 1) {
    return -1;
  }
  ApiSetPlan plan(ctx);
  plan.PutText(item::kdmUserID, text);
  if (plan.Commit() != 1) return -1;
  ApiWriteJobControl(ctx, kJobControlUserId);
  return 1;
}

std::int32_t ApiSetResolution(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const int form = ApiGetResolutionForm(ctx);
  ApiSetPlan plan(ctx);
  if (form == kFormList) {
    const ResolutionRow* row = MdlFindResolutionByCode(static_cast<std::uint32_t>(SetRecS16(record, 4)));
    if (row == nullptr) return ApiSetRefuse(ctx, KvdlErrGeneral);
    plan.Test(item::kdmDstResolutionW, row->xDpi);
    if (plan.Commit() != 1) return -1;
  } else if (form == kFormCombined) {
    plan.Test(item::kdmDstResolutionBoth, SetRecU32(record, 4));
    if (plan.Commit() != 1) return -1;
    // The combined setting's consequences set the width and height; the
    // work prompt tells them that the change comes from outside the dialog.
    CtxSetItemValue(ctx, item::wdmCtrlWorkPrompt, 1);
    RuleApply(ApiGetEffectiveNode(item::kdmDstResolutionBoth, ctx), ctx);
    CtxSetItemValue(ctx, item::wdmCtrlWorkPrompt, 0);
  } else {
    return ApiSetRefuse(ctx, KvdlErrGeneral);
  }
  DmUpdateDstGeometry(ctx->block, ctx);
  return 1;
}

std::int32_t ApiSetPlanes(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  constexpr std::uint16_t kPlanes[] = {144, 145, 146, 147};  // cyan, magenta, yellow, black
  ApiSetPlan plan(ctx);
  bool any = false;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::uint32_t on = SetRecU32(record, 4 + 4 * i);
    any = any || on != 0;
    plan.Test(kPlanes[i], on);
  }
  if (!any) return -1;
  return plan.Commit();
}

std::int32_t ApiSetLoadShare(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const auto apiValue = static_cast<std::int32_t>(SetRecU32(record, 4));
  const ApiTables* t = ApiTablesInUse();
  const LoadShareValueRow* found = nullptr;
  for (int i = 0; i < t->loadShareCount && found == nullptr; ++i) {
    const LoadShareValueRow& row = t->loadShare[i];
    if (row.apiValue == apiValue && row.offered.load(std::memory_order_acquire) != 0) found = &row;
  }
  if (found == nullptr) return -1;
  const std::uint64_t previous = CtxGetItemValue(ctx, item::kdmLoadShare);
  CtxSetItemValue(ctx, item::kdmLoadShare, static_cast<std::uint32_t>(found->storedValue));
  if (ApiJudgePaperLimits(ctx) != 0) {
    CtxSetItemValue(ctx, item::kdmLoadShare, previous);
    return ApiSetRefuse(ctx, KvdlErrConflict);
  }
  return 1;
}

std::int32_t ApiSetIndexRotation(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const std::uint32_t value = SetRecU32(record, 4);
  if (value > 2) return -1;
  if (CtxGetItemValue(ctx, item::kdmMediaType) != kMediaIndexSheets) return ApiSetRefuse(ctx, KvdlErrConflict);
  // 0: no rotation; 1: rotated; 2: rotated and shifted.
  ApiSetPlan plan(ctx);
  plan.Put(item::kdmExtOutputIndexRotation, value != 0 ? 1 : 0);
  plan.Put(item::kdmExtOutputShiftPrint, value == 2 ? 1 : 0);
  return plan.Commit();
}

std::int32_t ApiSetInsertMedia(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  // Covers, back covers, inserted pages, chapter sheets and reverse covers
  // take the one media type; the front cover's setting is the one tested.
  constexpr std::uint16_t kAlso[] = {405, 406, 407, 409};
  const std::uint32_t media = SetRecU32(record, 4);
  ApiSetPlan plan(ctx);
  plan.Test(404, media);
  for (std::uint16_t setting : kAlso) plan.Put(setting, media);
  return plan.Commit();
}

std::int32_t ApiSetPageSeparation(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  if ((ApiGetFunc1Flags(ctx) & kFunc1PageSeparation) == 0) return -1;
  const std::uint32_t value = SetRecU32(record, 4);
  if (value > 1) return -1;
  ApiSetPlan plan(ctx);
  plan.Put(item::kdmFunc2SelectPageSeparation, value);
  return plan.Commit();
}
