#include "code64/settings/model/page_fit.h"

#include <algorithm>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/paper_codes.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/model/model_caps.h"
#include "code64/settings/model/model_paper.h"

namespace {

// dmFields bits of a user-defined paper length and width.
constexpr std::uint64_t kFieldsPaperLengthWidth = 0x4 | 0x8;
// The fit scale type, the poster N-up kind and its 2-sheet type (types
// above it enlarge by type - 32768).
constexpr std::uint64_t kScaleTypeFit = 2, kScaleTypeSame = 1;
constexpr std::uint64_t kNupKindPoster = 9;
constexpr std::uint16_t kPosterBase = 32768;
// Load-share values up to this one print on one engine.
constexpr std::uint64_t kLoadShareSingle = 2;

std::uint64_t Value(SettingsContext* ctx, std::uint16_t id) { return CtxGetItemValue(ctx, id); }
std::int32_t Signed32(SettingsContext* ctx, std::uint16_t id) { return static_cast<std::int32_t>(Value(ctx, id)); }

bool BothWithin(SettingsContext* ctx, std::uint16_t widthItem, std::uint16_t lengthItem, std::int64_t limit) {
  return static_cast<std::uint32_t>(Value(ctx, widthItem)) <= limit &&
         static_cast<std::uint32_t>(Value(ctx, lengthItem)) <= limit;
}

std::uint16_t ResolutionItem(FitSide side) {
  return side == FitSide::Source ? item::dmPrintQuality : item::kdmDstResolutionW;
}

// The resolution items from the side's resolution, the source paper (the
// user-defined size when the DEVMODE gave one) and the output paper.
void RecomputeGeometry(SettingsContext* ctx, FitSide side) {
  const SettingsSeams& seams = CtxSeams();
  BYTE* block = ctx->block;
  auto sync = side == FitSide::Source ? seams.dmSyncResolutionFromQuality : seams.dmSyncResolutionFromDst;
  if (sync != nullptr) sync(block, ctx);
  const bool customArea = side == FitSide::Source &&
                          (Value(ctx, item::dmFields) & kFieldsPaperLengthWidth) == kFieldsPaperLengthWidth;
  if (customArea) {
    if (seams.dmSetCustomPaperArea != nullptr) seams.dmSetCustomPaperArea(block, ctx);
  } else if (seams.dmSetSrcPaper != nullptr) {
    seams.dmSetSrcPaper(Signed32(ctx, item::dmPaperSize), item::dmPaperSize, ctx, block);
  }
  if (seams.dmSetDstPaper != nullptr) {
    seams.dmSetDstPaper(Signed32(ctx, item::kdmOutPaperSize), item::kdmOutPaperSize, ctx, block);
  }
}

bool PageFits(SettingsContext* ctx) {
  if (static_cast<std::int16_t>(Value(ctx, item::dmPrintQuality)) <= kFitThresholdDpi) return true;
  const std::uint64_t loadShare = Value(ctx, item::kdmLoadShare) & 0xFF;
  if (loadShare <= kLoadShareSingle) {
    return Value(ctx, item::kdmOutPaperSize) == kPaperOutSameAsSource ? JudgeSrcPageWithinWideLimit(ctx) != 0
                                                               : JudgeDstPageWithinWideLimit(ctx) != 0;
  }
  return JudgeDstPageWithinLimit(ctx) != 0 && JudgeScaledPageWithinLimit(ctx) != 0;
}

// The first resolution the paper has a printable area at, with the fallback
// tried before the model's offered resolutions; 0 when none has one. Item 38
// is left as it was.
std::uint16_t ResolutionWithArea(SettingsContext* ctx) {
  // The model's resolution list holds a handful of rows; more are not tried.
  constexpr std::int32_t kMaxTried = 16;
  std::int32_t pairs[2 * kMaxTried] = {};
  const std::int32_t listed = MdlListResolutions(ctx, pairs, kMaxTried, MdlResolutionMode::Pairs);
  const std::uint64_t kept = Value(ctx, item::kdmDstResolutionW);
  std::uint16_t found = 0;
  for (std::int32_t i = -1; i < std::min(listed, kMaxTried) && found == 0; ++i) {
    const std::int32_t dpi = i < 0 ? kFitFallbackDpi : pairs[2 * i];
    if (dpi <= 0 || static_cast<std::uint64_t>(dpi) == kept) continue;
    CtxSetItemValue(ctx, item::kdmDstResolutionW, static_cast<std::uint64_t>(dpi));
    if (MdlPaperHasAreaAtResolution(ctx) != 0) found = static_cast<std::uint16_t>(dpi);
  }
  CtxSetItemValue(ctx, item::kdmDstResolutionW, kept);
  return found;
}

}  // namespace

std::uint16_t JudgeFitPage(SettingsContext* ctx, FitSide side, FitCompare mode) {
  if (ctx == nullptr) return 0;
  const std::uint16_t resolutionItem = ResolutionItem(side);
  // A resolution lock puts the locked resolution into the side's item; a
  // lock code the resolution table does not know locks nothing.
  const ResolutionRow* lock = CtxIsResolutionLocked(ctx) != 0
                                  ? MdlFindResolutionByCode(static_cast<std::uint32_t>(Value(ctx, item::kdmLockDstResolutionBoth)))
                                  : nullptr;
  std::int32_t old = 0;
  if (lock != nullptr) {
    old = static_cast<std::int16_t>(Value(ctx, resolutionItem));
    CtxSetItemValue(ctx, resolutionItem, lock->xDpi);
  }
  if (side == FitSide::Source) {
    if (const int quality = CtxGetQualityOverride()) return static_cast<std::uint16_t>(quality);
  }
  RecomputeGeometry(ctx, side);
  std::uint16_t r = PageFits(ctx) ? 0 : kFitFallbackDpi;
  // A model paper without a printable area at the resolution is refused it:
  // its page would take another resolution's numbers.
  if (r == 0 && MdlPaperHasAreaAtResolution(ctx) == 0) r = ResolutionWithArea(ctx);
  // Under the lock nothing changes when the old resolution already is the
  // answer (or at most it); a lock below the fallback is the fallback.
  if (lock != nullptr) {
    const bool keep = mode == FitCompare::AtMost ? old <= r : old == r;
    if (keep) {
      r = 0;
    } else if (lock->xDpi < r) {
      r = lock->xDpi;
    }
  }
  return r;
}

std::uint16_t JudgeFitPageResolution(SettingsContext* ctx, int side) {
  return JudgeFitPage(ctx, side == 0 ? FitSide::Source : FitSide::Destination, FitCompare::Equal);
}

std::uint16_t JudgeFitPageResolutionAtMost(SettingsContext* ctx, int side) {
  return JudgeFitPage(ctx, side == 0 ? FitSide::Source : FitSide::Destination, FitCompare::AtMost);
}

std::int32_t JudgeResolutionOverCheck(SettingsContext* ctx) {
  return JudgeFitPageResolutionAtMost(ctx, 1) == 0 ? 1 : 0;
}

int JudgeDstPageWithinLimit(SettingsContext* ctx) {
  return BothWithin(ctx, item::kdmDstPaperWidthDot, item::kdmDstPaperLengthDot, kFitStrictLimit) ? 1 : 0;
}

int JudgeDstPageWithinWideLimit(SettingsContext* ctx) {
  return BothWithin(ctx, item::kdmDstPaperWidthDot, item::kdmDstPaperLengthDot, kFitWideLimit) ? 1 : 0;
}

int JudgeSrcPageWithinWideLimit(SettingsContext* ctx) {
  return BothWithin(ctx, item::kdmSrcPaperWidthDot, item::kdmSrcPaperLengthDot, kFitWideLimit) ? 1 : 0;
}

int JudgeScaledPageWithinLimit(SettingsContext* ctx) {
  // Signed sizes; every product in 64 bits, divisions truncating toward 0.
  std::int64_t w = Signed32(ctx, item::kdmSrcPaperWidthDot);
  std::int64_t l = Signed32(ctx, item::kdmSrcPaperLengthDot);
  const std::uint64_t scaleType = Value(ctx, item::kdmScaleType);
  if (Value(ctx, item::kdmFuncSelectScale) != 0 && scaleType != kScaleTypeFit) {
    const std::int64_t h = static_cast<std::int16_t>(Value(ctx, item::kdmScaleH));
    const std::int64_t v = scaleType == kScaleTypeSame ? h : static_cast<std::int16_t>(Value(ctx, item::kdmScaleV));
    w = w * h / 100;
    l = l * v / 100;
  } else if (Value(ctx, item::kdmFuncSelectNup) != 0 && Value(ctx, item::kdmNUPPOSTKind) == kNupKindPoster) {
    const auto n = static_cast<std::uint16_t>(Value(ctx, item::kdmNUPType));
    if (n == kPosterBase + 1) {
      (w < l ? w : l) *= 2;
    } else if (n > kPosterBase + 1) {
      w *= n - kPosterBase;
      l *= n - kPosterBase;
    }
  }
  return w <= kFitStrictLimit && l <= kFitStrictLimit ? 1 : 0;
}
