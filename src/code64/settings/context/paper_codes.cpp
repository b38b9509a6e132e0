// Output and fit paper codes and the geometry a paper change implies.
#include "code64/settings/context/paper_codes.h"

#include <algorithm>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/context/units.h"

namespace {

// Bit of kdmFrontFunc; while it is clear, CtxIsExtA4FitActive answers 0 whatever the other items
// hold.
constexpr std::uint32_t kFrontFuncExtOutput = 0x8;

// The signed result lets item values compare directly with the signed PaperCode constants.
std::int32_t Value(SettingsContext* ctx, std::uint16_t id) { return static_cast<std::int32_t>(CtxGetItemValue(ctx, id)); }

// Both ends are inclusive, 1025 to 1028; kPaperOutSameAsSource (1024) is not a fit code, so
// callers handle it separately.
bool IsFitCode(std::int32_t code) { return code >= kPaperOutFitFirst && code <= kPaperOutFitLast; }

// kdmFuncSelectScale set with a scale type other than fit (2).
bool UserScaleChosen(SettingsContext* ctx) {
  return Value(ctx, item::kdmFuncSelectScale) != 0 && Value(ctx, item::kdmScaleType) != 2;
}

}  // namespace

int CtxUsesLetterPapers(SettingsContext* ctx) {
  int r = Value(ctx, item::kdmDriverType) != 0 && Value(ctx, item::kdmLocaleID) != 0 ? 1 : 0;
  // A kdmHiddenFunc16 of exactly 1 inverts the choice: driver type 1 with locale 0 gives 0, which
  // then becomes 1.
  return Value(ctx, item::kdmHiddenFunc16) == 1 ? !r : r;
}

std::int32_t CtxGetFitPaperCode(SettingsContext* ctx) {
  // Without a module to answer, the class stays 0: the larger paper.
  UcfFitPaperClassEvent sizeClass{0};
  SeamSendEvent(ctx, UcfEvFitPaperClass, &sizeClass);
  bool letter = CtxUsesLetterPapers(ctx) != 0;
  // Only an answer of 1 selects the smaller paper; any other value falls through to Tabloid or A3.
  if (sizeClass.answer == 1) return letter ? kPaperLetter : kPaperA4;
  return letter ? kPaperTabloid : kPaperA3;
}

int CtxIsExtA4FitActive(SettingsContext* ctx) {
  if ((Value(ctx, item::kdmFrontFunc) & kFrontFuncExtOutput) == 0 || Value(ctx, item::kdmExtOutput2A4Fit) == 0) return 0;
  std::int32_t out = Value(ctx, item::kdmOutPaperSize);
  // Same-as-source passes here along with the fit codes (1024 to 1028); an explicit paper such as
  // 9 ends the check.
  if (out < kPaperOutSameAsSource || out > kPaperOutFitLast) return 0;
  std::int32_t method = Value(ctx, item::kdmPrnMethod);
  if (method == 5 || method == 7 || UserScaleChosen(ctx)) return 0;
  std::int32_t paper = Value(ctx, item::dmPaperSize);
  // A source already on the fit paper needs no fitting.
  if ((CtxGetFitPaperCode(ctx) & 0xFFFF) == paper) return 0;
  return CtxIsPaperInClassList(ctx, paper);
}

std::int32_t CtxGetOutputPaperCode(SettingsContext* ctx) {
  std::int32_t out = Value(ctx, item::kdmOutPaperSize);
  if (out == kPaperOutSameAsSource) {
    return CtxIsExtA4FitActive(ctx) ? CtxGetFitPaperCode(ctx) : Value(ctx, item::dmPaperSize);
  }
  // Fit codes are choices rather than papers, so they are resolved here; any other code is
  // returned as stored.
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
      ops.dmSetSrcPaperOriented(Value(ctx, item::dmPaperSize), item::dmPaperSize, ctx, ctx->block);
      std::int32_t out = Value(ctx, item::kdmOutPaperSize);
      bool fit = IsFitCode(out);
      // Only fit codes are resolved; same-as-source goes to the call as 1024.
      std::int32_t dst = fit ? CtxGetFitPaperCode(ctx) : out;
      ops.dmSetDstPaperOriented(dst, item::kdmOutPaperSize, ctx, ctx->block);
      if (fit || (Value(ctx, item::kdmFuncSelectScale) == 1 && Value(ctx, item::kdmScaleType) == 2)) {
        // A zero source size has no fit scale: the scales stay at 100 rather
        // than taking the -1 of a division by zero.
        std::int32_t srcW = Value(ctx, item::kdmSrcPaperWidthDot);
        std::int32_t srcL = Value(ctx, item::kdmSrcPaperLengthDot);
        std::int32_t s = 100;
        if (srcW != 0 && srcL != 0) {
          // The smaller ratio keeps both dimensions on the paper: 4000 x 6000 dots onto 2000 x
          // 4200 gives 50 and 70, so both scales become 50.
          s = std::min(UnitMulDiv(Value(ctx, item::kdmDstPaperWidthDot), 100, srcW),
                       UnitMulDiv(Value(ctx, item::kdmDstPaperLengthDot), 100, srcL));
        }
        CtxSetItemValue(ctx, item::kdmScaleH, static_cast<std::uint32_t>(s));
        CtxSetItemValue(ctx, item::kdmScaleV, static_cast<std::uint32_t>(s));
      } else if (out == kPaperOutSameAsSource && !UserScaleChosen(ctx)) {
        CtxSetItemValue(ctx, item::kdmScaleH, 100);
        CtxSetItemValue(ctx, item::kdmScaleV, 100);
      }
      break;
    }
    case PaperChange::LoadSourceSlot:
    case PaperChange::LoadOutputSlot: {
      // Kind 3 reads the source paper, kind 4 the output paper.
      std::int32_t paper = Value(ctx, kind == 3 ? item::dmPaperSize : item::kdmOutPaperSize);
      // The code becomes a zero-based slot, so 386 loads slot 2; the current custom sizes 256 and
      // 448 lie outside the range and load nothing.
      if (paper >= kPaperFreeSizeSlot1 && paper <= kPaperFreeSizeSlot10 && ops.prsLoadFreeSize != nullptr) {
        ops.prsLoadFreeSize(ctx, paper - kPaperFreeSizeSlot1);
      }
      break;
    }
  }
}
