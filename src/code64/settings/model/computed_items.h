// Computed items: the item ids 723 to 914 whose value a built-in predicate
// works out when a rule reads them. The dispatch table binds each id that
// has a predicate to it; every other id answers 0 without reading anything.
#pragma once
#include <cstdint>
#include <span>

#include "code64/settings/context/settings_context.h"
#include "code64/settings/model/rule_evaluator.h"

inline constexpr int kComputedCount = kRuleComputedLast - kRuleComputedFirst + 1;

// A predicate: 0 or 1 from the context's current settings. It must not
// allocate and reads its inputs through computed_inputs.h.
using ComputedPredicate = std::int32_t (*)(SettingsContext* ctx);
struct ComputedRow {
  std::uint16_t id;
  ComputedPredicate judge;
};
// The dispatch rows (each id at most once, all inside 723-914).
std::span<const ComputedRow> JudgeComputedRows();

// The value of a computed item; 0 for an id without a predicate or outside
// 723-914 (the id is taken as a signed 16-bit number).
std::int32_t JudgeComputedItem(SettingsContext* ctx, std::uint16_t itemId);

// 1 when the page image lies landscape on the sheet: the orientation, turned
// by a 2-up layout (N-up types 1 to 18) or, without one, by a duplex type
// above 16.
int JudgeEffectiveOrientation(SettingsContext* ctx);

// Makes the rule evaluator read computed items through the dispatcher and
// the item store choose the landscape staple and punch lists by the
// effective orientation.
void JudgeInstallComputedItems();
