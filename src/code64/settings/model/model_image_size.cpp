// Sizes of the three parts of a compiled model image, computed in 64 bits
// from the parse result so that the caller can allocate the block before
// flattening. Every count here matches what the laying writes.
#include <cstring>

#include "code64/settings/model/model_image.h"

namespace {

// Null texts add nothing, in step with PutText, which writes nothing for them and stores 0 as the
// reference.
std::uint64_t PairSize(const OptionCommandPair* pair) {
  if (pair == nullptr) return 0;
  return sizeof(OptionCommandPair) + ImgTextSize(pair->first) + ImgTextSize(pair->second);
}

// The data of an ordinary node, by kind.
std::uint64_t DataSize(const ItemNode* n) {
  // The caller must pass a node with non-null data and variant 0, since the records are read
  // without a check. The value kinds return from the switch; choice lists leave it and are summed
  // entry by entry below.
  const std::uint16_t kind = KindBase(n->kind);
  switch (kind) {
    case 0x4: {
      auto* b = static_cast<const BooleanValueRecord*>(n->data);
      return sizeof(BooleanValueRecord) + ImgTextSize(b->trueText) + ImgTextSize(b->otherText);
    }
    case 0x8:
      return sizeof(NumericValueRecord);
    case 0x10:
      return sizeof(StringValueRecord);
    default:
      break;
  }
  std::uint64_t size = 0;
  for (auto* c = static_cast<const ChoiceEntry*>(n->data); c != nullptr; c = c->next) {
    size += ChoiceEntrySize(kind) + ImgTextSize(c->command);
    if (kind == 0x101) {
      for (const PageArea* a = reinterpret_cast<const PageChoiceEntry*>(c)->areas; a; a = a->next) size += sizeof(PageArea);
    } else if (kind == 0x201) {
      auto* slot = reinterpret_cast<const SlotChoiceEntry*>(c);
      // Two bytes per paper with no padding, as LayChoices puts them: 3 papers add 6 bytes. A
      // count of zero or less lays no array.
      if (slot->paperCount > 0) size += 2 * std::uint64_t(slot->paperCount);
    } else if (kind == 0x401) {
      // Every present face and device font is laid, so every one is counted.
      auto* font = reinterpret_cast<const FontChoiceEntry*>(c);
      if (font->pairCount <= 0) continue;
      // Two arrays of 8-byte references, one for faces and one for device fonts. Both are laid in
      // full even if a source array is null, so 2 pairs take 32 bytes before any text.
      size += 16 * std::uint64_t(font->pairCount);
      for (std::int32_t i = 0; i < font->pairCount; ++i) {
        if (font->faces) size += ImgTextSize(font->faces[i]);
        if (font->deviceFonts) size += ImgTextSize(font->deviceFonts[i]);
      }
    }
  }
  return size;
}

std::uint64_t BlockSize(const CommandBlock* block);

// Must accept the same entry kinds as LayEntries. A String entry counts only its record, because
// its text is laid once with the command strings and shared by reference.
std::uint64_t EntryListSize(const CommandEntry* e) {
  std::uint64_t size = 0;
  for (; e != nullptr; e = e->next) {
    switch (e->kind) {
      case CommandEntryKind::Item:
      case CommandEntryKind::String:
      case CommandEntryKind::Fonts:
        size += CommandEntrySize(e->kind);
        break;
      case CommandEntryKind::Nested:
        // A nested entry keeps its own record even when its block is null; BlockSize then adds 0.
        size += CommandEntrySize(e->kind) + BlockSize(reinterpret_cast<const CommandNestedEntry*>(e)->block);
        break;
      default:
        // Empty entries are left out of the image.
        break;
    }
  }
  return size;
}

std::uint64_t BlockSize(const CommandBlock* block) {
  if (block == nullptr) return 0;
  return sizeof(CommandBlock) + EntryListSize(block->entries) + EntryListSize(block->elseEntries);
}

std::uint64_t FontListSize(IdListEntry* const* list, std::int32_t count) {
  if (list == nullptr || count <= 0) return 0;
  // The reference array has a slot for each of count, though entries end at the first null: count
  // 4 with a null at index 2 gives 32 bytes plus two entries.
  std::uint64_t size = 8 * std::uint64_t(count);
  for (std::int32_t i = 0; i < count && list[i] != nullptr; ++i) size += sizeof(IdListEntry) + ImgTextSize(list[i]->name);
  return size;
}

// Statements with a repeated number are counted too, since LayRows lays their rows and merely
// keeps the first one's head for lookups.
std::uint64_t RowsSize(const StatementList<RuleStatementNode>& list, std::uint64_t rowSize) {
  std::uint64_t size = 0;
  for (const RuleStatementNode* s = list.first; s; s = s->next) {
    // Every row type starts with its next field.
    for (auto* row = static_cast<void* const*>(s->firstRow); row; row = static_cast<void* const*>(*row)) size += rowSize;
  }
  return size;
}

}  // namespace

// The terminator is counted before padding: "abc" needs 4 bytes and takes 8, while eight
// characters need 9 and take 16.
std::uint64_t ImgTextSize(const char* text) { return text == nullptr ? 0 : ImgPad8(std::strlen(text) + 1); }

std::uint64_t ImgWideTextSize(const WCHAR* text) {
  if (text == nullptr) return 0;
  std::uint64_t n = 0;
  while (text[n] != 0) ++n;
  return ImgPad8(2 * n + 2);
}

std::uint64_t MdlSizeNodePart(const ModelParseResult* r) {
  std::uint64_t size = 0;
  for (const ItemNode* n = r->header.firstNode; n; n = n->next) {
    size += sizeof(ItemNode) + PairSize(n->commands);
    // Variants and Identity items share the data of another node.
    if (n->data != nullptr && n->variant == 0) size += DataSize(n);
  }
  return size;
}

std::uint64_t MdlSizeRulePart(const ModelParseResult* r) {
  std::uint64_t size = 0;
  // LayRulePart skips these rows when no other rule record was laid, so the sum is then an upper
  // bound; MdlFlattenModel returns the end actually reached.
  for (const RuleNode* n = r->ruleNodes.first; n; n = n->next) size += sizeof(RuleNode);
  for (const JudgeNode* j = r->judges.first; j; j = j->next) {
    // The same test as in LayRulePart; it also keeps a negative size from becoming a huge unsigned
    // one.
    if (j->cells != nullptr && j->size > 0) size += std::uint64_t(j->size);
  }
  size += RowsSize(r->items, sizeof(ValueRule));
  size += RowsSize(r->actions, sizeof(ActionRow));
  size += RowsSize(r->transacts, sizeof(TransactRow));
  size += RowsSize(r->alertActions, sizeof(AlertActionRow));
  size += RowsSize(r->alerts, sizeof(AlertRow));
  return size;
}

std::uint64_t MdlSizeTextPart(const ModelParseResult* r) {
  std::uint64_t size = 0;
  for (const CommandStringNode* s = r->commandStrings.first; s; s = s->next) size += ImgTextSize(s->text);
  size += ImgWideTextSize(r->header.uiResDllName) + ImgWideTextSize(r->header.excDepDllName);
  for (const CommandBlock* group : r->header.commandGroups) size += BlockSize(group);
  size += FontListSize(r->header.deviceFonts, r->header.deviceFontCount);
  size += FontListSize(r->header.fontCartridges, r->header.fontCartridgeCount);
  return size;
}

std::uint64_t MdlImageSize(const ModelParseResult* r) {
  return kImgHeaderSize + MdlSizeNodePart(r) + MdlSizeRulePart(r) + MdlSizeTextPart(r);
}
