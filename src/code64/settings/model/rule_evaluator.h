// The rule evaluator: runs compiled conditions on the context's value stack
// against the context's settings, answers whether an item or one of its
// values is disabled or hidden and which alert applies, and applies an
// item's consequences (assignments and the page to show).
#pragma once
#include <cstdint>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/model/model_image.h"

// Item ids with their own value source in conditions. Item 914, the last
// computed item, has no name in the item table.
inline constexpr std::uint16_t kRuleComputedFirst = item::Fin2250PortSet, kRuleComputedLast = 914;
inline constexpr std::uint16_t kRuleUcfHookFirst = item::wdmJudgeHookUcf00, kRuleUcfHookLast = item::wdmJudgeHookUcf915;
inline constexpr std::uint16_t kRuleCoreHookFirst = item::wdmJudgeHookCore00,
                                 kRuleCoreHookLast = item::wdmJudgeHookCore031;
// The built-in function item: the UI takes assignments to it as events.
// Evaluations running inside one another (a computed item whose value is a
// rule); a deeper one answers 0.
inline constexpr int kRuleMaxNesting = 8;

// Value sources filled by the modules that own them, and the UI's handler
// of built-in function assignments (unset: stored like any item). Null
// sources answer 0.
struct RuleSources {
  std::int32_t (*computedItem)(SettingsContext* ctx, std::uint16_t itemId);
  std::int32_t (*ucfHook)(SettingsContext* ctx, std::uint16_t itemId);
  void (*builtInFunc)(SettingsContext* ctx, std::int32_t code);
};
RuleSources& RuleGetSources();

// The program's result; 0 for none, for a missing stack, for a reference to
// an item the context does not hold, for a stack that would overflow and
// for nesting deeper than kRuleMaxNesting. The stack top is the same after.
std::int32_t RuleEvaluate(const RuleCell* cells, SettingsContext* ctx);

// 1 disabled (hidden), 0 not; value id 0 asks about the whole item.
int RuleIsDisabled(const ItemNode* node, std::uint16_t valueId, SettingsContext* ctx);
int RuleIsHidden(const ItemNode* node, std::uint16_t valueId, SettingsContext* ctx);
// The same for the rule node of a symbol; -1 when it has none.
int RuleIsDisabledBySymbol(std::uint16_t symbol, std::uint16_t valueId, SettingsContext* ctx);
int RuleIsHiddenBySymbol(std::uint16_t symbol, std::uint16_t valueId, SettingsContext* ctx);
// The disabled test of a rule node itself (none: 0).
int RuleIsRuleNodeDisabled(const RuleNode* rule, std::uint16_t valueId, SettingsContext* ctx);
// Like the disabled test, but a missing rule node or value rule counts as
// disabled.
int RuleIsDisabledStrict(const RuleNode* rule, std::uint16_t valueId, SettingsContext* ctx);
// The message id of the first alert of the item whose condition holds; 0
// for none.
std::uint16_t RuleGetActiveAlert(const ItemNode* node, SettingsContext* ctx);
// Applies the item's (the symbol's) consequences; a page id when an
// assignment row asks for a page, else 0.
std::uint16_t RuleApply(const ItemNode* node, SettingsContext* ctx);
std::uint16_t RuleApplyBySymbol(std::uint16_t symbol, std::uint32_t unused, SettingsContext* ctx);
std::uint16_t RuleApplyTransacts(const TransactRow* first, SettingsContext* ctx);
// The node of the item in a row of the context's item table.
const ItemNode* MdlFindNodeByIndex(SettingsContext* ctx, std::int32_t row);
// Values of the library's own hook items 1420-1451.
std::int32_t JudgeCoreHook(SettingsContext* ctx, std::uint16_t itemId);
