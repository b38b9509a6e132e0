// Rule expressions: the scanner, the compiler with its single pending
// operator and the check of compiled programs.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/model/rule_cells.h"
#include "code64/settings/model/rule_expression.h"
#include "code64/settings/model/rule_scanner.h"

namespace {

// Names a, b, c and x are items 1, 2, 3 and 24; "on" is the value id 7;
// Judges are registered by name with their cells.
struct FakeNames {
  // The vectors own the cells that Resolve points into, so an entry must not be changed or removed
  // while a compilation that may name it is running.
  std::map<std::string, std::vector<RuleCell>> judges;

  // A static function, because the resolver is a plain function pointer with a state pointer. Item
  // names are tried first, then "on", then the Judges, so a Judge registered as "a" would be
  // hidden by item 1.
  static RuleName Resolve(void* state, std::string_view name) {
    auto* self = static_cast<FakeNames*>(state);
    const std::map<std::string, std::uint16_t> items = {{"a", 1}, {"b", 2}, {"c", 3}, {"x", 24}};
    if (auto it = items.find(std::string(name)); it != items.end()) return {RuleNameKind::Item, it->second, nullptr};
    if (name == "on") return {RuleNameKind::Value, 7, nullptr};
    // Only the address of the cells is handed over, without a count, so each registered vector has
    // to finish with its own end cell.
    if (auto it = self->judges.find(std::string(name)); it != self->judges.end())
      return {RuleNameKind::Judge, 0, it->second.data()};
    return {RuleNameKind::Unknown, 0, nullptr};
  }
  RuleNameResolver resolver() { return {this, &Resolve}; }
};

// Cells as text: item refs by name, constants as #n, operators as written.
std::string Render(const RuleCell* cells) {
  // "none" means that no program was produced. An empty program still has an end cell and renders
  // as "end".
  if (cells == nullptr) return "none";
  // The index is the operator's cell value: 1 is ==, 5 is ! and 10 is the end cell, which is
  // printed like an operator before the loop stops.
  const char* ops[] = {"?", "==", "!=", "&&", "||", "!", ">", "<", ">=", "<=", "end"};
  const std::map<std::uint16_t, std::string> items = {{1, "a"}, {2, "b"}, {3, "c"}, {24, "x"}};
  std::string out;
  // The bound keeps the loop from running on when a program has no end cell.
  for (std::size_t i = 0; i < kRuleMaxCells; ++i) {
    const RuleCell& c = cells[i];
    if (!out.empty()) out += ' ';
    if (c.kind == 1) {
      out += items.count(c.value) ? items.at(c.value) : "i" + std::to_string(c.value);
    } else if (c.kind == 2) {
      out += "#" + std::to_string(c.value);
    } else if (c.kind == 3 && c.value <= 10) {
      out += ops[c.value];
    } else {
      out += "kind" + std::to_string(c.kind);
    }
    if (RuleIsEndCell(c)) break;
  }
  return out;
}

// The two results are kept apart because a text can compile to cells that the check then refuses:
// "a b" gives "a b end" with valid 0.
struct Compiled {
  std::string cells;
  int valid;
};

// Rendering and checking come before MemFree, since both read the cells. A refused text passes
// through as a null pointer, which renders as "none" and checks as 0.
Compiled Compile(FakeNames& names, const std::string& text) {
  std::size_t cursor = 0;
  RuleCell* cells = RuleCompileText(text.c_str(), &cursor, names.resolver());
  Compiled r{Render(cells), RuleCheckExpression(cells)};
  MemFree(cells);
  return r;
}

TEST(RuleScanner, TokensOfAValue) {
  // "12abc" begins with digits but is one identifier, and "&&!" stays one run although it is made
  // of two operators.
  const char* text = " 12 12abc Judge3 KPD_Copies\r\n&&!( ) { } - \"x\" ==";
  struct Want {
    RuleTokenKind kind;
    const char* text;
  };
  const Want want[] = {
      {RuleTokenKind::Number, "12"},       {RuleTokenKind::Identifier, "12abc"},
      {RuleTokenKind::Identifier, "Judge3"}, {RuleTokenKind::Identifier, "KPD_Copies"},
      {RuleTokenKind::OperatorRun, "&&!"}, {RuleTokenKind::Bracket, "("},
      {RuleTokenKind::Bracket, ")"},       {RuleTokenKind::Bracket, "{"},
      {RuleTokenKind::Bracket, "}"},       {RuleTokenKind::Other, "-"},
      {RuleTokenKind::Other, "\""},        {RuleTokenKind::Identifier, "x"},
      {RuleTokenKind::Other, "\""},        {RuleTokenKind::OperatorRun, "=="},
      {RuleTokenKind::End, ""},            {RuleTokenKind::End, ""},
  };
  // One cursor serves the whole list, so each token starts where the last one stopped. End is
  // asked for twice to show that the cursor stays on the terminator.
  std::size_t cursor = 0;
  for (const Want& w : want) {
    const RuleToken t = RuleScanToken(text, &cursor);
    EXPECT_EQ(t.kind, w.kind) << w.text;
    // A token is a pointer into the text with a length and has no terminator of its own.
    EXPECT_EQ(std::string(t.text, t.length), w.text);
  }
  EXPECT_EQ(cursor, std::strlen(text));
}

TEST(RuleScanner, NumbersWrapAt65536) {
  struct Case {
    const char* text;
    std::uint16_t value;
  };
  // 10^20 mod 65536 = 2^16 * ... = 0: long numbers never overflow.
  for (const Case& k : {Case{"70000", 4464}, Case{"65535", 65535}, Case{"65536", 0}, Case{"0", 0},
                        Case{"00042", 42}, Case{"100000000000000000000", 0}}) {
    std::size_t cursor = 0;
    const RuleToken t = RuleScanToken(k.text, &cursor);
    ASSERT_EQ(t.kind, RuleTokenKind::Number);
    EXPECT_EQ(RuleTokenNumber(t), k.value) << k.text;
  }
}

// Operators have no precedence. An operator waits for its right operand and is then written, so "a
// || b && c" becomes a b || c &&, which is (a || b) && c.
TEST(RuleExpression, CompiledPrograms) {
  FakeNames names;
  struct Case {
    const char* text;
    const char* cells;
    int valid;
  };
  // With one pending slot, the ! in "a && !b" pushes && out before b is read, which leaves && with
  // a single value. Parentheses give the inner part its own slot, so "a && (!b)" passes. An
  // operator still pending at the end is dropped, as in "a &&". A token such as "-" or "}" ends
  // the expression, but inside an open parenthesis it refuses the whole text.
  const Case cases[] = {
      {"a && (b || c)", "a b c || && end", 1},
      {"!(x)", "x ! end", 1},
      {"!x", "x ! end", 1},
      {"(b || c) && a", "b c || a && end", 1},
      {"a || b && c", "a b || c && end", 1},
      {"!a && b", "a ! b && end", 1},
      {"a && !b", "a && b ! end", 0},
      {"a && (!b)", "a b ! && end", 1},
      {"a &&", "a end", 1},
      {"a b", "a b end", 0},
      {"x == -1", "x end", 1},
      {"x = 1", "x #1 end", 0},
      {"x &&! a", "x a end", 0},
      {"x == 70000", "none", 0},  // a constant cell holds 16 bits
      {"x == 0065535", "x #65535 == end", 1},
      {"x == on", "x #7 == end", 1},
      {"x>=2&&x<=5", "x #2 >= x && #5 <= end", 1},
      {"a != b || c > 1 || c < 2", "a b != c || #1 > c || #2 < end", 1},
      {"  \r\n a \r\n", "a end", 1},
      {"a } b", "a end", 1},
      {"", "end", 0},
      {"((a))", "a end", 1},
      {"a && unknown", "none", 0},
      {"(a", "none", 0},
      {"(a -", "none", 0},
      {"a)", "none", 0},
      {"a && (b { c)", "none", 0},
  };
  for (const Case& k : cases) {
    const Compiled r = Compile(names, k.text);
    EXPECT_EQ(r.cells, k.cells) << k.text;
    EXPECT_EQ(r.valid, k.valid) << k.text;
  }
}

TEST(RuleExpression, EarlierJudgesAreInlined) {
  FakeNames names;
  // Duplex stands for b == 1. Its cells are copied in at the place of the name without their end
  // cell, and the outer operator follows them.
  names.judges["Duplex"] = {RuleMakeCell(RuleCellKind::ItemRef, 2), RuleMakeCell(RuleCellKind::Constant, 1),
                            RuleMakeCell(RuleCellKind::Operator, 1), kRuleEndCell};
  EXPECT_EQ(Compile(names, "a && Duplex").cells, "a b #1 == && end");
  EXPECT_EQ(Compile(names, "!(Duplex) || c").cells, "b #1 == ! c || end");
  // Inside an expression a Judge has only its registered name.
  EXPECT_EQ(Compile(names, "a && Judge1").cells, "none");
}

// The counter of values: 127 at once is the most a program may hold.
TEST(RuleExpression, AtMost127Values) {
  // All n operands stand before the n - 1 operators, so n values wait at once. With the end cell
  // that makes 2n cells of 4 bytes each.
  for (int n : {1, 2, 126, 127, 128}) {
    std::vector<RuleCell> cells(n, RuleMakeCell(RuleCellKind::ItemRef, 1));
    for (int i = 1; i < n; ++i) cells.push_back(RuleMakeCell(RuleCellKind::Operator, 4));
    cells.push_back(kRuleEndCell);
    EXPECT_EQ(RuleCheckExpression(cells.data()), n <= 127 ? 1 : 0) << n;
    EXPECT_EQ(RuleCellsSize(cells.data()), cells.size() * 4) << n;
  }
  // The same through the compiler: the operands of an expression before a
  // Judge whose own operands all stand before its operators.
  FakeNames names;
  // nested(3, "b") gives "a || (a || (b))", which compiles to a a b || ||. Each || waits until its
  // group closes, so all operands come first.
  auto nested = [](int operands, const std::string& last) {
    std::string text;
    for (int i = 1; i < operands; ++i) text += "a || (";
    text += last;
    text += std::string(operands - 1, ')');
    return text;
  };
  // Written out in one expression: 127 operands need 126 levels.
  for (int total : {126, 127, 128}) EXPECT_EQ(Compile(names, nested(total, "b")).valid, total <= 127 ? 1 : 0) << total;
  // For a total of 127 the outer text has 63 times a and then Deep, whose 64 operands are added on
  // top: 63 + 64 = 127. The limit thus counts values across an inlined Judge.
  for (int total : {127, 128}) {
    FakeNames names2;
    std::size_t cursor = 0;
    const std::string inner = nested(64, "b");
    RuleCell* j = RuleCompileText(inner.c_str(), &cursor, names.resolver());
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(RuleCheckExpression(j), 1);
    // RuleCellsSize is in bytes and includes the end cell, so dividing by 4 copies the complete
    // program before it is freed.
    names2.judges["Deep"].assign(j, j + RuleCellsSize(j) / 4);
    MemFree(j);
    const Compiled r = Compile(names2, nested(total - 64 + 1, "Deep"));
    EXPECT_EQ(r.valid, total <= 127 ? 1 : 0) << total;
  }
}

TEST(RuleExpression, InvalidPrograms) {
  const std::vector<std::vector<RuleCell>> programs = {
      {kRuleEndCell},                                                                 // no value
      {RuleMakeCell(RuleCellKind::Operator, 5), kRuleEndCell},                        // ! without operand
      {RuleMakeCell(RuleCellKind::Constant, 1), RuleMakeCell(RuleCellKind::Operator, 3), kRuleEndCell},
      {RuleMakeCell(RuleCellKind::Constant, 1), RuleMakeCell(RuleCellKind::GroupEnd, 0), kRuleEndCell},
      {RuleMakeCell(RuleCellKind::Constant, 1), RuleMakeCell(static_cast<RuleCellKind>(0), 0), kRuleEndCell},
  };
  for (const auto& p : programs) EXPECT_EQ(RuleCheckExpression(p.data()), 0);
  EXPECT_EQ(RuleCheckExpression(nullptr), 0);
  EXPECT_EQ(RuleCellsSize(nullptr), 0u);
  // A program without end cell is refused, not read on without bound.
  std::vector<RuleCell> endless(kRuleMaxCells, RuleMakeCell(RuleCellKind::Operator, 5));
  // One constant followed by ! operators keeps exactly one value waiting, so the missing end cell
  // is the only reason for refusal.
  endless[0] = RuleMakeCell(RuleCellKind::Constant, 1);
  EXPECT_EQ(RuleCheckExpression(endless.data()), 0);
  EXPECT_EQ(RuleCellsSize(endless.data()), 0u);
}

TEST(RuleExpression, ParenthesisDepthIsCapped) {
  FakeNames names;
  // Parentheses leave no cells and the value count stays at one, so the depth alone decides the
  // result.
  for (int depth : {64, 126, 127, 128, 100000}) {
    const std::string text = std::string(depth, '(') + "a" + std::string(depth, ')');
    EXPECT_EQ(Compile(names, text).valid, depth <= kRuleMaxGroupDepth ? 1 : 0) << depth;
  }
}

// Judges built on each other double per line; the program is refused once it
// would pass kRuleMaxCells cells.
TEST(RuleExpression, DoublingJudgesAreCapped) {
  FakeNames names;
  names.judges["J0"] = {RuleMakeCell(RuleCellKind::ItemRef, 1), kRuleEndCell};
  int lastValid = 0;
  // Each step needs only one more waiting value than the last, so the limit of 127 values is not
  // reached and the cell limit stops the doubling. The 20 is just an upper bound for the loop.
  for (int i = 1; i < 20; ++i) {
    const std::string prev = "J" + std::to_string(i - 1);
    std::size_t cursor = 0;
    const std::string text = prev + " && " + prev;
    RuleCell* cells = RuleCompileText(text.c_str(), &cursor, names.resolver());
    // The first refused Judge ends the loop, and lastValid keeps the number of the one before it.
    if (cells == nullptr) break;
    ASSERT_EQ(RuleCheckExpression(cells), 1);
    ASSERT_LE(RuleCellsSize(cells), kRuleMaxCells * 4);
    names.judges["J" + std::to_string(i)].assign(cells, cells + RuleCellsSize(cells) / 4);
    MemFree(cells);
    lastValid = i;
  }
  // J11 has 2^11 operands and 2^11 - 1 operators: 4096 cells with its end cell.
  EXPECT_EQ(lastValid, 11);
  EXPECT_EQ(names.judges["J11"].size(), 4096u);
}

TEST(RuleExpression, OutOfMemoryGivesNone) {
  FakeNames names;
  // The count is the number of allocations that still succeed. Getting none with n = 1 as well
  // covers a failure after the first allocation has been made.
  for (int n : {0, 1}) {
    MemFailAllocationsAfter(n);
    std::size_t cursor = 0;
    RuleCell* cells = RuleCompileText("a && b", &cursor, names.resolver());
    // Failing is switched off before the check, so that it does not reach allocations made later.
    MemFailAllocationsAfter(-1);
    EXPECT_EQ(cells, nullptr) << n;
  }
}

}  // namespace
