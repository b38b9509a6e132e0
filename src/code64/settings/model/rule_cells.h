// Compiled rule conditions: postfix programs of 4-byte cells that the rule
// evaluator runs on a value stack. A program ends with the end cell.
#pragma once
#include <cstddef>
#include <cstdint>

enum class RuleCellKind : std::uint16_t { ItemRef = 1, Constant = 2, Operator = 3, GroupEnd = 4 };

enum class RuleOp : std::uint16_t {
  None = 0,
  Equal = 1,
  NotEqual = 2,
  And = 3,
  Or = 4,
  Not = 5,
  Greater = 6,
  Less = 7,
  GreaterEqual = 8,
  LessEqual = 9,
  End = 10,
};

struct RuleCell {
  std::uint16_t kind;   // RuleCellKind
  std::uint16_t value;  // item id, constant or RuleOp
};
static_assert(sizeof(RuleCell) == 4);

// Values a valid program holds at once; the evaluation stack is sized for it.
inline constexpr int kRuleMaxValues = 127;
// Cells of one expression, end cell included. Inlined Judges can double an
// expression per line, so the compiler refuses anything longer.
inline constexpr std::size_t kRuleMaxCells = 4096;
// Parenthesis levels of one expression: as many as the values a valid
// program may hold, so every expression with up to 127 operands before
// their operators compiles, while the compiler's recursion stays bounded.
inline constexpr int kRuleMaxGroupDepth = kRuleMaxValues;

inline constexpr RuleCell RuleMakeCell(RuleCellKind kind, std::uint16_t value) {
  return RuleCell{static_cast<std::uint16_t>(kind), value};
}
inline constexpr RuleCell kRuleEndCell = RuleMakeCell(RuleCellKind::Operator, static_cast<std::uint16_t>(RuleOp::End));

inline bool RuleIsEndCell(const RuleCell& c) {
  return c.kind == kRuleEndCell.kind && c.value == kRuleEndCell.value;
}

// 1 when the cells leave exactly one value and never more than 127; else 0
// (also for null and for a program without end cell in kRuleMaxCells cells).
int RuleCheckExpression(const RuleCell* cells);

// Size in bytes up to and including the end cell; 0 for null or a program
// without end cell in kRuleMaxCells cells.
std::uint32_t RuleCellsSize(const RuleCell* cells);

// The operator of a whole run of operator characters; RuleOp::None when the
// run is no operator ("=", "&", "&&!").
RuleOp RuleLookupOperator(const char* run, std::size_t length);
