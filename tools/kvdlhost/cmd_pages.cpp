// kvdlhost pages [PAGE] [--model FILE | --printer NAME]: the property sheets'
// page table, or one page's control rows with the symbol and item each names;
// with a model description, each bound control's model node and whether the
// rules hide or grey it on a fresh context whose items hold the model's
// defaults; with a printer, each control's greyed verdict and the text its
// value shows, as the UI DLL's members give them on the printer's settings.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/rule_evaluator.h"
#include "code64/ui64/entry/control_state.h"
#include "code64/ui64/entry/item_display_text.h"
#include "host.h"
#include "model_context.h"
#include "printer_context.h"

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

// Each control bound as the property-sheet engine binds it (a copy, so the
// context's rows keep their state): the greyed verdict and the value's text.
void PrintPageOnPrinter(PageDescriptor& p, SettingsContext* ctx) {
  std::printf("page %u %s: %d rows\n", p.pageId, p.name, p.controlCount);
  for (int i = 0; i < p.controlCount; ++i) {
    ControlEntry c = p.controls[i];
    const SymbolRow* sym = CtxFindSymbol(c.symbol);
    // A control bound to an item takes the item's node, any other control
    // the node of its own symbol (pictures, buttons).
    c.item = CtxFindItemBySymbol(ctx, c.symbol);
    c.node = c.item != nullptr ? MdlFindNodeSlot(static_cast<std::uint16_t>(c.item->id), ctx)
                               : MdlLookupSymbolNode(c.symbol, ctx);
    std::printf("  %u %s: greyed %d", c.controlId, sym != nullptr ? sym->name : "?",
                UiEvalLockState(ctx, &p, &c));
    if (c.item != nullptr) {
      // The engine's text buffer size; longer texts are cut.
      WCHAR text[1025];
      UiFormatItemValue(ctx, c.symbol, text, 1025);
      std::printf(", shows \"%s\"", plat::ToUtf8(text).c_str());
    }
    std::printf("\n");
  }
}

}  // namespace

int Pages(const Args& a) {
  constexpr const char* kUsage = "pages takes [PAGE] [--model FILE | --printer NAME]";
  std::string page, model, printer;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == "--model" && i + 1 < a.size() && printer.empty()) {
      model = a[++i];
    } else if (a[i] == "--printer" && i + 1 < a.size() && model.empty()) {
      printer = a[++i];
    } else if (a[i].rfind("--", 0) != 0 && page.empty()) {
      page = a[i];
    } else {
      return Usage(kUsage);
    }
  }
  if (!printer.empty()) {
    if (page.empty()) return Usage("pages --printer needs a PAGE");
    return WithSettings(printer, PRINTER_ACCESS_USE, CallerKindUi, [&](SettingsContext* ctx, HANDLE) {
      PageTable* table = ctx->pages != nullptr ? ctx->pages : CtxGetTemplatePages();
      PageDescriptor* p = FindPageArg(table, page);
      if (p == nullptr) return Fail("cannot show page " + page + ": no page has that id or symbol name");
      PrintPageOnPrinter(*p, ctx);
      return kOk;
    });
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
