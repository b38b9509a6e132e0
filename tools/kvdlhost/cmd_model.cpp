// kvdlhost model dump FILE: compiles a model description and prints its
// header data, item nodes (symbol, kind, choices, defaults), rules and
// command groups, so a person can check a description; a model cache file
// is checked and printed from its stored image. FILE is a path of the host, or of the machine
// when it starts with a drive letter.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/command_groups.h"
#include "code64/settings/model/model_compiler.h"
#include "code64/settings/model/model_image.h"
#include "code64/settings/model/rule_statements.h"
#include "code64/settings/model/model_values.h"
#include "host.h"
#include "platform/files/file_replace.h"
#include "platform/win32.h"

namespace {

// ModelDump reads the whole file into memory with ReadModelFile and then takes one of two paths. A
// buffer whose stored size equals its length goes to DumpCacheFile, which checks and relocates a
// copy and prints it with the DumpImage functions. Other input is compiled by CompileModelText,
// and the result is printed by DumpNode, DumpRules and DumpCommandGroups. Both paths share
// DumpNodeHead and the name helpers, which fall back to numbers when a table has no name. The dump
// functions follow pointers inside the parse result or the relocated block, so that storage must
// outlive them.
std::string U(const WCHAR* s) { return s ? plat::ToUtf8(s) : std::string("(none)"); }

// A command text with control bytes and quotes shown as escapes.
std::string Shown(const char* s) {
  // A null text prints as (none) without quotes, which keeps it apart from an empty text, printed
  // as a pair of quotes.
  if (!s) return "(none)";
  std::string out = "\"";
  for (const char* p = s; *p; ++p) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
    // escaped as control bytes; with it they pass through unchanged.
    auto c = static_cast<unsigned char>(*p);
    // The backslash is escaped too, as \x5C, so a literal backslash in a command cannot be
    // mistaken for the start of an escape. The control byte 0x1B prints as \x1B.
    if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string KindName(std::uint16_t kind) {
  std::string name;
  for (const ModelWordRow* row = MdlItemKindTable(); row->word; ++row) {
    std::uint16_t v = static_cast<std::uint16_t>(row->value);
    bool flag = (v & kKindFlagMask) != 0;
    // A flag row matches when its bit is set in the kind, while any other row must equal the
    // kind's base. One kind can therefore collect several names, joined with a bar.
    if ((flag && (kind & v)) || (!flag && KindBase(kind) == v)) name += (name.empty() ? "" : "|") + std::string(row->word);
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%X", kind);
  return name.empty() ? std::string(hex) : name + " (" + hex + ")";
}

std::string SymbolName(std::int16_t number) {
  const SymbolRow* row = CtxFindSymbol(static_cast<std::uint16_t>(number));
  return row ? row->name : "#" + std::to_string(number);
}

std::string ValueName(std::uint16_t itemId, std::uint64_t valueId) {
  // The lookup uses the low 16 bits of the id, while the fallback text prints the whole 64-bit
  // number.
  const ValueNameRow* row = CtxFindValueSymbol(static_cast<std::int16_t>(itemId), static_cast<std::uint16_t>(valueId));
  return row ? row->name : "value " + std::to_string(valueId);
}

void DumpChoices(const ItemNode* n) {
  int index = 0;
  for (auto* c = static_cast<const ChoiceEntry*>(n->data); c; c = c->next, ++index) {
    // The default is a position in the list and not a value id: a defaultValue of 2 puts the star
    // on the third choice.
    std::printf("    %c %s %s", index == n->defaultValue ? '*' : '-', ValueName(n->itemId, c->valueId).c_str(),
                Shown(c->command).c_str());
    // The base of the kind tells which larger record the entry really is. The casts below are
    // right only for their own case, so a new choice type needs its own case here.
    switch (KindBase(n->kind)) {
      case 0x101: {
        auto* p = reinterpret_cast<const PageChoiceEntry*>(c);
        std::printf(" size %dx%d", p->width, p->length);
        for (const PageArea* a = p->areas; a; a = a->next) {
          // Orientations are named as values of item 7, and the papers of a slot, further down, as
          // values of item 8.
          std::printf("\n        area res %u orient %s", a->resolution, ValueName(7, a->orientation).c_str());
          if (a->condSymbol) std::printf(" if %s=%u", SymbolName(static_cast<std::int16_t>(a->condSymbol)).c_str(), a->condValue);
          std::printf(" %d %d %d %d %d %d", a->x, a->y, a->width, a->height, a->extra1, a->extra2);
        }
        break;
      }
      case 0x201: {
        auto* s = reinterpret_cast<const SlotChoiceEntry*>(c);
        std::printf(" papers");
        for (int i = 0; i < s->paperCount; ++i) std::printf(" %s", ValueName(8, s->papers[i]).c_str());
        break;
      }
      case 0x401: {
        auto* f = reinterpret_cast<const FontChoiceEntry*>(c);
        // Faces and device fonts are parallel arrays, matched by index.
        for (int i = 0; i < f->pairCount; ++i)
          std::printf("\n        %s -> %s", Shown(f->faces[i]).c_str(), Shown(f->deviceFonts[i]).c_str());
        break;
      }
      default:
        break;
    }
    std::printf("\n");
  }
}

// The first line of a node and its command pair.
void DumpNodeHead(const ItemNode& n, const char* first, const char* second) {
  // The command pair arrives as two arguments because the callers hold it differently: DumpNode
  // takes it from the node's commands record, DumpImageNode reads it from the image.
  std::printf("%s item %u %s", SymbolName(n.symbol).c_str(), n.itemId, KindName(n.kind).c_str());
  if (n.variant != 0) {
    // The variant field has two readings. In an identity node it is the number of another symbol,
    // so it is printed by name; elsewhere it is a plain number.
    if (n.kind & KindWord(ModelKind::Identity)) {
      std::printf(" identity of %s", SymbolName(n.variant).c_str());
    } else {
      std::printf(" variant %d", n.variant);
    }
  }
  std::printf(" default %u\n", n.defaultValue);
  if (first || second) std::printf("    commands %s %s\n", Shown(first).c_str(), Shown(second).c_str());
}

void DumpNode(const ItemNode* n) {
  DumpNodeHead(*n, n->commands ? n->commands->first : nullptr, n->commands ? n->commands->second : nullptr);
  if (!n->data) return;
  // The data pointer carries no type of its own. The shape derived from the kind is what makes the
  // casts below valid, so the two must stay in step.
  switch (NodeShapeOf(n->kind)) {
    case NodeDataShape::Choices:
      DumpChoices(n);
      break;
    case NodeDataShape::Boolean: {
      auto* b = static_cast<const BooleanValueRecord*>(n->data);
      std::printf("    default %s, True %s, other %s\n", b->defaultValue ? "True" : "False", Shown(b->trueText).c_str(),
                  Shown(b->otherText).c_str());
      break;
    }
    case NodeDataShape::Numeric: {
      auto* v = static_cast<const NumericValueRecord*>(n->data);
      std::printf("    default %d range %d to %d (lead %d)\n", v->defaultValue, v->minimum, v->maximum, v->lead);
      break;
    }
    case NodeDataShape::String: {
      auto* s = static_cast<const StringValueRecord*>(n->data);
      std::printf("    max length %d charset 0x%X display 0x%X\n", s->maxLength, s->charset, s->display);
      break;
    }
    default:
      break;
  }
}

void DumpFonts(const char* what, IdListEntry** list, std::int32_t count) {
  std::printf("%s: %d\n", what, count);
  // Printing stops at the count or at the first null entry, whichever comes first, so fewer lines
  // than the heading's number can follow.
  for (std::int32_t i = 0; i < count && list && list[i]; ++i)
    std::printf("    %u %s\n", list[i]->fontNumber, Shown(list[i]->name).c_str());
}

// The symbol name of an item id, or its number.
std::string ItemName(std::uint16_t itemId) {
  const SymbolTable* t = TblGetSymbols();
  // The first row with this item id wins, so where several symbols share an item the earliest in
  // the table gives the name.
  for (std::uint64_t i = 0; i < t->count; ++i) {
    if (t->rows[i].itemId == itemId) return t->rows[i].name;
  }
  return "item " + std::to_string(itemId);
}

std::string PageName(std::uint16_t pageId) {
  const PageTable* pages = CtxGetTemplatePages();
  for (int i = 0; i < pages->count; ++i) {
    if (pages->rows[i].pageId == pageId) return pages->rows[i].name;
  }
  return "page " + std::to_string(pageId);
}

// A reference as the statement number it names, "-" for none.
std::string Ref(const char* kind, RuleRef ref) {
  // Number 0 stands for no reference. Number 3 with the kind Judge gives Judge3, which leads the
  // reader to the statement printed as Judge 3.
  return RuleRefNumber(ref) ? std::string(kind) + std::to_string(RuleRefNumber(ref)) : "-";
}

// A compiled condition in postfix order.
std::string Cells(const RuleCell* cells) {
  // The position in this table is the operator's value, and the test against 11 below is its
  // length; an added operator needs both changed. An operator outside the table prints as its
  // number.
  static const char* const kOps[] = {"?", "==", "!=", "&&", "||", "!", ">", "<", ">=", "<=", "end"};
  std::string out;
  // The end cell closes the list and is not printed; null cells give an empty string. A reference
  // to item X, the constant 3 and operator 1 come out as X 3 ==.
  for (const RuleCell* c = cells; c && !RuleIsEndCell(*c); ++c) {
    if (!out.empty()) out += ' ';
    if (c->kind == static_cast<std::uint16_t>(RuleCellKind::ItemRef)) {
      out += ItemName(c->value);
    } else if (c->kind == static_cast<std::uint16_t>(RuleCellKind::Operator) && c->value < 11) {
      out += kOps[c->value];
    } else {
      out += std::to_string(c->value);
    }
  }
  return out;
}

// The rows are reached through a cast to Row, so the caller must name the row type that belongs to
// the list it passes.
template <typename Row, typename Print>
void DumpStatements(const char* what, const StatementList<RuleStatementNode>& list, Print print) {
  for (const RuleStatementNode* s = list.first; s; s = s->next) {
    std::printf("%s %d\n", what, s->number);
    for (auto* row = static_cast<const Row*>(s->firstRow); row; row = row->next) print(*row);
  }
}

void DumpRules(const ModelParseResult* r) {
  for (const JudgeNode* j = r->judges.first; j; j = j->next)
    std::printf("Judge %d: %s (%d bytes)\n", j->number, Cells(j->cells).c_str(), j->size);
  DumpStatements<ValueRule>("Item", r->items, [](const ValueRule& v) {
    const ValueNameRow* name = nullptr;
    const ValueNameTable* t = TblGetValueNames();
    // A value rule is searched by value id without an item, so the first row with that id supplies
    // the name, whichever item the row belongs to.
    for (std::uint64_t i = 0; i < t->count && !name; ++i) {
      if (t->rows[i].valueId == v.valueId) name = &t->rows[i];
    }
    // A picture of a control's node (IDB_, no item).
    if (name == nullptr) name = CtxFindValueSymbol(0, v.valueId);
    // The temporary strings live until the printf call is complete, which is what keeps their
    // c_str() pointers valid here.
    std::printf("    %s disabled %s hidden %s locked %s\n", name ? name->name : std::to_string(v.valueId).c_str(),
                Ref("Judge", v.disabled).c_str(), Ref("Judge", v.hidden).c_str(), Ref("Judge", v.locked).c_str());
  });
  DumpStatements<ActionRow>("Action", r->actions, [](const ActionRow& a) {
    // The kind decides whether target is a page id or an item id. In the item case a target of 0
    // means that no item is set.
    if (a.kind == static_cast<std::uint16_t>(ActionTarget::Page)) {
      std::printf("    show %s\n", PageName(a.target).c_str());
    } else {
      std::printf("    %s = %d\n", a.target ? ItemName(a.target).c_str() : "(no item)", a.value);
    }
  });
  DumpStatements<TransactRow>("Transact", r->transacts, [](const TransactRow& t) {
    std::printf("    if %s do %s\n", Ref("Judge", t.condition).c_str(), Ref("Action", t.action).c_str());
  });
  DumpStatements<AlertRow>("Alert", r->alerts, [](const AlertRow& a) {
    std::printf("    if %s message %u icon %u buttons %u timing %u answers %s\n", Ref("Judge", a.condition).c_str(),
                a.messageId, a.icon, a.buttons, a.timing, Ref("AlertAction", a.alertAction).c_str());
  });
  DumpStatements<AlertActionRow>("AlertAction", r->alertActions, [](const AlertActionRow& a) {
    std::printf("    answer %u do %s focus %s control %u\n", a.answer, Ref("Transact", a.transact).c_str(),
                a.pageId ? PageName(a.pageId).c_str() : "-", a.controlId);
  });
  // These rows tie a symbol to the statements printed above by number. The consequences column
  // holds two Transact references, transacts first and transacts2 second.
  for (const RuleNode* n = r->ruleNodes.first; n; n = n->next) {
    std::printf("Exclusive %s disabled %s hidden %s values %s alerts %s consequences %s %s locked %s\n",
                SymbolName(static_cast<std::int16_t>(n->symbol)).c_str(), Ref("Judge", n->disabled).c_str(),
                Ref("Judge", n->hidden).c_str(), Ref("Item", n->values).c_str(), Ref("Alert", n->alerts).c_str(),
                Ref("Transact", n->transacts).c_str(), Ref("Transact", n->transacts2).c_str(),
                Ref("Judge", n->locked).c_str());
  }
}

// Declared ahead because DumpBlock and DumpEntries call each other, which is how nested blocks are
// followed to any depth.
void DumpEntries(const ModelParseResult* r, const CommandEntry* e, int indent);

void DumpBlock(const ModelParseResult* r, const CommandBlock* b, int indent) {
  // The %*s with an empty string prints indent spaces. At indent 4 a conditional block puts if and
  // else at column 4 and their entries at 8; a block without a condition adds no indent for its
  // entries.
  if (b->condition) std::printf("%*sif Judge%llu:\n", indent, "", static_cast<unsigned long long>(b->condition));
  DumpEntries(r, b->entries, indent + (b->condition ? 4 : 0));
  if (b->elseEntries) {
    std::printf("%*selse:\n", indent, "");
    DumpEntries(r, b->elseEntries, indent + 4);
  }
}

void DumpEntries(const ModelParseResult* r, const CommandEntry* e, int indent) {
  for (; e; e = e->next) {
    switch (e->kind) {
      case CommandEntryKind::Item: {
        auto* i = reinterpret_cast<const CommandItemEntry*>(e);
        std::printf("%*sitem %s", indent, "", SymbolName(static_cast<std::int16_t>(i->symbol)).c_str());
        if (i->variant) std::printf(" variant %d", i->variant);
        std::printf("\n");
        break;
      }
      case CommandEntryKind::String: {
        auto number = static_cast<std::int32_t>(reinterpret_cast<const CommandStringEntry*>(e)->number);
        // A string entry carries a number here, and the text has to be looked up in the parse
        // result. An entry in a cache image leads straight to its text, so DumpImageEntries has no
        // such lookup.
        const CommandStringNode* text = MdlFindCommandString(r, number);
        std::printf("%*sstring %d %s\n", indent, "", number, text ? Shown(text->text).c_str() : "(missing)");
        break;
      }
      case CommandEntryKind::Nested:
        DumpBlock(r, reinterpret_cast<const CommandNestedEntry*>(e)->block, indent);
        break;
      case CommandEntryKind::Fonts:
        std::printf("%*sfonts\n", indent, "");
        break;
      default:
        break;
    }
  }
}

void DumpCommandGroups(const ModelParseResult* r) {
  // The names follow the slot order of the header's commandGroups array, and DumpImage repeats
  // them for the image. A changed order has to be made in both tables.
  static const char* const kGroups[kCommandGroupSlots] = {"JobStart", "JobEnd", "DocReset", "PageStart", "PageEnd"};
  for (int i = 0; i < kCommandGroupSlots; ++i) {
    if (!r->header.commandGroups[i]) continue;
    std::printf("CommandGroup %s\n", kGroups[i]);
    DumpBlock(r, r->header.commandGroups[i], 4);
  }
}

// ---- A cache file: the image checked, relocated and read field by field
// (its records are unaligned) ----
using Byte = std::uint8_t;

// Usable only after MdlCheckAndRelocateImage has run, since the fields are followed as pointers
// from then on. The offset is in bytes from the start of the record p.
const char* ImgText(const Byte* p, std::uint64_t offset) { return reinterpret_cast<const char*>(ImgPtr(p, offset)); }

void DumpImageEntries(const Byte* e, int indent);

void DumpImageBlock(const Byte* b, int indent) {
  // A block is read as three pointer fields of 8 bytes: condition at 0, entries at 8, else entries
  // at 16. The condition is only tested for presence, so its cells do not appear in the output.
  const bool conditional = ImgPtr(b, 0) != nullptr;
  if (conditional) std::printf("%*sif (condition):\n", indent, "");
  DumpImageEntries(ImgPtr(b, 8), indent + (conditional ? 4 : 0));
  if (ImgPtr(b, 16)) {
    std::printf("%*selse:\n", indent, "");
    DumpImageEntries(ImgPtr(b, 16), indent + 4);
  }
}

void DumpImageEntries(const Byte* e, int indent) {
  for (; e; e = ImgPtr(e, 0)) {
    switch (static_cast<CommandEntryKind>(ImgRead<std::uint64_t>(e, kEntryKind))) {
      case CommandEntryKind::Item: {
        // Symbol and variant are neighbouring 16-bit fields at offsets 16 and 18. A variant of 0
        // means none and prints nothing.
        std::printf("%*sitem %s", indent, "", SymbolName(ImgRead<std::int16_t>(e, 16)).c_str());
        if (std::int16_t variant = ImgRead<std::int16_t>(e, 18)) std::printf(" variant %d", variant);
        std::printf("\n");
        break;
      }
      case CommandEntryKind::String:
        std::printf("%*sstring %s\n", indent, "", Shown(ImgText(e, kEntryStringText)).c_str());
        break;
      case CommandEntryKind::Nested:
        DumpImageBlock(ImgPtr(e, kEntryNested), indent);
        break;
      case CommandEntryKind::Fonts:
        std::printf("%*sfonts\n", indent, "");
        break;
      default:
        break;
    }
  }
}

void DumpImageFonts(const char* what, const Byte* image, std::uint64_t arrayField, std::uint64_t countField) {
  const std::int32_t count = ImgRead<std::int32_t>(image, countField);
  std::printf("%s: %d\n", what, count);
  const Byte* array = ImgPtr(image, arrayField);
  for (std::int32_t i = 0; array && i < count; ++i) {
    // The array holds 8-byte pointers, so entry 3 is read at offset 24. Within an entry the font
    // number is at 0 and the name at 8.
    const Byte* entry = ImgPtr(array, 8 * std::uint64_t(i));
    if (!entry) break;
    std::printf("    %u %s\n", ImgRead<std::uint32_t>(entry, 0), Shown(ImgText(entry, 8)).c_str());
  }
}

void DumpImageNode(const Byte* p) {
  // The node is copied out whole because it may lie unaligned in the image. The plain numbers come
  // from the copy, while commands and data are followed through ImgPtr from the original address.
  const auto n = ImgRead<ItemNode>(p, 0);
  const Byte* pair = ImgPtr(p, kNodePair);
  DumpNodeHead(n, pair ? ImgText(pair, 0) : nullptr, pair ? ImgText(pair, 8) : nullptr);
  const Byte* data = ImgPtr(p, kNodeData);
  if (!data) return;
  if (n.variant != 0) {
    std::printf("    (shares the data of its ordinary node)\n");
    return;
  }
  switch (NodeShapeOf(n.kind)) {
    case NodeDataShape::Choices: {
      int index = 0;
      for (const Byte* c = data; c; c = ImgPtr(c, kChoiceNext), ++index) {
        // Value and command are all that is printed for a choice of an image; the page areas, slot
        // papers and font pairs shown by DumpChoices are left out.
        std::printf("    %c %s %s\n", index == n.defaultValue ? '*' : '-',
                    ValueName(n.itemId, ImgRead<std::uint64_t>(c, 8)).c_str(), Shown(ImgText(c, kChoiceText)).c_str());
      }
      break;
    }
    case NodeDataShape::Boolean:
      // The record is read as a 64-bit flag at 0 followed by two text pointers at 8 and 16.
      std::printf("    default %s, True %s, other %s\n", ImgRead<std::int64_t>(data, 0) ? "True" : "False",
                  Shown(ImgText(data, 8)).c_str(), Shown(ImgText(data, 16)).c_str());
      break;
    case NodeDataShape::Numeric: {
      const auto v = ImgRead<NumericValueRecord>(data, 0);
      std::printf("    default %d range %d to %d (lead %d)\n", v.defaultValue, v.minimum, v.maximum, v.lead);
      break;
    }
    case NodeDataShape::String: {
      const auto s = ImgRead<StringValueRecord>(data, 0);
      std::printf("    max length %d charset 0x%X display 0x%X\n", s.maxLength, s.charset, s.display);
      break;
    }
    default:
      break;
  }
}

void DumpImage(const Byte* image) {
  // The extra zeroed character ends the string even when the version fills its whole field in the
  // image.
  WCHAR version[kFileVersionChars + 1] = {};
  std::memcpy(version, image, kFileVersionChars * sizeof(WCHAR));
  std::printf("Cache file of %u bytes\nFileVersion: %s\n", ImgRead<std::uint32_t>(image, kImgSize), U(version).c_str());
  std::printf("UIResDLLName: %s\nExcDepDLLName: %s\n",
              U(reinterpret_cast<const WCHAR*>(ImgPtr(image, kImgUiResDllName))).c_str(),
              U(reinterpret_cast<const WCHAR*>(ImgPtr(image, kImgExcDepDllName))).c_str());
  DumpImageFonts("DeviceFonts", image, kImgDeviceFonts, kImgDeviceFontCount);
  DumpImageFonts("FontCartridge", image, kImgFontCartridges, kImgFontCartridgeCount);
  int nodes = 0;
  for (const Byte* n = ImgPtr(image, kImgFirstNode); n; n = ImgPtr(n, kNodeNext), ++nodes) DumpImageNode(n);
  std::printf("%d nodes\n", nodes);
  const ImageWalkCounts counts = MdlWalkImage(image);
  std::printf("%llu Exclusive rows, %llu rule rows, %llu Judge references\n",
              static_cast<unsigned long long>(counts.ruleNodes), static_cast<unsigned long long>(counts.rows),
              static_cast<unsigned long long>(counts.judges));
  static const char* const kGroups[kCommandGroupSlots] = {"JobStart", "JobEnd", "DocReset", "PageStart", "PageEnd"};
  for (int i = 0; i < kCommandGroupSlots; ++i) {
    // The groups are consecutive 8-byte pointers starting at kImgJobStart, so slot 3, PageStart,
    // is read 24 bytes further on. A null pointer means the model has no such group.
    const Byte* group = ImgPtr(image, kImgJobStart + 8 * std::uint64_t(i));
    if (!group) continue;
    std::printf("CommandGroup %s\n", kGroups[i]);
    DumpImageBlock(group, 4);
  }
}

// A cache file holds its own size at offset 32; a description is text.
bool LooksLikeCacheFile(const std::string& bytes) {
  // The length is tested first, so the size field is known to lie inside the buffer before it is
  // read. A cache file cut short no longer matches its stored size and is treated as a
  // description.
  return bytes.size() > kImgHeaderSize && ImgRead<std::uint32_t>(bytes.data(), kImgSize) == bytes.size();
}

int DumpCacheFile(const std::string& file, const std::string& bytes) {
  // A vector of 64-bit words gives the image 8-byte alignment, which the bytes of a string do not
  // promise. The length is rounded up: 13 bytes need (13 + 7) / 8 = 2 words. The check below is
  // still given the true length.
  std::vector<std::uint64_t> block((bytes.size() + 7) / 8);
  std::memcpy(block.data(), bytes.data(), bytes.size());
  // Checked and relocated in one walk, as the driver loads a cache file.
  if (!MdlCheckAndRelocateImage(block.data(), bytes.size())) {
    return kvdlhost::Fail("cannot read model cache file " + file + ": its records do not hold together");
  }
  DumpImage(reinterpret_cast<const Byte*>(block.data()));
  return 0;
}

}  // namespace

namespace kvdlhost {

// On failure the message has already been reported and the caller just passes the code on; bytes
// is meaningful only when kOk is returned. The length test comes first so that file[1] exists when
// it is compared with the colon.
int ReadModelFile(const std::string& file, std::string& bytes) {
  bytes.clear();
  if (file.size() < 2 || file[1] != ':') {
    if (RequireRegularFile(file, "model description " + file) != kOk) return kFailed;
    // Read whole or not at all: a read cut short (memory, an I/O error)
    // fails, never leaving a shortened text to compile.
    struct stat st {};
    // Refusing by size before the read keeps an oversized file out of memory. A failing stat is
    // passed over here, which leaves the error to the read that follows.
    if (stat(file.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) >= kImgMaxSize) {
      return Fail("cannot read model description " + file, ERROR_FILE_TOO_LARGE);
    }
    DWORD error = ERROR_SUCCESS;
    bool read = false;
    try {
      read = plat::ReadHostFile(file, bytes, error);
    } catch (const std::bad_alloc&) {
      error = ERROR_NOT_ENOUGH_MEMORY;
    }
    if (!read) {
      bytes.clear();
      // The code stays ERROR_SUCCESS when the reader fails without giving a reason, and a general
      // read fault is reported then.
      return Fail("cannot read model description " + file, error != ERROR_SUCCESS ? error : ERROR_READ_FAULT);
    }
    return kOk;
  }
  // A file of the machine, read through the file calls the driver uses.
  const std::u16string path = plat::FromUtf8(file);
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Fail("cannot read model description " + file, GetLastError());
  DWORD high = 0;
  const DWORD size = GetFileSize(h, &high);
  DWORD error = ERROR_SUCCESS;
  // The size comes in two halves. A file of 4 GiB and 100 bytes gives high 1 and size 100, so
  // without the test of high it would pass as a tiny file.
  if (size == INVALID_FILE_SIZE || high != 0 || size >= kImgMaxSize) {
    error = ERROR_FILE_TOO_LARGE;
  } else {
    try {
      bytes.resize(size);
    } catch (const std::bad_alloc&) {
      // The handle is a plain value that nothing closes on return, so this early exit has to close
      // it itself.
      CloseHandle(h);
      return Fail("cannot read model description " + file, ERROR_NOT_ENOUGH_MEMORY);
    }
    DWORD read = 0;
    // ReadFile can succeed with fewer bytes than asked for, so the count is compared as well.
    if (!ReadFile(h, bytes.data(), size, &read, nullptr) || read != size) error = ERROR_READ_FAULT;
  }
  CloseHandle(h);
  if (error != ERROR_SUCCESS) return Fail("cannot read model description " + file, error);
  return kOk;
}

// Returns a result that the caller must release with MdlFreeParseResult, or null once the failure
// has been reported.
ModelParseResult* CompileModelText(const std::string& file, const std::string& text) {
  SetLastError(ERROR_SUCCESS);
  ModelParseResult* r = MdlParseBuffer(text.data(), text.size());
  if (r == nullptr) {
    const DWORD error = GetLastError();
    Fail("cannot compile model description " + file, error != ERROR_SUCCESS ? error : ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // A result that is not null can still carry refused statements, and one is enough to reject the
  // whole description. The first is quoted with its line and the rest are counted: a refusalCount
  // of 3 adds (2 more statements refused).
  if (r->refusalCount != 0) {
    std::string more;
    if (r->refusalCount > 1) {
      more = " (" + std::to_string(r->refusalCount - 1) + " more statement" + (r->refusalCount > 2 ? "s" : "") +
             " refused)";
    }
    Fail("model description " + file + ": line " + std::to_string(r->refusalLine) + ": " + r->refusal +
         ", which the compiled model cannot hold" + more);
    // Released after the message is built, because refusal and refusalLine are read from the
    // result.
    MdlFreeParseResult(r);
    return nullptr;
  }
  return r;
}

int ModelDump(const Args& a) {
  if (a.size() != 1) return Usage("model dump takes one FILE");
  const std::string& file = a[0];
  std::string s;
  if (int rc = ReadModelFile(file, s)) return rc;
  // A cache file is recognised by its size field; anything else is a description.
  if (LooksLikeCacheFile(s)) return DumpCacheFile(file, s);
  ModelParseResult* r = CompileModelText(file, s);
  if (!r) return kFailed;
  const ModelHeader& h = r->header;
  std::printf("FileVersion: %s\n", U(h.fileVersion).c_str());
  std::printf("UIResDLLName: %s\nExcDepDLLName: %s\n", U(h.uiResDllName).c_str(), U(h.excDepDllName).c_str());
  DumpFonts("DeviceFonts", h.deviceFonts, h.deviceFontCount);
  DumpFonts("FontCartridge", h.fontCartridges, h.fontCartridgeCount);
  int nodes = 0;
  for (const ItemNode* n = h.firstNode; n; n = n->next, ++nodes) DumpNode(n);
  std::printf("%d nodes\n", nodes);
  DumpRules(r);
  DumpCommandGroups(r);
  // The header h is a reference into the result, so nothing may use it or the nodes after this
  // call.
  MdlFreeParseResult(r);
  return 0;
}

}  // namespace kvdlhost
