/*
 * Pairs each row of an item table with the model image's node for that row's item, so that later
 * lookups index arrays by row instead of searching the image. The builder makes one pass over the
 * rows and then one over the default handlers, which it turns into validation steps; the second
 * pass reads the ids and nodes the first one stored. The accessor takes the table from the model
 * cache and hands it out only when it fits the context's rows, because a row index alone would not
 * show a mismatch.
 */
#include "code64/settings/model/model_row_nodes.h"

#include <new>
#include <utility>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/model/model_cache.h"
#include "code64/settings/model/model_readers.h"

MdlRowNodes* MdlBuildRowNodes(const void* image, const ItemTable* items) {
  if (image == nullptr || items == nullptr || items->rows == nullptr || items->count < 0) return nullptr;
  auto* table = new (std::nothrow) MdlRowNodes;
  if (table == nullptr) return nullptr;
  const auto count = static_cast<std::size_t>(items->count);
  table->defs = items->defs;
  table->ids.resize(count);
  table->nodes.resize(count);
  for (std::size_t row = 0; row < count; ++row) {
    const auto id = static_cast<std::uint16_t>(items->rows[row].id);
    table->ids[row] = id;
    table->nodes[row] = MdlFindNodeSlotIn(image, id);
    // The null stays in nodes, so ids and nodes remain parallel to the item rows; only the two
    // index lists skip this row.
    if (table->nodes[row] == nullptr) continue;
    table->described.push_back(static_cast<std::int32_t>(row));
    const bool followsValues = id == item::kdmPaperFreeSizeWidth || id == item::kdmPaperFreeSizeLength;
    if (followsValues || MdlNodeRule(table->nodes[row]) != nullptr) table->ruled.push_back(static_cast<std::int32_t>(row));
  }
  // Each handler row's item as the walk finds it in these rows.
  std::int32_t handlerCount = 0;
  table->handlers = CtxGetDefaultHandlerTable(&handlerCount);
  // A zeroed context with nothing but the rows set, enough to run the search without a real
  // context. The cast is there because the items field is not const.
  SettingsContext rowsOnly{};
  rowsOnly.items = const_cast<ItemTable*>(items);
  for (std::int32_t i = 0; i < handlerCount; ++i) {
    const DefaultHandlerRow& h = table->handlers[i];
    const SettingsItem* item = CtxFindItem(&rowsOnly, static_cast<std::uint16_t>(h.itemId));
    // The row comes from pointer subtraction, so the item found must lie inside items->rows.
    const std::int32_t row = item != nullptr ? static_cast<std::int32_t>(item - items->rows) : -1;
    const ItemNode* node = row >= 0 ? table->nodes[static_cast<std::size_t>(row)] : nullptr;
    const std::uint16_t id = node != nullptr ? table->ids[static_cast<std::size_t>(row)] : 0;
    const bool fixed = node != nullptr && id != item::kdmPaperFreeSizeWidth && id != item::kdmPaperFreeSizeLength;
    // A fixed node of a kind the model marks unknown judges nothing either.
    const bool undescribed = node == nullptr || (fixed && (MdlNodeKind(node) & KindWord(ModelKind::TypeUnknown)) != 0);
    // A custom-size row with a node is not fixed and so not undescribed: it gets a step even
    // without a handler.
    if (h.handler == nullptr && undescribed) continue;
    MdlRowNodes::ValidationStep step{i, row};
    step.handlerOnly = undescribed;
    DmFixedPasses kept = DmHandlerKeptPassesOf(h);
    if (kept.low != 0 || !kept.high.empty()) {
      // The index is taken before the push, so it is the new entry's position; unlike a pointer,
      // it survives growth of the vector.
      step.keptSet = static_cast<std::int32_t>(table->kept.size());
      table->kept.push_back(std::move(kept));
    }
    if (fixed) {
      step.kind = MdlNodeKind(node);
      step.rangeRead = MdlReadNumericRecord(node, &step.range);
      step.passes = DmFixedPassesOf(&items->rows[row], node);
      step.offPasses = DmSwitchedOffPassesOf(&items->rows[row], node, &step.offSwitch);
    }
    table->validation.push_back(step);
  }
  return table;
}

bool MdlRowNodesFit(const MdlRowNodes* table, const ItemTable* items) {
  if (table == nullptr || items == nullptr || items->rows == nullptr) return false;
  // The sizes must agree before the loop below indexes the item rows by the table's length.
  if (table->ids.size() != static_cast<std::size_t>(items->count)) return false;
  // Two null defs prove nothing about the rows, so such tables go on to the comparison id by id.
  if (table->defs != nullptr && table->defs == items->defs) return true;
  for (std::size_t row = 0; row < table->ids.size(); ++row) {
    if (table->ids[row] != static_cast<std::uint16_t>(items->rows[row].id)) return false;
  }
  return true;
}

const MdlRowNodes* MdlRowNodesOf(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->model == nullptr || ctx->items == nullptr) return nullptr;
  const MdlRowNodes* table = MdlCacheRowNodes(ctx->model, ctx->items);
  return MdlRowNodesFit(table, ctx->items) ? table : nullptr;
}
