// Statement handlers of the model compiler: (result, statement) -> 1
// accepted, 0 rejected. Internal to the compiler.
#pragma once
#include "code64/settings/model/model_compiler.h"

// Items and their values.
int MdlHandleOpenUI(ModelParseResult* r, ModelStatement* st);
int MdlHandleCloseUI(ModelParseResult* r, ModelStatement* st);
int MdlHandleValueLine(ModelParseResult* r, ModelStatement* st);
int MdlHandleDefaultLine(ModelParseResult* r, ModelStatement* st);
int MdlHandleNumericValue(ModelParseResult* r, ModelStatement* st);
int MdlHandleStringValue(ModelParseResult* r, ModelStatement* st);
int MdlHandleOptionCommand(ModelParseResult* r, ModelStatement* st);
// Papers, trays and fonts of the open item.
int MdlHandlePageValue(ModelParseResult* r, ModelStatement* st);
int MdlHandlePageMMValue(ModelParseResult* r, ModelStatement* st);
int MdlHandleSlotPaper(ModelParseResult* r, ModelStatement* st);
int MdlHandleTTFS(ModelParseResult* r, ModelStatement* st);
// Frees the compilation's record of the printable-area list ends.
void MdlFreePageAreaTails(ModelParseResult* r);
// Header data.
int MdlHandleFileVersion(ModelParseResult* r, ModelStatement* st);
int MdlHandleDeviceFonts(ModelParseResult* r, ModelStatement* st);
int MdlHandleFontCartridge(ModelParseResult* r, ModelStatement* st);
int MdlHandleUIResDLLName(ModelParseResult* r, ModelStatement* st);
int MdlHandleExcDepDLLName(ModelParseResult* r, ModelStatement* st);
// Command groups, command strings and rules: command_groups.h and
// rule_statements.h.

// Shared helpers of the handlers.
// Frees a text and its chain of records by the shape of the kind word.
void MdlFreeNodeData(void* data, std::uint16_t kind);
void MdlFreeChoice(ChoiceEntry* c, std::uint16_t kind);
// Frees the face and device-font pairs of a font choice and empties them.
void MdlFreeFontPairs(FontChoiceEntry* c);
void MdlFreeCommandPair(OptionCommandPair* pair);
// Frees a font list: its references with the entries, and its names.
void MdlFreeFontList(IdListEntry** list, std::int32_t count);
// True when another node of the list than node holds the pointer as its
// data or command pair (a variant or Identity copy borrows its base's).
bool MdlRecordIsShared(ModelParseResult* r, const ItemNode* node, const void* record);
// The choice of node with the value id, or null.
ChoiceEntry* MdlFindChoice(ItemNode* node, std::uint16_t valueId);
// Value id of a value name; false when the name is unknown.
bool MdlValueIdOf(const char* name, std::uint16_t* valueId);
