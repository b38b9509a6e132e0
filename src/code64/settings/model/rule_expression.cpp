// Infix to postfix with one pending operator per parenthesis level.
#include "code64/settings/model/rule_expression.h"

#include <cstring>
#include <string_view>

#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/model/rule_scanner.h"

namespace {

struct Compiler {
  const char* text;
  std::size_t* cursor;
  const RuleNameResolver* resolver;
  RuleCell* cells;    // kRuleMaxCells cells
  std::size_t count;  // cells written, end cell not counted
  bool numberTooLarge;  // a number above 65535 ended the compile
};

// Whether a Number token's value fits a constant cell (0 to 65535).
bool FitsCell(const RuleToken& t) {
  std::size_t i = 0;
  while (i + 1 < t.length && t.text[i] == '0') ++i;
  return t.length - i < 5 || (t.length - i == 5 && std::string_view(t.text + i, 5) <= "65535");
}

// Appends cells; false when the program would no longer fit with its end cell.
bool Emit(Compiler& c, const RuleCell* cells, std::size_t n) {
  if (n > kRuleMaxCells - 1 - c.count) return false;
  std::memcpy(c.cells + c.count, cells, n * sizeof(RuleCell));
  c.count += n;
  return true;
}

bool EmitOne(Compiler& c, RuleCellKind kind, std::uint16_t value) {
  const RuleCell cell = RuleMakeCell(kind, value);
  return Emit(c, &cell, 1);
}

// Emits the pending operator, if any, and clears it.
bool FlushPending(Compiler& c, RuleOp& pending) {
  const RuleOp op = pending;
  pending = RuleOp::None;
  return op == RuleOp::None || EmitOne(c, RuleCellKind::Operator, static_cast<std::uint16_t>(op));
}

bool EmitName(Compiler& c, const RuleToken& t) {
  const RuleName name = c.resolver->resolve(c.resolver->state, std::string_view(t.text, t.length));
  switch (name.kind) {
    case RuleNameKind::Item:
      return EmitOne(c, RuleCellKind::ItemRef, name.id);
    case RuleNameKind::Value:
      return EmitOne(c, RuleCellKind::Constant, name.id);
    case RuleNameKind::Judge: {
      const std::uint32_t size = RuleCellsSize(name.judgeCells);
      if (size == 0) return false;
      return Emit(c, name.judgeCells, size / sizeof(RuleCell) - 1);
    }
    default:
      return false;
  }
}

enum class GroupEnd { Closed, Completed, Invalid };

// One parenthesis level: Closed at its ")", Completed at "{", "}", another
// byte or the end of the text.
GroupEnd CompileGroup(Compiler& c, int depth) {
  RuleOp pending = RuleOp::None;
  for (;;) {
    const RuleToken t = RuleScanToken(c.text, c.cursor);
    bool ok = true;
    switch (t.kind) {
      case RuleTokenKind::Identifier:
        ok = EmitName(c, t) && FlushPending(c, pending);
        break;
      case RuleTokenKind::Number:
        if (!FitsCell(t)) {
          c.numberTooLarge = true;
          return GroupEnd::Invalid;
        }
        ok = EmitOne(c, RuleCellKind::Constant, RuleTokenNumber(t)) && FlushPending(c, pending);
        break;
      case RuleTokenKind::OperatorRun:
        ok = FlushPending(c, pending);
        pending = RuleLookupOperator(t.text, t.length);
        break;
      case RuleTokenKind::Bracket:
        if (RuleTokenIs(t, '(')) {
          if (depth >= kRuleMaxGroupDepth) return GroupEnd::Invalid;
          ok = CompileGroup(c, depth + 1) == GroupEnd::Closed && FlushPending(c, pending);
        } else if (RuleTokenIs(t, ')')) {
          return FlushPending(c, pending) ? GroupEnd::Closed : GroupEnd::Invalid;
        } else {
          return GroupEnd::Completed;  // a trailing operator is dropped
        }
        break;
      default:
        return GroupEnd::Completed;
    }
    if (!ok) return GroupEnd::Invalid;
  }
}

}  // namespace

RuleCell* RuleCompileText(const char* text, std::size_t* cursor, const RuleNameResolver& resolver,
                          bool* numberTooLarge) {
  if (text == nullptr || cursor == nullptr || resolver.resolve == nullptr) return nullptr;
  // Worst case: kRuleMaxCells cells of 4 bytes (16 KiB) while compiling.
  Compiler c{text, cursor, &resolver, static_cast<RuleCell*>(MemAllocZero(kRuleMaxCells * sizeof(RuleCell))), 0,
             false};
  if (c.cells == nullptr) return nullptr;
  RuleCell* result = nullptr;
  // Only the top level may complete; a ")" there, or a level left open, is invalid.
  if (CompileGroup(c, 0) == GroupEnd::Completed) {
    c.cells[c.count++] = kRuleEndCell;
    result = static_cast<RuleCell*>(MemAllocZero(c.count * sizeof(RuleCell)));
    if (result != nullptr) std::memcpy(result, c.cells, c.count * sizeof(RuleCell));
  }
  MemFree(c.cells);
  if (numberTooLarge != nullptr && c.numberTooLarge) *numberTooLarge = true;
  return result;
}
