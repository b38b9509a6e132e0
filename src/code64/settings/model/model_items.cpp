// Item declarations: OpenUI and CloseUI, the value and Default lines of the
// open item, its numeric range, text style and option commands.
#include <cstring>

#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/model_handlers.h"
#include "code64/settings/model/model_values.h"

namespace {

// Longest kind word: a longer word is no kind word.
constexpr std::size_t kKindWordMax = 15;

// Looks up the kind word that starts at p (up to '|', a blank or the end).
std::uint16_t KindWordAt(const char*& p) {
  const char* start = p;
  while (*p && *p != '|' && !MdlIsBlank(static_cast<BYTE>(*p))) ++p;
  std::size_t n = static_cast<std::size_t>(p - start);
  if (n > kKindWordMax) return KindWord(ModelKind::PickOne);
  char word[kKindWordMax + 1];
  std::memcpy(word, start, n);
  word[n] = '\0';
  return static_cast<std::uint16_t>(MdlLookupWord(MdlItemKindTable(), word));
}

const char* SkipBlanks(const char* p) {
  while (MdlIsBlank(static_cast<BYTE>(*p))) ++p;
  return p;
}

// The kind word of a new node from the OpenUI value; an Identity item
// names the item it copies, whose symbol number becomes its variant number.
void ReadNodeKind(ModelParseResult* r, ItemNode* node, const char* value) {
  const char* p = value;
  node->kind = KindWordAt(p);
  if (node->kind == KindWord(ModelKind::Identity)) {
    p = SkipBlanks(p);
    if (*p != '*') return;
    const char* name = ++p;
    while (*p && !MdlIsBlank(static_cast<BYTE>(*p))) ++p;
    char buf[256];
    std::size_t n = static_cast<std::size_t>(p - name);
    if (n >= sizeof buf) return;
    std::memcpy(buf, name, n);
    buf[n] = '\0';
    const SymbolRow* row = CtxFindSymbolByName(buf);
    if (!row) return;
    node->variant = static_cast<std::int16_t>(row->number);
    if (ItemNode* base = MdlFindTreeNodeBySymbol(row->number, r)) {
      // The Identity item shows the base's choices: it borrows its data.
      node->kind = static_cast<std::uint16_t>(node->kind | base->kind);
      node->defaultValue = base->defaultValue;
      node->data = base->data;
    }
    return;
  }
  const char* bar = std::strchr(p, '|');
  if (bar) {
    const char* q = SkipBlanks(bar + 1);
    node->kind = static_cast<std::uint16_t>(node->kind | KindWordAt(q));
  }
}

void AppendNode(ModelParseResult* r, ItemNode* node) {
  if (r->lastNode) {
    r->lastNode->next = node;
  } else {
    r->header.firstNode = node;
  }
  r->lastNode = node;
  MdlIndexNode(r, node);
}

// Appends the choice unless the list has its value id already (the first
// declaration stays); false when it was dropped.
bool AppendChoice(ItemNode* node, ChoiceEntry* choice) {
  ChoiceEntry** link = reinterpret_cast<ChoiceEntry**>(&node->data);
  while (*link) {
    if ((*link)->valueId == choice->valueId) return false;
    link = &(*link)->next;
  }
  *link = choice;
  return true;
}

// A new choice of the node's kind for a value name; null when the name is
// unknown or memory runs out.
ChoiceEntry* NewChoice(ItemNode* node, const char* name, char* command) {
  std::uint16_t valueId = 0;
  if (!MdlValueIdOf(name, &valueId)) return nullptr;
  auto* c = static_cast<ChoiceEntry*>(MemAllocZero(ChoiceEntrySize(node->kind)));
  if (!c) return nullptr;
  c->valueId = valueId;
  c->command = command;
  return c;
}

void AddChoice(ItemNode* node, const char* name, char* command) {
  ChoiceEntry* c = NewChoice(node, name, command);
  if (!c) {
    MemFree(command);
    return;
  }
  if (!AppendChoice(node, c)) MdlFreeChoice(c, node->kind);
}

// The node's value record, made zeroed when it has none; null when memory
// runs out.
template <typename Record>
Record* NodeRecord(ItemNode* node) {
  if (!node->data) node->data = MemAllocZero(sizeof(Record));
  return static_cast<Record*>(node->data);
}

// The first node of the open item's symbol (for a variant, its base).
ItemNode* OpenBase(ModelParseResult* r) { return r->openKey ? r->openBase : nullptr; }
// The open node itself.
ItemNode* OpenNode(ModelParseResult* r) { return r->openKey ? r->openNode : nullptr; }

// The value line "IDList { NAME {NAME "command"} ... }" of a list item.
void ReadIdListChoices(ItemNode* node, StatementField* v) {
  char stop = 0;
  char* word = MdlReadNextWord(v, &stop);
  if (!word || std::strcmp(word, "IDList") != 0 || stop == '\0') return;
  // The brace is sought after the word's consumed stop byte.
  if (!MdlSkipPastChar(v, '{')) return;
  for (;;) {
    char c = MdlPeekNonBlank(v);
    if (c == '\0' || c == '}') return;
    if (c == '{') {
      ++v->length;
      char* name = MdlReadNextWord(v, &stop);
      std::uint16_t valueId = 0;
      if (!name || !MdlValueIdOf(name, &valueId)) return;
      // A quote that ended the name opens the command text.
      if (stop == '"') v->text[--v->length] = '"';
      char* command = MdlCopyQuotedText(v, &stop);
      ChoiceEntry* choice = static_cast<ChoiceEntry*>(MemAllocZero(ChoiceEntrySize(node->kind)));
      if (!choice) {
        MemFree(command);
        return;
      }
      choice->valueId = valueId;
      choice->command = command;
      if (!AppendChoice(node, choice)) MdlFreeChoice(choice, node->kind);
      if (MdlPeekNonBlank(v) != '}') return;
      ++v->length;
      continue;
    }
    char* name = MdlReadNextWord(v, &stop);
    if (!name) return;
    std::uint16_t valueId = 0;
    if (!MdlValueIdOf(name, &valueId)) return;
    AddChoice(node, name, nullptr);
    if (stop == '}' || stop == '\0') return;
  }
}

}  // namespace

int MdlHandleOpenUI(ModelParseResult* r, ModelStatement* st) {
  const char* option = st->option.text;
  if (r->openKey || option[0] != '*') return 0;
  const SymbolRow* row = CtxFindSymbolByName(option + 1);
  if (!row) return 0;
  std::uint16_t symbol = row->number;
  ItemNode* base = st->qualifier.length > 0 ? MdlFindTreeNodeBySymbol(symbol, r) : nullptr;
  std::int16_t variant = 0;
  if (base) {
    int taken = 0;
    bool tooLarge = false;
    const std::int32_t number = MdlParseSignedDecimal(st->qualifier.text, &taken, &tooLarge);
    if (tooLarge || !MdlNumberIn(number, INT16_MIN, INT16_MAX)) {
      return MdlRefuse(r, "the variant number lies outside -32768 to 32767");
    }
    variant = static_cast<std::int16_t>(number);
    // A variant numbered 0 would pass for an ordinary node that owns the
    // records it borrows: such a declaration is skipped.
    if (variant == 0) return 0;
  }
  std::size_t keyLen = std::strlen(option + 1);
  char* key = static_cast<char*>(MemAllocZero(keyLen + 1));
  auto* node = static_cast<ItemNode*>(MemAllocZero(sizeof(ItemNode)));
  if (!key || !node) {
    MemFree(key);
    MemFree(node);
    return 0;
  }
  std::memcpy(key, option + 1, keyLen);
  if (base) {
    // A variant: a copy of the base in its current state; the base keeps
    // owning the data and command pair the copy borrows.
    *node = *base;
    node->next = nullptr;
    node->variant = variant;
    ++r->borrowingNodes;
  } else {
    node->symbol = static_cast<std::int16_t>(symbol);
    node->itemId = row->itemId;
    MdlBeginRead(&st->value);
    ReadNodeKind(r, node, st->value.text);
    if (node->variant != 0) ++r->borrowingNodes;
    // A second OpenUI of one item makes a node that its value lines never
    // reach (they go to the first node of the symbol), so the first node
    // keeps the slot: the compiled tree and the laid image agree on it.
    if (ItemNode** slot = MdlHeaderSlot(&r->header, node->itemId); slot && *slot == nullptr) *slot = node;
  }
  r->openKey = key;
  r->openSymbol = static_cast<std::uint16_t>(node->symbol);
  r->openVariant = static_cast<std::uint16_t>(node->variant);
  AppendNode(r, node);
  r->openNode = MdlFindTreeNodeByVariant(r->openSymbol, r->openVariant, r);
  r->openBase = MdlFindTreeNodeBySymbol(r->openSymbol, r);
  return 1;
}

int MdlHandleCloseUI(ModelParseResult* r, ModelStatement*) {
  if (ItemNode* node = OpenNode(r); node && KindHasDefaultPosition(node->kind)) {
    std::uint16_t position = 0, count = 0;
    bool found = false;
    for (auto* c = static_cast<ChoiceEntry*>(node->data); c; c = c->next, ++count) {
      if (!found && c->valueId == node->defaultValue) {
        position = count;
        found = true;
      }
    }
    if (found) {
      node->defaultValue = position;
    } else if (!(node->variant != 0 && node->defaultValue < count)) {
      node->defaultValue = 0;
    }
  }
  MemFree(r->openKey);
  r->openKey = nullptr;
  r->openSymbol = 0;
  r->openVariant = 0;
  r->lastKeywordRow = 0;
  r->openNode = nullptr;
  r->openBase = nullptr;
  return 1;
}

int MdlHandleDefaultLine(ModelParseResult* r, ModelStatement* st) {
  ItemNode* node = OpenNode(r);
  if (!node) return 1;
  StatementField* v = &st->value;
  // The default is the value's first word, cut at its first blank.
  for (std::uint32_t i = 0; i < v->length; ++i) {
    if (MdlIsBlank(static_cast<BYTE>(v->text[i]))) {
      v->text[i] = '\0';
      break;
    }
  }
  const char* name = v->text;
  std::uint16_t valueId = 0;
  if (KindHasDefaultPosition(node->kind)) {
    if (MdlValueIdOf(name, &valueId)) node->defaultValue = valueId;
    return 1;
  }
  switch (NodeShapeOf(node->kind)) {
    case NodeDataShape::Boolean:
      if (auto* b = NodeRecord<BooleanValueRecord>(node)) b->defaultValue = std::strcmp(name, "True") == 0 ? 1 : 0;
      break;
    case NodeDataShape::String:
      if (MdlValueIdOf(name, &valueId)) {
        if (auto* s = NodeRecord<StringValueRecord>(node)) s->defaultValue = valueId;
      }
      break;
    default:
      break;
  }
  return 1;
}

int MdlHandleValueLine(ModelParseResult* r, ModelStatement* st) {
  ItemNode* node = OpenBase(r);
  if (!node) return 1;
  StatementField* v = &st->value;
  MdlBeginRead(v);
  char stop = 0;
  NodeDataShape shape = NodeShapeOf(node->kind);
  if (st->option.length == 0) {
    if (shape == NodeDataShape::Choices) ReadIdListChoices(node, v);
    return 1;
  }
  if (shape == NodeDataShape::Choices) {
    char* command = v->end > 0 ? MdlCopyQuotedText(v, &stop) : nullptr;
    AddChoice(node, st->option.text, command);
  } else if (shape == NodeDataShape::Boolean) {
    auto* b = NodeRecord<BooleanValueRecord>(node);
    if (!b || v->end == 0) return 1;
    char* command = MdlCopyQuotedText(v, &stop);
    char*& place = std::strcmp(st->option.text, "True") == 0 ? b->trueText : b->otherText;
    MemFree(place);
    place = command;
  }
  return 1;
}

namespace {

// Reads the numbers of a NumericValue statement into rec: the lead number,
// then up to eight in quotes. The reason when one cannot be held (a number
// outside its field, a maximum given below the minimum), else null.
const char* ReadNumericValue(StatementField* v, NumericValueRecord* rec) {
  constexpr const char* kShortRange = "a number of NumericValue other than the 2nd to 4th lies outside -32768 to 32767";
  MdlBeginRead(v);
  char stop = 0;
  bool shortTooLarge = false;
  auto narrow = [&](std::int32_t n) {
    if (!MdlNumberIn(n, INT16_MIN, INT16_MAX)) shortTooLarge = true;
    return static_cast<std::int16_t>(n);
  };
  if (MdlPeekNonBlank(v) != '"') {
    char* lead = MdlReadNextWord(v, &stop);
    int taken = 0;
    // A quote that ended the word is consumed with it: the list opens at
    // the next quote.
    if (lead) rec->lead = narrow(MdlParseSignedDecimal(lead, &taken, &shortTooLarge));
  }
  int numbers = 0;
  if (MdlSkipPastChar(v, '"')) {
    for (int i = 1; i <= 8; ++i) {
      if (MdlPeekNonBlank(v) == '"') break;
      std::int32_t n = MdlReadNextInt(v, &stop);
      numbers = i;
      switch (i) {
        case 1: rec->number1 = narrow(n); break;
        case 2: rec->defaultValue = n; break;
        case 3: rec->minimum = n; break;
        case 4: rec->maximum = n; break;
        case 5: rec->number5 = narrow(n); break;
        case 6: rec->number6 = narrow(n); break;
        case 7: rec->number7 = narrow(n); break;
        default: rec->number8 = narrow(n); break;
      }
      if (stop == '\0' || stop == '"') break;
    }
  }
  if (v->numberTooLarge) return "a number of NumericValue lies outside -2147483648 to 2147483647";
  if (shortTooLarge) return kShortRange;
  // A list that ends before the maximum leaves it 0 (a range the readers
  // take as none), which is no inverted range.
  if (numbers >= 4 && rec->minimum > rec->maximum) return "the minimum of NumericValue lies above its maximum";
  return nullptr;
}

}  // namespace

int MdlHandleNumericValue(ModelParseResult* r, ModelStatement* st) {
  ItemNode* node = OpenBase(r);
  StatementField* v = &st->value;
  if (!node || v->length == 0 || NodeShapeOf(node->kind) != NodeDataShape::Numeric) return 1;
  // Read whole before the node's record changes: a refused statement
  // leaves the record as it was.
  NumericValueRecord read{};
  if (const char* reason = ReadNumericValue(v, &read)) return MdlRefuse(r, reason);
  auto* rec = NodeRecord<NumericValueRecord>(node);
  if (rec) *rec = read;
  return 1;
}

int MdlHandleStringValue(ModelParseResult* r, ModelStatement* st) {
  ItemNode* node = OpenBase(r);
  StatementField* v = &st->value;
  if (!node || v->length == 0 || NodeShapeOf(node->kind) != NodeDataShape::String) return 1;
  MdlBeginRead(v);
  char stop = 0;
  // The length first: a refused statement leaves the record as it was.
  const std::int32_t length = MdlReadNextInt(v, &stop);
  if (v->numberTooLarge || !MdlNumberIn(length, 0, INT16_MAX)) {
    return MdlRefuse(r, "the length of StringValue lies outside 0 to 32767");
  }
  auto* rec = NodeRecord<StringValueRecord>(node);
  if (!rec) return 1;
  rec->maxLength = static_cast<std::int16_t>(length);
  rec->charset = 0;
  rec->display = 0;
  if (stop == '\0') return 1;
  char* charset = MdlReadNextWord(v, &stop);
  rec->charset = static_cast<std::uint16_t>(MdlLookupWord(MdlStringCharsetTable(), charset));
  if (stop == '\0' || !MdlSkipPastChar(v, '|')) return 1;
  char* display = MdlReadNextWord(v, &stop);
  rec->display = static_cast<std::uint16_t>(MdlLookupWord(MdlStringDisplayTable(), display));
  return 1;
}

int MdlHandleOptionCommand(ModelParseResult* r, ModelStatement* st) {
  ItemNode* node = OpenNode(r);
  StatementField* v = &st->value;
  if (!node || v->length == 0) return 1;
  MdlBeginRead(v);
  if (!MdlSkipPastChar(v, '{')) return 1;
  auto* pair = static_cast<OptionCommandPair*>(MemAllocZero(sizeof(OptionCommandPair)));
  if (!pair) return 1;
  char stop = 0;
  pair->first = MdlCopyQuotedText(v, &stop);
  if (stop != '\0') pair->second = MdlCopyQuotedText(v, &stop);
  // A variant gets a pair of its own; the pair it borrowed stays with its
  // owner.
  if (!MdlRecordIsShared(r, node, node->commands)) MdlFreeCommandPair(node->commands);
  node->commands = pair;
  return 1;
}
