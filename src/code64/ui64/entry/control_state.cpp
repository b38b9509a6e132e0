// The control-state tests of the property-sheet refresh.
#include "code64/ui64/entry/control_state.h"

#include <cstddef>

#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/lock_data.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/rule_evaluator.h"

namespace {

// Follows the pointer stored at the offset rather than reading cells in place. A null result
// stands for a missing condition, which UiConditionUsesChangedItem answers with 0.
const RuleCell* CellsAt(const void* record, std::size_t offset) {
  return reinterpret_cast<const RuleCell*>(ImgPtr(record, offset));
}

bool IsListNode(const ItemNode* node) { return KindIsList(KindBase(MdlNodeKind(node))); }

// Moves bits 2-3 down to 0-3 so that they compare directly with a verdict: a state of 0x5 gives 1,
// and its hidden bits drop out.
std::uint16_t GreyBits(const ControlEntry* control) {
  return static_cast<std::uint16_t>((control->state >> kControlStateGreyShift) & 0x3);
}

// 1 when the rule's condition of the whole item, or the same condition of
// any of its value entries, reads an item carrying the changed mark. The
// value entries keep their conditions at the rule node's offsets.
int RuleUsesChangedItem(SettingsContext* ctx, const RuleNode* rule, std::size_t field) {
  if (UiConditionUsesChangedItem(ctx, CellsAt(rule, field)) != 0) return 1;
  // The first field of each value entry links to the next one, and a null link ends the walk.
  for (const std::uint8_t* v = ImgPtr(rule, offsetof(RuleNode, values)); v != nullptr; v = ImgPtr(v, 0)) {
    if (UiConditionUsesChangedItem(ctx, CellsAt(v, field)) != 0) return 1;
  }
  return 0;
}
// RuleUsesChangedItem applies one offset to both record types, which holds for these two
// conditions only. The lock condition lies elsewhere in a value entry, so its offset must not be
// passed there.
static_assert(offsetof(ValueRule, disabled) == offsetof(RuleNode, disabled) &&
              offsetof(ValueRule, hidden) == offsetof(RuleNode, hidden) &&
              offsetof(ValueRule, locked) != offsetof(RuleNode, locked));

const RuleNode* ControlRule(const ControlEntry* control) {
  return control != nullptr && control->node != nullptr
             ? MdlNodeRule(static_cast<const ItemNode*>(control->node))
             : nullptr;
}

}  // namespace

int UiIsValueDisabled(SettingsContext* ctx, const ItemNode* node, std::uint16_t valueId) {
  if (node == nullptr) return 0;
  // Tested after the null check, so a null node answers 0 even for this id.
  if (valueId == kUiAlwaysDisabledValue) return 1;
  if (RuleIsDisabled(node, 0, ctx) != 0) return 1;
  // Only list nodes have conditions per value; for other kinds the whole-item verdict above is
  // final.
  return IsListNode(node) ? RuleIsDisabled(node, valueId, ctx) : 0;
}

int UiEvalLockState(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control) {
  if (control == nullptr) return 0;
  UcfControlLockEvent query{control, page, 0};
  UcfSendEvent(ctx, UcfEvControlLock, &query);
  // The bits are read after the event, so whatever the module wrote into the control's state is
  // the answer, ahead of the administrator lock and the rules.
  if (query.handled != 0) return GreyBits(control);
  // A setting the administrator locked cannot be chosen: its controls are
  // greyed, as the sheet hands back the locked value whatever they show.
  if (control->item != nullptr && LockIsSettingLocked(ctx, static_cast<std::uint16_t>(control->item->id)) != 0)
    return 1;
  if (control->node == nullptr) return GreyBits(control);
  const auto* node = static_cast<const ItemNode*>(control->node);
  if (RuleIsHidden(node, 0, ctx) != 0) return 1;
  return IsListNode(node) ? RuleIsHidden(node, control->controlId, ctx) : 0;
}

int UiLockStateChanged(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control) {
  if (control == nullptr || control->node == nullptr) return 0;
  // The comparison is exact: stored bits of 2 against a rule verdict of 1 count as a change.
  if (GreyBits(control) != UiEvalLockState(ctx, page, control)) return 1;
  const RuleNode* rule = ControlRule(control);
  // Equal bits are not enough: a condition that reads a changed item is reported even when its
  // verdict came out the same.
  return rule != nullptr ? RuleUsesChangedItem(ctx, rule, offsetof(RuleNode, hidden)) : 0;
}

int UiDisableStateChanged(SettingsContext* ctx, ControlEntry* control) {
  if (control == nullptr || control->node == nullptr) return 0;
  const auto* node = static_cast<const ItemNode*>(control->node);
  // The rule's disabled condition drives the hidden bits, while its hidden condition drives the
  // greyed bits in UiEvalLockState. The hidden bits start at bit 0, so no shift is needed.
  if ((control->state & kControlStateHiddenMask) != UiIsValueDisabled(ctx, node, control->controlId)) return 1;
  const RuleNode* rule = ControlRule(control);
  return rule != nullptr ? RuleUsesChangedItem(ctx, rule, offsetof(RuleNode, disabled)) : 0;
}

int UiConditionUsesChangedItem(SettingsContext* ctx, const RuleCell* cells) {
  if (cells == nullptr) return 0;
  // The cell limit ends the scan of a condition that has no end cell.
  for (std::size_t i = 0; i < kRuleMaxCells && !RuleIsEndCell(cells[i]); ++i) {
    if (cells[i].kind != static_cast<std::uint16_t>(RuleCellKind::ItemRef)) continue;
    const SettingsItem* item = CtxFindItem(ctx, cells[i].value);
    if (item != nullptr && (item->flags & kItemFlagChangedMask) == kItemFlagChanged) return 1;
  }
  return 0;
}

int UiHasLockIndicator(SettingsContext* ctx, ControlEntry* control) {
  if (control == nullptr || control->adminLockMessageId == 0) return 0;
  if (const RuleNode* rule = ControlRule(control)) {
    const std::uint16_t value =
        control->item != nullptr ? static_cast<std::uint16_t>(CtxReadItemValueId(ctx, control->item)) : 0;
    // Value id 0 means the whole item in the lock functions, so it is not looked up as an entry.
    const ValueRule* entry = value != 0 ? RuleFindValueEntry(rule, value) : nullptr;
    // The most specific condition decides alone: the value's, then the rule's, then the control's
    // lock item. A value condition that evaluates to 0 therefore does not fall through to the
    // later ones.
    if (entry != nullptr && ImgPtr(entry, offsetof(ValueRule, locked)) != nullptr) {
      return UiEvalValueLock(static_cast<const ItemNode*>(control->node), value, ctx);
    }
    if (ImgPtr(rule, offsetof(RuleNode, locked)) != nullptr) return UiEvalRuleLock(rule, 0, ctx);
  }
  return control->adminLockItem != 0 && CtxGetItemValue(ctx, control->adminLockItem) != 0 ? 1 : 0;
}

int UiEvalValueLock(const ItemNode* node, std::uint16_t valueId, SettingsContext* ctx) {
  return node != nullptr ? UiEvalRuleLock(MdlNodeRule(node), valueId, ctx) : 0;
}

int UiEvalRuleLock(const RuleNode* rule, std::uint16_t valueId, SettingsContext* ctx) {
  if (rule == nullptr) return 0;
  if (valueId == 0) return RuleEvaluate(CellsAt(rule, offsetof(RuleNode, locked)), ctx);
  const ValueRule* entry = RuleFindValueEntry(rule, valueId);
  // The entry's lock condition is read at ValueRule's own offset, which differs from RuleNode's.
  return entry != nullptr ? RuleEvaluate(CellsAt(entry, offsetof(ValueRule, locked)), ctx) : 0;
}

std::uint16_t UiResolveOptionValue(const ItemNode* node, const void* choice, const ValueRule** entry) {
  // Cleared first, so the early return and a value of 0 both leave the caller with null.
  if (entry != nullptr) *entry = nullptr;
  if (node == nullptr || choice == nullptr) return 0;
  const std::uint16_t kind = KindBase(MdlNodeKind(node));
  std::uint16_t value = 0;
  if (KindIsList(kind)) {
    // The id is stored in 64 bits and its low 16 are kept, so 0x10005 would become 5.
    value = static_cast<std::uint16_t>(ImgRead<std::uint64_t>(choice, offsetof(ChoiceEntry, valueId)));
  } else if (kind == KindWord(ModelKind::String)) {
    value = ImgRead<std::uint16_t>(choice, 0);
  }
  if (entry != nullptr && value != 0) *entry = RuleFindValueEntry(MdlNodeRule(node), value);
  return value;
}
