// kvdlhost pages [PAGE] [--model FILE]: the property sheets' page table, or
// one page's control rows with the symbol and item each names; with a model
// description, each bound control's model node and whether the rules hide or
// grey it on a fresh context whose items hold the model's defaults.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/rule_evaluator.h"
#include "host.h"
#include "model_context.h"

namespace kvdlhost {
namespace {

// A page by id or by its symbol name; null when none.
PageDescriptor* FindPageArg(PageTable* table, const std::string& arg) {
  char* end = nullptr;
  const unsigned long id = std::strtoul(arg.c_str(), &end, 10);
  for (int i = 0; i < table->count; ++i) {
    PageDescriptor& p = table->rows[i];
    if ((*end == '\0' && !arg.empty() && p.pageId == id) || arg == p.name) return &p;
  }
  return nullptr;
}

void PrintTable(PageTable* table, SettingsContext* ctx) {
  std::printf("%-5s %-38s %-8s %-6s %s%s\n", "page", "symbol", "flags", "help", "rows",
              ctx != nullptr ? "  rules" : "");
  for (int i = 0; i < table->count; ++i) {
    const PageDescriptor& p = table->rows[i];
    std::string rules;
    if (ctx != nullptr) rules = RuleIsDisabledBySymbol(p.symbol, 0, ctx) == 1 ? "  disabled" : "  shown";
    std::printf("%-5u %-38s 0x%-6X %-6u %d%s\n", p.pageId, p.name, p.flags, p.helpId, p.controlCount, rules.c_str());
  }
}

void PrintPage(const PageDescriptor& p, SettingsContext* ctx) {
  std::printf("page %u %s: %d rows\n", p.pageId, p.name, p.controlCount);
  for (int i = 0; i < p.controlCount; ++i) {
    const ControlEntry& c = p.controls[i];
    const SymbolRow* sym = CtxFindSymbol(c.symbol);
    std::string item = "-";
    if (sym != nullptr && sym->itemId != 0) {
      item = std::to_string(sym->itemId);
      for (std::uint64_t k = 0; k < TblGetSymbols()->count; ++k) {
        const SymbolRow& r = TblGetSymbols()->rows[k];
        if (r.itemId == sym->itemId && r.number < 644) item += " " + std::string(r.name);
      }
    }
    std::printf("  %u type %u %s (%u) item %s flags 0x%X%s\n", c.controlId, c.controlType,
                sym != nullptr ? sym->name : "?", c.symbol, item.c_str(), c.flags, c.extra != nullptr ? " extra" : "");
    if (ctx == nullptr || sym == nullptr || sym->itemId == 0) continue;
    const ItemNode* node = MdlFindNodeSlot(sym->itemId, ctx);
    if (node == nullptr) {
      std::printf("    no model node\n");
      continue;
    }
    // A radio button stands for the value its id names.
    const std::uint16_t value = c.controlType == 41 ? c.controlId : 0;
    std::printf("    node kind 0x%X: hidden %d, greyed %d\n", MdlNodeKind(node), RuleIsHidden(node, value, ctx),
                RuleIsDisabled(node, value, ctx));
  }
}

}  // namespace

int Pages(const Args& a) {
  constexpr const char* kUsage = "pages takes [PAGE] [--model FILE]";
  std::string page, model;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == "--model" && i + 1 < a.size()) {
      model = a[++i];
    } else if (a[i].rfind("--", 0) != 0 && page.empty()) {
      page = a[i];
    } else {
      return Usage(kUsage);
    }
  }
  ModelContext m;
  SettingsContext* ctx = nullptr;
  if (!model.empty()) {
    if (int rc = OpenModelContext(model, m)) return rc;
    ctx = &m.ctx;
  }
  PageTable* table = CtxGetTemplatePages();
  if (page.empty()) {
    PrintTable(table, ctx);
    return kOk;
  }
  const PageDescriptor* p = FindPageArg(table, page);
  if (p == nullptr) return Fail("cannot show page " + page + ": no page has that id or symbol name");
  PrintPage(*p, ctx);
  return kOk;
}

}  // namespace kvdlhost
