// Readers of the relocated model image: which node describes an item, its
// kind, choices and default, the rule node of an item or a symbol, and the
// rule evaluator's stack. They read the context's model and never change
// it; records are read field by field (they are not aligned in the image).
#pragma once
#include <cstddef>
#include <cstdint>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/model/model_image.h"

// Flags of MdlFindEnabledItemNode.
enum MdlEnabledTest : std::uint32_t { MdlTestDisabled = 1, MdlTestHidden = 2 };

// ---- Node lookup ----
// The node in the item's header slot (ids 1-696, 697-1543, 10001-10434;
// an empty slot gives none), or for any other id but 0 the first node of
// the list with the id. None without model.
const ItemNode* MdlFindNodeSlot(std::uint16_t itemId, SettingsContext* ctx);
// The same search in an image.
const ItemNode* MdlFindNodeSlotIn(const void* model, std::uint16_t itemId);
const RuleNode* MdlGetItemRule(std::uint16_t itemId, SettingsContext* ctx);
// MdlFindNodeSlot, except that the custom-size items 340 and 341 take the
// first enabled node while the input custom-size type reads 1 (restored
// afterwards, the context left as it was).
const ItemNode* MdlFindItemNode(std::uint16_t itemId, SettingsContext* ctx);
// The slot's node when it passes the asked tests, else the first ordinary
// node of the item that does; none when the slot is empty.
const ItemNode* MdlFindEnabledItemNode(std::uint16_t itemId, SettingsContext* ctx, std::uint32_t tests);
// The first node of the list with the symbol (variants stand first).
const ItemNode* MdlFindNodeBySymbol(std::uint16_t symbol, SettingsContext* ctx);
const ItemNode* MdlLookupSymbolNode(std::uint16_t symbol, SettingsContext* ctx);
const RuleNode* RuleFindBySymbol(std::uint16_t symbol, SettingsContext* ctx);
const ValueRule* RuleFindValueEntry(const RuleNode* rule, std::uint16_t valueId);
// Records of a chain whose next field is at +0; 0 for none.
std::int32_t MdlCountList(const void* first);

// ---- Node fields ----
std::uint16_t MdlNodeItemId(const ItemNode* node);
std::int16_t MdlNodeSymbol(const ItemNode* node);
std::int16_t MdlNodeVariant(const ItemNode* node);
std::uint16_t MdlNodeKind(const ItemNode* node);
std::uint16_t MdlNodeDefaultIndex(const ItemNode* node);
const void* MdlNodeData(const ItemNode* node);
const RuleNode* MdlNodeRule(const ItemNode* node);
const ItemNode* MdlNodeNext(const ItemNode* node);
// Choice entries: the next one, the value id and the command text. Inline:
// every choice list walk (value checks, paper lookups) takes two of them a
// step.
inline const ChoiceEntry* MdlChoiceNext(const ChoiceEntry* choice) {
  return reinterpret_cast<const ChoiceEntry*>(ImgPtr(choice, kChoiceNext));
}
inline std::uint16_t MdlChoiceValueId(const ChoiceEntry* choice) {
  return static_cast<std::uint16_t>(ImgRead<std::uint64_t>(choice, offsetof(ChoiceEntry, valueId)));
}
const char* MdlChoiceText(const ChoiceEntry* choice);

// The node list from its head, for walks over every node (the graphics
// job header reads symbol, variant, kind word, commands and choices).
const ItemNode* MdlFirstNode(SettingsContext* ctx);
// The node's command pair (text before and after the value's command);
// both null when the node has none.
void MdlNodeCommands(const ItemNode* node, const char** before, const char** after);

// A command group of the job, and the fields of its blocks and entries.
struct MdlCommandEntryView {
  CommandEntryKind kind;
  std::uint16_t symbol;        // Item: the item symbol
  std::int16_t variant;        // Item: the node variant
  std::uint64_t textSize;      // String: bytes of the text as stored
  const char* text;            // String: its text
  const CommandBlock* block;   // Nested: the block
  const CommandEntry* next;
};
struct MdlCommandBlockView {
  const RuleCell* condition;  // none: unconditional
  const CommandEntry* entries;
  const CommandEntry* elseEntries;
};
const CommandBlock* MdlGetCommandGroup(SettingsContext* ctx, CommandGroupSlot slot);
bool MdlReadCommandBlock(const CommandBlock* block, MdlCommandBlockView* out);
bool MdlReadCommandEntry(const CommandEntry* entry, MdlCommandEntryView* out);

// The option after the given one for list kinds (kind byte 1 or 2); null
// at the end and for other kinds.
const ChoiceEntry* MdlNextOptionNode(const ItemNode* node, const ChoiceEntry* option);
// Copies of a node's value records (the fields as stored); false when the
// node has no record of that shape.
bool MdlReadNumericRecord(const ItemNode* node, NumericValueRecord* out);
bool MdlReadStringRecord(const ItemNode* node, StringValueRecord* out);
bool MdlReadBooleanRecord(const ItemNode* node, BooleanValueRecord* out);
// A node as the PJL layer reads it: variant, the item's next node in list
// order, the command pair, and by kind the first choice, the Boolean texts
// or the numeric range (display ratio: the lead number over number 1, the
// record's first two 16-bit fields). Values are copies; texts point into
// the image. False without node.
bool MdlReadNodeView(const ItemNode* node, MdlNodeView* out);
// One choice of a list node: the next, the value id and the command text.
bool MdlReadChoiceView(const ChoiceEntry* choice, MdlNodeChoice* out);

// Alert rows of a rule node and the answer rows of an alert, for the
// property sheets: the fields as stored, links as pointers.
struct MdlAlertView {
  const RuleCell* condition;  // none: the row never holds
  std::uint16_t messageId;
  std::uint16_t icon;     // 0xFFFF: unknown word
  std::uint16_t buttons;  // 0xFFFF: unknown word
  std::uint16_t timing;   // AlertTiming; 0xFFFF: unknown word
  const AlertActionRow* firstAnswer;
  const AlertRow* next;
};
struct MdlAlertAnswerView {
  std::uint16_t answer;  // message-box result
  std::uint16_t pageId;
  std::uint16_t controlId;
  const TransactRow* transacts;
  const AlertActionRow* next;
};
const AlertRow* RuleFirstAlert(const RuleNode* rule);
bool RuleReadAlert(const AlertRow* row, MdlAlertView* out);
bool RuleReadAlertAnswer(const AlertActionRow* row, MdlAlertAnswerView* out);

// ---- Item properties ----
// The kind word without the Identity and TypeUnknown flags; 0 without node.
std::uint16_t MdlGetItemKind(std::uint16_t itemId, SettingsContext* ctx);
// The whole kind word; 0 without node.
std::uint16_t MdlGetItemFlags(std::uint16_t itemId, SettingsContext* ctx);
// The node's data (first choice or value record); with defaultIndex, a
// list node's default position is written there.
const void* MdlGetItemChoices(std::uint16_t itemId, SettingsContext* ctx, std::int16_t* defaultIndex);
// -1 without node, 0 for Boolean, Numeric and String, else the choices.
std::int32_t MdlCountItemChoices(std::uint16_t itemId, SettingsContext* ctx);
// The default value id (choice kinds, String), the Boolean or Numeric
// default; 0 without node or data or when the default lies past the list.
std::uint32_t MdlGetItemDefault(std::uint16_t itemId, SettingsContext* ctx);
// -1 without rule node, else 1 when the value is disabled or has no value
// rule.
std::int32_t RuleIsValueDisabledStrict(std::uint16_t itemId, std::uint16_t valueId, SettingsContext* ctx);
const WCHAR* MdlGetUiResDllName(SettingsContext* ctx);

// ---- The evaluation stack: 256 values of the context ----
inline constexpr int kRuleStackValues = 256;
// 0, or -1 when the block cannot be allocated; the top is 0 either way.
int RuleAllocStack(SettingsContext* ctx);
void RuleFreeStack(SettingsContext* ctx);
