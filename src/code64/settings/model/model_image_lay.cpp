// Flattening a parse result into the compiled model image: the rule part
// from the end of the header, then the item nodes with their data, then the
// command strings, names, command groups and font lists, and last the header
// with its references turned into offsets.
#include <cstring>
#include <unordered_map>
#include <vector>

#include "code64/settings/model/model_compiler.h"
#include "code64/settings/model/model_image.h"

namespace {

// Appends records to the block; every write is checked against its size so
// that a record the size functions did not count can never overflow it.
struct ImageWriter {
  std::uint8_t* base;
  std::uint64_t size;
  std::uint64_t pos;
  bool failed;

  std::uint64_t Put(const void* record, std::uint64_t n) {
    if (failed || n > size - pos) {
      failed = true;
      return 0;
    }
    std::uint64_t at = pos;
    if (n != 0) std::memcpy(base + at, record, n);
    pos += n;
    return at;
  }
  // A text with its terminator, zero-padded to 8 (the block is zeroed).
  std::uint64_t PutPadded(const void* text, std::uint64_t n, std::uint64_t padded) {
    if (failed || padded > size - pos) {
      failed = true;
      return 0;
    }
    std::uint64_t at = pos;
    std::memcpy(base + at, text, n);
    pos += padded;
    return at;
  }
  // 0 for none.
  std::uint64_t PutText(const char* text) {
    return text == nullptr ? 0 : PutPadded(text, std::strlen(text) + 1, ImgTextSize(text));
  }
  std::uint64_t PutWideText(const WCHAR* text) {
    if (text == nullptr) return 0;
    std::uint64_t n = 0;
    while (text[n] != 0) ++n;
    return PutPadded(text, 2 * n + 2, ImgWideTextSize(text));
  }
};

// Statement number (low 16 bits) to the tagged offset of the first record
// laid for it; the first statement of a number wins.
using TagMap = std::unordered_map<std::uint16_t, std::uint64_t>;

std::uint64_t Lookup(const TagMap& map, std::uint64_t ref) {
  std::uint16_t number = RuleRefNumber(ref);
  if (number == 0) return 0;
  auto it = map.find(number);
  return it == map.end() ? 0 : it->second;
}

// ---- Rule part ----
struct RuleLaying {
  TagMap judges, items, actions, transacts, alertActions, alerts;
  std::unordered_map<std::uint16_t, std::uint64_t> ruleNodes;  // symbol -> plain offset
};

// Lays the rows of every statement of a list; fix turns the row's
// references into tagged offsets before it is copied.
template <typename Row, typename Fix>
void LayRows(ImageWriter& w, const StatementList<RuleStatementNode>& list, TagMap& heads, Fix fix) {
  for (const RuleStatementNode* s = list.first; s; s = s->next) {
    std::uint64_t head = 0;
    std::uint64_t prevAt = 0;
    for (auto* row = static_cast<const Row*>(s->firstRow); row; row = row->next) {
      Row copy = *row;
      copy.next = nullptr;
      fix(copy);
      std::uint64_t at = w.Put(&copy, sizeof copy);
      if (w.failed) return;
      if (prevAt != 0) ImgWrite<std::uint64_t>(w.base, prevAt, ImgTag(at));
      if (head == 0) head = at;
      prevAt = at;
    }
    heads.emplace(static_cast<std::uint16_t>(s->number), ImgTag(head));
  }
}

void LayRulePart(ImageWriter& w, const ModelParseResult* r, RuleLaying& L, ModelHeader& h) {
  for (const JudgeNode* j = r->judges.first; j; j = j->next) {
    if (j->cells == nullptr || j->size <= 0) continue;
    std::uint64_t at = w.Put(j->cells, std::uint64_t(j->size));
    L.judges.emplace(static_cast<std::uint16_t>(j->number), ImgTag(at));
  }
  LayRows<ValueRule>(w, r->items, L.items, [&](ValueRule& v) {
    v.disabled = Lookup(L.judges, v.disabled);
    v.hidden = Lookup(L.judges, v.hidden);
    v.locked = Lookup(L.judges, v.locked);
  });
  LayRows<ActionRow>(w, r->actions, L.actions, [](ActionRow&) {});
  LayRows<TransactRow>(w, r->transacts, L.transacts, [&](TransactRow& t) {
    t.condition = Lookup(L.judges, t.condition);
    t.action = Lookup(L.actions, t.action);
  });
  LayRows<AlertActionRow>(w, r->alertActions, L.alertActions,
                          [&](AlertActionRow& a) { a.transact = Lookup(L.transacts, a.transact); });
  LayRows<AlertRow>(w, r->alerts, L.alerts, [&](AlertRow& a) {
    a.condition = Lookup(L.judges, a.condition);
    a.alertAction = Lookup(L.alertActions, a.alertAction);
  });
  h.firstRule = nullptr;
  // Without any rule record the Exclusive rows are not laid: they could
  // only name records that do not exist.
  if (w.pos == kImgHeaderSize || r->ruleNodes.first == nullptr) return;
  ImgWrite<std::uint64_t>(&h, kImgFirstRule, w.pos);
  for (const RuleNode* n = r->ruleNodes.first; n; n = n->next) {
    RuleNode copy = *n;
    copy.disabled = Lookup(L.judges, n->disabled);
    copy.hidden = Lookup(L.judges, n->hidden);
    copy.locked = Lookup(L.judges, n->locked);
    copy.values = Lookup(L.items, n->values);
    copy.alerts = Lookup(L.alerts, n->alerts);
    copy.transacts = Lookup(L.transacts, n->transacts);
    copy.transacts2 = Lookup(L.transacts, n->transacts2);
    // Exclusive rows lie one after the other; next names the following one.
    std::uint64_t next = n->next != nullptr ? w.pos + sizeof(RuleNode) : 0;
    ImgWrite<std::uint64_t>(&copy, 0, next);
    std::uint64_t at = w.Put(&copy, sizeof copy);
    if (w.failed) return;
    L.ruleNodes.emplace(n->symbol, at);
  }
}

// ---- Node part ----
// Choices are laid from the last to the first, each after what it names.
std::uint64_t LayChoices(ImageWriter& w, const ChoiceEntry* first, std::uint16_t kind) {
  std::vector<const ChoiceEntry*> list;
  for (const ChoiceEntry* c = first; c; c = c->next) list.push_back(c);
  std::uint64_t successor = 0;
  for (auto it = list.rbegin(); it != list.rend() && !w.failed; ++it) {
    const ChoiceEntry* c = *it;
    std::uint8_t copy[48] = {};
    std::memcpy(copy, c, ChoiceEntrySize(kind));
    if (kind == 0x101) {
      std::vector<const PageArea*> areas;
      for (const PageArea* a = reinterpret_cast<const PageChoiceEntry*>(c)->areas; a; a = a->next) areas.push_back(a);
      std::uint64_t next = 0;
      for (auto a = areas.rbegin(); a != areas.rend(); ++a) {
        PageArea row = **a;
        row.next = nullptr;
        ImgWrite<std::uint64_t>(&row, 0, next);
        next = w.Put(&row, sizeof row);
      }
      ImgWrite<std::uint64_t>(copy, kChoiceRef1, next);
    } else if (kind == 0x201) {
      auto* slot = reinterpret_cast<const SlotChoiceEntry*>(c);
      std::uint64_t papers = 0;
      if (slot->paperCount > 0) papers = w.Put(slot->papers, 2 * std::uint64_t(slot->paperCount));
      ImgWrite<std::uint64_t>(copy, kChoiceRef1, papers);
    } else if (kind == 0x401) {
      auto* font = reinterpret_cast<const FontChoiceEntry*>(c);
      std::uint64_t faces = 0, devices = 0;
      if (font->pairCount > 0) {
        std::vector<std::uint64_t> faceAt(std::size_t(font->pairCount)), deviceAt(std::size_t(font->pairCount));
        for (std::int32_t i = 0; i < font->pairCount; ++i) {
          faceAt[std::size_t(i)] = font->faces ? w.PutText(font->faces[i]) : 0;
          deviceAt[std::size_t(i)] = font->deviceFonts ? w.PutText(font->deviceFonts[i]) : 0;
        }
        faces = w.Put(faceAt.data(), 8 * faceAt.size());
        devices = w.Put(deviceAt.data(), 8 * deviceAt.size());
      }
      ImgWrite<std::uint64_t>(copy, kChoiceRef1, faces);
      ImgWrite<std::uint64_t>(copy, kChoiceRef2, devices);
    }
    ImgWrite<std::uint64_t>(copy, kChoiceText, w.PutText(c->command));
    ImgWrite<std::uint64_t>(copy, kChoiceNext, successor);
    successor = w.Put(copy, ChoiceEntrySize(kind));
  }
  return successor;
}

// The data of an ordinary node; 0 when its kind lays none.
std::uint64_t LayNodeData(ImageWriter& w, const ItemNode* n) {
  const std::uint16_t kind = KindBase(n->kind);
  switch (kind) {
    case 0x1:
    case 0x2:
    case 0x101:
    case 0x201:
    case 0x401:
      return LayChoices(w, static_cast<const ChoiceEntry*>(n->data), kind);
    case 0x4: {
      BooleanValueRecord b = *static_cast<const BooleanValueRecord*>(n->data);
      std::uint64_t t1 = w.PutText(b.trueText);
      std::uint64_t t2 = w.PutText(b.otherText);
      ImgWrite<std::uint64_t>(&b, 8, t1);
      ImgWrite<std::uint64_t>(&b, 16, t2);
      return w.Put(&b, sizeof b);
    }
    case 0x8:
      return w.Put(n->data, sizeof(NumericValueRecord));
    case 0x10:
      return w.Put(n->data, sizeof(StringValueRecord));
    default:
      return 0;
  }
}

// Variants and Identity items come first, so that they are laid after (and
// never displace) the ordinary nodes whose data they share.
std::vector<const ItemNode*> NodeLayingOrder(const ModelParseResult* r, std::size_t* runLength) {
  std::vector<const ItemNode*> moved, rest;
  bool seenOrdinary = false;
  for (const ItemNode* n = r->header.firstNode; n; n = n->next) {
    if (n->variant != 0 && seenOrdinary) {
      moved.push_back(n);
    } else {
      seenOrdinary = seenOrdinary || n->variant == 0;
      rest.push_back(n);
    }
  }
  // Each moved node went to the head in turn: the last one moved leads.
  std::vector<const ItemNode*> order(moved.rbegin(), moved.rend());
  order.insert(order.end(), rest.begin(), rest.end());
  std::size_t run = 0;
  while (run < order.size() && order[run]->variant != 0) ++run;
  *runLength = run;
  return order;
}

void LayNodePart(ImageWriter& w, const ModelParseResult* r, const RuleLaying& L, ModelHeader& h) {
  std::size_t run = 0;
  std::vector<const ItemNode*> order = NodeLayingOrder(r, &run);
  // Key of a borrowing node: the named symbol of an Identity item, its own
  // symbol for a variant; the data offset comes from the ordinary node.
  std::unordered_map<std::uint16_t, std::uint64_t> keys;
  auto keyOf = [](const ItemNode* n) {
    return static_cast<std::uint16_t>((n->kind & KindWord(ModelKind::Identity)) ? n->variant : n->symbol);
  };
  for (std::size_t i = 0; i < run; ++i) keys.emplace(keyOf(order[i]), 0);
  std::memset(h.lowSlots, 0, sizeof h.lowSlots);
  std::memset(h.extSlots, 0, sizeof h.extSlots);
  std::memset(h.highSlots, 0, sizeof h.highSlots);

  std::uint64_t successor = 0;
  for (auto it = order.rbegin(); it != order.rend() && !w.failed; ++it) {
    const ItemNode* n = *it;
    ItemNode copy = *n;
    std::uint64_t data = 0;
    if (n->variant == 0) {
      if (n->data != nullptr) data = LayNodeData(w, n);
      auto key = keys.find(static_cast<std::uint16_t>(n->symbol));
      if (key != keys.end()) key->second = data;
    } else if (n->data != nullptr) {
      auto key = keys.find(keyOf(n));
      data = key != keys.end() ? key->second : 0;
    }
    std::uint64_t pair = 0;
    if (n->commands != nullptr) {
      OptionCommandPair p{};
      std::uint64_t first = w.PutText(n->commands->first);
      std::uint64_t second = w.PutText(n->commands->second);
      ImgWrite<std::uint64_t>(&p, 0, first);
      ImgWrite<std::uint64_t>(&p, 8, second);
      pair = w.Put(&p, sizeof p);
    }
    auto rule = L.ruleNodes.find(static_cast<std::uint16_t>(n->symbol));
    ImgWrite<std::uint64_t>(&copy, kNodeNext, successor);
    ImgWrite<std::uint64_t>(&copy, kNodePair, pair);
    ImgWrite<std::uint64_t>(&copy, kNodeRule, rule != L.ruleNodes.end() ? rule->second : 0);
    ImgWrite<std::uint64_t>(&copy, kNodeData, data);
    std::uint64_t at = w.Put(&copy, sizeof copy);
    if (w.failed) return;
    successor = at;
    if (ItemNode** slot = MdlHeaderSlot(&h, n->itemId)) {
      if (n->variant == 0 || *slot == nullptr) ImgWrite<std::uint64_t>(slot, 0, at);
    }
  }
  ImgWrite<std::uint64_t>(&h, kImgFirstNode, successor);
}

// ---- Text part ----
struct StringText {
  std::uint64_t offset;
  std::uint64_t size;
};

std::uint64_t LayBlock(ImageWriter& w, const CommandBlock* block, const RuleLaying& L,
                       const std::unordered_map<std::int32_t, StringText>& strings);

std::uint64_t LayEntries(ImageWriter& w, const CommandEntry* first, const RuleLaying& L,
                         const std::unordered_map<std::int32_t, StringText>& strings) {
  std::vector<const CommandEntry*> list;
  for (const CommandEntry* e = first; e; e = e->next) {
    // An empty entry (a Command without a block) has no record of its own:
    // the chain closes over it.
    if (e->kind == CommandEntryKind::Item || e->kind == CommandEntryKind::String ||
        e->kind == CommandEntryKind::Nested || e->kind == CommandEntryKind::Fonts) {
      list.push_back(e);
    }
  }
  std::uint64_t successor = 0;
  for (auto it = list.rbegin(); it != list.rend() && !w.failed; ++it) {
    const CommandEntry* e = *it;
    std::uint8_t copy[32] = {};
    const std::size_t size = CommandEntrySize(e->kind);
    std::memcpy(copy, e, size);
    if (e->kind == CommandEntryKind::Nested) {
      std::uint64_t nested = LayBlock(w, reinterpret_cast<const CommandNestedEntry*>(e)->block, L, strings);
      ImgWrite<std::uint64_t>(copy, kEntryNested, nested);
    } else if (e->kind == CommandEntryKind::String) {
      auto* s = reinterpret_cast<const CommandStringEntry*>(e);
      auto text = strings.find(static_cast<std::int32_t>(static_cast<std::uint32_t>(s->number)));
      if (text != strings.end()) {
        ImgWrite<std::uint64_t>(copy, kEntryStringSize, text->second.size);
        ImgWrite<std::uint64_t>(copy, kEntryStringText, text->second.offset);
      } else {
        ImgWrite<std::uint64_t>(copy, kEntryStringText, 0);
      }
    }
    ImgWrite<std::uint64_t>(copy, 0, successor);
    successor = w.Put(copy, size);
  }
  return successor;
}

std::uint64_t LayBlock(ImageWriter& w, const CommandBlock* block, const RuleLaying& L,
                       const std::unordered_map<std::int32_t, StringText>& strings) {
  if (block == nullptr) return 0;
  CommandBlock copy{};
  std::uint64_t entries = LayEntries(w, block->entries, L, strings);
  std::uint64_t elseEntries = LayEntries(w, block->elseEntries, L, strings);
  ImgWrite<std::uint64_t>(&copy, 0, Lookup(L.judges, block->condition));
  ImgWrite<std::uint64_t>(&copy, 8, entries);
  ImgWrite<std::uint64_t>(&copy, 16, elseEntries);
  return w.Put(&copy, sizeof copy);
}

std::uint64_t LayFontList(ImageWriter& w, IdListEntry* const* list, std::int32_t count) {
  if (list == nullptr || count <= 0) return 0;
  std::vector<std::uint64_t> refs(std::size_t(count), 0);
  for (std::int32_t i = 0; i < count && list[i] != nullptr; ++i) {
    IdListEntry copy = *list[i];
    ImgWrite<std::uint64_t>(&copy, 8, w.PutText(list[i]->name));
    refs[std::size_t(i)] = w.Put(&copy, sizeof copy);
  }
  return w.Put(refs.data(), 8 * refs.size());
}

void LayTextPart(ImageWriter& w, const ModelParseResult* r, const RuleLaying& L, ModelHeader& h) {
  std::unordered_map<std::int32_t, StringText> strings;
  for (const CommandStringNode* s = r->commandStrings.first; s; s = s->next) {
    std::uint64_t at = w.PutText(s->text);
    if (s->text != nullptr) strings.emplace(s->number, StringText{at, std::strlen(s->text) + 1});
  }
  ImgWrite<std::uint64_t>(&h, kImgUiResDllName, w.PutWideText(r->header.uiResDllName));
  ImgWrite<std::uint64_t>(&h, kImgExcDepDllName, w.PutWideText(r->header.excDepDllName));
  for (int g = 0; g < kCommandGroupSlots; ++g) {
    std::uint64_t at = LayBlock(w, r->header.commandGroups[g], L, strings);
    ImgWrite<std::uint64_t>(&h, offsetof(ModelHeader, commandGroups) + 8 * std::uint64_t(g), at);
  }
  ImgWrite<std::uint64_t>(&h, kImgDeviceFonts, LayFontList(w, r->header.deviceFonts, r->header.deviceFontCount));
  ImgWrite<std::uint64_t>(&h, kImgFontCartridges,
                          LayFontList(w, r->header.fontCartridges, r->header.fontCartridgeCount));
}

}  // namespace

std::uint64_t MdlFlattenModel(void* block, ModelParseResult* r) {
  std::uint64_t end = 0;
  try {
    // The header is built in a copy: the parse result keeps its pointers
    // until it is freed below.
    ModelHeader h;
    std::memcpy(&h, &r->header, sizeof h);
    ImageWriter w{static_cast<std::uint8_t*>(block), r->header.imageSize, kImgHeaderSize, false};
    if (w.size < kImgHeaderSize) w.failed = true;
    RuleLaying L;
    if (!w.failed) LayRulePart(w, r, L, h);
    if (!w.failed) LayNodePart(w, r, L, h);
    if (!w.failed) LayTextPart(w, r, L, h);
    if (!w.failed) {
      std::memcpy(block, &h, sizeof h);
      end = w.pos;
    }
  } catch (const std::bad_alloc&) {
    end = 0;
  }
  MdlFreeParseResult(r);
  return end;
}
