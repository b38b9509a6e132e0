// Item defaults from the model and the validation walk.
#include "code64/settings/jobsettings/devmode_validation.h"

#include "code64/settings/context/default_handlers.h"
#include "code64/settings/context/item_validation.h"
#include "code64/settings/context/settings_items.h"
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

void DmValidateItemsByTable(BYTE*, SettingsContext* ctx, std::int32_t mode) {
  if (ctx == nullptr) return;
  std::int32_t count = 0;
  const DefaultHandlerRow* rows = CtxGetDefaultHandlerTable(&count);
  // The model's row table gives each found item's node without a search.
  const MdlRowNodes* nodes = MdlRowNodesOf(ctx);
  for (std::int32_t i = 0; i < count; ++i) {
    const DefaultHandlerRow& row = rows[i];
    const auto id = static_cast<std::uint16_t>(row.itemId);
    SettingsItem* item = nullptr;
    std::uint32_t value = 0;
    int verdict = 0;
    if (nodes != nullptr) {
      // The row where the id puts the item, as the table of the rows says.
      const int at = ItemRowOfId(id);
      const bool placed = id != 0 && at >= 0 && static_cast<std::size_t>(at) < nodes->ids.size() &&
                          nodes->ids[static_cast<std::size_t>(at)] == id;
      item = placed ? &ctx->items->rows[at] : CtxFindItem(ctx, id);
      const bool judged = item != nullptr && item->symbol != 0;
      const std::int32_t itemRow = judged ? static_cast<std::int32_t>(item - ctx->items->rows) : -1;
      // An item the model cannot judge and no handler takes is left as it
      // is: its check would change nothing.
      if (row.handler == nullptr && (!judged || nodes->nodes[static_cast<std::size_t>(itemRow)] == nullptr)) {
        continue;
      }
      value = static_cast<std::uint32_t>(CtxReadItemValue(ctx, item));
      const ItemNode* node = judged ? MdlRowNode(nodes, itemRow, ctx) : nullptr;
      verdict = CtxValidateFoundItemValue(item, node, static_cast<std::int16_t>(id), value, ctx);
    } else {
      item = CtxFindItem(ctx, id);
      value = static_cast<std::uint32_t>(CtxReadItemValue(ctx, item));
      verdict = CtxValidateItemValue(static_cast<std::int16_t>(id), value, ctx);
    }
    // Items the model cannot judge, with or without a symbol, are the
    // handler's: most handler rows belong to items with a symbol that the
    // model need not describe.
    if ((verdict == CtxCheckNoSymbol || verdict == CtxCheckNoNode) && row.handler != nullptr) {
      row.handler(id, static_cast<std::int32_t>(value), item, row.defaultArg, mode, ctx);
    }
  }
}
