// The CommandGroup and CommandString statements: the five command groups of
// the job (JobStart, JobEnd, PageStart, PageEnd, DocReset) as blocks of
// entries, and the numbered fixed texts they name.
#pragma once
#include <cstdint>

#include "code64/settings/model/command_records.h"
#include "code64/settings/model/model_compiler.h"

// Statement handlers: 1 accepted, 0 rejected.
int MdlOnCommandGroup(ModelParseResult* r, ModelStatement* st);
int MdlOnCommandString(ModelParseResult* r, ModelStatement* st);

// Group words: JobStart 1, JobEnd 2, PageStart 3, PageEnd 4, DocReset 5; 0
// for any other word.
enum class CommandGroupWord : std::uint32_t { None = 0, JobStart = 1, JobEnd = 2, PageStart = 3, PageEnd = 4, DocReset = 5 };
// The header slot of a group word; -1 for None.
int MdlCommandGroupSlot(CommandGroupWord word);

// Block entry keywords: Command 1, Type 2, other words 0. Reads the word
// and moves past the next ':' of the value; 0 when there is none.
int MdlReadBlockEntryKeyword(StatementField* f);

// Parsing state of one group: the depth of nested blocks and whether it
// went past kCommandMaxDepth (the whole group is then invalid).
struct CommandParse {
  ModelParseResult* result;
  StatementField* field;
  int depth;
  bool tooDeep;
};
// A block read after its opening brace; null when both of its lists are
// empty. A conditional block may have an Else part or an ElseIf chain.
CommandBlock* MdlParseCommandBlock(CommandParse* p, bool conditional);
// A Command entry: kind 3 with its nested block, kind 0 without a block,
// or null when the nested block is empty.
CommandEntry* MdlParseCommandEntry(CommandParse* p);
// A Type entry of kind 1, 2 or 4, or null.
CommandEntry* MdlParseTypeEntry(StatementField* f);

void MdlFreeCommandBlock(CommandBlock* block);
// Frees the command strings and the five groups of the result.
void MdlFreeCommandRecords(ModelParseResult* r);
// The text of the first CommandString with the number, or null.
const CommandStringNode* MdlFindCommandString(const ModelParseResult* r, std::int32_t number);
