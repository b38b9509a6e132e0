// Checks of a candidate item value against the printer model (choices,
// ranges, rules), the repairs a few switch-dependent items make, and the
// re-application of the rules' consequences.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "code64/settings/context/default_handlers.h"
#include "code64/settings/context/item_types.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/model/model_image.h"
#include "code64/settings/model/model_records.h"

// The verdict (DmVerdict) on value for the item and its model node (none: allowed). The
// N-up type may change kdmNUPPOSTKind and itself as it is checked.
int DmCheckItemValue(SettingsItem* item, std::uint16_t itemId, std::uint32_t value, SettingsContext* ctx,
                     const ItemNode* node);
// The kinds (without flags) that list choices.
inline bool DmIsChoiceKind(std::uint16_t kind) {
  return kind == KindWord(ModelKind::PickOne) || kind == KindWord(ModelKind::PickMany) ||
         kind == KindWord(ModelKind::PickPage) || kind == KindWord(ModelKind::PickSlot);
}
// The verdict on a value of a kind (without flags) that lists no choices:
// a boolean takes 0 and 1, a number its node's range (none read: refused;
// ranges are signed, brightness runs from -50 to 50), any other kind every
// value.
inline int DmPlainKindVerdict(std::uint16_t kind, std::uint32_t value, const NumericValueRecord* range) {
  if (kind == KindWord(ModelKind::Boolean)) return value <= 1 ? DmVerdictAllowed : DmVerdictNotAllowed;
  if (kind != KindWord(ModelKind::Numeric)) return DmVerdictAllowed;
  const auto v = static_cast<std::int32_t>(value);
  return range != nullptr && v >= range->minimum && v <= range->maximum ? DmVerdictAllowed : DmVerdictNotAllowed;
}
// The values of an item that DmCheckItemValue passes (allowed or hidden)
// against a node the model image fixes for the item, whatever else the
// context holds: worked out once per loaded image. The check of such a
// value reads nothing but the value, the node and the item's value map,
// evaluates no rule condition and changes nothing. A value outside the set
// may still pass: the check must then be asked.
struct DmFixedPasses {
  // Every value passes (a set that needs no map), or 0 and 1 do: the
  // values a bit field reads.
  bool anyValue = false;
  bool bitValues = false;
  // The choice kinds' values hold only while the item's value map is map.
  bool byMap = false;
  // The values v with v - first <= span (unsigned), when ranged.
  bool ranged = false;
  std::uint32_t first = 0, span = 0;
  // Values below 64 by their bit, larger ones sorted.
  std::uint64_t low = 0;
  const ValueMapPair* map = nullptr;
  std::vector<std::uint32_t> high;
};
// The set for an item (its id and value map) and its node (none: empty).
DmFixedPasses DmFixedPassesOf(const SettingsItem* item, const ItemNode* node);
inline const ValueMapPair* DmItemValueMap(const SettingsItem* item) {
  return item->side != nullptr ? item->side->valueMap : nullptr;
}
// Whether every value the item's field can read is in the set for this
// item, so that the value need not be read: a bit field reads 0 or 1 on
// every road.
inline bool DmFixedPassUnread(const DmFixedPasses& passes, const SettingsItem* item) {
  if (passes.anyValue) return true;
  return passes.bitValues && IsBitKind(ItemTypeKind(item->type)) &&
         (!passes.byMap || DmItemValueMap(item) == passes.map);
}
// Whether value is in the set for this item.
inline bool DmFixedPass(const DmFixedPasses& passes, const SettingsItem* item, std::uint32_t value) {
  if (passes.byMap && DmItemValueMap(item) != passes.map) return false;
  if (passes.ranged && value - passes.first <= passes.span) return true;
  if (value < 64) return ((passes.low >> value) & 1) != 0;
  return std::binary_search(passes.high.begin(), passes.high.end(), value);
}
// For an item whose value list follows the orientation (the N-up, duplex,
// punch and staple types): the values the check passes against the node
// whatever else the context holds, as long as the switch it names in
// *offSwitch reads 0 (the N-up function, or the item's own switch). With
// the switch off, the check reads nothing but the value, the node, the
// item's value map and the switch, evaluates no rule condition and changes
// nothing; a value is held only when it passes in both of the map's lists.
// Empty, and *offSwitch 0, for every other item.
DmFixedPasses DmSwitchedOffPassesOf(const SettingsItem* item, const ItemNode* node, std::uint16_t* offSwitch);
// The values a merge's walk leaves to a handler row that keeps them whatever
// the context holds, without a write: for the keep-if-allowed family, the
// item's allowed values (each one the allowed-value test passes). Empty for
// every other handler, whose answer may follow the context. A value outside
// the set still goes to the handler.
DmFixedPasses DmHandlerKeptPassesOf(const DefaultHandlerRow& row);
// Whether the settings core's check seam gives DmCheckItemValue's verdicts
// (or none, which allows every value).
bool DmChecksByModel();
// With DmChecksByModel: whether the settings core's validation of a value
// of an item with a symbol and this node (kind: the node's kind word) would
// pass it without a repair, asking the check as the validation does (the
// check is asked only for a node of a known kind; without a check seam
// every such value passes). False for a node of unknown kind, which the
// validation hands to the item's handler.
bool DmCheckPassesKnownNode(SettingsItem* item, std::uint16_t kind, std::int16_t itemId, std::uint32_t value,
                            SettingsContext* ctx, const ItemNode* node);
// The same with the item's node looked up.
int DmCheckValue(SettingsItem* item, std::uint16_t itemId, std::uint32_t value, SettingsContext* ctx);
// 1 or 0: the choice test without item repairs and without the hidden test.
int DmIsValueAllowed(SettingsItem* item, std::uint16_t itemId, std::uint32_t value, SettingsContext* ctx);

// The consequences of every item's node, in item-table order, and of one
// item's node.
void RuleApplyAll(SettingsContext* ctx);
void RuleApplyItem(SettingsContext* ctx, std::uint16_t itemId);

// 1 unless sorting allows only 0.
int DmCanCollate(SettingsContext* ctx);

// dmYResolution and the job resolutions from dmPrintQuality, and the other
// way from kdmDstResolutionW.
// Both also bring the resolution code (kdmDstResolutionBoth), whose command
// text the job header sends, to the resolution they set (DmSyncResolutionCode).
void DmSyncResolutionFromQuality(BYTE* block, SettingsContext* ctx);
void DmSyncResolutionFromDst(BYTE* block, SettingsContext* ctx);
// The first resolution code of x resolution xDpi that the model allows for
// kdmDstResolutionBoth, trying later table rows of the same width; 0 when
// none is allowed (or the item is missing).
std::uint32_t DmAllowedResolutionCode(SettingsContext* ctx, std::int32_t xDpi);
// kdmDstResolutionBoth := DmAllowedResolutionCode(dpi) when its current code
// is of another x resolution; a code of this resolution (the fast 600-dpi
// mode beside the plain one) stays, and so does every code when the model
// has no node for the item or no allowed code of the resolution.
void DmSyncResolutionCode(SettingsContext* ctx, std::int32_t dpi);

// Puts the checks, the rule walk and the resolution syncs behind the
// settings core's seams.
void DmInstallCheckSeams();
