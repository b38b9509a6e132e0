// The compiler of rule expressions: infix text to a postfix cell program.
// There is no precedence: operators apply from left to right with one
// pending operator, parentheses group, and "!" takes the operand after it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "code64/settings/model/rule_cells.h"

// What a name in an expression stands for.
enum class RuleNameKind : int { Unknown = 0, Item = 1, Value = 2, Judge = 3 };

struct RuleName {
  RuleNameKind kind;
  std::uint16_t id;             // item id or value id
  const RuleCell* judgeCells;   // a Judge's program, end cell included
};

// Resolves names for the compiler: item symbols, value names and the Judges
// compiled so far, in that order.
struct RuleNameResolver {
  void* state;
  RuleName (*resolve)(void* state, std::string_view name);
};

// Compiles the expression that starts at *cursor of the NUL-terminated text;
// the cursor is left after the last token read. The result, a block of
// MemAllocZero ending with the end cell, is null when the text is no
// expression (unknown name, unclosed or stray parenthesis, nesting deeper
// than kRuleMaxGroupDepth, more than kRuleMaxCells cells) or memory runs
// out. The result is not checked: see RuleCheckExpression. A number above
// 65535 (a constant cell holds 16 bits) makes the text no expression too;
// numberTooLarge, when given, is then set.
RuleCell* RuleCompileText(const char* text, std::size_t* cursor, const RuleNameResolver& resolver,
                          bool* numberTooLarge = nullptr);
