// kvdlhost model eval FILE [--set SYMBOL=VALUE]... EXPR | --item SYMBOL |
// --apply SYMBOL: compiles a model description and shows what its rules
// answer on a fresh context whose items hold the model's defaults, after the
// --set settings (a value name, or a stored number): the value of a
// condition; for an item whether it (and each of its values) is disabled or
// hidden and which alert is active, with the string id of its message; or
// the settings that the item's consequences change. A control symbol whose
// node names no item (a picture, a button) is asked the same way.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/jobsettings/value_checks.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/rule_evaluator.h"
#include "code64/settings/model/rule_expression.h"
#include "host.h"
#include "model_context.h"

namespace {

RuleName ResolveName(void*, std::string_view name) {
  const std::string text(name);
  if (const SymbolRow* s = CtxFindSymbolByName(text.c_str())) return {RuleNameKind::Item, s->itemId, nullptr};
  if (const ValueNameRow* v = CtxFindValueSymbolByName(text.c_str())) return {RuleNameKind::Value, v->valueId, nullptr};
  return {RuleNameKind::Unknown, 0, nullptr};
}

std::string ValueName(std::uint16_t item, std::uint16_t value) {
  const ValueNameRow* row = CtxFindValueSymbol(static_cast<std::int16_t>(item), value);
  return row != nullptr && row->name != nullptr ? row->name : std::to_string(value);
}

int EvalExpression(kvdlhost::ModelContext& e, const std::string& expr) {
  std::size_t cursor = 0;
  RuleCell* cells = RuleCompileText(expr.c_str(), &cursor, RuleNameResolver{nullptr, ResolveName});
  if (cells == nullptr || RuleCheckExpression(cells) == 0 || expr.find_first_not_of(" \t", cursor) != std::string::npos) {
    MemFree(cells);
    return kvdlhost::Fail("cannot compile condition \"" + expr + "\": unknown name or malformed expression");
  }
  const std::int32_t value = RuleEvaluate(cells, &e.ctx);
  MemFree(cells);
  std::printf("%s = %d\n", expr.c_str(), value);
  return 0;
}

// The node of an item symbol, or of a control symbol the model gives a node
// of its own (its node names no item).
const ItemNode* NodeOf(kvdlhost::ModelContext& e, const SymbolRow* row) {
  if (row->itemId != 0) return MdlFindNodeSlot(row->itemId, &e.ctx);
  const ItemNode* node = MdlFindNodeBySymbol(row->number, &e.ctx);
  return node != nullptr && MdlNodeItemId(node) == 0 ? node : nullptr;
}

int EvalItem(kvdlhost::ModelContext& e, const std::string& symbol) {
  const SymbolRow* row = CtxFindSymbolByName(symbol.c_str());
  const ItemNode* node = row != nullptr ? NodeOf(e, row) : nullptr;
  if (row == nullptr || (row->itemId == 0 && node == nullptr)) {
    return kvdlhost::Fail("cannot evaluate item " + symbol + ": no such item symbol");
  }
  if (node == nullptr) return kvdlhost::Fail("cannot evaluate item " + symbol + ": the model has no node for it");
  const std::uint16_t alert = RuleGetActiveAlert(node, &e.ctx);
  const MessageRow* message = alert != 0 ? CtxFindMessage(&e.ctx, alert) : nullptr;
  const std::string alertText =
      std::to_string(alert) + (message != nullptr ? " (string " + std::to_string(message->stringId) + ")" : "");
  std::printf("%s (item %u): disabled %d, hidden %d, alert %s, value %s\n", symbol.c_str(), row->itemId,
              RuleIsDisabled(node, 0, &e.ctx), RuleIsHidden(node, 0, &e.ctx), alertText.c_str(),
              row->itemId == 0 ? "-"
                               : ValueName(row->itemId, static_cast<std::uint16_t>(CtxGetItemValueId(&e.ctx, row->itemId)))
                                     .c_str());
  if (!KindIsList(MdlNodeKind(node))) return 0;
  for (auto* c = static_cast<const ChoiceEntry*>(MdlNodeData(node)); c != nullptr; c = MdlChoiceNext(c)) {
    const std::uint16_t v = MdlChoiceValueId(c);
    std::printf("  %s: disabled %d, hidden %d\n", ValueName(row->itemId, v).c_str(), RuleIsDisabled(node, v, &e.ctx),
                RuleIsHidden(node, v, &e.ctx));
  }
  return 0;
}

// The item's consequences, then every item of the model whose value they
// changed, with its value before and after.
int ApplyItem(kvdlhost::ModelContext& e, const std::string& symbol) {
  const SymbolRow* row = CtxFindSymbolByName(symbol.c_str());
  const ItemNode* node = row != nullptr ? NodeOf(e, row) : nullptr;
  if (row == nullptr || (row->itemId == 0 && node == nullptr)) {
    return kvdlhost::Fail("cannot apply item " + symbol + ": no such item symbol");
  }
  if (node == nullptr) return kvdlhost::Fail("cannot apply item " + symbol + ": the model has no node for it");
  std::vector<std::pair<const ItemNode*, std::uint64_t>> before;
  for (const ItemNode* n = MdlFirstNode(&e.ctx); n != nullptr; n = MdlNodeNext(n)) {
    if (MdlNodeVariant(n) == 0 && MdlNodeItemId(n) != 0) before.emplace_back(n, CtxGetItemValueId(&e.ctx, MdlNodeItemId(n)));
  }
  RuleApply(node, &e.ctx);
  std::printf("consequences of %s:\n", symbol.c_str());
  int changed = 0;
  for (const auto& [n, value] : before) {
    const std::uint16_t item = MdlNodeItemId(n);
    const std::uint64_t now = CtxGetItemValueId(&e.ctx, item);
    if (now == value) continue;
    ++changed;
    const SymbolRow* s = CtxFindSymbol(static_cast<std::uint16_t>(MdlNodeSymbol(n)));
    std::printf("  %s: %s -> %s\n", s != nullptr ? s->name : std::to_string(item).c_str(),
                ValueName(item, static_cast<std::uint16_t>(value)).c_str(),
                ValueName(item, static_cast<std::uint16_t>(now)).c_str());
  }
  if (changed == 0) std::printf("  (none)\n");
  return 0;
}

// --set SYMBOL=VALUE: a value name sets its value id, a number the stored
// value. A number the model does not offer for the item at all (outside its
// range, no choice's value) is refused; one its rules disable is set, since
// that is what an expression may be asked about.
int SetItem(kvdlhost::ModelContext& e, const std::string& setting) {
  const std::size_t eq = setting.find('=');
  const std::string symbol = setting.substr(0, eq);
  const SymbolRow* row = eq != std::string::npos ? CtxFindSymbolByName(symbol.c_str()) : nullptr;
  if (row == nullptr || row->itemId == 0) return kvdlhost::Fail("cannot set " + setting + ": no such item symbol");
  const std::string value = setting.substr(eq + 1);
  if (const ValueNameRow* v = CtxFindValueSymbolByName(value.c_str())) {
    if (v->itemId != static_cast<std::int16_t>(row->itemId)) {
      return kvdlhost::Fail("cannot set " + setting + ": " + value + " is not a value of " + symbol);
    }
    CtxSetItemValueId(&e.ctx, row->itemId, v->valueId);
    return 0;
  }
  char* end = nullptr;
  const unsigned long number = std::strtoul(value.c_str(), &end, 10);
  if (value.empty() || *end != '\0' || number > 0xFFFFFFFFul) {
    return kvdlhost::Fail("cannot set " + setting + ": the value is neither a value name nor a number");
  }
  SettingsItem* item = CtxFindItem(&e.ctx, row->itemId);
  if (item != nullptr && DmCheckValue(item, row->itemId, static_cast<std::uint32_t>(number), &e.ctx) ==
                             DmVerdictNotAllowed) {
    return kvdlhost::Fail("cannot set " + setting + ": " + value + " is not a value the model offers for " + symbol);
  }
  CtxSetItemValue(&e.ctx, row->itemId, number);
  return 0;
}

}  // namespace

namespace kvdlhost {

int ModelEval(const Args& a) {
  constexpr const char* kUsage = "model eval takes FILE [--set SYMBOL=VALUE]... EXPR, --item SYMBOL or --apply SYMBOL";
  if (a.empty()) return Usage(kUsage);
  std::size_t i = 1;
  std::vector<std::string> settings;
  while (i + 1 < a.size() && a[i] == "--set") {
    settings.push_back(a[i + 1]);
    i += 2;
  }
  const std::size_t rest = a.size() - i;
  const bool byItem = rest == 2 && a[i] == "--item";
  const bool apply = rest == 2 && a[i] == "--apply";
  if (rest != 1 && !byItem && !apply) return Usage(kUsage);
  if (rest == 1 && a[i].rfind("--", 0) == 0) return Usage(kUsage);
  ModelContext e;
  if (int rc = OpenModelContext(a[0], e)) return rc;
  for (const std::string& s : settings) {
    if (int rc = SetItem(e, s)) return rc;
  }
  if (byItem) return EvalItem(e, a[i + 1]);
  if (apply) return ApplyItem(e, a[i + 1]);
  return EvalExpression(e, a[i]);
}

}  // namespace kvdlhost
