// Item value checks against the model and the rule walks.
#include "code64/settings/jobsettings/value_checks.h"

#include <array>

#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_validation.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/units.h"
#include "code64/settings/jobsettings/devmode_validation.h"
#include "code64/settings/model/model_caps.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/model_row_nodes.h"
#include "code64/settings/model/rule_conditions.h"
#include "code64/settings/model/rule_evaluator.h"

namespace {

// The switch item of an item that is checked only while its switch is on;
// 0 for every other item. Every choice check asks, so the answer is one
// jump rather than a walk.
constexpr std::uint16_t SwitchOf(std::uint16_t itemId) {
  switch (itemId) {
    case item::kdmDuplexType:
      return item::kdmFuncSelectDuplex;
    case item::kdmPunchType:
      return item::kdmFuncSelectPunch;
    case item::kdmStapleType:
      return item::kdmFuncSelectStaple;
    case item::kdmFoldType:
      return item::kdmFuncSelectFold;
    case item::kdmCopyProtectTileMask:
      return item::kdmCopyProtectFuncSelectMaskPattern;
    default:
      return 0;
  }
}

// Colour-profile selections of the colour-matching items.
constexpr std::uint32_t kProfileFirst = 200, kProfileLast = 215;

bool IsColorMatchingItem(std::uint16_t id) {
  return id == item::kdmColorMatchingMode || (id >= item::wdmColorMatchingText && id <= item::wdmColorMatchingImage);
}

// The value id a choice list is searched for: through the item's value map
// when it has one. False when the map does not know the value. list fixes
// which of the map's lists is searched (null: the active one).
bool ChoiceId(SettingsContext* ctx, const SettingsItem* item, std::uint32_t value, std::uint32_t* id,
              const ValueMapPair* list = nullptr) {
  *id = value;
  if (item == nullptr || item->side == nullptr || item->side->valueMap == nullptr) return true;
  // The row's own list is the active one unless the item's list follows the
  // orientation: one search then gives both the pair and whether the value
  // is mapped, as CtxMapValueToId and CtxIsValueMapped would (both pass by
  // the same pairs, so a list given gets the same answer from one search).
  if (list != nullptr || !CtxListFollowsOrientation(item->id)) {
    const ValueMapPair* pair = CtxFindValuePair(list != nullptr ? list : item->side->valueMap, value);
    if (pair == nullptr) return false;
    *id = static_cast<std::uint32_t>(CtxSwitchMappedValueId(ctx, item, pair->id));
    return true;
  }
  *id = static_cast<std::uint32_t>(CtxMapValueToId(ctx, item, value));
  return *id != value || CtxIsValueMapped(ctx, item, value) != 0;
}

bool IsChoiceCode(const void* choices, std::uint32_t id) {
  for (auto* c = static_cast<const ChoiceEntry*>(choices); c != nullptr; c = MdlChoiceNext(c)) {
    if (MdlChoiceValueId(c) == id) return true;
  }
  return false;
}

// The mapping and the choice-list test of the choice kinds: 1 when the id
// may be judged by the rules, 0 not allowed; a node without a choice list
// (choices: the node's data) answers in *listless.
int ChoiceTest(SettingsContext* ctx, const SettingsItem* item, std::uint32_t value, const void* choices,
               std::uint32_t* id, bool* listless, const ValueMapPair* list = nullptr) {
  *listless = false;
  if (!ChoiceId(ctx, item, value, id, list)) return 0;
  if (choices == nullptr) {
    *listless = true;
    return *id != 0 ? 1 : 0;
  }
  return 1;
}

// DmPlainKindVerdict for a node of that kind, its range read from it.
int PlainNodeVerdict(const ItemNode* node, std::uint16_t kind, std::uint32_t value) {
  NumericValueRecord range{};
  const bool read = kind == KindWord(ModelKind::Numeric) && MdlReadNumericRecord(node, &range);
  return DmPlainKindVerdict(kind, value, read ? &range : nullptr);
}

// A switch item is on: its value is non-zero and its node exists and is
// neither disabled nor hidden. The rule tests only read, so a switch that is
// off is told by its value alone.
bool SwitchOn(SettingsContext* ctx, std::uint16_t switchId) {
  if (CtxGetItemValue(ctx, switchId) == 0) return false;
  const ItemNode* node = MdlFindItemNode(switchId, ctx);
  return node != nullptr && RuleIsDisabled(node, 0, ctx) == 0 && RuleIsHidden(node, 0, ctx) == 0;
}

// The N-up type follows its kind: a candidate of another kind moves
// kdmNUPPOSTKind to it; a disabled candidate of the current kind moves the
// type to the kind's first layout for the orientation.
void RepairNupType(SettingsContext* ctx, const ItemNode* node, std::uint32_t value, std::uint32_t id) {
  if (!SwitchOn(ctx, item::kdmFuncSelectNup)) return;
  const std::int32_t kind = DmNupTypeToKind(static_cast<std::int32_t>(value), nullptr);
  const bool portrait = CtxGetItemValue(ctx, item::dmOrientation) == 1;
  const std::uint32_t first = portrait ? 1 : 3;
  const bool disabled = RuleIsDisabled(node, static_cast<std::uint16_t>(id), ctx) != 0;
  const auto post = static_cast<std::int32_t>(CtxGetItemValue(ctx, item::kdmNUPPOSTKind));
  const bool known = post == 1 || (post >= 2 && post <= 4) || post == 9 || post == 10 || post == 11;
  if (!known) return;
  if (kind != post) {
    if (kind != 0) CtxSetItemValue(ctx, item::kdmNUPPOSTKind, static_cast<std::uint32_t>(kind));
    if (post != 1 && kind == 1) CtxSetItemValue(ctx, item::kdmNUPType, first);
    return;
  }
  if (!disabled) return;
  if (post == 1) CtxSetItemValue(ctx, item::kdmNUPType, first);
  if (post == 10) CtxSetItemValue(ctx, item::kdmNUPType, portrait ? 161 : 163);
  if (post == 11) CtxSetItemValue(ctx, item::kdmNUPType, portrait ? 129 : 130);
}

// The part of the choice check that reads only the value, the item's value
// map and the node's choices (the context only for the tray-switch step of
// a mapped value and for lists that follow the orientation): the verdict,
// or kChoiceByRules for a choice, its value id in *id, that the rules judge.
// list fixes which of the map's lists is searched (null: the active one).
constexpr int kChoiceByRules = -1;
int ChoiceListVerdict(SettingsContext* ctx, const SettingsItem* item, std::uint16_t itemId, std::uint32_t value,
                      const void* choices, std::uint32_t* id, const ValueMapPair* list = nullptr) {
  bool listless = false;
  const int listed = ChoiceTest(ctx, item, value, choices, id, &listless, list);
  if (listed == 0 || listless) return listed;
  // Profile selections of the colour-matching items need not be choices.
  if (IsColorMatchingItem(itemId) && value >= kProfileFirst && value <= kProfileLast) return DmVerdictAllowed;
  if (!IsChoiceCode(choices, *id)) return DmVerdictNotAllowed;
  return kChoiceByRules;
}

// Values the driver writes itself pass, whatever the model says.
int DriverValueVerdict(std::uint16_t itemId, std::uint32_t value, int verdict) {
  if ((itemId == item::kdmUserPrintMacro && value == 160) || (itemId == item::kdmColorMode && value == 255)) {
    return DmVerdictAllowed;
  }
  return verdict;
}

int CheckChoice(SettingsItem* item, std::uint16_t itemId, std::uint32_t value, SettingsContext* ctx,
                const ItemNode* node) {
  std::uint32_t id = 0;
  const int listed = ChoiceListVerdict(ctx, item, itemId, value, MdlNodeData(node), &id);
  if (listed != kChoiceByRules) return listed;
  const auto valueId = static_cast<std::uint16_t>(id);
  if (itemId == item::kdmNUPType) {
    RepairNupType(ctx, node, value, id);
    return DmVerdictAllowed;
  }
  if (const std::uint16_t switchId = SwitchOf(itemId); switchId != 0) {
    return SwitchOn(ctx, switchId) && RuleIsDisabled(node, valueId, ctx) != 0 ? DmVerdictDisabled : DmVerdictAllowed;
  }
  if (RuleIsDisabled(node, valueId, ctx) != 0) return DmVerdictDisabled;
  if (RuleIsHidden(node, valueId, ctx) != 0) return DmVerdictHidden;
  return DmVerdictAllowed;
}

void ApplyAll(BYTE*, SettingsContext* ctx) { RuleApplyAll(ctx); }

int CheckSeam(SettingsItem* item, std::uint16_t itemId, std::uint32_t value, SettingsContext* ctx, const void* node) {
  return DmCheckItemValue(item, itemId, value, ctx, static_cast<const ItemNode*>(node));
}

// DmCheckItemValue with the node's kind (without flags) known.
int CheckOfKind(SettingsItem* item, std::uint16_t itemId, std::uint32_t value, SettingsContext* ctx,
                const ItemNode* node, std::uint16_t kind) {
  int verdict = DmVerdictAllowed;
  if (node != nullptr && DmIsChoiceKind(kind)) {
    verdict = CheckChoice(item, itemId, value, ctx, node);
  } else if (node != nullptr) {
    verdict = PlainNodeVerdict(node, kind, value);
  }
  return DriverValueVerdict(itemId, value, verdict);
}

bool Passes(int verdict) { return verdict == DmVerdictAllowed || verdict == DmVerdictHidden; }

// The values of a plain kind (without flags) that DmPlainKindVerdict allows,
// as one range: none for a number without a range read.
void PlainKindPasses(std::uint16_t kind, const ItemNode* node, DmFixedPasses* passes) {
  std::int32_t minimum = 0, maximum = -1;
  if (kind == KindWord(ModelKind::Boolean)) {
    maximum = 1;
  } else if (kind != KindWord(ModelKind::Numeric)) {
    passes->ranged = true;
    passes->span = 0xFFFFFFFF;
    return;
  } else if (NumericValueRecord range{}; MdlReadNumericRecord(node, &range)) {
    minimum = range.minimum;
    maximum = range.maximum;
  }
  if (minimum > maximum) return;
  // Ranges are signed: an unsigned offset from the minimum tests both ends.
  passes->ranged = true;
  passes->first = static_cast<std::uint32_t>(minimum);
  passes->span = static_cast<std::uint32_t>(maximum) - static_cast<std::uint32_t>(minimum);
}

// The choice check's verdict on a value whatever else the context holds,
// when the check gives it without a rule condition evaluated: false when
// it would evaluate one, or repair items (the N-up type), or read a switch.
bool FixedChoiceVerdict(const SettingsItem* item, std::uint16_t itemId, std::uint32_t value, const ItemNode* node,
                        int* verdict) {
  std::uint32_t id = 0;
  *verdict = ChoiceListVerdict(nullptr, item, itemId, value, MdlNodeData(node), &id);
  if (*verdict == kChoiceByRules) {
    const auto valueId = static_cast<std::uint16_t>(id);
    if (itemId == item::kdmNUPType || SwitchOf(itemId) != 0 || RuleDisabledTestEvaluates(node, valueId) ||
        RuleHiddenTestEvaluates(node, valueId)) {
      return false;
    }
    *verdict = DmVerdictAllowed;
  }
  *verdict = DriverValueVerdict(itemId, value, *verdict);
  return true;
}

// Adds a value to a set of passes: a bit below 64, else a row of the
// high list, which SortHighValues then orders.
void AddPass(DmFixedPasses& passes, std::uint32_t value) {
  if (value < 64) {
    passes.low |= std::uint64_t{1} << value;
  } else {
    passes.high.push_back(value);
  }
}

// Orders a set's high list and drops repeats, as DmFixedPass's search needs.
void SortHighValues(DmFixedPasses& passes) {
  std::sort(passes.high.begin(), passes.high.end());
  passes.high.erase(std::unique(passes.high.begin(), passes.high.end()), passes.high.end());
}

// The values of a choice kind that pass: the values the item's map knows
// (without a map, the node's value ids), the colour profiles and the
// driver's own values, each passing for certain.
void ChoicePasses(const SettingsItem* item, const ItemNode* node, DmFixedPasses* passes) {
  const auto itemId = static_cast<std::uint16_t>(item->id);
  passes->byMap = true;
  passes->map = DmItemValueMap(item);
  std::vector<std::uint32_t> candidates;
  if (passes->map != nullptr) {
    for (const ValueMapPair* pair = passes->map; pair->id != 0; ++pair) candidates.push_back(pair->value);
  } else if (MdlNodeData(node) == nullptr) {
    // No map and no list: every value but 0 is its own id and passes.
    passes->ranged = true;
    passes->first = 1;
    passes->span = 0xFFFFFFFE;
  } else {
    for (auto* c = static_cast<const ChoiceEntry*>(MdlNodeData(node)); c != nullptr; c = MdlChoiceNext(c)) {
      candidates.push_back(MdlChoiceValueId(c));
    }
  }
  if (IsColorMatchingItem(itemId)) {
    for (std::uint32_t v = kProfileFirst; v <= kProfileLast; ++v) candidates.push_back(v);
  }
  if (itemId == item::kdmUserPrintMacro) candidates.push_back(160);
  if (itemId == item::kdmColorMode) candidates.push_back(255);
  for (const std::uint32_t value : candidates) {
    int verdict = DmVerdictNotAllowed;
    if (!FixedChoiceVerdict(item, itemId, value, node, &verdict) || !Passes(verdict)) continue;
    AddPass(*passes, value);
  }
  SortHighValues(*passes);
}

// The switch whose being off (reading 0) passes every listed choice of an
// item whose list follows the orientation: the N-up type is repaired, and
// the duplex, punch and staple types judged by rules, only while it is on.
std::uint16_t OffSwitchOf(std::uint16_t itemId) {
  return itemId == item::kdmNUPType ? std::uint16_t{item::kdmFuncSelectNup} : SwitchOf(itemId);
}

// The two lists of a map whose active list follows the orientation: the
// first, and the one after its end.
std::array<const ValueMapPair*, 2> OrientationLists(const ValueMapPair* map) {
  const ValueMapPair* second = map;
  while (second->id != 0) ++second;
  return {map, second + 1};
}

}  // namespace

DmFixedPasses DmSwitchedOffPassesOf(const SettingsItem* item, const ItemNode* node, std::uint16_t* offSwitch) {
  DmFixedPasses passes;
  *offSwitch = 0;
  if (item == nullptr || node == nullptr || !CtxListFollowsOrientation(item->id) || CtxTraySwitchesPresent()) {
    return passes;
  }
  const std::uint16_t kind = MdlNodeKind(node);
  const ValueMapPair* map = DmItemValueMap(item);
  const auto itemId = static_cast<std::uint16_t>(item->id);
  const std::uint16_t switchId = OffSwitchOf(itemId);
  if ((kind & KindWord(ModelKind::TypeUnknown)) != 0 || !DmIsChoiceKind(KindBase(kind)) || map == nullptr ||
      switchId == 0) {
    return passes;
  }
  passes.byMap = true;
  passes.map = map;
  const auto lists = OrientationLists(map);
  // A candidate is any value either list maps; it is held when it passes
  // the list test of both, so that the orientation does not matter: with
  // the switch off, a choice the rules would judge passes unasked.
  std::vector<std::uint32_t> candidates;
  for (const ValueMapPair* list : lists) {
    for (const ValueMapPair* pair = list; pair->id != 0; ++pair) candidates.push_back(pair->value);
  }
  for (const std::uint32_t value : candidates) {
    bool both = true;
    for (const ValueMapPair* list : lists) {
      std::uint32_t id = 0;
      int verdict = ChoiceListVerdict(nullptr, item, itemId, value, MdlNodeData(node), &id, list);
      if (verdict == kChoiceByRules) verdict = DmVerdictAllowed;
      both = both && Passes(DriverValueVerdict(itemId, value, verdict));
    }
    if (!both) continue;
    AddPass(passes, value);
  }
  SortHighValues(passes);
  if (passes.low != 0 || !passes.high.empty()) *offSwitch = switchId;
  return passes;
}

int DmCheckItemValue(SettingsItem* item, std::uint16_t itemId, std::uint32_t value, SettingsContext* ctx,
                     const ItemNode* node) {
  return CheckOfKind(item, itemId, value, ctx, node, node != nullptr ? KindBase(MdlNodeKind(node)) : 0);
}

int DmCheckValue(SettingsItem* item, std::uint16_t itemId, std::uint32_t value, SettingsContext* ctx) {
  return DmCheckItemValue(item, itemId, value, ctx, MdlFindItemNode(itemId, ctx));
}

int DmIsValueAllowed(SettingsItem* item, std::uint16_t itemId, std::uint32_t value, SettingsContext* ctx) {
  const ItemNode* node = MdlFindItemNode(itemId, ctx);
  if (node == nullptr) return 1;
  const std::uint16_t kind = KindBase(MdlNodeKind(node));
  if (!DmIsChoiceKind(kind)) return PlainNodeVerdict(node, kind, value);
  std::uint32_t id = 0;
  bool listless = false;
  const void* choices = MdlNodeData(node);
  if (ChoiceTest(ctx, item, value, choices, &id, &listless) == 0) return 0;
  if (listless) return 1;
  if (!IsChoiceCode(choices, id)) return 0;
  return RuleIsDisabled(node, static_cast<std::uint16_t>(id), ctx) != 0 ? 0 : 1;
}

DmFixedPasses DmFixedPassesOf(const SettingsItem* item, const ItemNode* node) {
  DmFixedPasses passes;
  if (item == nullptr || node == nullptr) return passes;
  const std::uint16_t kind = MdlNodeKind(node);
  // A node of unknown kind goes to the item's handler; the value a choice
  // maps to follows the orientation for some lists and the context's trays
  // when this build switches any.
  if ((kind & KindWord(ModelKind::TypeUnknown)) != 0) return passes;
  if (!DmIsChoiceKind(KindBase(kind))) {
    PlainKindPasses(KindBase(kind), node, &passes);
  } else if (!CtxListFollowsOrientation(item->id) && !CtxTraySwitchesPresent()) {
    ChoicePasses(item, node, &passes);
  }
  // The range's values below 64 by their bit too.
  for (std::uint32_t v = 0; v < 64; ++v) {
    if (passes.ranged && v - passes.first <= passes.span) passes.low |= std::uint64_t{1} << v;
  }
  passes.anyValue = passes.ranged && passes.span == 0xFFFFFFFF && !passes.byMap;
  passes.bitValues = (passes.low & 3) == 3;
  return passes;
}

DmFixedPasses DmHandlerKeptPassesOf(const DefaultHandlerRow& row) {
  DmFixedPasses kept;
  if (row.handler != DefKeepIfAllowed) return kept;
  // The item id and the value as the walk hands them to the handler.
  const auto id = static_cast<std::int16_t>(static_cast<std::uint16_t>(row.itemId));
  for (const AllowedValueRow* r = TblGetAllowedValues(); r != nullptr && r->itemId != 0; ++r) {
    if (r->itemId != id) continue;
    for (std::uint32_t i = 0; i < r->count; ++i) {
      if (TblIsValueAllowed(id, r->values[i]) == 0) continue;
      const auto value = static_cast<std::uint32_t>(r->values[i]);
      AddPass(kept, value);
    }
  }
  SortHighValues(kept);
  return kept;
}

bool DmChecksByModel() {
  auto check = CtxSeams().dmCheckItemValue;
  return check == nullptr || check == CheckSeam;
}

bool DmCheckPassesKnownNode(SettingsItem* item, std::uint16_t kind, std::int16_t itemId, std::uint32_t value,
                            SettingsContext* ctx, const ItemNode* node) {
  if ((kind & KindWord(ModelKind::TypeUnknown)) != 0) return false;
  if (CtxSeams().dmCheckItemValue == nullptr) return true;
  const int verdict = CheckOfKind(item, static_cast<std::uint16_t>(itemId), value, ctx, node, KindBase(kind));
  return verdict == DmVerdictAllowed || verdict == DmVerdictHidden;
}

void RuleApplyAll(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->items == nullptr) return;
  // Rows without a node or whose node has no rule apply nothing: the
  // model's table walks only the others, in the same order.
  if (const MdlRowNodes* table = MdlRowNodesOf(ctx)) {
    for (const std::int32_t row : table->ruled) {
      if (const ItemNode* node = MdlRowNode(table, row, ctx)) RuleApply(node, ctx);
    }
    return;
  }
  for (std::int32_t row = 0; row < ctx->items->count; ++row) {
    const ItemNode* node = MdlFindNodeByIndex(ctx, row);
    if (node != nullptr) RuleApply(node, ctx);
  }
}

void RuleApplyItem(SettingsContext* ctx, std::uint16_t itemId) {
  const ItemNode* node = MdlFindItemNode(itemId, ctx);
  if (node != nullptr) RuleApply(node, ctx);
}

int DmCanCollate(SettingsContext* ctx) { return CtxIsSortAvailable(ctx); }

std::uint32_t DmAllowedResolutionCode(SettingsContext* ctx, std::int32_t xDpi) {
  SettingsItem* item = CtxFindItem(ctx, item::kdmDstResolutionBoth);
  if (item == nullptr || xDpi <= 0) return 0;
  const auto width = static_cast<std::uint32_t>(xDpi);
  for (std::uint16_t code = MdlFindResolutionByWidth(width); code != 0;
       code = MdlFindNextResolutionByWidth(width, code)) {
    if (DmIsValueAllowed(item, item::kdmDstResolutionBoth, code, ctx) != 0) return code;
  }
  return 0;
}

// The device record, the page geometry and the job header's resolution
// command must tell one resolution: the header sends the command text of
// the resolution code, the others read the resolution in dots per inch.
void DmSyncResolutionCode(SettingsContext* ctx, std::int32_t dpi) {
  if (MdlFindItemNode(item::kdmDstResolutionBoth, ctx) == nullptr) return;
  const ResolutionRow* row =
      MdlFindResolutionByCode(static_cast<std::uint32_t>(CtxGetItemValue(ctx, item::kdmDstResolutionBoth)));
  if (row != nullptr && row->xDpi == dpi) return;
  const std::uint32_t code = DmAllowedResolutionCode(ctx, dpi);
  if (code != 0) CtxSetItemValue(ctx, item::kdmDstResolutionBoth, code);
}

void DmSyncResolutionFromQuality(BYTE*, SettingsContext* ctx) {
  const std::uint64_t quality = CtxGetItemValue(ctx, item::dmPrintQuality);
  CtxSetItemValue(ctx, item::dmYResolution, quality);
  CtxSetItemValue(ctx, item::kdmDstResolutionW, quality);
  CtxSetItemValue(ctx, item::kdmDstResolutionH, quality);
  DmSyncResolutionCode(ctx, static_cast<std::int32_t>(quality));
}

void DmSyncResolutionFromDst(BYTE*, SettingsContext* ctx) {
  const std::uint64_t resolution = CtxGetItemValue(ctx, item::kdmDstResolutionW);
  CtxSetItemValue(ctx, item::kdmDstResolutionH, resolution);
  CtxSetItemValue(ctx, item::dmPrintQuality, resolution);
  CtxSetItemValue(ctx, item::dmYResolution, resolution);
  DmSyncResolutionCode(ctx, static_cast<std::int32_t>(resolution));
}

void DmInstallCheckSeams() {
  CtxSeams().ruleApplyAll = ApplyAll;
  CtxSeams().dmSyncResolutionFromQuality = DmSyncResolutionFromQuality;
  CtxSeams().dmSyncResolutionFromDst = DmSyncResolutionFromDst;
  CtxSeams().ctxTestItemValue = [](SettingsContext* ctx, std::uint16_t itemId, std::uint32_t value) {
    return CtxTestItemValue(static_cast<std::int16_t>(itemId), value, ctx);
  };
  CtxSeams().dmCheckItemValue = CheckSeam;
  CtxSeams().dmIsValueAllowed = DmIsValueAllowed;
  CtxSeams().dmResetItemToDefault = DmResetItemToDefault;
}
