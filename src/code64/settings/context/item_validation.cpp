// Model-based checks of item values and the public-field validators.
#include "code64/settings/context/item_validation.h"

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/paper_codes.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/model/model_paper.h"
#include "code64/settings/model/model_readers.h"

namespace {

// kdmPresetNo's value ids: 119 to 134 the presets 0 to 15, 118 none.
constexpr std::uint32_t kPresetIdNone = 118, kPresetIdFirst = 119, kPresetIdLast = 134;
// CtxIsPresetNumberKept compares only the low byte with this number, so 0xFFFF counts as no preset
// just as 255 does.
constexpr std::uint32_t kPresetNone = 255;

// What the model can say about an item: its record and node, or why not.
struct Subject {
  // Any other result is returned to the caller as it stands, before a verdict is asked or a repair
  // made.
  int result;  // CtxCheckValid when the model can judge
  SettingsItem* item;
  const ItemNode* node;
};

// The job settings' verdicts and reset through their seams: without them
// every value is allowed and nothing is reset.
int CheckValue(SettingsItem* item, std::uint16_t itemId, std::uint32_t value, SettingsContext* ctx,
               const ItemNode* node) {
  // Without the seam the answer is DmVerdictAllowed, so a missing check never leads to a repair.
  auto check = CtxSeams().dmCheckItemValue;
  return check != nullptr ? check(item, itemId, value, ctx, node) : DmVerdictAllowed;
}
bool IsValueAllowed(SettingsItem* item, std::uint16_t itemId, std::uint32_t value, SettingsContext* ctx) {
  auto allowed = CtxSeams().dmIsValueAllowed;
  return allowed == nullptr || allowed(item, itemId, value, ctx) != 0;
}
void ResetToDefault(SettingsContext* ctx, SettingsItem* item) {
  if (auto reset = CtxSeams().dmResetItemToDefault; reset != nullptr) reset(ctx, item);
}

// No item or no symbol: 2; no node, or a node of unknown type: 3.
bool HasSymbol(const SettingsItem* item) { return item != nullptr && item->symbol != 0; }
Subject SubjectOf(SettingsItem* item, const ItemNode* node) {
  if (!HasSymbol(item)) return {CtxCheckNoSymbol, item, nullptr};
  // The unknown type is tested as a bit of the kind word, not by equality, so it is found beside
  // other bits too.
  if (node == nullptr || (MdlNodeKind(node) & KindWord(ModelKind::TypeUnknown)) != 0) {
    return {CtxCheckNoNode, item, node};
  }
  return {CtxCheckValid, item, node};
}
Subject FindSubject(std::int16_t itemId, SettingsContext* ctx) {
  // The public functions take signed ids, while the lookups and the item constants work with 16
  // unsigned bits; the cast turns -1 into 65535 rather than a huge number.
  const auto id = static_cast<std::uint16_t>(itemId);
  SettingsItem* item = CtxFindItem(ctx, id);
  // The model is asked only for an item with a symbol; for the others SubjectOf answers before it
  // looks at the node.
  return SubjectOf(item, HasSymbol(item) ? MdlFindItemNode(id, ctx) : nullptr);
}

// kdmPresetNo after a refused value: a value id becomes its preset number,
// which stays when it is a preset or none; anything else becomes 0.
void RepairPresetNumber(SettingsContext* ctx, SettingsItem* item, std::uint32_t value) {
  // The number serves the test below and is not written itself. Value 120 gives 1 and 118 gives
  // 255, so the item is left alone; 200 fits no case, fails the test and makes the item take value
  // id 0.
  std::uint32_t number = value;
  if (value == kPresetIdNone) number = kPresetNone;
  if (value >= kPresetIdFirst && value <= kPresetIdLast) number = value - kPresetIdFirst;
  if (!CtxIsPresetNumberKept(number)) CtxWriteItemValueId(ctx, item, 0);
}

// Without a work area no flag is set, so a refused value is neither kept nor clamped but goes to
// the model default.
std::uint32_t MergeFlags(SettingsContext* ctx) { return ctx->work != nullptr ? ctx->work->workFlags : 0; }

// A validator: the model's choice test, else the fallback when the model
// cannot tell.
int ValidateByChoice(std::uint16_t itemId, std::uint32_t value, SettingsContext* ctx, int (*fallback)(std::uint32_t)) {
  // This is the test, not the check, so asking a validator leaves the item as it is. Only the
  // answers 2 (no symbol) and 3 (no node) go on to the fallback; without a fallback they become 0.
  const int verdict = CtxTestItemChoice(static_cast<std::int16_t>(itemId), value, ctx);
  if (verdict == CtxCheckValid || verdict == CtxCheckNotValid) return verdict;
  return fallback != nullptr ? fallback(value) : 0;
}

bool InList(std::uint16_t itemId, std::uint32_t value) {
  return TblIsValueAllowed(static_cast<std::int16_t>(itemId), static_cast<std::int32_t>(value)) != 0;
}

// A repair changes the item and still answers valid, so the result does not tell whether value was
// kept. A caller holding value has to read the item again afterwards.
int ValidateSubject(const Subject& s, std::int16_t itemId, std::uint32_t value, SettingsContext* ctx) {
  if (s.result != CtxCheckValid) return s.result;
  const auto id = static_cast<std::uint16_t>(itemId);
  const int verdict = CheckValue(s.item, id, value, ctx, s.node);
  // A hidden verdict passes like an allowed one, so a value that is merely hidden is not reset.
  if (verdict == DmVerdictAllowed || verdict == DmVerdictHidden) return CtxCheckValid;
  // The preset number is settled before the merge flags are read: neither keeping disabled values
  // nor clamping applies to it.
  if (id == item::kdmPresetNo) {
    RepairPresetNumber(ctx, s.item, value);
    return CtxCheckValid;
  }
  // Output on the input paper size is a way of printing, not a paper: an
  // output list copied from the paper list cannot name it, and it stays as
  // the item's default handler keeps it. A rule that disables it still does.
  if (id == item::kdmOutPaperSize && DmIsSameSizeOutPaper(value) != 0 && verdict == DmVerdictNotAllowed) {
    return CtxCheckValid;
  }
  const std::uint32_t flags = MergeFlags(ctx);
  // Keeping comes before clamping: with both flags set a disabled value stays as it is, and a
  // value that is not allowed is still clamped.
  if (verdict == DmVerdictDisabled && (flags & kMergeKeepDisabled) != 0) return CtxCheckValid;
  if ((flags & kMergeClampToRange) != 0) {
    // For items other than the two scales this call resets to the default itself, so the flag
    // leaves no item unrepaired.
    CtxClampScaleItem(ctx, s.item, id, value);
  } else {
    ResetToDefault(ctx, s.item);
  }
  return CtxCheckValid;
}

}  // namespace

// The first test takes the whole number, the second only its low byte: 127, 255 and 0x1FF are
// kept, while 128 to 254 and 256 are not.
bool CtxIsPresetNumberKept(std::uint32_t number) { return number <= 127 || (number & 0xFF) == kPresetNone; }

int CtxValidateItemValue(std::int16_t itemId, std::uint32_t value, SettingsContext* ctx) {
  return ValidateSubject(FindSubject(itemId, ctx), itemId, value, ctx);
}

// Saves both lookups for a caller that has them already. Nothing here compares item or node with
// itemId, so a mismatched set would judge one item by the rules of another.
int CtxValidateFoundItemValue(SettingsItem* item, const ItemNode* node, std::int16_t itemId, std::uint32_t value,
                              SettingsContext* ctx) {
  return ValidateSubject(SubjectOf(item, node), itemId, value, ctx);
}

int CtxTestItemValue(std::int16_t itemId, std::uint32_t value, SettingsContext* ctx) {
  const Subject s = FindSubject(itemId, ctx);
  if (s.result != CtxCheckValid) return s.result;
  const int verdict = CheckValue(s.item, static_cast<std::uint16_t>(itemId), value, ctx, s.node);
  // The merge flags are not read here: a disabled value answers 0 even where CtxValidateItemValue
  // would keep it.
  return verdict == DmVerdictAllowed || verdict == DmVerdictHidden ? CtxCheckValid : CtxCheckNotValid;
}

int CtxValidateItemChoice(std::int16_t itemId, std::uint32_t value, SettingsContext* ctx) {
  const Subject s = FindSubject(itemId, ctx);
  if (s.result != CtxCheckValid) return s.result;
  const auto id = static_cast<std::uint16_t>(itemId);
  if (IsValueAllowed(s.item, id, value, ctx)) return CtxCheckValid;
  // A mapped list item answers whether the value is known at all.
  const bool mapped = s.item->side != nullptr && s.item->side->valueMap != nullptr;
  // This path repairs nothing: a value the model refuses is judged by the map alone and the item
  // stays untouched. It also comes before the preset repair, so a mapped list item never reaches
  // that.
  if (mapped && KindIsList(MdlNodeKind(s.node))) return CtxIsValueMapped(ctx, s.item, value);
  if (id == item::kdmPresetNo) {
    RepairPresetNumber(ctx, s.item, value);
  } else {
    ResetToDefault(ctx, s.item);
  }
  return CtxCheckValid;
}

int CtxTestItemChoice(std::int16_t itemId, std::uint32_t value, SettingsContext* ctx) {
  const Subject s = FindSubject(itemId, ctx);
  if (s.result != CtxCheckValid) return s.result;
  return IsValueAllowed(s.item, static_cast<std::uint16_t>(itemId), value, ctx) ? CtxCheckValid
                                                                                      : CtxCheckNotValid;
}

// The node is looked up again here, so the function can be called with nothing but an item and its
// id.
void CtxClampScaleItem(SettingsContext* ctx, SettingsItem* item, std::uint16_t itemId, std::uint32_t value) {
  if (item == nullptr) return;
  NumericValueRecord range{};
  const ItemNode* node = MdlFindItemNode(itemId, ctx);
  const bool scale = itemId == item::kdmScaleH || itemId == item::kdmScaleV;
  if (scale && node != nullptr && KindBase(MdlNodeKind(node)) == KindWord(ModelKind::Numeric) &&
      MdlReadNumericRecord(node, &range)) {
    // The compare is signed, as the range is. With a range of 25 to 400, 500 becomes 400, 10
    // becomes 25, and 0xFFFFFFFF is read as -1 and becomes 25 too.
    const auto v = static_cast<std::int32_t>(value);
    if (v < range.minimum) return CtxWriteItemValueId(ctx, item, static_cast<std::uint32_t>(range.minimum));
    if (v > range.maximum) return CtxWriteItemValueId(ctx, item, static_cast<std::uint32_t>(range.maximum));
  }
  // A scale value inside the range arrives here as well: it was refused for some other reason, so
  // no end of the range would help and the default is taken.
  ResetToDefault(ctx, item);
}

int DmIsValidTrayFallback(std::uint32_t value) {
  // The run 1 to 15 is accepted outright, and the static list can only add values to it; 0 passes
  // only if the list names it. The paper, ICM, media and dither fallbacks are built the same way.
  return (value >= 1 && value <= 15) || InList(item::dmDefaultSource, value) ? 1 : 0;
}
int DmIsValidOrientFallback(std::uint32_t value) { return value == 1 || value == 2 ? 1 : 0; }
int DmIsValidPaperFallback(std::uint32_t value) {
  return (value >= 1 && value <= 118) || InList(item::dmPaperSize, value) ? 1 : 0;
}
int DmIsValidQualityFallback(std::uint32_t value) { return InList(item::dmPrintQuality, value) ? 1 : 0; }
int DmIsValidDuplexFallback(std::uint32_t value) { return value >= 1 && value <= 3 ? 1 : 0; }
int DmIsValidColorFallback(std::uint32_t value) { return value == 1 || value == 2 ? 1 : 0; }
int DmIsValidTTFallback(std::uint32_t value) { return value >= 1 && value <= 4 ? 1 : 0; }
int DmIsValidIcmMethodFallback(std::uint32_t value) {
  return (value >= 1 && value <= 4) || InList(item::dmICMMethod, value) ? 1 : 0;
}
int DmIsValidIcmIntentFallback(std::uint32_t value) {
  return value == 1 || value == 2 || InList(item::dmICMIntent, value) ? 1 : 0;
}
int DmIsValidMediaFallback(std::uint32_t value) {
  return (value >= 1 && value <= 3) || InList(item::dmMediaType, value) ? 1 : 0;
}
int DmIsValidDitherFallback(std::uint32_t value) {
  return (value >= 1 && value <= 4) || value == 10 || InList(item::dmDitherType, value) ? 1 : 0;
}

int DmIsValidDefaultSource(std::uint32_t value, SettingsContext* ctx) {
  return ValidateByChoice(item::dmDefaultSource, value, ctx, DmIsValidTrayFallback);
}
// Unlike the other validators this one runs the check, so it can write the item: an orientation
// the model refuses may be reset and still answer 1. The item, not value, holds the result then.
int DmIsValidOrientation(std::uint32_t value, SettingsContext* ctx) {
  // The check repairs dmOrientation itself and then answers valid.
  const int verdict = CtxValidateItemChoice(item::dmOrientation, value, ctx);
  if (verdict == CtxCheckValid || verdict == CtxCheckNotValid) return verdict;
  return DmIsValidOrientFallback(value);
}
int DmIsModelPaperSize(std::uint32_t value, SettingsContext* ctx) {
  // No fallback is joined here: without a model node the answer is 0, and a caller that wants the
  // fixed paper list has to ask DmIsValidPaperFallback itself.
  return ValidateByChoice(item::dmPaperSize, value, ctx, nullptr);
}
int DmIsValidPrintQuality(std::uint32_t value, SettingsContext* ctx) {
  return ValidateByChoice(item::dmPrintQuality, value, ctx, DmIsValidQualityFallback);
}
int DmIsValidDuplex(std::uint32_t value, SettingsContext* ctx) {
  return ValidateByChoice(item::dmDuplex, value, ctx, DmIsValidDuplexFallback);
}
int DmIsValidColor(std::uint32_t value, SettingsContext* ctx) {
  return ValidateByChoice(item::dmColor, value, ctx, DmIsValidColorFallback);
}
int DmIsValidTTOption(std::uint32_t value, SettingsContext* ctx) {
  return ValidateByChoice(item::dmTTOption, value, ctx, DmIsValidTTFallback);
}
int DmIsValidIcmMethod(std::uint32_t value, SettingsContext* ctx) {
  return ValidateByChoice(item::dmICMMethod, value, ctx, DmIsValidIcmMethodFallback);
}
int DmIsValidIcmIntent(std::uint32_t value, SettingsContext* ctx) {
  return ValidateByChoice(item::dmICMIntent, value, ctx, DmIsValidIcmIntentFallback);
}
int DmIsValidMediaType(std::uint32_t value, SettingsContext* ctx) {
  return ValidateByChoice(item::dmMediaType, value, ctx, DmIsValidMediaFallback);
}
int DmIsValidDitherType(std::uint32_t value, SettingsContext* ctx) {
  return ValidateByChoice(item::dmDitherType, value, ctx, DmIsValidDitherFallback);
}

// The slots' codes are one run (slots 1 to 10) and the two current custom
// papers; the merge asks this for every paper it carries, so it is three
// compares rather than a walk of the table.
static_assert(kFreeSizeSlotCount == kPaperFreeSizeSlot10 - kPaperFreeSizeSlot1 + 3);
// The count assert makes the run one code shorter than it looks: 10 slots span a difference of 9,
// and the two custom papers bring 9 + 3 to 12. The table, these asserts and the compares below
// have to change together.
static_assert(kFreeSizeSlotCodes[0] == kPaperFreeSizeSlot1 && kFreeSizeSlotCodes[9] == kPaperFreeSizeSlot10 &&
              kFreeSizeSlotCodes[10] == kPaperCustom && kFreeSizeSlotCodes[11] == kPaperPrintCustom);
// The two custom papers count as slot codes here, but SlotOfItem gives them no slot number.
int DmIsFreeSizeSlotCode(std::uint32_t value) {
  const bool slot = value >= kPaperFreeSizeSlot1 && value <= kPaperFreeSizeSlot10;
  return slot || value == kPaperCustom || value == kPaperPrintCustom ? 1 : 0;
}
int DmIsSameSizeOutPaper(std::uint32_t value) { return value == kPaperOutSameAsSource ? 1 : 0; }
int DmIsCustomPaperCode(std::uint32_t value) { return MdlIsCustomPaperCode(value) ? 1 : 0; }
// These are the negative DMRES_ constants of Windows, which stand where a positive print quality
// means dots per inch. The parameter is signed because an unsigned one could never match them.
int DmIsResolutionConstant(std::int32_t value) { return value >= -4 && value <= -1 ? 1 : 0; }
// It has the signature of the fallbacks, so it can stand wherever one of them is expected.
int DmAcceptAnyValue(std::uint32_t) { return 1; }

namespace {

std::int32_t SlotOfItem(SettingsContext* ctx, std::uint16_t itemId) {
  // The first slot's code gives 0 and the tenth gives 9; any other paper, the two custom ones
  // included, gives -1.
  const auto code = static_cast<std::int32_t>(CtxGetItemValue(ctx, itemId));
  return code >= kPaperFreeSizeSlot1 && code <= kPaperFreeSizeSlot10 ? code - kPaperFreeSizeSlot1 : -1;
}

}  // namespace

std::int32_t CtxGetPaperFreeSizeSlot(SettingsContext* ctx) { return SlotOfItem(ctx, item::dmPaperSize); }
std::int32_t CtxGetOutPaperFreeSizeSlot(SettingsContext* ctx) { return SlotOfItem(ctx, item::kdmOutPaperSize); }
