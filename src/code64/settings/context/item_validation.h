// Checks of item values coming from outside against the printer model, the
// repair of invalid values, and the validators of the public DEVMODE fields
// with their fixed fallbacks for fields the model does not describe.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

struct ItemNode;

// Answers of the checks and tests.
enum CtxCheckResult : int {
  CtxCheckNotValid = 0,  // tests only
  CtxCheckValid = 1,     // valid, or repaired by a check
  CtxCheckNoSymbol = 2,  // no such item, or the item has no symbol number
  CtxCheckNoNode = 3,    // no model node, or a node of unknown type
};

// Merge-flag bits of the work area read by the repairs.
inline constexpr std::uint32_t kMergeKeepDisabled = 0x80000;
inline constexpr std::uint32_t kMergeClampToRange = 0x40000000;

// Check with the full verdict and repair an invalid value (reset to the
// model default, clamp, or keep a disabled value as the merge flags say).
int CtxValidateItemValue(std::int16_t itemId, std::uint32_t value, SettingsContext* ctx);
// The same for an item already found (CtxFindItem of itemId) with the node
// MdlFindItemNode gives for it; the node is not read when the item is null
// or has no symbol.
int CtxValidateFoundItemValue(SettingsItem* item, const ItemNode* node, std::int16_t itemId, std::uint32_t value,
                              SettingsContext* ctx);
// 1 when the verdict is allowed or hidden, else 0; changes nothing.
int CtxTestItemValue(std::int16_t itemId, std::uint32_t value, SettingsContext* ctx);
// The same pair with the choice test (no hidden test).
int CtxValidateItemChoice(std::int16_t itemId, std::uint32_t value, SettingsContext* ctx);
int CtxTestItemChoice(std::int16_t itemId, std::uint32_t value, SettingsContext* ctx);
// kdmScaleH and kdmScaleV go to the nearer end of their model range; every
// other case takes the model default.
void CtxClampScaleItem(SettingsContext* ctx, SettingsItem* item, std::uint16_t itemId, std::uint32_t value);

// kdmPresetNo keeps the preset numbers 0 to 127 and any value whose low
// byte is 255 (no preset).
bool CtxIsPresetNumberKept(std::uint32_t number);

// Public-field validators: the model's answer, else the fixed fallback.
int DmIsValidDefaultSource(std::uint32_t value, SettingsContext* ctx);
int DmIsValidOrientation(std::uint32_t value, SettingsContext* ctx);  // may repair dmOrientation
int DmIsModelPaperSize(std::uint32_t value, SettingsContext* ctx);
int DmIsValidPrintQuality(std::uint32_t value, SettingsContext* ctx);
int DmIsValidDuplex(std::uint32_t value, SettingsContext* ctx);
int DmIsValidColor(std::uint32_t value, SettingsContext* ctx);
int DmIsValidTTOption(std::uint32_t value, SettingsContext* ctx);
int DmIsValidIcmMethod(std::uint32_t value, SettingsContext* ctx);
int DmIsValidIcmIntent(std::uint32_t value, SettingsContext* ctx);
int DmIsValidMediaType(std::uint32_t value, SettingsContext* ctx);
int DmIsValidDitherType(std::uint32_t value, SettingsContext* ctx);

// The fixed fallbacks alone.
int DmIsValidTrayFallback(std::uint32_t value);
int DmIsValidOrientFallback(std::uint32_t value);
int DmIsValidPaperFallback(std::uint32_t value);
int DmIsValidQualityFallback(std::uint32_t value);
int DmIsValidDuplexFallback(std::uint32_t value);
int DmIsValidColorFallback(std::uint32_t value);
int DmIsValidTTFallback(std::uint32_t value);
int DmIsValidIcmMethodFallback(std::uint32_t value);
int DmIsValidIcmIntentFallback(std::uint32_t value);
int DmIsValidMediaFallback(std::uint32_t value);
int DmIsValidDitherFallback(std::uint32_t value);

// Paper-code tests.
int DmIsFreeSizeSlotCode(std::uint32_t value);
int DmIsSameSizeOutPaper(std::uint32_t value);
int DmIsCustomPaperCode(std::uint32_t value);
int DmIsResolutionConstant(std::int32_t value);
int DmAcceptAnyValue(std::uint32_t value);
// The custom-size slot (0 to 9) of dmPaperSize or kdmOutPaperSize, else -1.
std::int32_t CtxGetPaperFreeSizeSlot(SettingsContext* ctx);
std::int32_t CtxGetOutPaperFreeSizeSlot(SettingsContext* ctx);
