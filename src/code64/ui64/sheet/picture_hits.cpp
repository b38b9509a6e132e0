// The printer picture's hit test and the value steps of picture clicks and
// repeat buttons.
#include <vector>

#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/model_seams.h"
#include "code64/settings/model/rule_evaluator.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/entry/control_state.h"
#include "code64/ui64/sheet/control_input.h"
#include "code64/ui64/sheet/control_types.h"

namespace {

// Whether two rows ask the same of the context (UiHitRowApplies).
bool SameCondition(const PictureHitRow& a, const PictureHitRow& b) {
  return a.conditionItem == b.conditionItem && a.secondItem == b.secondItem && a.secondValueId == b.secondValueId;
}

bool RectHolds(const HitRect& r, POINT p) {
  if (p.y < r.top || p.y >= r.bottom) return false;
  return p.x >= 0 ? (r.left <= p.x && p.x < r.right) : (r.right <= p.x && p.x < r.left);
}

// Where a row can be hit whatever its offsets' items hold: its rectangle
// widened on each axis by the sum of its negative offsets on one side and of
// its positive ones on the other (an offset moves both edges of an axis
// alike, so every moved rectangle lies within). For a point measured from a
// picture's right edge the mirrored edges count.
struct Reach {
  std::int64_t top, bottom, left, right, mirroredLeft, mirroredRight;
};
Reach ReachOf(const PictureHitRow& row) {
  std::int64_t dxLow = 0, dxHigh = 0, dyLow = 0, dyHigh = 0;
  for (const HitOffsetRow* o = row.offsets; o != nullptr && o->item != 0; ++o) {
    (o->dx < 0 ? dxLow : dxHigh) += o->dx;
    (o->dy < 0 ? dyLow : dyHigh) += o->dy;
  }
  const HitRect& r = row.rect;
  return Reach{r.top + dyLow, r.bottom + dyHigh, r.left + dxLow, r.right + dxHigh, r.right + dxLow, r.left + dxHigh};
}
bool MayHold(const Reach& reach, POINT p) {
  if (p.y < reach.top || p.y >= reach.bottom) return false;
  return p.x >= 0 ? (reach.left <= p.x && p.x < reach.right)
                  : (reach.mirroredLeft <= p.x && p.x < reach.mirroredRight);
}

std::vector<Reach> ReachesOf(const PictureHitRow* table) {
  std::vector<Reach> reaches;
  for (const PictureHitRow* row = table; row->valueId != 0; ++row) reaches.push_back(ReachOf(*row));
  return reaches;
}
// The reaches of the shipped tables' rows, which never change, worked out
// once; null for a table of the caller's own.
const Reach* ShippedReaches(const PictureHitRow* table) {
  static const std::vector<Reach> trays = ReachesOf(UiGetTrayHitTable(kPictureModelId));
  static const std::vector<Reach> bins = ReachesOf(UiGetOutputHitTable(kPictureModelId));
  if (table == UiGetTrayHitTable(kPictureModelId)) return trays.data();
  if (table == UiGetOutputHitTable(kPictureModelId)) return bins.data();
  return nullptr;
}

}  // namespace

const PictureHitRow* PicHitTest(SettingsContext* ctx, HitRect* rect, POINT point, const PictureHitRow* table) {
  if (table == nullptr) return nullptr;
  const Reach* reaches = rect == nullptr ? ShippedReaches(table) : nullptr;
  // The rows of one bin come in runs with the same condition: a row asking
  // what the last row asked takes its answer (nothing is written meanwhile).
  const PictureHitRow* asked = nullptr;
  bool applies = false;
  for (const PictureHitRow* row = table; row->valueId != 0; ++row) {
    // Without a rectangle to give, a row that no move brings over the point
    // is passed by without reading its items: the hover test asks on every
    // move of the pointer, and most rows lie elsewhere.
    if (rect == nullptr) {
      const bool mayHold = reaches != nullptr ? MayHold(*reaches++, point) : MayHold(ReachOf(*row), point);
      if (!mayHold) continue;
    }
    if (asked == nullptr || !SameCondition(*asked, *row)) {
      applies = UiHitRowApplies(ctx, *row);
      asked = row;
    }
    if (!applies) continue;
    const HitRect moved = UiHitRowRect(ctx, *row);
    if (rect != nullptr) *rect = moved;
    if (RectHolds(moved, point)) return row;
  }
  return nullptr;
}

int CtlRepeatStep(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control) {
  const auto* list = static_cast<const RepeatList*>(CtlGetExtraData(control, ExtraKind::Repeat));
  if (list == nullptr) return 1;
  for (std::int16_t i = 0; i < list->count; ++i) {
    const RepeatEntry& entry = list->entries[i];
    ControlEntry* target = CtxFindControlById(ctx, page, static_cast<std::int16_t>(entry.controlId));
    if (target == nullptr || target->item == nullptr || target->node == nullptr) continue;
    std::int32_t minimum = 0, maximum = 0;
    if (MdlGetControlNodeRange(ctx, target, &minimum, &maximum) == 0) continue;
    std::int64_t value = static_cast<std::int64_t>(UiGetControlValue(ctx, target)) + entry.step;
    if (value < minimum) value = minimum;
    if (value > maximum) value = maximum;
    UiSetControlValue(ctx, target, static_cast<std::uint64_t>(value));
  }
  return 1;
}

int CtlCycleValue(SettingsContext* ctx, PageDescriptor*, ControlEntry* control, UINT, WPARAM, LPARAM) {
  if (control == nullptr || control->node == nullptr || control->item == nullptr) return 0;
  const auto* node = static_cast<const ItemNode*>(control->node);
  const std::uint64_t current = CtxReadItemValueId(ctx, control->item);
  // The offered values in list order, each with whether it may be chosen.
  struct Option {
    std::uint16_t value;
    bool choosable;
  };
  std::vector<Option> options;
  for (const void* choice = MdlNodeData(node); choice != nullptr;
       choice = MdlNextOptionNode(node, static_cast<const ChoiceEntry*>(choice))) {
    const ValueRule* entry = nullptr;
    const std::uint16_t value = UiResolveOptionValue(node, choice, &entry);
    const bool choosable = value != 0 && (entry == nullptr || RuleIsDisabled(node, value, ctx) == 0);
    options.push_back({value, choosable});
  }
  std::size_t at = 0;
  while (at < options.size() && options[at].value != current) ++at;
  if (at == options.size()) return 0;
  // After the current value to the end, then from the start (which may end
  // on the current value itself).
  for (std::size_t i = at + 1; i < options.size(); ++i) {
    if (!options[i].choosable) continue;
    CtxWriteItemValueId(ctx, control->item, options[i].value);
    return 1;
  }
  for (std::size_t i = 0; i <= at; ++i) {
    if (!options[i].choosable) continue;
    CtxWriteItemValueId(ctx, control->item, options[i].value);
    return 1;
  }
  return 0;
}
