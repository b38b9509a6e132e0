// Judge and the row statements: numbers and names in the option, rows read
// as a stream of expression tokens inside braces, references resolved by
// prefix or by registered name.
#include "code64/settings/model/rule_statements.h"

#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/command_groups.h"
#include "code64/settings/model/model_values.h"
#include "code64/settings/model/rule_expression.h"
#include "code64/settings/model/rule_scanner.h"

// Owned by ModelParseResult::ruleNames and made on first use by NameListsOf. The array is indexed
// by the RuleNameList value. The Judge pointers are borrowed: the nodes belong to r->judges, and
// deleting the lists leaves them alone.
struct RuleNameLists {
  std::unordered_map<std::string, std::uint16_t> names[kRuleNameListCount];
  // The first Judge of each number (its low 16 bits, as references and
  // names keep it), for the expressions that name Judges.
  std::unordered_map<std::uint16_t, JudgeNode*> judgesByNumber;
};

namespace {

struct PrefixRow {
  const char* prefix;
  RuleKind kind;
};
// Searched in this order, so AlertAction is not read as Alert.
const PrefixRow kReferencePrefixes[] = {
    {"Judge", RuleKind::Judge},          {"Item", RuleKind::Item},   {"Action", RuleKind::Action},
    {"Transact", RuleKind::Transact},    {"AlertAction", RuleKind::AlertAction},
    {"Alert", RuleKind::Alert},          {"NULL", RuleKind::None},
};

// Only the beginning of the word is compared, so "Judge12" matches Judge, and so does any longer
// name that starts with a prefix. RuleReadReference never looks such a word up in the name lists.
const PrefixRow* FindPrefix(const char* word) {
  if (word == nullptr) return nullptr;
  for (const PrefixRow& row : kReferencePrefixes) {
    if (std::strncmp(word, row.prefix, std::strlen(row.prefix)) == 0) return &row;
  }
  return nullptr;
}

// May return null when memory runs out, so callers test the result before using it.
RuleNameLists* NameListsOf(ModelParseResult* r) {
  if (r->ruleNames == nullptr) r->ruleNames = new (std::nothrow) RuleNameLists;
  return r->ruleNames;
}

// The statement number of the option, and its name registered in the list.
// The name stays registered when the statement is rejected afterwards. 0
// for none, and for a number the 16-bit references cannot tell from
// another (refused): they hold a positive number up to 65535, a negative one
// from -32768 as its 16-bit two's complement.
std::int32_t NumberAndName(ModelParseResult* r, ModelStatement* st, RuleNameList list) {
  const char* option = st->option.text;
  bool tooLarge = false;
  const std::int32_t number = MdlNumberInWord(option, &tooLarge);
  // A plain 0 means the option has no usable number and is rejected quietly. An oversized number
  // has to reach the refusal below whatever value came back with it.
  if (number == 0 && !tooLarge) return 0;
  if (tooLarge || !MdlNumberIn(number, INT16_MIN, UINT16_MAX)) {
    MdlRefuse(r, "the number of a rule statement lies outside -32768 to 65535");
    return 0;
  }
  // The name is what follows the first "="; an option that ends at the "=" registers only its
  // number. The cast cannot produce 0 for a number in the accepted range, so 0 stays free to mean
  // "no such name" in RuleFindName.
  if (const char* eq = std::strchr(option, '='); eq != nullptr && eq[1] != '\0') {
    RuleAddName(r, list, eq + 1, static_cast<std::uint16_t>(number));
  }
  return number;
}

std::string TokenText(const RuleToken& t) { return std::string(t.text, t.length); }

// How one row statement fills its rows.
struct RowLayout {
  // How many tokens make up one row; ReadRows passes field numbers from 0 to fields - 1.
  int fields;
  // Size of the record that fill casts the row to. Rows come zeroed, so a field whose token is
  // missing reads as 0.
  std::size_t rowSize;
  void (*fill)(ModelParseResult* r, void* row, int field, const char* word);
};

void FreeRowChain(void* first) {
  // Every row record begins with its next pointer.
  while (first != nullptr) {
    // The link lies inside the record, so it must be read before the record is freed.
    void* next = *static_cast<void**>(first);
    MemFree(first);
    first = next;
  }
}

// Reads the rows of the value: "{" and "}" count the depth, every other
// token fills the next field. Complete when the depth comes back to 0;
// false (rows freed) when the text ends first or memory runs out.
bool ReadRows(ModelParseResult* r, StatementField* value, const RowLayout& layout, void** firstRow) {
  *firstRow = nullptr;
  void* last = nullptr;
  void* row = nullptr;
  int field = 0;
  int depth = 0;
  std::size_t cursor = 0;
  std::string word;
  for (;;) {
    const RuleToken t = RuleScanToken(value->text, &cursor);
    if (t.kind == RuleTokenKind::End) break;
    if (RuleTokenIs(t, '{')) {
      // Inner braces only change the depth and do not restart the field count. Rows are cut by
      // token count alone: with four fields, "{ {a b c d} {e f g h} }" and "{ a b c d e f g h }"
      // both give two rows.
      ++depth;
      continue;
    }
    if (RuleTokenIs(t, '}')) {
      // A "}" at depth 0 has no brace to close: the value is malformed.
      if (depth == 0) break;
      // Text after the closing brace is not read. "{}" succeeds with *firstRow null, so a
      // statement without rows is accepted.
      if (--depth == 0) return true;
      continue;
    }
    // The first token of a row allocates it. The row is linked into the chain before it is filled,
    // so the failure path at the end frees it with the others.
    if (field == 0) {
      row = MemAllocZero(layout.rowSize);
      if (row == nullptr) break;
      if (last != nullptr) {
        *static_cast<void**>(last) = row;
      } else {
        *firstRow = row;
      }
      last = row;
    }
    // A token points into the scanned text and has no NUL of its own, while the fill functions
    // take C strings.
    word = TokenText(t);
    layout.fill(r, row, field, word.c_str());
    field = (field + 1) % layout.fields;
  }
  FreeRowChain(*firstRow);
  *firstRow = nullptr;
  return false;
}

// Item, Action, Transact, Alert and AlertAction: a numbered statement node
// holding its rows.
int OnRowStatement(ModelParseResult* r, ModelStatement* st, RuleNameList names, StatementList<RuleStatementNode>& list,
                   const RowLayout& layout) {
  const std::int32_t number = NumberAndName(r, st, names);
  if (number == 0) return 0;
  void* rows = nullptr;
  // The fill functions return nothing, so a refused value shows only as a change in this count. It
  // is compared with the value from before the rows, because earlier statements may have raised it
  // already.
  const std::uint32_t refusals = r->refusalCount;
  // On failure ReadRows has already freed its rows. After it succeeds they belong to this
  // function, and each later exit must free them until the node takes them over.
  if (!ReadRows(r, &st->value, layout, &rows)) return 0;
  if (r->refusalCount != refusals) {
    // A row refused a value: the statement goes whole.
    FreeRowChain(rows);
    return 0;
  }
  auto* node = static_cast<RuleStatementNode*>(MemAllocZero(sizeof(RuleStatementNode)));
  if (node == nullptr) {
    FreeRowChain(rows);
    return 0;
  }
  node->number = number;
  node->firstRow = rows;
  StatementListAppend(list, node);
  return 1;
}

// An unknown name gives 0 and is not refused, so the row and its statement stay.
std::uint16_t ValueIdOf(const char* word) {
  const ValueNameRow* v = CtxFindValueSymbolByName(word);
  return v != nullptr ? v->valueId : 0;
}

// Returns 0 for a word that names no page. FillActionRow relies on this to go on and try the word
// as an item symbol.
std::uint16_t PageIdOf(const char* word) {
  const PageDescriptor* page = CtxFindPageByName(nullptr, word);
  return page != nullptr ? static_cast<std::uint16_t>(page->pageId) : 0;
}

// The control of the symbol name in the template's pages.
std::uint16_t ControlIdOf(const char* word) {
  // Pages are searched in table order and the first one holding the control wins. The page named
  // in the same AlertAction row is not taken into account.
  PageTable* pages = CtxGetTemplatePages();
  for (int i = 0; pages != nullptr && i < pages->count; ++i) {
    if (const ControlEntry* c = CtxFindControlByName(nullptr, &pages->rows[i], word)) {
      return static_cast<std::uint16_t>(c->controlId);
    }
  }
  return 0;
}

// The numbers are the Win32 MessageBox icon flags. The row with the null name ends the table and
// carries the value for an unknown word.
const ModelWordRow kAlertIcons[] = {
    {"MB_ICONEXCLAMATION", 48}, {"MB_ICONINFORMATION", 64}, {"MB_ICONQUESTION", 32}, {"MB_ICONSTOP", 16},
    {nullptr, 0xFFFF},
};
const ModelWordRow kAlertButtons[] = {
    {"MB_ABORTRETRYIGNORE", 2}, {"MB_OK", 0},    {"MB_OKCANCEL", 1},      {"MB_RETRYCANCEL", 5},
    {"MB_YESNO", 4},            {"MB_YESNOCANCEL", 3}, {nullptr, 0xFFFF},
};
// The numbers are those of AlertTiming and must change together with it.
const ModelWordRow kAlertTimings[] = {
    {"AlertAtOnce", 0}, {"AlertProperty", 1}, {"AlertOkApply", 2}, {"AlertDialog", 3}, {nullptr, 0xFFFF},
};

std::uint16_t Word16(const ModelWordRow* table, const char* word) {
  return static_cast<std::uint16_t>(MdlLookupWord(table, word));
}

// Field order is value, disabled, hidden, locked. ReadRows keeps field below the layout's count,
// so default stands for the last field here and in the other fill functions.
void FillValueRule(ModelParseResult* r, void* p, int field, const char* word) {
  auto* row = static_cast<ValueRule*>(p);
  switch (field) {
    case 0: row->valueId = ValueIdOf(word); break;
    case 1: row->disabled = RuleReadReference(r, word, RuleKind::Judge); break;
    case 2: row->hidden = RuleReadReference(r, word, RuleKind::Judge); break;
    default: row->locked = RuleReadReference(r, word, RuleKind::Judge); break;
  }
}

void FillActionRow(ModelParseResult* r, void* p, int field, const char* word) {
  auto* row = static_cast<ActionRow*>(p);
  if (field == 0) {
    // Page names are tried first, so a name that is both a page and an item symbol means the page.
    // For an item, kind keeps the zero of the fresh row, which is ActionTarget::Item; an unknown
    // name leaves target 0 as well.
    if (std::uint16_t page = PageIdOf(word); page != 0) {
      row->target = page;
      row->kind = static_cast<std::uint16_t>(ActionTarget::Page);
    } else if (const SymbolRow* s = CtxFindSymbolByName(word)) {
      row->target = s->itemId;
    }
    return;
  }
  // The order of the tests decides the meaning: digits are a literal value, "Default" is the
  // item's model default, and anything else is looked up as a value name.
  if (MdlIsDecimalText(word)) {
    bool tooLarge = false;
    row->value = MdlNumberInWord(word, &tooLarge);
    if (tooLarge) MdlRefuse(r, "a value of an Action lies outside 0 to 2147483647");
  } else if (std::strcmp(word, "Default") == 0) {
    // A page has no default.
    if (row->kind == static_cast<std::uint16_t>(ActionTarget::Item) && row->target != 0) {
      // Needs target and kind from field 0, which was filled just before. The default comes from
      // the items compiled so far, so an item that appears later in the model gives 0.
      row->value = static_cast<std::int32_t>(MdlGetCompiledDefault(row->target, &r->header));
    }
  } else {
    row->value = ValueIdOf(word);
  }
}

void FillTransactRow(ModelParseResult* r, void* p, int field, const char* word) {
  auto* row = static_cast<TransactRow*>(p);
  if (field == 0) {
    // RuleReadReference returns 0 for NULL and for an unknown name alike. A TransactRow takes a
    // condition of 0 as always true, whereas an AlertRow takes it as never true.
    row->condition = RuleReadReference(r, word, RuleKind::Judge);
  } else {
    row->action = RuleReadReference(r, word, RuleKind::Action);
  }
}

void FillAlertRow(ModelParseResult* r, void* p, int field, const char* word) {
  auto* row = static_cast<AlertRow*>(p);
  switch (field) {
    case 0: row->condition = RuleReadReference(r, word, RuleKind::Judge); break;
    case 1: {
      const MessageRow* m = CtxFindMessageByName(nullptr, word);
      row->messageId = m != nullptr ? m->id : 0;
      break;
    }
    case 2: row->icon = Word16(kAlertIcons, word); break;
    case 3: row->buttons = Word16(kAlertButtons, word); break;
    case 4: row->timing = Word16(kAlertTimings, word); break;
    default: row->alertAction = RuleReadReference(r, word, RuleKind::AlertAction); break;
  }
}

void FillAlertActionRow(ModelParseResult* r, void* p, int field, const char* word) {
  auto* row = static_cast<AlertActionRow*>(p);
  switch (field) {
    case 0: {
      const SymbolRow* s = CtxFindSymbolByName(word);
      // Takes the symbol's number, not its itemId as FillActionRow does; the two fields are not
      // interchangeable. FillRuleNode uses the number as well.
      row->answer = s != nullptr ? s->number : 0;
      break;
    }
    case 1: row->transact = RuleReadReference(r, word, RuleKind::Transact); break;
    case 2: row->pageId = PageIdOf(word); break;
    default: row->controlId = ControlIdOf(word); break;
  }
}

void FillRuleNode(ModelParseResult* r, void* p, int field, const char* word) {
  auto* row = static_cast<RuleNode*>(p);
  // The cases follow the order of the words in the statement, not the record: the symbol comes
  // first in the text but lies at offset 64, behind the references.
  switch (field) {
    case 0: {
      const SymbolRow* s = CtxFindSymbolByName(word);
      row->symbol = s != nullptr ? s->number : 0;
      break;
    }
    case 1: row->disabled = RuleReadReference(r, word, RuleKind::Judge); break;
    case 2: row->hidden = RuleReadReference(r, word, RuleKind::Judge); break;
    case 3: row->values = RuleReadReference(r, word, RuleKind::Item); break;
    case 4: row->alerts = RuleReadReference(r, word, RuleKind::Alert); break;
    case 5: row->transacts = RuleReadReference(r, word, RuleKind::Transact); break;
    case 6: row->transacts2 = RuleReadReference(r, word, RuleKind::Transact); break;
    default: row->locked = RuleReadReference(r, word, RuleKind::Judge); break;
  }
}

// In each layout the field count must match the cases of its fill function, and the size must be
// that of the record it casts to. A smaller size would let the function write past the block.
const RowLayout kItemRows{4, sizeof(ValueRule), FillValueRule};
const RowLayout kActionRows{2, sizeof(ActionRow), FillActionRow};
const RowLayout kTransactRows{2, sizeof(TransactRow), FillTransactRow};
const RowLayout kAlertRows{6, sizeof(AlertRow), FillAlertRow};
const RowLayout kAlertActionRows{4, sizeof(AlertActionRow), FillAlertActionRow};
const RowLayout kExclusiveRows{8, sizeof(RuleNode), FillRuleNode};

RuleName ResolveInModel(void* state, std::string_view name) {
  // The name is a view into the expression text without a NUL, and the lookups need a C string.
  const std::string text(name);
  if (const SymbolRow* s = CtxFindSymbolByName(text.c_str())) return {RuleNameKind::Item, s->itemId, nullptr};
  if (const ValueNameRow* v = CtxFindValueSymbolByName(text.c_str())) return {RuleNameKind::Value, v->valueId, nullptr};
  // Finds only Judges already compiled, so a Judge must come before the expressions that name it.
  // The cells stay the property of the Judge's node.
  if (const JudgeNode* j = RuleFindJudgeByName(static_cast<ModelParseResult*>(state), text.c_str())) {
    return {RuleNameKind::Judge, 0, j->cells};
  }
  return {RuleNameKind::Unknown, 0, nullptr};
}

// Each node owns its rows, so they go first. Resetting the list at the end makes a second call do
// nothing.
void FreeStatementList(StatementList<RuleStatementNode>& list) {
  for (RuleStatementNode* n = list.first; n != nullptr;) {
    RuleStatementNode* next = n->next;
    FreeRowChain(n->firstRow);
    MemFree(n);
    n = next;
  }
  list = {};
}

}  // namespace

std::uint32_t MdlParseReference(const char* word) {
  const PrefixRow* row = FindPrefix(word);
  if (row == nullptr || row->kind == RuleKind::None) return 0x70000;
  std::uint16_t number = 0;
  // Digits are collected from the whole word, wherever they stand. "Action12" gives kind 3 and
  // number 12, so 0x3000C; "Judge65537" wraps to number 1.
  for (const char* p = word; *p; ++p) {
    if (*p >= '0' && *p <= '9') number = static_cast<std::uint16_t>(number * 10u + static_cast<unsigned>(*p - '0'));
  }
  return (static_cast<std::uint32_t>(row->kind) << 16) | number;
}

bool MdlIsReferenceWord(const char* word) { return FindPrefix(word) != nullptr; }

bool RuleAddName(ModelParseResult* r, RuleNameList list, const char* name, std::uint16_t number) {
  RuleNameLists* lists = NameListsOf(r);
  if (lists == nullptr || name == nullptr) return false;
  try {
    // emplace leaves an existing entry as it is, so the first number of a name stays, and a
    // repeated name still returns true.
    lists->names[static_cast<int>(list)].emplace(name, number);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

std::uint16_t RuleFindName(const ModelParseResult* r, RuleNameList list, const char* name) {
  // A lookup does not create the lists; without them every name is unknown.
  if (r->ruleNames == nullptr || name == nullptr) return 0;
  const auto& names = r->ruleNames->names[static_cast<int>(list)];
  auto it = names.find(name);
  return it != names.end() ? it->second : 0;
}

void RuleFreeNameLists(ModelParseResult* r) {
  delete r->ruleNames;
  r->ruleNames = nullptr;
}

RuleRef RuleReadReference(const ModelParseResult* r, const char* word, RuleKind expected) {
  // A prefixed word is settled here. "Judge5" gives 0x10005 where a Judge is expected and 0 where
  // an Item is, without falling back to the registered names.
  if (MdlIsReferenceWord(word)) {
    const std::uint32_t ref = MdlParseReference(word);
    return (ref >> 16) == static_cast<std::uint32_t>(expected) ? ref : 0;
  }
  // The name lists are indexed in another order than the kind codes.
  static constexpr RuleNameList kListOfKind[] = {RuleNameList::Judge,    RuleNameList::Judge, RuleNameList::Item,
                                                 RuleNameList::Action,   RuleNameList::Transact,
                                                 RuleNameList::Alert,    RuleNameList::AlertAction};
  const auto k = static_cast<std::size_t>(expected);
  // The first entry of the table only fills index 0, which is no kind. RuleKind::None is 7, one
  // past the last index, and ends here too.
  if (k == 0 || k >= std::size(kListOfKind)) return 0;
  return RuleFindName(r, kListOfKind[k], word);
}

JudgeNode* RuleFindJudgeByNumber(const ModelParseResult* r, std::int32_t number) {
  const auto key = static_cast<std::uint16_t>(number);
  // Once the lists exist the index alone answers, so a Judge missing from it would not be found.
  // RuleOnJudge therefore enters a node there before appending it.
  if (r->ruleNames != nullptr) {
    auto it = r->ruleNames->judgesByNumber.find(key);
    return it != r->ruleNames->judgesByNumber.end() ? it->second : nullptr;
  }
  // Used without lists, for example after RuleFreeNameLists. Judges are appended in the order they
  // are compiled, so the first match is also the earliest Judge with that number.
  for (JudgeNode* j = r->judges.first; j != nullptr; j = j->next) {
    if (static_cast<std::uint16_t>(j->number) == key) return j;
  }
  return nullptr;
}

JudgeNode* RuleFindJudgeByName(const ModelParseResult* r, const char* name) {
  const std::uint16_t number = RuleFindName(r, RuleNameList::Judge, name);
  return number != 0 ? RuleFindJudgeByNumber(r, number) : nullptr;
}

RuleCell* RuleCompileExpression(ModelParseResult* r, StatementField* value) {
  if (r == nullptr || value == nullptr || value->text == nullptr) return nullptr;
  // The length field serves as the read position here. It is written back even when compiling
  // fails, so it then stands after the last token read.
  std::size_t cursor = value->length;
  bool tooLarge = false;
  RuleCell* cells = RuleCompileText(value->text, &cursor, RuleNameResolver{r, &ResolveInModel}, &tooLarge);
  value->length = static_cast<std::uint32_t>(cursor);
  // RuleCompileText knows nothing of the parse result and only sets the flag, so the refusal is
  // recorded here.
  if (tooLarge) MdlRefuse(r, "a number of a rule expression lies outside 0 to 65535");
  return cells;
}

int RuleOnJudge(ModelParseResult* r, ModelStatement* st) {
  // The name is registered before the expression is compiled. A Judge that names itself finds its
  // number but no node yet, so the name is unknown and no cycle can arise, unless an earlier Judge
  // has the same number and is taken instead.
  const std::int32_t number = NumberAndName(r, st, RuleNameList::Judge);
  if (number == 0) return 0;
  MdlBeginRead(&st->value);
  RuleCell* cells = RuleCompileExpression(r, &st->value);
  // A failed check and a failed allocation leave by the same exit, where the cells still belong to
  // this function.
  auto* node = static_cast<JudgeNode*>(RuleCheckExpression(cells) ? MemAllocZero(sizeof(JudgeNode)) : nullptr);
  if (node == nullptr) {
    MemFree(cells);
    return 0;
  }
  node->number = number;
  node->size = static_cast<std::int32_t>(RuleCellsSize(cells));
  node->cells = cells;
  if (RuleNameLists* lists = NameListsOf(r)) {
    try {
      // emplace keeps the first Judge of a key. Judges -1 and 65535 share the key 65535, so
      // lookups find whichever came first, though both nodes go into r->judges.
      lists->judgesByNumber.emplace(static_cast<std::uint16_t>(number), node);
    } catch (const std::bad_alloc&) {
      // The node is not in r->judges yet, so MdlFreeRuleRecords would not reach it and it must be
      // freed here.
      MemFree(cells);
      MemFree(node);
      return 0;
    }
  }
  StatementListAppend(r->judges, node);
  return 1;
}

int RuleOnItem(ModelParseResult* r, ModelStatement* st) {
  return OnRowStatement(r, st, RuleNameList::Item, r->items, kItemRows);
}
int RuleOnAction(ModelParseResult* r, ModelStatement* st) {
  return OnRowStatement(r, st, RuleNameList::Action, r->actions, kActionRows);
}
int RuleOnTransact(ModelParseResult* r, ModelStatement* st) {
  return OnRowStatement(r, st, RuleNameList::Transact, r->transacts, kTransactRows);
}
int RuleOnAlert(ModelParseResult* r, ModelStatement* st) {
  return OnRowStatement(r, st, RuleNameList::Alert, r->alerts, kAlertRows);
}
int RuleOnAlertAction(ModelParseResult* r, ModelStatement* st) {
  return OnRowStatement(r, st, RuleNameList::AlertAction, r->alertActions, kAlertActionRows);
}

int RuleOnExclusive(ModelParseResult* r, ModelStatement* st) {
  void* rows = nullptr;
  // An Exclusive statement has no number or name. Its refusal count is not compared because
  // FillRuleNode refuses nothing.
  if (!ReadRows(r, &st->value, kExclusiveRows, &rows)) return 0;
  for (auto* n = static_cast<RuleNode*>(rows); n != nullptr;) {
    // StatementListAppend sets next to null, so the rest of the chain must be remembered first.
    // The rows of several Exclusive statements end up in one list.
    RuleNode* next = n->next;
    StatementListAppend(r->ruleNodes, n);
    n = next;
  }
  return 1;
}

std::uint32_t MdlGetCompiledDefault(std::uint16_t itemId, ModelHeader* header) {
  if (header == nullptr) return 0;
  const ItemNode* node = nullptr;
  // The header's slot gives the node directly. Item 0 and ids without a slot are searched for
  // along the node chain instead.
  if (ItemNode** slot = itemId != 0 ? MdlHeaderSlot(header, itemId) : nullptr) {
    node = *slot;
  } else {
    for (node = header->firstNode; node != nullptr && node->itemId != itemId;) node = node->next;
  }
  if (node == nullptr || node->data == nullptr) return 0;
  // The record type follows the kind word as the compiler laid the data.
  switch (NodeShapeOf(node->kind)) {
    case NodeDataShape::Choices: {
      if (!KindHasDefaultPosition(node->kind)) return 0;
      const auto* c = static_cast<const ChoiceEntry*>(node->data);
      // For a list item the default is a position counted from 0: with 2 the third entry's value
      // id is returned. A position past the end of the chain gives 0.
      for (int i = 0; c != nullptr && i < node->defaultValue; ++i) c = c->next;
      return c != nullptr ? static_cast<std::uint32_t>(c->valueId) : 0;
    }
    case NodeDataShape::Boolean:
      return static_cast<std::uint32_t>(static_cast<const BooleanValueRecord*>(node->data)->defaultValue);
    case NodeDataShape::Numeric:
      return static_cast<std::uint32_t>(static_cast<const NumericValueRecord*>(node->data)->defaultValue);
    case NodeDataShape::String:
      return static_cast<const StringValueRecord*>(node->data)->defaultValue;
    case NodeDataShape::None:
      return 0;
  }
  return 0;
}

void MdlFreeRuleRecords(ModelParseResult* r) {
  // From this loop on, the Judge pointers in the name lists point to freed nodes, so no Judge may
  // be looked up until RuleFreeNameLists has run at the end.
  for (JudgeNode* j = r->judges.first; j != nullptr;) {
    JudgeNode* next = j->next;
    MemFree(j->cells);
    MemFree(j);
    j = next;
  }
  r->judges = {};
  FreeStatementList(r->items);
  FreeStatementList(r->actions);
  FreeStatementList(r->transacts);
  FreeStatementList(r->alertActions);
  FreeStatementList(r->alerts);
  // Exclusive rows hang directly in this list without a statement node, so freeing the chain is
  // enough.
  FreeRowChain(r->ruleNodes.first);
  r->ruleNodes = {};
  MdlFreeCommandRecords(r);
  RuleFreeNameLists(r);
}
