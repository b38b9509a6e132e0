// kvdlhost model eval FILE EXPR | --item SYMBOL: compiles a model
// description and shows what its rules answer on a fresh context whose
// items hold the model's defaults: the value of a condition, or for an
// item whether it (and each of its values) is disabled or hidden and which
// alert is active.
#include <cstdio>
#include <string>

#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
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

int EvalItem(kvdlhost::ModelContext& e, const std::string& symbol) {
  const SymbolRow* row = CtxFindSymbolByName(symbol.c_str());
  if (row == nullptr || row->itemId == 0) return kvdlhost::Fail("cannot evaluate item " + symbol + ": no such item symbol");
  const ItemNode* node = MdlFindNodeSlot(row->itemId, &e.ctx);
  if (node == nullptr) return kvdlhost::Fail("cannot evaluate item " + symbol + ": the model has no node for it");
  std::printf("%s (item %u): disabled %d, hidden %d, alert %u, value %s\n", symbol.c_str(), row->itemId,
              RuleIsDisabled(node, 0, &e.ctx), RuleIsHidden(node, 0, &e.ctx), RuleGetActiveAlert(node, &e.ctx),
              ValueName(row->itemId, static_cast<std::uint16_t>(CtxGetItemValueId(&e.ctx, row->itemId))).c_str());
  if (!KindIsList(MdlNodeKind(node))) return 0;
  for (auto* c = static_cast<const ChoiceEntry*>(MdlNodeData(node)); c != nullptr; c = MdlChoiceNext(c)) {
    const std::uint16_t v = MdlChoiceValueId(c);
    std::printf("  %s: disabled %d, hidden %d\n", ValueName(row->itemId, v).c_str(), RuleIsDisabled(node, v, &e.ctx),
                RuleIsHidden(node, v, &e.ctx));
  }
  return 0;
}

}  // namespace

namespace kvdlhost {

int ModelEval(const Args& a) {
  const bool byItem = a.size() == 3 && a[1] == "--item";
  if (a.size() != 2 && !byItem) return Usage("model eval takes FILE EXPR or FILE --item SYMBOL");
  ModelContext e;
  if (int rc = OpenModelContext(a[0], e)) return rc;
  return byItem ? EvalItem(e, a[2]) : EvalExpression(e, a[1]);
}

}  // namespace kvdlhost
