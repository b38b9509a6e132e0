// Checking and sizing compiled rule programs, and the operator table.
#include "code64/settings/model/rule_cells.h"

#include <cstring>

namespace {

struct OperatorRow {
  const char* text;
  RuleOp op;
};

const OperatorRow kRuleOperatorTable[] = {
    {"==", RuleOp::Equal},        {"!=", RuleOp::NotEqual}, {"&&", RuleOp::And},
    {"||", RuleOp::Or},           {"!", RuleOp::Not},       {">=", RuleOp::GreaterEqual},
    {"<=", RuleOp::LessEqual},    {">", RuleOp::Greater},   {"<", RuleOp::Less},
};

}  // namespace

RuleOp RuleLookupOperator(const char* run, std::size_t length) {
  if (run == nullptr) return RuleOp::None;
  for (const OperatorRow& row : kRuleOperatorTable) {
    // Comparing the length first keeps ">" from matching the start of ">=", and lets the run be a
    // piece of a longer text without a closing zero.
    if (std::strlen(row.text) == length && std::memcmp(row.text, run, length) == 0) return row.op;
  }
  return RuleOp::None;
}

// Follows only the stack depth, without computing values: an operand adds one, Not leaves the
// depth alone, and another operator turns two values into one. For A, B, Equal, C, And, End the
// depth goes 1, 2, 1, 2, 1, so the program passes. A, B, End stops at depth 2 and fails.
int RuleCheckExpression(const RuleCell* cells) {
  if (cells == nullptr) return 0;
  int values = 0;
  for (std::size_t i = 0; i < kRuleMaxCells; ++i) {
    const RuleCell& c = cells[i];
    switch (static_cast<RuleCellKind>(c.kind)) {
      case RuleCellKind::ItemRef:
      case RuleCellKind::Constant:
        if (++values > kRuleMaxValues) return 0;
        break;
      case RuleCellKind::Operator:
        if (c.value == static_cast<std::uint16_t>(RuleOp::End)) return values == 1 ? 1 : 0;
        if (c.value == static_cast<std::uint16_t>(RuleOp::Not)) {
          if (values < 1) return 0;
        } else {
          if (values < 2) return 0;
          --values;
        }
        break;
      default:
        return 0;
    }
  }
  return 0;
}

// The end cell is counted: with it at index 2 the size is 12 bytes. Stack depth is not checked
// here.
std::uint32_t RuleCellsSize(const RuleCell* cells) {
  if (cells == nullptr) return 0;
  for (std::size_t i = 0; i < kRuleMaxCells; ++i) {
    if (RuleIsEndCell(cells[i])) return static_cast<std::uint32_t>((i + 1) * sizeof(RuleCell));
  }
  return 0;
}
