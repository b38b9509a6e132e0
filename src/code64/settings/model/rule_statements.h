// The rule statements of a model description (Judge, Item, Action,
// Transact, Alert, AlertAction, Exclusive), the rule-name lists of one
// compilation, references between statements, and the expression compiler
// bound to the compilation's names.
#pragma once
#include <cstdint>

#include "code64/settings/model/model_compiler.h"
#include "code64/settings/model/rule_records.h"

// Appends a record at the end of a statement list.
template <typename T>
void StatementListAppend(StatementList<T>& list, T* node) {
  node->next = nullptr;
  if (list.last != nullptr) {
    list.last->next = node;
  } else {
    list.first = node;
  }
  list.last = node;
}

// Statement handlers: 1 accepted, 0 rejected.
int RuleOnJudge(ModelParseResult* r, ModelStatement* st);
int RuleOnItem(ModelParseResult* r, ModelStatement* st);
int RuleOnAction(ModelParseResult* r, ModelStatement* st);
int RuleOnTransact(ModelParseResult* r, ModelStatement* st);
int RuleOnAlert(ModelParseResult* r, ModelStatement* st);
int RuleOnAlertAction(ModelParseResult* r, ModelStatement* st);
int RuleOnExclusive(ModelParseResult* r, ModelStatement* st);

// A reference word: (kind code << 16) | number for a word that begins with
// Judge, Item, Action, Transact, AlertAction or Alert (tested in that order;
// the number is made of the word's digits, modulo 65536); 0x70000 for NULL
// and any other word.
std::uint32_t MdlParseReference(const char* word);
// 1 when the word begins with a reference prefix (NULL included).
bool MdlIsReferenceWord(const char* word);

// The rule-name lists: one per kind of named statement, state of one
// compilation (created with the parse result's first rule statement).
enum class RuleNameList : int { Judge = 0, Item = 1, Action = 2, Transact = 3, AlertAction = 4, Alert = 5 };
inline constexpr int kRuleNameListCount = 6;
struct RuleNameLists;
// Adds a name; the first entry of a name wins. False when memory runs out.
bool RuleAddName(ModelParseResult* r, RuleNameList list, const char* name, std::uint16_t number);
// The number of the first entry with the whole name; 0 when none.
std::uint16_t RuleFindName(const ModelParseResult* r, RuleNameList list, const char* name);
// Frees the lists; the parse result keeps its records.
void RuleFreeNameLists(ModelParseResult* r);

// A reference of the expected kind read from a word: a prefixed word of
// that kind keeps its kind code, a registered name gives its number, NULL
// and anything else 0.
RuleRef RuleReadReference(const ModelParseResult* r, const char* word, RuleKind expected);

// The first Judge with the number (compared in its low 16 bits, as
// references count it), or with the number registered for the name; null
// when there is none (also for a Judge whose expression was invalid).
JudgeNode* RuleFindJudgeByNumber(const ModelParseResult* r, std::int32_t number);
JudgeNode* RuleFindJudgeByName(const ModelParseResult* r, const char* name);

// Compiles the expression of the value from its cursor: names resolve to
// item symbols, value names and the Judges compiled so far (inlined).
// Null when the expression is invalid or memory runs out; not checked.
RuleCell* RuleCompileExpression(ModelParseResult* r, StatementField* value);

// The model default of an item as compiled so far: the value id at the
// default position of a closed list item, the Boolean, Numeric or String
// default; 0 without node or data.
std::uint32_t MdlGetCompiledDefault(std::uint16_t itemId, ModelHeader* header);

// Frees the rule records, command strings and command groups of the result.
void MdlFreeRuleRecords(ModelParseResult* r);
