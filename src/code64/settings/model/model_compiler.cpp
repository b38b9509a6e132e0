// The model compiler's dispatcher, the keyword table, the parse result's
// life and the tree lookups shared by the handlers.
#include "code64/settings/model/model_compiler.h"

#include <cstring>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/command_groups.h"
#include "code64/settings/model/model_handlers.h"
#include "code64/settings/model/rule_statements.h"

// Keys: the symbol number alone (bit 32 set) and symbol with variant.
struct ItemNodeIndex {
  // Holds a node under both kinds of key. The earliest appended node keeps a key, so a lookup
  // gives the same answer as a scan from the head of the list.
  std::unordered_map<std::uint64_t, ItemNode*> first;
};

namespace {

// Bit 32 keeps the two key kinds apart in one map: symbol 5 alone is 0x100000005, while symbol 0
// with variant 5 is 0x5, and no variant key exceeds 32 bits.
constexpr std::uint64_t SymbolKey(std::uint16_t symbol) { return (std::uint64_t{1} << 32) | symbol; }
constexpr std::uint64_t VariantKey(std::uint16_t symbol, std::uint16_t variant) {
  return (std::uint64_t{symbol} << 16) | variant;
}

// Keywords are compared whole, so "Alert" cannot catch "AlertAction" whatever the row order. The
// row count must equal kModelKeywordCount, because a missing row would hand strcmp a null keyword.
const ModelKeywordRow kKeywords[kModelKeywordCount] = {
    {"FileVersion", MdlHandleFileVersion},
    {"OpenUI", MdlHandleOpenUI},
    {"CloseUI", MdlHandleCloseUI},
    {"NumericValue", MdlHandleNumericValue},
    {"StringValue", MdlHandleStringValue},
    {"PageValue", MdlHandlePageValue},
    {"PageMMValue", MdlHandlePageMMValue},
    {"SlotPaper", MdlHandleSlotPaper},
    {"OptionCommand", MdlHandleOptionCommand},
    {"CommandGroup", MdlOnCommandGroup},
    {"DeviceFonts", MdlHandleDeviceFonts},
    {"FontCartridge", MdlHandleFontCartridge},
    {"TTFS", MdlHandleTTFS},
    {"CommandString", MdlOnCommandString},
    {"Judge", RuleOnJudge},
    {"Item", RuleOnItem},
    {"Action", RuleOnAction},
    {"Transact", RuleOnTransact},
    {"AlertAction", RuleOnAlertAction},
    {"Alert", RuleOnAlert},
    {"Exclusive", RuleOnExclusive},
    {"UIResDLLName", MdlHandleUIResDLLName},
    {"ExcDepDLLName", MdlHandleExcDepDLLName},
};

}  // namespace

const ModelKeywordRow* MdlKeywordTable() { return kKeywords; }

// Three separate arrays cover the item ids: 696 is the last low slot, 697 is highSlots[0] and
// 10001 is extSlots[0]. Ids outside the ranges, such as 0 or 1544, give null, so callers must test
// the answer.
ItemNode** MdlHeaderSlot(ModelHeader* header, std::uint32_t itemId) {
  if (itemId >= 1 && itemId <= 696) return &header->lowSlots[itemId - 1];
  if (itemId >= 10001 && itemId <= 10434) return &header->extSlots[itemId - 10001];
  if (itemId >= 697 && itemId <= 1543) return &header->highSlots[itemId - 697];
  return nullptr;
}

// No constructor runs, so all-zero bytes must remain a valid start state: no nodes, no open key,
// no refusal and no remembered keyword row.
ModelParseResult* MdlNewParseResult() {
  return static_cast<ModelParseResult*>(MemAllocZero(sizeof(ModelParseResult)));
}

void MdlFreeFontPairs(FontChoiceEntry* c) {
  for (std::int32_t i = 0; i < c->pairCount; ++i) {
    if (c->faces) MemFree(c->faces[i]);
    if (c->deviceFonts) MemFree(c->deviceFonts[i]);
  }
  MemFree(c->faces);
  MemFree(c->deviceFonts);
  c->faces = nullptr;
  c->deviceFonts = nullptr;
  c->pairCount = 0;
}

// The kind word decides which record type the entry really is, so it must be the kind the entry
// was built for. The entry is not unlinked; a caller walking the chain reads next beforehand.
void MdlFreeChoice(ChoiceEntry* c, std::uint16_t kind) {
  MemFree(c->command);
  switch (KindBase(kind)) {
    case 0x101: {
      auto* page = reinterpret_cast<PageChoiceEntry*>(c);
      for (PageArea* a = page->areas; a;) {
        PageArea* next = a->next;
        MemFree(a);
        a = next;
      }
      break;
    }
    case 0x201:
      MemFree(reinterpret_cast<SlotChoiceEntry*>(c)->papers);
      break;
    case 0x401:
      MdlFreeFontPairs(reinterpret_cast<FontChoiceEntry*>(c));
      break;
    default:
      break;
  }
  MemFree(c);
}

void MdlFreeNodeData(void* data, std::uint16_t kind) {
  if (!data) return;
  switch (NodeShapeOf(kind)) {
    case NodeDataShape::Choices:
      // The loop frees the head entry too, which is why this case returns instead of reaching the
      // MemFree(data) at the end.
      for (auto* c = static_cast<ChoiceEntry*>(data); c;) {
        ChoiceEntry* next = c->next;
        MdlFreeChoice(c, kind);
        c = next;
      }
      return;
    case NodeDataShape::Boolean: {
      auto* b = static_cast<BooleanValueRecord*>(data);
      MemFree(b->trueText);
      MemFree(b->otherText);
      break;
    }
    default:
      break;
  }
  MemFree(data);
}

void MdlFreeCommandPair(OptionCommandPair* pair) {
  if (!pair) return;
  MemFree(pair->first);
  MemFree(pair->second);
  MemFree(pair);
}

bool MdlRecordIsShared(ModelParseResult* r, const ItemNode* node, const void* record) {
  // The count of borrowing nodes spares the walk over the whole list in models where nothing is
  // shared.
  if (!record || r->borrowingNodes == 0) return false;
  for (ItemNode* n = r->header.firstNode; n; n = n->next) {
    if (n != node && (n->data == record || n->commands == record)) return true;
  }
  return false;
}

void MdlFreeParseResult(ModelParseResult* r) {
  if (!r) return;
  // Variants and Identity items borrow records of their base node: every
  // record is freed once, by the first node that holds it.
  std::unordered_set<const void*> freed;
  for (ItemNode* n = r->header.firstNode; n;) {
    ItemNode* next = n->next;
    // insert reports true only for an address not met before. The record is freed by the kind of
    // the first node holding it, so borrowers must keep a kind of the same shape.
    if (n->data && freed.insert(n->data).second) MdlFreeNodeData(n->data, n->kind);
    if (n->commands && freed.insert(n->commands).second) MdlFreeCommandPair(n->commands);
    MemFree(n);
    n = next;
  }
  MdlFreeFontList(r->header.deviceFonts, r->header.deviceFontCount);
  MdlFreeFontList(r->header.fontCartridges, r->header.fontCartridgeCount);
  MemFree(r->header.uiResDllName);
  MemFree(r->header.excDepDllName);
  MdlFreeRuleRecords(r);
  MdlFreePageAreaTails(r);
  // The index is made with new and so needs delete; the blocks around it go back through MemFree.
  delete r->nodeIndex;
  MemFree(r->openKey);
  MemFree(r);
}

int MdlRefuse(ModelParseResult* r, const char* reason) {
  // Every refusal is counted, but only the first reason is stored, as a bare pointer that must
  // outlive the result.
  if (r->refusalCount++ == 0) r->refusal = reason;
  return 0;
}

void MdlIndexNode(ModelParseResult* r, ItemNode* node) {
  // The index starts with the list; one that was lost is not rebuilt.
  if (r->header.firstNode == node) r->nodeIndex = new (std::nothrow) ItemNodeIndex;
  if (!r->nodeIndex) return;
  const auto symbol = static_cast<std::uint16_t>(node->symbol), variant = static_cast<std::uint16_t>(node->variant);
  try {
    // emplace leaves an existing key alone. After symbol 7 variant 0, adding symbol 7 variant 2
    // creates only the key 0x70002; the lookup by symbol still finds variant 0.
    r->nodeIndex->first.emplace(SymbolKey(symbol), node);
    r->nodeIndex->first.emplace(VariantKey(symbol, variant), node);
  } catch (const std::bad_alloc&) {
    // A partly filled index would report existing nodes as absent, so it is dropped whole and the
    // lookups fall back to walking the list.
    delete r->nodeIndex;
    r->nodeIndex = nullptr;
  }
}

ItemNode* MdlFindTreeNodeBySymbol(std::uint16_t symbol, ModelParseResult* r) {
  if (r->nodeIndex) {
    auto at = r->nodeIndex->first.find(SymbolKey(symbol));
    // A miss is final and no scan follows, so each node appended to the list must also be passed
    // to MdlIndexNode.
    return at != r->nodeIndex->first.end() ? at->second : nullptr;
  }
  for (ItemNode* n = r->header.firstNode; n; n = n->next) {
    if (static_cast<std::uint16_t>(n->symbol) == symbol) return n;
  }
  return nullptr;
}

ItemNode* MdlFindTreeNodeByVariant(std::uint16_t symbol, std::uint16_t variant, ModelParseResult* r) {
  if (r->nodeIndex) {
    auto at = r->nodeIndex->first.find(VariantKey(symbol, variant));
    return at != r->nodeIndex->first.end() ? at->second : nullptr;
  }
  for (ItemNode* n = r->header.firstNode; n; n = n->next) {
    if (static_cast<std::uint16_t>(n->symbol) == symbol && static_cast<std::uint16_t>(n->variant) == variant) return n;
  }
  return nullptr;
}

ChoiceEntry* MdlFindChoice(ItemNode* node, std::uint16_t valueId) {
  // Only list kinds keep a ChoiceEntry chain in data; for other kinds the pointer leads to a
  // different record and must not be walked.
  if (!node || !KindIsList(node->kind)) return nullptr;
  for (auto* c = static_cast<ChoiceEntry*>(node->data); c; c = c->next) {
    if (c->valueId == valueId) return c;
  }
  return nullptr;
}

bool MdlValueIdOf(const char* name, std::uint16_t* valueId) {
  if (!name || !*name) return false;
  const ValueNameRow* row = CtxFindValueSymbolByName(name);
  if (!row) return false;
  *valueId = row->valueId;
  return true;
}

DispatchResult MdlDispatchStatement(ModelParseResult* r, ModelStatement* st) {
  const char* keyword = st->keyword.text;
  int accepted = 0;
  // The open item's own key comes before the table. With "Resolution" open, "Resolution" is a
  // value line and "DefaultResolution" a default line; with no item open, both are looked up as
  // keywords.
  if (r->openKey && std::strcmp(keyword, r->openKey) == 0) {
    accepted = MdlHandleValueLine(r, st);
  } else if (r->openKey && std::strncmp(keyword, "Default", 7) == 0 && std::strcmp(keyword + 7, r->openKey) == 0) {
    accepted = MdlHandleDefaultLine(r, st);
  } else {
    // The row matched last first, then the table from the top.
    int row = -1;
    // The row is stored plus one so that the zeroed result means none remembered: row 3 is kept as
    // 4. Runs of the same keyword then cost one comparison.
    int last = r->lastKeywordRow - 1;
    if (last >= 0 && last < kModelKeywordCount && std::strcmp(kKeywords[last].keyword, keyword) == 0) {
      row = last;
    } else {
      for (int i = 0; i < kModelKeywordCount; ++i) {
        if (std::strcmp(kKeywords[i].keyword, keyword) == 0) {
          row = i;
          break;
        }
      }
    }
    // Stored before the handler runs, so a rejected statement still leaves its row remembered,
    // while an unknown keyword resets it to 0.
    r->lastKeywordRow = row + 1;
    if (row < 0) return DispatchResult::Rejected;
    accepted = kKeywords[row].handler(r, st);
  }
  return accepted == 1 ? DispatchResult::Accepted : DispatchResult::Rejected;
}
