// Item defaults from the model and the validation walk.
#include "code64/settings/jobsettings/devmode_validation.h"

#include "code64/settings/context/default_handlers.h"
#include "code64/settings/context/item_validation.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/value_checks.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/model_row_nodes.h"

void DmResetItemToDefault(SettingsContext* ctx, SettingsItem* item) {
  if (ctx == nullptr || item == nullptr) return;
  // A text or buffer field takes no number: a description that declares
  // such an item a choice list must not make its default a pointer.
  const ValueKind kind = ItemTypeKind(item->type);
  if (IsTextKind(kind) || IsBufferKind(kind)) return;
  CtxWriteItemValueId(ctx, item, MdlGetItemDefault(static_cast<std::uint16_t>(item->id), ctx));
}

namespace {

// The handler of an item after its check, when the model could not judge it.
void HandleUnjudged(const DefaultHandlerRow& row, SettingsItem* item, std::uint32_t value, int verdict,
                    std::int32_t mode, SettingsContext* ctx) {
  // Items the model cannot judge, with or without a symbol, are the
  // handler's: most handler rows belong to items with a symbol that the
  // model need not describe.
  if ((verdict == CtxCheckNoSymbol || verdict == CtxCheckNoNode) && row.handler != nullptr) {
    row.handler(static_cast<std::uint16_t>(row.itemId), static_cast<std::int32_t>(value), item, row.defaultArg, mode,
                ctx);
  }
}

}  // namespace

void DmValidateItemsByTable(BYTE*, SettingsContext* ctx, std::int32_t mode) {
  if (ctx == nullptr) return;
  std::int32_t count = 0;
  const DefaultHandlerRow* rows = CtxGetDefaultHandlerTable(&count);
  // The model's row table gives the rows to visit, each found item's row
  // and node without a search.
  const MdlRowNodes* nodes = MdlRowNodesOf(ctx);
  if (nodes != nullptr && nodes->handlers == rows) {
    const bool byModel = DmChecksByModel();
    for (const MdlRowNodes::ValidationStep& step : nodes->validation) {
      const DefaultHandlerRow& row = rows[step.handlerRow];
      SettingsItem* item = step.itemRow >= 0 ? &ctx->items->rows[step.itemRow] : nullptr;
      // An item the model does not describe, or one without a symbol, is
      // the handler's without a check; without a handler it is left as it
      // is, as its check would change nothing.
      if (step.handlerOnly || item == nullptr || item->symbol == 0) {
        if (row.handler == nullptr) continue;
        const auto value = static_cast<std::uint32_t>(CtxReadItemValueInline(ctx, item));
        // A value the handler keeps in a merge whatever the context holds
        // needs no call: it would answer "kept" and write nothing.
        if (mode == DefModeMerge && step.keptSet >= 0 && DmFixedPass(MdlKeptPasses(nodes, step), item, value)) continue;
        HandleUnjudged(row, item, value, CtxCheckNoSymbol, mode, ctx);
        continue;
      }
      // A value the check against its fixed node passes whatever the context
      // holds needs no check, no repair and no handler; when every value the
      // field can hold does, the value is not read.
      if (byModel && DmFixedPassUnread(step.passes, item)) continue;
      const auto value = static_cast<std::uint32_t>(CtxReadItemValueInline(ctx, item));
      if (byModel && DmFixedPass(step.passes, item, value)) continue;
      // So does a value of an item whose list follows the orientation that
      // passes in both lists while the item's switch is off.
      if (byModel && step.offSwitch != 0 && DmFixedPass(step.offPasses, item, value) &&
          CtxGetItemValue(ctx, step.offSwitch) == 0) {
        continue;
      }
      const ItemNode* node = MdlRowNode(nodes, step.itemRow, ctx);
      const auto id = static_cast<std::int16_t>(row.itemId);
      // A fixed node of a known kind is judged by the check the validation
      // would ask; a value it passes (allowed or hidden) needs no repair and
      // no handler. Any other verdict goes to the validation, which asks the
      // check again on the same settings: the check changes items only on
      // its way to passing the N-up type, so the answer and the repair are
      // those of one validation.
      if (byModel && step.kind != 0 && DmCheckPassesKnownNode(item, step.kind, id, value, ctx, node)) continue;
      const int verdict = node != nullptr ? CtxValidateFoundItemValue(item, node, id, value, ctx) : CtxCheckNoNode;
      HandleUnjudged(row, item, value, verdict, mode, ctx);
    }
    return;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    const DefaultHandlerRow& row = rows[i];
    const auto id = static_cast<std::uint16_t>(row.itemId);
    SettingsItem* item = CtxFindItem(ctx, id);
    const auto value = static_cast<std::uint32_t>(CtxReadItemValue(ctx, item));
    const int verdict = CtxValidateItemValue(static_cast<std::int16_t>(id), value, ctx);
    HandleUnjudged(row, item, value, verdict, mode, ctx);
  }
}
