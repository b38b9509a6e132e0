/*
 * Answers questions about a model image by following its links and reading its fields through
 * ImgPtr and ImgRead at fixed offsets. An item id first becomes a node, through a header slot or a
 * walk of the node list, and the node then leads to its kind word, rule node, and choices or value
 * record. Copying readers fill caller-owned views whose links still point to image records, so a
 * caller steps through a chain by passing a view's link to the matching reader. Shared state lives
 * in the context: its model is only read, while its work area holds the evaluation stack and is
 * needed for the temporary item write in MdlFindItemNode.
 */
#include "code64/settings/model/model_readers.h"

#include <cstring>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/model/rule_evaluator.h"

namespace {

const std::uint8_t* Bytes(const void* p) { return static_cast<const std::uint8_t*>(p); }

// Does not test the model itself, so each caller must have ruled out a null model first.
const ItemNode* FirstNode(const void* model) {
  return reinterpret_cast<const ItemNode*>(ImgPtr(model, kImgFirstNode));
}

// The header offset of an item's slot; 0 when the id has none.
std::uint32_t SlotOffset(std::uint16_t itemId) {
  // Slots are 8-byte links in id order, so id 340 lies 8 * 339 = 2712 bytes past kImgLowSlots. The
  // three id ranges do not overlap, so the order of these tests does not matter.
  if (itemId >= 1 && itemId <= kLowSlotCount) return kImgLowSlots + 8u * (itemId - 1u);
  // Id 10434 gives the last slot here, 8 * 433 = 3464 bytes in; id 10435 has no slot and falls
  // through to 0.
  if (itemId >= 10001 && itemId < 10001 + kExtSlotCount) return kImgExtSlots + 8u * (itemId - 10001u);
  if (itemId >= 697 && itemId < 697 + kHighSlotCount) return kImgHighSlots + 8u * (itemId - 697u);
  // Zero can stand for "no slot" because the header begins with the file version, so no slot lies
  // at offset 0.
  return 0;
}

// Asks the rules about the item as a whole by passing value id 0. Any nonzero answer fails the
// node, and a rule whose flag is not in tests is not evaluated.
bool PassesTests(const ItemNode* node, SettingsContext* ctx, std::uint32_t tests) {
  if ((tests & MdlTestDisabled) != 0 && RuleIsDisabled(node, 0, ctx) != 0) return false;
  if ((tests & MdlTestHidden) != 0 && RuleIsHidden(node, 0, ctx) != 0) return false;
  return true;
}

// A copy of the node's value record of that shape (records are not
// aligned in the image); false when the node has none.
template <typename Record>
bool CopyRecord(const ItemNode* node, NodeDataShape shape, Record* out) {
  // The shape test must come before the copy: numeric and Boolean records are both 24 bytes, so
  // size alone would not reveal a record read as the wrong type. On failure out is left untouched.
  if (node == nullptr || out == nullptr || NodeShapeOf(ImgRead<std::uint16_t>(node, kNodeKind)) != shape) return false;
  const void* data = ImgPtr(node, kNodeData);
  if (data == nullptr) return false;
  std::memcpy(out, data, sizeof *out);
  return true;
}

}  // namespace

// ---- Node fields ----
std::uint16_t MdlNodeItemId(const ItemNode* node) { return ImgRead<std::uint16_t>(node, kNodeItemId); }
std::int16_t MdlNodeSymbol(const ItemNode* node) { return ImgRead<std::int16_t>(node, kNodeSymbol); }
std::int16_t MdlNodeVariant(const ItemNode* node) { return ImgRead<std::int16_t>(node, kNodeVariant); }
std::uint16_t MdlNodeKind(const ItemNode* node) { return ImgRead<std::uint16_t>(node, kNodeKind); }
std::uint16_t MdlNodeDefaultIndex(const ItemNode* node) { return ImgRead<std::uint16_t>(node, kNodeDefault); }
const void* MdlNodeData(const ItemNode* node) { return ImgPtr(node, kNodeData); }
const RuleNode* MdlNodeRule(const ItemNode* node) { return reinterpret_cast<const RuleNode*>(ImgPtr(node, kNodeRule)); }
const ItemNode* MdlNodeNext(const ItemNode* node) { return reinterpret_cast<const ItemNode*>(ImgPtr(node, kNodeNext)); }
const char* MdlChoiceText(const ChoiceEntry* c) { return reinterpret_cast<const char*>(ImgPtr(c, kChoiceText)); }

// ---- Node lookup ----
const ItemNode* MdlFindNodeSlotIn(const void* model, std::uint16_t itemId) {
  if (itemId == 0 || model == nullptr) return nullptr;
  // An id with a slot is settled by that slot alone. An empty slot returns null even if the list
  // holds a node with the id; only ids outside the slot ranges, such as 2000, reach the walk
  // below.
  if (std::uint32_t slot = SlotOffset(itemId)) return reinterpret_cast<const ItemNode*>(ImgPtr(model, slot));
  for (const ItemNode* n = FirstNode(model); n != nullptr; n = MdlNodeNext(n)) {
    if (MdlNodeItemId(n) == itemId) return n;
  }
  return nullptr;
}

const ItemNode* MdlFindNodeSlot(std::uint16_t itemId, SettingsContext* ctx) {
  return ctx != nullptr ? MdlFindNodeSlotIn(ctx->model, itemId) : nullptr;
}

const RuleNode* MdlGetItemRule(std::uint16_t itemId, SettingsContext* ctx) {
  const ItemNode* node = MdlFindNodeSlot(itemId, ctx);
  return node != nullptr ? MdlNodeRule(node) : nullptr;
}

const ItemNode* MdlFindEnabledItemNode(std::uint16_t itemId, SettingsContext* ctx, std::uint32_t tests) {
  const ItemNode* slot = MdlFindNodeSlot(itemId, ctx);
  // With no test asked the slot's node is returned unevaluated. A non-null slot also proves that
  // ctx and ctx->model are set, which the walk below relies on.
  if (slot == nullptr || (tests & (MdlTestDisabled | MdlTestHidden)) == 0) return slot;
  if (PassesTests(slot, ctx, tests)) return slot;
  for (const ItemNode* n = FirstNode(ctx->model); n != nullptr; n = MdlNodeNext(n)) {
    // The cheap id and variant comparisons come first, so rules are evaluated only for ordinary
    // nodes (variant 0) of this item. The first match in list order wins.
    if (MdlNodeItemId(n) == itemId && MdlNodeVariant(n) == 0 && PassesTests(n, ctx, tests)) return n;
  }
  return nullptr;
}

const ItemNode* MdlFindItemNode(std::uint16_t itemId, SettingsContext* ctx) {
  if (itemId != item::kdmPaperFreeSizeWidth && itemId != item::kdmPaperFreeSizeLength) return MdlFindNodeSlot(itemId, ctx);
  // The enabled node is asked while the input type reads 1; the write is
  // undone whole (value, changed mark, modified flag, change flags) so that
  // a lookup never leaves the context changed.
  SettingsItem* type = CtxFindItem(ctx, item::wdmInputFreeSizeType);
  // Without the type item or the work area nothing can be written temporarily, so the node is
  // chosen under the values as they stand.
  if (type == nullptr || ctx->work == nullptr) return MdlFindEnabledItemNode(itemId, ctx, MdlTestDisabled);
  // The undo record must be taken before the write, since it has to hold the state from before it.
  CtxItemWriteUndo undo = CtxSaveItemForUndo(ctx, type);
  CtxWriteItemValue(ctx, type, 1);
  // The result points into the model, not into the item being restored, so it stays usable after
  // the undo. An early return added between the write and the undo would leave the value 1 in the
  // context.
  const ItemNode* node = MdlFindEnabledItemNode(itemId, ctx, MdlTestDisabled);
  CtxUndoItemWrite(ctx, type, undo);
  return node;
}

const ItemNode* MdlFindNodeBySymbol(std::uint16_t symbol, SettingsContext* ctx) {
  if (ctx == nullptr || ctx->model == nullptr) return nullptr;
  for (const ItemNode* n = FirstNode(ctx->model); n != nullptr; n = MdlNodeNext(n)) {
    // The stored symbol is read as signed. Without the cast, 0x8001 would widen to -32767 and
    // never equal the unsigned argument 32769.
    if (static_cast<std::uint16_t>(MdlNodeSymbol(n)) == symbol) return n;
  }
  return nullptr;
}

const ItemNode* MdlLookupSymbolNode(std::uint16_t symbol, SettingsContext* ctx) {
  return MdlFindNodeBySymbol(symbol, ctx);
}

const RuleNode* RuleFindBySymbol(std::uint16_t symbol, SettingsContext* ctx) {
  if (ctx == nullptr || ctx->model == nullptr) return nullptr;
  // Each rule node starts with the link to the next, hence offset 0. The first rule with the
  // symbol ends the walk.
  for (const std::uint8_t* r = ImgPtr(ctx->model, kImgFirstRule); r != nullptr; r = ImgPtr(r, 0)) {
    if (ImgRead<std::uint16_t>(r, offsetof(RuleNode, symbol)) == symbol) return reinterpret_cast<const RuleNode*>(r);
  }
  return nullptr;
}

// Scans the value rules hanging from one rule node; null means either no rule node or no entry for
// this value id.
const ValueRule* RuleFindValueEntry(const RuleNode* rule, std::uint16_t valueId) {
  if (rule == nullptr) return nullptr;
  for (const std::uint8_t* v = ImgPtr(rule, offsetof(RuleNode, values)); v != nullptr; v = ImgPtr(v, 0)) {
    if (ImgRead<std::uint16_t>(v, offsetof(ValueRule, valueId)) == valueId) return reinterpret_cast<const ValueRule*>(v);
  }
  return nullptr;
}

// Works for any record type whose first field is its next link, such as ChoiceEntry. Value records
// begin with data instead, so they must not be passed here.
std::int32_t MdlCountList(const void* first) {
  std::int32_t n = 0;
  for (const std::uint8_t* p = Bytes(first); p != nullptr; p = ImgPtr(p, 0)) ++n;
  return n;
}

const ItemNode* MdlFirstNode(SettingsContext* ctx) {
  return ctx != nullptr && ctx->model != nullptr ? FirstNode(ctx->model) : nullptr;
}

// Either output may be null when the caller does not want it. Those given are always written, so
// they need no initial value.
void MdlNodeCommands(const ItemNode* node, const char** before, const char** after) {
  const std::uint8_t* pair = node != nullptr ? ImgPtr(node, kNodePair) : nullptr;
  if (before != nullptr) *before = pair != nullptr ? reinterpret_cast<const char*>(ImgPtr(pair, 0)) : nullptr;
  // Offset 8 is the second pointer of the 16-byte OptionCommandPair.
  if (after != nullptr) *after = pair != nullptr ? reinterpret_cast<const char*>(ImgPtr(pair, 8)) : nullptr;
}

const CommandBlock* MdlGetCommandGroup(SettingsContext* ctx, CommandGroupSlot slot) {
  const int i = static_cast<int>(slot);
  // The range test keeps a cast-in slot number from reading beyond the five links. PageEnd, slot
  // 4, is the last, 32 bytes past kImgJobStart.
  if (ctx == nullptr || ctx->model == nullptr || i < 0 || i >= kCommandGroupSlots) return nullptr;
  return reinterpret_cast<const CommandBlock*>(ImgPtr(ctx->model, kImgJobStart + 8u * static_cast<std::uint32_t>(i)));
}

// False means a null argument and leaves out unwritten. A block with no entries or no condition
// still reads as true, with null links.
bool MdlReadCommandBlock(const CommandBlock* block, MdlCommandBlockView* out) {
  if (block == nullptr || out == nullptr) return false;
  out->condition = reinterpret_cast<const RuleCell*>(ImgPtr(block, offsetof(CommandBlock, condition)));
  out->entries = reinterpret_cast<const CommandEntry*>(ImgPtr(block, offsetof(CommandBlock, entries)));
  out->elseEntries = reinterpret_cast<const CommandEntry*>(ImgPtr(block, offsetof(CommandBlock, elseEntries)));
  return true;
}

bool MdlReadCommandEntry(const CommandEntry* entry, MdlCommandEntryView* out) {
  if (entry == nullptr || out == nullptr) return false;
  *out = MdlCommandEntryView{};
  out->kind = static_cast<CommandEntryKind>(ImgRead<std::uint64_t>(entry, kEntryKind));
  out->next = reinterpret_cast<const CommandEntry*>(ImgPtr(entry, 0));
  // Only the fields of the entry's own kind are read, because the same bytes mean different things
  // in other kinds. The rest keep the cleared values.
  switch (out->kind) {
    case CommandEntryKind::Item:
      out->symbol = ImgRead<std::uint16_t>(entry, offsetof(CommandItemEntry, symbol));
      out->variant = ImgRead<std::int16_t>(entry, offsetof(CommandItemEntry, variant));
      break;
    case CommandEntryKind::String:
      out->textSize = ImgRead<std::uint64_t>(entry, kEntryStringSize);
      out->text = reinterpret_cast<const char*>(ImgPtr(entry, kEntryStringText));
      break;
    case CommandEntryKind::Nested:
      out->block = reinterpret_cast<const CommandBlock*>(ImgPtr(entry, kEntryNested));
      break;
    // An unlisted kind still returns true with kind and next filled in, so a walk can step over
    // it.
    default:
      break;
  }
  return true;
}

const ChoiceEntry* MdlNextOptionNode(const ItemNode* node, const ChoiceEntry* option) {
  // The list test uses bits 0 and 1 of the kind: PickPage 0x101 passes, Numeric 0x8 does not.
  if (node == nullptr || option == nullptr || !KindIsList(MdlNodeKind(node) & 0xFF)) return nullptr;
  return MdlChoiceNext(option);
}

bool MdlReadNumericRecord(const ItemNode* node, NumericValueRecord* out) {
  return CopyRecord(node, NodeDataShape::Numeric, out);
}

bool MdlReadStringRecord(const ItemNode* node, StringValueRecord* out) {
  return CopyRecord(node, NodeDataShape::String, out);
}

bool MdlReadBooleanRecord(const ItemNode* node, BooleanValueRecord* out) {
  return CopyRecord(node, NodeDataShape::Boolean, out);
}

bool MdlReadNodeView(const ItemNode* node, MdlNodeView* out) {
  if (node == nullptr || out == nullptr) return false;
  *out = MdlNodeView{};
  out->variant = static_cast<std::uint16_t>(MdlNodeVariant(node));
  const std::uint16_t itemId = MdlNodeItemId(node);
  // The search starts after the given node, so passing nextOfItem back in visits the item's later
  // nodes one by one, and null marks the last. Each call walks the list until it finds a match.
  for (const ItemNode* n = MdlNodeNext(node); n != nullptr; n = MdlNodeNext(n)) {
    if (MdlNodeItemId(n) == itemId) {
      out->nextOfItem = n;
      break;
    }
  }
  MdlNodeCommands(node, &out->commandBefore, &out->commandAfter);
  BooleanValueRecord flag{};
  NumericValueRecord number{};
  switch (NodeShapeOf(MdlNodeKind(node))) {
    case NodeDataShape::Choices:
      out->firstChoice = MdlNodeData(node);
      break;
    case NodeDataShape::Boolean:
      // When the node has no record the texts keep their cleared values, and the function still
      // returns true.
      if (MdlReadBooleanRecord(node, &flag)) {
        out->trueText = flag.trueText;
        out->falseText = flag.otherText;
      }
      break;
    case NodeDataShape::Numeric:
      if (MdlReadNumericRecord(node, &number)) {
        out->hasRange = true;
        // The two 16-bit numbers are stored signed and handed on as unsigned, so a stored -1
        // arrives as 65535. hasRange tells a real range of zeros from no range.
        out->range = MdlNodeRange{static_cast<std::uint16_t>(number.lead), static_cast<std::uint16_t>(number.number1),
                                  number.minimum, number.maximum};
      }
      break;
    // String nodes and nodes without data report only the variant, the next node and the command
    // pair.
    default:
      break;
  }
  return true;
}

bool MdlReadChoiceView(const ChoiceEntry* choice, MdlNodeChoice* out) {
  if (choice == nullptr || out == nullptr) return false;
  out->next = MdlChoiceNext(choice);
  out->value = MdlChoiceValueId(choice);
  out->name = MdlChoiceText(choice);
  return true;
}

// Starts the alert walk: RuleReadAlert gives each row's next, and its firstAnswer starts the inner
// walk through RuleReadAlertAnswer.
const AlertRow* RuleFirstAlert(const RuleNode* rule) {
  return rule != nullptr ? reinterpret_cast<const AlertRow*>(ImgPtr(rule, offsetof(RuleNode, alerts))) : nullptr;
}

bool RuleReadAlert(const AlertRow* row, MdlAlertView* out) {
  if (row == nullptr || out == nullptr) return false;
  out->condition = reinterpret_cast<const RuleCell*>(ImgPtr(row, offsetof(AlertRow, condition)));
  out->messageId = ImgRead<std::uint16_t>(row, offsetof(AlertRow, messageId));
  out->icon = ImgRead<std::uint16_t>(row, offsetof(AlertRow, icon));
  out->buttons = ImgRead<std::uint16_t>(row, offsetof(AlertRow, buttons));
  out->timing = ImgRead<std::uint16_t>(row, offsetof(AlertRow, timing));
  out->firstAnswer = reinterpret_cast<const AlertActionRow*>(ImgPtr(row, offsetof(AlertRow, alertAction)));
  out->next = reinterpret_cast<const AlertRow*>(ImgPtr(row, 0));
  return true;
}

bool RuleReadAlertAnswer(const AlertActionRow* row, MdlAlertAnswerView* out) {
  if (row == nullptr || out == nullptr) return false;
  out->answer = ImgRead<std::uint16_t>(row, offsetof(AlertActionRow, answer));
  out->pageId = ImgRead<std::uint16_t>(row, offsetof(AlertActionRow, pageId));
  out->controlId = ImgRead<std::uint16_t>(row, offsetof(AlertActionRow, controlId));
  out->transacts = reinterpret_cast<const TransactRow*>(ImgPtr(row, offsetof(AlertActionRow, transact)));
  out->next = reinterpret_cast<const AlertActionRow*>(ImgPtr(row, 0));
  return true;
}

// ---- Item properties ----
std::uint16_t MdlGetItemKind(std::uint16_t itemId, SettingsContext* ctx) {
  const ItemNode* node = MdlFindNodeSlot(itemId, ctx);
  // Dropping the flags turns 0x1001, an Identity PickOne, into plain 0x1, so callers can compare
  // with ModelKind values directly.
  return node != nullptr ? KindBase(MdlNodeKind(node)) : 0;
}

std::uint16_t MdlGetItemFlags(std::uint16_t itemId, SettingsContext* ctx) {
  const ItemNode* node = MdlFindNodeSlot(itemId, ctx);
  return node != nullptr ? MdlNodeKind(node) : 0;
}

const void* MdlGetItemChoices(std::uint16_t itemId, SettingsContext* ctx, std::int16_t* defaultIndex) {
  const ItemNode* node = MdlFindNodeSlot(itemId, ctx);
  if (node == nullptr) return nullptr;
  // defaultIndex is left alone without a node or when bit 0 of the kind is clear, as for PickMany
  // (0x2), so the caller must preset it.
  if (defaultIndex != nullptr && KindHasDefaultPosition(MdlNodeKind(node))) {
    *defaultIndex = static_cast<std::int16_t>(MdlNodeDefaultIndex(node));
  }
  return MdlNodeData(node);
}

std::int32_t MdlCountItemChoices(std::uint16_t itemId, SettingsContext* ctx) {
  const ItemNode* node = MdlFindNodeSlot(itemId, ctx);
  if (node == nullptr) return -1;
  const std::uint16_t kind = KindBase(MdlNodeKind(node));
  // These kinds hold a value record, not a chain; counting it would follow its default value as if
  // it were a link.
  if (kind == KindWord(ModelKind::Boolean) || kind == KindWord(ModelKind::Numeric) ||
      kind == KindWord(ModelKind::String)) {
    return 0;
  }
  return MdlCountList(MdlNodeData(node));
}

std::uint32_t MdlGetItemDefault(std::uint16_t itemId, SettingsContext* ctx) {
  const ItemNode* node = MdlFindNodeSlot(itemId, ctx);
  if (node == nullptr) return 0;
  const void* data = MdlNodeData(node);
  if (data == nullptr) return 0;
  // Only the low byte decides, so PickPage 0x101, PickSlot 0x201 and FontTbl 0x401 share case 1
  // with PickOne. PickMany, low byte 2, takes the default branch and yields 0.
  switch (MdlNodeKind(node) & 0xFF) {
    case 1: {
      const ChoiceEntry* c = static_cast<const ChoiceEntry*>(data);
      // The node stores a position counted from 0, not a value id: position 2 takes two steps and
      // returns the third choice's id. A position past the end leaves c null and gives 0.
      for (std::uint16_t i = MdlNodeDefaultIndex(node); c != nullptr && i > 0; --i) c = MdlChoiceNext(c);
      return c != nullptr ? MdlChoiceValueId(c) : 0;
    }
    case 4:
      return static_cast<std::uint32_t>(ImgRead<std::int64_t>(data, offsetof(BooleanValueRecord, defaultValue)));
    case 8:
      // A negative default wraps in the unsigned result: -5 returns as 4294967291, and converting
      // to a signed 32-bit value gives -5 again.
      return static_cast<std::uint32_t>(ImgRead<std::int32_t>(data, offsetof(NumericValueRecord, defaultValue)));
    case 16:
      return ImgRead<std::uint16_t>(data, offsetof(StringValueRecord, defaultValue));
    default:
      return 0;
  }
}

std::int32_t RuleIsValueDisabledStrict(std::uint16_t itemId, std::uint16_t valueId, SettingsContext* ctx) {
  const RuleNode* rule = MdlGetItemRule(itemId, ctx);
  // -1 keeps "no rule node" apart from the evaluator's own answer, so callers must not treat the
  // result as a plain truth value.
  if (rule == nullptr) return -1;
  return RuleIsDisabledStrict(rule, valueId, ctx);
}

const WCHAR* MdlGetUiResDllName(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->model == nullptr) return nullptr;
  return reinterpret_cast<const WCHAR*>(ImgPtr(ctx->model, kImgUiResDllName));
}

// ---- The evaluation stack ----
int RuleAllocStack(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return -1;
  // Top and depth are reset on each call, even when the block already exists, so a new evaluation
  // starts from an empty stack.
  ctx->work->evalTop = 0;
  ctx->work->evalDepth = 0;
  // An existing block is reused without being cleared again; only a fresh one, 256 * 4 = 1024
  // bytes, starts as zeros.
  if (ctx->work->evalStack == nullptr) {
    ctx->work->evalStack = static_cast<std::int32_t*>(MemAllocZero(kRuleStackValues * sizeof(std::int32_t)));
  }
  return ctx->work->evalStack != nullptr ? 0 : -1;
}

void RuleFreeStack(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return;
  MemFree(ctx->work->evalStack);
  // Clearing the pointer makes the next RuleAllocStack allocate a new block instead of reusing
  // freed memory.
  ctx->work->evalStack = nullptr;
  ctx->work->evalTop = 0;
}
