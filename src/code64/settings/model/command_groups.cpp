// Command groups and command strings. Blocks are read with the value
// readers, whose words consume the byte that stops them.
#include "code64/settings/model/command_groups.h"

#include <cstring>

#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/model_compiler.h"
#include "code64/settings/model/model_values.h"
#include "code64/settings/model/rule_statements.h"

namespace {

// Turns the values of CommandGroup and CommandString statements into linked records on a
// ModelParseResult, and finds and frees those records. A group handler opens a block, ReadEntries
// reads the block's entries, and a Command entry opens the next block, so the readers call each
// other in turn. They share one cursor, the field's length member, and a word or character once
// consumed is not given back. Finished blocks belong to the header's group slots and finished
// texts to the commandStrings list; anything that fails earlier is freed by the function that
// holds it.
const ModelWordRow kCommandGroupWords[] = {
    {"JobStart", 1}, {"JobEnd", 2}, {"PageStart", 3}, {"PageEnd", 4}, {"DocReset", 5}, {nullptr, 0},
};
const ModelWordRow kBlockEntryKeywords[] = {{"Command", 1}, {"Type", 2}, {nullptr, 0}};
enum class BlockKeyword : int { None = 0, Command = 1, Type = 2 };
const ModelWordRow kCommandTypeWords[] = {{"GroupType", 1}, {"StringType", 2}, {"FontType", 4}, {nullptr, 0}};
enum class CommandType : std::uint32_t { None = 0, Group = 1, String = 2, Font = 4 };

// Only a Nested entry owns more than its own record, so its block goes first, by mutual recursion
// with MdlFreeCommandBlock. The recursion stays shallow because the parser stops at
// kCommandMaxDepth.
void FreeEntries(CommandEntry* e) {
  while (e != nullptr) {
    CommandEntry* next = e->next;
    if (e->kind == CommandEntryKind::Nested) MdlFreeCommandBlock(reinterpret_cast<CommandNestedEntry*>(e)->block);
    MemFree(e);
    e = next;
  }
}

CommandEntry* NewEntry(CommandEntryKind kind) {
  // The record size follows the kind: 16 bytes for Fonts, 32 for String, 24 for the rest. The
  // zeroed memory supplies the null next link and, for an Item entry, variant 0 when the text
  // gives none.
  auto* e = static_cast<CommandEntry*>(MemAllocZero(CommandEntrySize(kind)));
  if (e != nullptr) e->kind = kind;
  return e;
}

// A cursor at the end reads as NUL, so loops that stop on NUL also stop at the end of the field.
char At(const StatementField* f) { return f->length < f->end ? f->text[f->length] : '\0'; }

// Skips blanks only (not line ends).
void SkipBlanks(StatementField* f) {
  while (At(f) == ' ' || At(f) == '\t') ++f->length;
}

// At pos (blanks and line ends skipped), the word followed, after blanks
// and line ends, by the byte c: the position after c, or 0.
std::uint32_t WordThen(const StatementField* f, std::uint32_t pos, const char* word, char c) {
  const std::size_t n = std::strlen(word);
  // The length test comes first so that the comparison stays inside the field.
  if (pos + n > f->end || std::strncmp(f->text + pos, word, n) != 0) return 0;
  pos += static_cast<std::uint32_t>(n);
  while (pos < f->end && std::strchr(" \t\r\n", f->text[pos]) != nullptr && f->text[pos] != '\0') ++pos;
  // A match returns at least 1, so 0 can stand for no match. Asking for c right after the word
  // also tells "Else" from "ElseIf": after "Else" the next byte is 'I', not '{'.
  return pos < f->end && f->text[pos] == c ? pos + 1 : 0;
}

// Reads entries into a list up to its "}" or the end of the text.
void ReadEntries(CommandParse* p, CommandEntry** list) {
  StatementField* f = p->field;
  // tail is the link to fill next, which keeps the entries in text order. An entry that comes back
  // null leaves it where it is, so the list has no gap.
  CommandEntry** tail = list;
  for (;;) {
    const auto keyword = static_cast<BlockKeyword>(MdlReadBlockEntryKeyword(f));
    if (keyword == BlockKeyword::None) return;
    CommandEntry* e = keyword == BlockKeyword::Command ? MdlParseCommandEntry(p) : MdlParseTypeEntry(f);
    if (e != nullptr) {
      *tail = e;
      tail = &e->next;
    }
    // Each enclosing level sees the flag and returns as well, so the recursion unwinds without
    // reading further.
    if (p->tooDeep) return;
    const char c = MdlPeekNonBlank(f);
    if (c == '}') {
      ++f->length;
      return;
    }
    if (c == '\0') return;
  }
}

}  // namespace

int MdlCommandGroupSlot(CommandGroupWord word) {
  switch (word) {
    case CommandGroupWord::JobStart: return static_cast<int>(CommandGroupSlot::JobStart);
    case CommandGroupWord::JobEnd: return static_cast<int>(CommandGroupSlot::JobEnd);
    case CommandGroupWord::PageStart: return static_cast<int>(CommandGroupSlot::PageStart);
    case CommandGroupWord::PageEnd: return static_cast<int>(CommandGroupSlot::PageEnd);
    case CommandGroupWord::DocReset: return static_cast<int>(CommandGroupSlot::DocReset);
    default: return -1;
  }
}

int MdlReadBlockEntryKeyword(StatementField* f) {
  char stop = 0;
  const char* word = MdlReadNextWord(f, &stop);
  if (word == nullptr || *word == '\0') return 0;
  const std::uint32_t keyword = MdlLookupWord(kBlockEntryKeywords, word);
  if (keyword == 0 || !MdlSkipPastChar(f, ':')) return 0;
  return static_cast<int>(keyword);
}

CommandBlock* MdlParseCommandBlock(CommandParse* p, bool conditional) {
  auto* block = static_cast<CommandBlock*>(MemAllocZero(sizeof(CommandBlock)));
  if (block == nullptr) return nullptr;
  StatementField* f = p->field;
  ReadEntries(p, &block->entries);
  // Only a block under a Judge looks for an else part; for an unconditional one, that text is left
  // to the caller.
  if (conditional && !p->tooDeep) {
    // Look ahead without moving the cursor.
    std::uint32_t pos = f->length;
    while (pos < f->end && std::strchr(" \t\r\n", f->text[pos]) != nullptr && f->text[pos] != '\0') ++pos;
    if (std::uint32_t after = WordThen(f, pos, "ElseIf", ':'); after != 0) {
      f->length = after;
      // After "ElseIf:" the text has the form of a Command entry, so it becomes a single nested
      // entry in elseEntries with its own Judge, which may carry a further Else or ElseIf.
      block->elseEntries = MdlParseCommandEntry(p);
    } else if (std::uint32_t afterElse = WordThen(f, pos, "Else", '{'); afterElse != 0) {
      f->length = afterElse;
      ReadEntries(p, &block->elseEntries);
    }
  }
  // A block with nothing in either list is dropped, and the Command entry around it then vanishes
  // too.
  if (block->entries == nullptr && block->elseEntries == nullptr) {
    MemFree(block);
    return nullptr;
  }
  return block;
}

CommandEntry* MdlParseCommandEntry(CommandParse* p) {
  StatementField* f = p->field;
  char stop = 0;
  const char* word = MdlReadNextWord(f, &stop);
  const std::uint16_t judge = word != nullptr ? RuleRefNumber(RuleReadReference(p->result, word, RuleKind::Judge)) : 0;
  if (!MdlSkipPastChar(f, '{')) return NewEntry(CommandEntryKind::Empty);
  // depth counts the blocks already open: an entry at depth 63 may still open the 64th, one at
  // depth 64 is refused. An ElseIf is parsed while the block before it is still counted, so long
  // chains use up the same limit.
  if (p->depth >= kCommandMaxDepth) {
    p->tooDeep = true;
    return nullptr;
  }
  ++p->depth;
  CommandBlock* block = MdlParseCommandBlock(p, judge != 0);
  --p->depth;
  if (block == nullptr) return nullptr;
  block->condition = judge;
  auto* e = reinterpret_cast<CommandNestedEntry*>(NewEntry(CommandEntryKind::Nested));
  // Until the entry exists nothing else owns the block, so it is freed here.
  if (e == nullptr) {
    MdlFreeCommandBlock(block);
    return nullptr;
  }
  e->block = block;
  return &e->head;
}

CommandEntry* MdlParseTypeEntry(StatementField* f) {
  char stop = 0;
  const char* typeWord = MdlReadNextWord(f, &stop);
  switch (static_cast<CommandType>(MdlLookupWord(kCommandTypeWords, typeWord))) {
    case CommandType::Group: {
      // A stop of NUL means the type word ended the text, so no name can follow.
      const char* name = stop != '\0' ? MdlReadNextWord(f, &stop) : nullptr;
      const SymbolRow* symbol = name != nullptr ? CtxFindSymbolByName(name) : nullptr;
      if (symbol == nullptr) {
        // The rest of this line of the value belongs to the unknown item.
        while (At(f) != '\0' && At(f) != '\r' && At(f) != '\n') ++f->length;
        return nullptr;
      }
      auto* e = reinterpret_cast<CommandItemEntry*>(NewEntry(CommandEntryKind::Item));
      if (e == nullptr) return nullptr;
      e->symbol = symbol->number;
      SkipBlanks(f);
      if (At(f) != '\0' && At(f) != '\r' && At(f) != '\n') {
        int taken = 0;
        const std::int32_t variant = MdlParseSignedDecimal(f->text + f->length, &taken, &f->numberTooLarge);
        // The flag makes MdlOnCommandGroup refuse the whole group, so the narrowed variant stored
        // below is not kept. A variant of 40000, for example, sets it.
        if (!MdlNumberIn(variant, INT16_MIN, INT16_MAX)) f->numberTooLarge = true;
        e->variant = static_cast<std::int16_t>(variant);
        f->length += static_cast<std::uint32_t>(taken);
      }
      return &e->head;
    }
    case CommandType::String: {
      const char* word = stop != '\0' ? MdlReadNextWord(f, &stop) : nullptr;
      const std::int32_t number = word != nullptr ? MdlNumberInWord(word, &f->numberTooLarge) : 0;
      // Without a word or with number 0 there is no text to name, and the entry is left out.
      if (number == 0) return nullptr;
      auto* e = reinterpret_cast<CommandStringEntry*>(NewEntry(CommandEntryKind::String));
      if (e == nullptr) return nullptr;
      e->number = static_cast<std::uint32_t>(number);
      return &e->head;
    }
    case CommandType::Font:
      return NewEntry(CommandEntryKind::Fonts);
    default:
      return nullptr;
  }
}

int MdlOnCommandGroup(ModelParseResult* r, ModelStatement* st) {
  StatementField* f = &st->value;
  MdlBeginRead(f);
  char stop = 0;
  const char* word = MdlReadNextWord(f, &stop);
  if (word == nullptr) return 0;
  const int slot = MdlCommandGroupSlot(static_cast<CommandGroupWord>(MdlLookupWord(kCommandGroupWords, word)));
  if (slot < 0) return 0;
  // The word consumed its stop byte: the block's brace is sought after it,
  // so "PageStart{" has no brace of its own (descriptions are read by this
  // rule in every driver of the family).
  if (!MdlSkipPastChar(f, '{')) return 0;
  CommandParse p{r, f, 0, false};
  CommandBlock* block = MdlParseCommandBlock(&p, false);
  // A number out of range is refused with a message, a group nested too deep is rejected with a
  // plain 0; when both happen the message wins.
  if (p.tooDeep || f->numberTooLarge) {
    MdlFreeCommandBlock(block);
    return f->numberTooLarge
               ? MdlRefuse(r, "a variant of the CommandGroup lies outside -32768 to 32767, or a string number "
                              "outside 1 to 2147483647")
               : 0;
  }
  // A later statement for the same group replaces the earlier one, which is freed only now, so a
  // statement that fails leaves it in place. An empty block is accepted and leaves the slot null.
  MdlFreeCommandBlock(r->header.commandGroups[slot]);
  r->header.commandGroups[slot] = block;
  return 1;
}

int MdlOnCommandString(ModelParseResult* r, ModelStatement* st) {
  StatementField* f = &st->value;
  MdlBeginRead(f);
  char stop = 0;
  char* text = MdlCopyQuotedText(f, &stop);
  if (text == nullptr) return 0;
  auto* node = static_cast<CommandStringNode*>(MemAllocZero(sizeof(CommandStringNode)));
  if (node == nullptr) {
    MemFree(text);
    return 0;
  }
  bool tooLarge = false;
  node->number = MdlNumberInWord(st->option.text, &tooLarge);
  if (tooLarge) {
    MemFree(text);
    MemFree(node);
    return MdlRefuse(r, "the number of the CommandString lies outside -2147483648 to 2147483647");
  }
  // The size counts the closing NUL: the text "AB" gives 3.
  node->size = static_cast<std::int32_t>(std::strlen(text) + 1);
  node->text = text;
  StatementListAppend(r->commandStrings, node);
  return 1;
}

void MdlFreeCommandBlock(CommandBlock* block) {
  if (block == nullptr) return;
  FreeEntries(block->entries);
  FreeEntries(block->elseEntries);
  MemFree(block);
}

void MdlFreeCommandRecords(ModelParseResult* r) {
  for (CommandStringNode* n = r->commandStrings.first; n != nullptr;) {
    CommandStringNode* next = n->next;
    MemFree(n->text);
    MemFree(n);
    n = next;
  }
  // Emptying the list and nulling the slots lets this function run again on the same result
  // without freeing twice.
  r->commandStrings = {};
  for (CommandBlock*& group : r->header.commandGroups) {
    MdlFreeCommandBlock(group);
    group = nullptr;
  }
}

const CommandStringNode* MdlFindCommandString(const ModelParseResult* r, std::int32_t number) {
  // Numbers are not checked for duplicates when statements are read; the earliest one in the list
  // is found.
  for (const CommandStringNode* n = r->commandStrings.first; n != nullptr; n = n->next) {
    if (n->number == number) return n;
  }
  return nullptr;
}
