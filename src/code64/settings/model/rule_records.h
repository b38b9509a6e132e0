// The records of the rule statements (Judge, Item, Action, Transact, Alert,
// AlertAction, Exclusive) in a ModelParseResult. The compiled-model image
// lays the same records one after the other, so each has a fixed size and
// field order. Until the image is built, a reference field holds its
// target's statement number in the low 16 bits (a prefixed reference also
// keeps its kind code in bits 16 and up); only the low 16 bits count.
#pragma once
#include <cstddef>
#include <cstdint>

#include "code64/settings/model/rule_cells.h"

// Kinds of rule statements, as reference words carry them.
enum class RuleKind : std::uint16_t {
  Judge = 1,
  Item = 2,
  Action = 3,
  Transact = 4,
  Alert = 5,
  AlertAction = 6,
  None = 7,  // NULL and words without a prefix
};

// A reference to a rule statement (see above); 0 for none.
using RuleRef = std::uint64_t;
inline constexpr std::uint16_t RuleRefNumber(RuleRef ref) { return static_cast<std::uint16_t>(ref & 0xFFFF); }

// One compiled condition.
struct JudgeNode {
  JudgeNode* next;
  std::int32_t number;
  std::int32_t size;  // bytes of the cells, end cell included
  RuleCell* cells;
};
static_assert(sizeof(JudgeNode) == 24);

// One Item, Action, Transact, Alert or AlertAction statement and its rows.
struct RuleStatementNode {
  RuleStatementNode* next;
  std::int32_t number;
  std::uint32_t zero;
  void* firstRow;  // ValueRule, ActionRow, TransactRow, AlertRow or AlertActionRow
};
static_assert(sizeof(RuleStatementNode) == 24);

// A row of an Item statement: the rules of one value of an item.
struct ValueRule {
  ValueRule* next;
  RuleRef disabled;  // Judge: the value is disabled while it holds
  RuleRef hidden;    // Judge: hidden
  RuleRef locked;    // Judge: shown with a lock
  std::uint16_t valueId;
  std::uint8_t zero[6];
};
static_assert(sizeof(ValueRule) == 40);
static_assert(offsetof(ValueRule, valueId) == 32);

enum class ActionTarget : std::uint16_t { Item = 0, Page = 1 };

// A row of an Action statement: one assignment, or a page to show.
struct ActionRow {
  ActionRow* next;
  std::uint16_t target;  // item id, or page id for ActionTarget::Page
  std::uint16_t kind;    // ActionTarget
  std::int32_t value;
  std::uint64_t zero;
};
static_assert(sizeof(ActionRow) == 24);

// A row of a Transact statement: assignments under a condition.
struct TransactRow {
  TransactRow* next;
  RuleRef condition;  // Judge; 0 always holds
  RuleRef action;     // Action statement
};
static_assert(sizeof(TransactRow) == 24);

// A row of an AlertAction statement: what one answer to an alert does.
struct AlertActionRow {
  AlertActionRow* next;
  std::uint16_t answer;  // message-box result
  std::uint8_t zero[6];
  RuleRef transact;      // Transact statement applied for the answer
  std::uint16_t pageId;  // control that takes the focus; 0 for none
  std::uint16_t controlId;
  std::uint32_t zero2;
};
static_assert(sizeof(AlertActionRow) == 32);
static_assert(offsetof(AlertActionRow, transact) == 16);

// A row of an Alert statement: one warning.
struct AlertRow {
  AlertRow* next;
  RuleRef condition;  // Judge; 0 never holds
  std::uint16_t messageId;
  std::uint16_t icon;     // 0xFFFF: unknown word
  std::uint16_t buttons;  // 0xFFFF: unknown word
  std::uint16_t timing;   // 0xFFFF: unknown word
  RuleRef alertAction;    // AlertAction statement
};
static_assert(sizeof(AlertRow) == 32);
static_assert(offsetof(AlertRow, alertAction) == 24);

// A row of an Exclusive statement: the rules of one item symbol.
struct RuleNode {
  RuleNode* next;
  RuleRef disabled;   // Judge: the whole item
  RuleRef hidden;     // Judge: the whole item
  RuleRef values;     // Item statement
  RuleRef alerts;     // Alert statement
  RuleRef transacts;  // Transact statement: the consequences
  RuleRef transacts2; // Transact statement: kept, read by nothing
  RuleRef locked;     // Judge: the whole item
  std::uint16_t symbol;
  std::uint8_t zero[6];
};
static_assert(sizeof(RuleNode) == 72);
static_assert(offsetof(RuleNode, symbol) == 64);

// Alert timing words.
enum class AlertTiming : std::uint16_t { AtOnce = 0, Property = 1, OkApply = 2, Dialog = 3 };
