// Output and fit paper codes and the geometry a paper change implies.
#include "code64/settings/context/paper_codes.h"

#include <algorithm>

#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/context/units.h"

namespace {

enum : std::uint16_t {
  kItemPaperSize = 8,
  kItemSrcPaperLengthDot = 40,
  kItemSrcPaperWidthDot = 41,
  kItemOutPaperSize = 46,
  kItemDstPaperLengthDot = 47,
  kItemDstPaperWidthDot = 48,
  kItemFuncSelectScale = 55,
  kItemLocaleId = 172,
  kItemPrnMethod = 209,
  kItemDriverType = 242,
  kItemFrontFunc = 348,
  kItemHiddenFunc16 = 365,
  kItemExtOutput2A4Fit = 383,
};

constexpr std::uint32_t kFrontFuncExtOutput = 0x8;

std::int32_t Value(SettingsContext* ctx, std::uint16_t id) { return static_cast<std::int32_t>(CtxGetItemValue(ctx, id)); }

bool IsFitCode(std::int32_t code) { return code >= kPaperOutFitFirst && code <= kPaperOutFitLast; }

// kdmFuncSelectScale set with a scale type other than fit (2).
bool UserScaleChosen(SettingsContext* ctx) {
  return Value(ctx, kItemFuncSelectScale) != 0 && Value(ctx, kItemScaleType) != 2;
}

}  // namespace

int CtxUsesLetterPapers(SettingsContext* ctx) {
  int r = Value(ctx, kItemDriverType) != 0 && Value(ctx, kItemLocaleId) != 0 ? 1 : 0;
  return Value(ctx, kItemHiddenFunc16) == 1 ? !r : r;
}

std::int32_t CtxGetFitPaperCode(SettingsContext* ctx) {
  // Without a module to answer, the class stays 0: the larger paper.
  UcfFitPaperClassEvent sizeClass{0};
  SeamSendEvent(ctx, UcfEvFitPaperClass, &sizeClass);
  bool letter = CtxUsesLetterPapers(ctx) != 0;
  if (sizeClass.answer == 1) return letter ? kPaperLetter : kPaperA4;
  return letter ? kPaperTabloid : kPaperA3;
}

int CtxIsExtA4FitActive(SettingsContext* ctx) {
  if ((Value(ctx, kItemFrontFunc) & kFrontFuncExtOutput) == 0 || Value(ctx, kItemExtOutput2A4Fit) == 0) return 0;
  std::int32_t out = Value(ctx, kItemOutPaperSize);
  if (out < kPaperOutSameAsSource || out > kPaperOutFitLast) return 0;
  std::int32_t method = Value(ctx, kItemPrnMethod);
  if (method == 5 || method == 7 || UserScaleChosen(ctx)) return 0;
  std::int32_t paper = Value(ctx, kItemPaperSize);
  if ((CtxGetFitPaperCode(ctx) & 0xFFFF) == paper) return 0;
  return CtxIsPaperInClassList(ctx, paper);
}

std::int32_t CtxGetOutputPaperCode(SettingsContext* ctx) {
  std::int32_t out = Value(ctx, kItemOutPaperSize);
  if (out == kPaperOutSameAsSource) {
    return CtxIsExtA4FitActive(ctx) ? CtxGetFitPaperCode(ctx) : Value(ctx, kItemPaperSize);
  }
  if (IsFitCode(out)) return CtxGetFitPaperCode(ctx);
  return out;
}

void CtxApplyPaperChange(SettingsContext* ctx, int kind) {
  const SettingsSeams& ops = CtxSeams();
  switch (static_cast<PaperChange>(kind)) {
    case PaperChange::PaperSetting: {
      // The scales follow the paper sizes those calls store: without them the
      // size items are stale and nothing is changed.
      if (ops.dmSetSrcPaperOriented == nullptr || ops.dmSetDstPaperOriented == nullptr) break;
      ops.dmSetSrcPaperOriented(Value(ctx, kItemPaperSize), kItemPaperSize, ctx, ctx->block);
      std::int32_t out = Value(ctx, kItemOutPaperSize);
      bool fit = IsFitCode(out);
      std::int32_t dst = fit ? CtxGetFitPaperCode(ctx) : out;
      ops.dmSetDstPaperOriented(dst, kItemOutPaperSize, ctx, ctx->block);
      if (fit || (Value(ctx, kItemFuncSelectScale) == 1 && Value(ctx, kItemScaleType) == 2)) {
        // A zero source size has no fit scale: the scales stay at 100 rather
        // than taking the -1 of a division by zero.
        std::int32_t srcW = Value(ctx, kItemSrcPaperWidthDot);
        std::int32_t srcL = Value(ctx, kItemSrcPaperLengthDot);
        std::int32_t s = 100;
        if (srcW != 0 && srcL != 0) {
          s = std::min(UnitMulDiv(Value(ctx, kItemDstPaperWidthDot), 100, srcW),
                       UnitMulDiv(Value(ctx, kItemDstPaperLengthDot), 100, srcL));
        }
        CtxSetItemValue(ctx, kItemScaleH, static_cast<std::uint32_t>(s));
        CtxSetItemValue(ctx, kItemScaleV, static_cast<std::uint32_t>(s));
      } else if (out == kPaperOutSameAsSource && !UserScaleChosen(ctx)) {
        CtxSetItemValue(ctx, kItemScaleH, 100);
        CtxSetItemValue(ctx, kItemScaleV, 100);
      }
      break;
    }
    case PaperChange::LoadSourceSlot:
    case PaperChange::LoadOutputSlot: {
      std::int32_t paper = Value(ctx, kind == 3 ? kItemPaperSize : kItemOutPaperSize);
      if (paper >= kPaperFreeSizeSlot1 && paper <= kPaperFreeSizeSlot10 && ops.prsLoadFreeSize != nullptr) {
        ops.prsLoadFreeSize(ctx, paper - kPaperFreeSizeSlot1);
      }
      break;
    }
  }
}
