// The control-state tests of the property-sheet refresh: whether a control or
// one of its values is hidden or greyed by the rules of its model node,
// whether that verdict may have changed since the control's state bits were
// set, and whether a control shows an administrator-lock mark.
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/model/model_image.h"

// Bits of ControlEntry::state: 0-1 hidden, 2-3 greyed (0 shown/enabled).
inline constexpr std::uint16_t kControlStateHiddenMask = 0x3;
inline constexpr std::uint16_t kControlStateGreyShift = 2;
// A value id every node answers "disabled" for.
inline constexpr std::uint16_t kUiAlwaysDisabledValue = 2478;

// 1 when the rules hide the whole item or, for a list node, the value id;
// 0 for a null node.
int UiIsValueDisabled(SettingsContext* ctx, const ItemNode* node, std::uint16_t valueId);
// The greyed verdict of a control (0 or 1, or the bits a module left when it
// answers event 3). Only answers: the control's state bits stay as they are.
int UiEvalLockState(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
// 1 when the control's greyed bits differ from UiEvalLockState or a greying
// condition of its rule reads an item carrying the changed mark.
int UiLockStateChanged(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
// The same for the hidden bits, UiIsValueDisabled and the hiding conditions.
int UiDisableStateChanged(SettingsContext* ctx, ControlEntry* control);
// 1 when an item reference of the cells (up to the end cell) names an item
// whose changed mark is set.
int UiConditionUsesChangedItem(SettingsContext* ctx, const RuleCell* cells);
// Whether a control with an administrator-lock note shows its lock mark.
int UiHasLockIndicator(SettingsContext* ctx, ControlEntry* control);
// The lock condition of a node's rule: of the whole item for value id 0, else
// of the value's entry; 0 without rule, entry or condition.
int UiEvalValueLock(const ItemNode* node, std::uint16_t valueId, SettingsContext* ctx);
int UiEvalRuleLock(const RuleNode* rule, std::uint16_t valueId, SettingsContext* ctx);
// The value id a choice record stands for by the node's kind (lists: the
// choice entry's value id; texts: the record's first field; else 0) and,
// when asked, the rule's entry of that value (null when there is none).
std::uint16_t UiResolveOptionValue(const ItemNode* node, const void* choice, const ValueRule** entry);
