// The computed-item dispatch table and the effective orientation.
#include "code64/settings/model/computed_items.h"

#include <array>

#include "code64/settings/context/settings_items.h"
#include "code64/settings/model/computed_inputs.h"

namespace {

std::int32_t PrintPaperOrient(SettingsContext* ctx) { return JudgeEffectiveOrientation(ctx); }

// The dispatch rows, grouped by predicate family; ids without a row answer 0.
constexpr ComputedRow kComputedRows[] = {
    {819, PrintPaperOrient},
};

constexpr bool RowsAreValid() {
  std::array<bool, kComputedCount> seen{};
  for (const ComputedRow& row : kComputedRows) {
    if (row.id < kRuleComputedFirst || row.id > kRuleComputedLast || row.judge == nullptr) return false;
    if (seen[row.id - kRuleComputedFirst]) return false;
    seen[row.id - kRuleComputedFirst] = true;
  }
  return true;
}
static_assert(RowsAreValid(), "each computed id has at most one row, inside 723-914");

// The predicate of every id, found once from the rows.
constexpr auto kPredicateOf = [] {
  std::array<ComputedPredicate, kComputedCount> at{};
  for (const ComputedRow& row : kComputedRows) at[row.id - kRuleComputedFirst] = row.judge;
  return at;
}();

}  // namespace

std::span<const ComputedRow> JudgeComputedRows() { return kComputedRows; }

std::int32_t JudgeComputedItem(SettingsContext* ctx, std::uint16_t itemId) {
  const auto id = static_cast<std::int16_t>(itemId);
  if (id < static_cast<std::int16_t>(kRuleComputedFirst) || id > static_cast<std::int16_t>(kRuleComputedLast)) return 0;
  const ComputedPredicate judge = kPredicateOf[static_cast<std::size_t>(id - kRuleComputedFirst)];
  return judge != nullptr ? judge(ctx) : 0;
}

int JudgeEffectiveOrientation(SettingsContext* ctx) {
  const bool portrait = JudgeInputCode(ctx, JudgeInput::Orientation) == 1;
  // A 2-up layout turns the page image on the sheet; so does a duplex
  // booklet type (17 to 22) when N-up does not apply.
  if (JudgeInputCode(ctx, JudgeInput::NupOn) == 1) {
    const std::int16_t nup = JudgeInputCode(ctx, JudgeInput::NupType);
    if (nup >= 1 && nup <= 18) return portrait ? 1 : 0;
  }
  if (JudgeInputCode(ctx, JudgeInput::DuplexOn) == 1 && JudgeInputCode(ctx, JudgeInput::DuplexType) > 16) {
    return portrait ? 1 : 0;
  }
  return portrait ? 0 : 1;
}

void JudgeInstallComputedItems() {
  RuleGetSources().computedItem = JudgeComputedItem;
  CtxSetOrientationJudge(JudgeEffectiveOrientation);
}
