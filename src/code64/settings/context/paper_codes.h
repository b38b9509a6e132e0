// Paper codes that follow from the output-paper settings (fit to paper).
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Paper codes of the output-paper choices and the custom sizes.
enum PaperCode : std::int32_t {
  kPaperLetter = 1,
  kPaperTabloid = 3,
  kPaperA3 = 8,
  kPaperA4 = 9,
  kPaperCustom = 256,         // the custom size of kdmPaperFreeSizeWidth to ...Orient
  kPaperFreeSizeSlot1 = 384,  // custom-size slots 1 to 10: 384 to 393
  kPaperFreeSizeSlot10 = 393,
  kPaperPrintCustom = 448,    // the custom size of kdmPrintFreeSizeWidth to ...Orient
  kPaperFreeSizeOther = 449,  // a free size with no items of its own
  kPaperOutSameAsSource = 1024,  // output paper: same size as the source
  kPaperOutFitFirst = 1025,      // 1025 to 1028: fit to a standard paper
  kPaperOutFitLast = 1028,
};

// The paper code of each custom-size slot: slots 0 to 9 the user's sizes,
// 10 the current custom paper, 11 the current custom print paper.
inline constexpr std::int32_t kFreeSizeSlotCodes[kFreeSizeSlotCount] = {
    384, 385, 386, 387, 388, 389, 390, 391, 392, 393, kPaperCustom, kPaperPrintCustom};

// Kinds of CtxApplyPaperChange.
enum class PaperChange : int { PaperSetting = 1, LoadSourceSlot = 3, LoadOutputSlot = 4 };

// Letter papers (rather than ISO) apply.
int CtxUsesLetterPapers(SettingsContext* ctx);
// The standard paper an output is fitted to (low 16 bits).
std::int32_t CtxGetFitPaperCode(SettingsContext* ctx);
// Fit to A4 of an extension output (0 in this build: no paper is in the class list).
int CtxIsExtA4FitActive(SettingsContext* ctx);
// The paper the job is printed on.
std::int32_t CtxGetOutputPaperCode(SettingsContext* ctx);
// Recomputes what a change of the paper settings implies (kinds above); kind
// 1 changes nothing while the paper-size calls of the DEVMODE layer are absent.
void CtxApplyPaperChange(SettingsContext* ctx, int kind);
