// The margin settings of the settings API.
#include "api_margins.h"

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/model/model_readers.h"

namespace {

// Tests whether a status id has its margins shifted for duplex, and clears the margin settings.
// Both the shift test and ApiClearMarginsIfOff take kdmFuncSelectMargin as the switch: non-zero
// allows the shift, zero triggers the clearing. Clearing gives kdmShiftDir its model default, then
// writes 0 to the id range bounded by this enum and to the separate list after it.
enum ApiMarginItem : std::uint16_t {
  kItemFirstMargin = item::kdmShiftMarginX,
  kItemLastMargin = item::kdmHFFuncSelectString,
};
constexpr std::uint16_t kMarginZeroItems[] = {item::kdmFunc2SelectEdgeCorner, item::kdmFuncSelectCrops,
                                              item::kdmFuncSelectCropsFirst, item::kdmCreepMarginInside,
                                              item::kdmCreepMarginOutside};

// Status ids whose margins shift for duplex.
constexpr std::uint32_t kMarginStatusIds[] = {14, 15};

}  // namespace

int ApiIsMarginShiftForDuplex(SettingsContext* ctx, std::uint32_t statusId, const void*) {
  bool margins = false;
  for (std::uint32_t id : kMarginStatusIds) margins = margins || id == statusId;
  return margins && CtxGetItemValue(ctx, item::kdmFuncSelectMargin) != 0 ? 1 : 0;
}

void ApiClearMarginItems(SettingsContext* ctx) {
  CtxSetItemValue(ctx, item::kdmShiftDir, MdlGetItemDefault(item::kdmShiftDir, ctx));
  // Walks the ids by number with both ends included, 96 to 102, so an id placed between the bounds
  // is zeroed too.
  for (std::uint16_t id = kItemFirstMargin; id <= kItemLastMargin; ++id) CtxSetItemValue(ctx, id, 0);
  for (std::uint16_t id : kMarginZeroItems) CtxSetItemValue(ctx, id, 0);
}

void ApiClearMarginsIfOff(SettingsContext* ctx) {
  if (CtxGetItemValue(ctx, item::kdmFuncSelectMargin) == 0) ApiClearMarginItems(ctx);
}
