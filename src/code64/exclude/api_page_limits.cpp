// The paper and page-limit checks of the settings API.
#include "api_page_limits.h"

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/page_geometry.h"
#include "code64/settings/jobsettings/public_fields.h"
#include "code64/settings/model/computed_items.h"
#include "code64/settings/model/page_fit.h"
#include "platform/win32.h"

namespace {

// Judges the current paper and page against the model's limits. Both entry points answer 0 for a
// null context or block, then run RecomputeGeometry on the context's block before they ask a Judge
// function, so the verdict rests on the present settings and not on geometry left from an earlier
// change.
enum ApiLimitItem : std::uint16_t {
  kItemPaperOutOfLimits = 863,
};

// The page geometry of the current settings, as the limit checks read it.
void RecomputeGeometry(SettingsContext* ctx) {
  BYTE* block = ctx->block;
  DmUpdateDstGeometry(block, ctx);
  const auto* dm = reinterpret_cast<const DEVMODEW*>(block);
  // Both bits must be set to count as custom paper; with DM_PAPERWIDTH alone the dmPaperSize
  // branch runs.
  if ((dm->dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) == (DM_PAPERLENGTH | DM_PAPERWIDTH)) {
    DmSetCustomPaperArea(block, ctx);
  } else {
    DmSetSrcPaper(static_cast<std::int32_t>(CtxGetItemValue(ctx, item::dmPaperSize)), item::dmPaperSize, ctx, block);
  }
  DmSetDstPaper(static_cast<std::int32_t>(CtxGetItemValue(ctx, item::kdmOutPaperSize)), item::kdmOutPaperSize, ctx,
                block);
}

}  // namespace

int ApiIsPageWithinLimits(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->block == nullptr) return 0;
  RecomputeGeometry(ctx);
  // Stands after the recomputation, so the geometry is refreshed even when this resolution skips
  // both judgements.
  if (CtxGetItemValue(ctx, item::dmPrintQuality) == static_cast<std::uint64_t>(kFitThresholdDpi)) return 1;
  return JudgeDstPageWithinLimit(ctx) != 0 && JudgeScaledPageWithinLimit(ctx) != 0 ? 1 : 0;
}

std::int32_t ApiRecheckPaperLimits(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->block == nullptr) return 0;
  RecomputeGeometry(ctx);
  return JudgeComputedItem(ctx, kItemPaperOutOfLimits);
}
