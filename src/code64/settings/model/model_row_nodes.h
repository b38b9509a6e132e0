// Each row of a context's item table with the node of the model image that
// describes its item, found once per loaded image. An image does not change
// while it is loaded, so the nodes found for its rows stay those a search
// would find for as long as the image lives; the table is kept beside the
// image in the process cache and freed with it.
#pragma once
#include <cstdint>
#include <vector>

#include "code64/settings/context/default_handlers.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/jobsettings/value_checks.h"
#include "code64/settings/model/model_image.h"
#include "code64/settings/model/model_readers.h"

struct MdlRowNodes {
  // The item ids of the layout the table was built for, row by row: a
  // context whose table holds other ids is not answered from it.
  std::vector<std::uint16_t> ids;
  // The static table the rows were copied from, if they were: every copy
  // of it holds the same ids.
  const ItemDefTable* defs = nullptr;
  // Each row's node as MdlFindNodeSlot finds it; null for none.
  std::vector<const ItemNode*> nodes;
  // The rows that have a node, in row order.
  std::vector<std::int32_t> described;
  // Of those, the rows whose node may carry a rule, in row order: a node
  // of the image without one applies nothing (the custom-size rows, whose
  // node follows the context's values, are always among them).
  std::vector<std::int32_t> ruled;
  // The validation walk over the default-handler table: the handler rows
  // the walk must visit, in table order, each with the row of its item (-1
  // for none). A handler row is left out only when it has no handler and
  // its item is missing, has no node or a fixed node of a kind the model
  // marks unknown, whatever the item's symbol: the walk passes over such a
  // row without reading it.
  // Each step also keeps what the value test of its item reads from a node
  // the image fixes (every row but the custom-size ones): the node's kind
  // word (0 for no fixed node), for a numeric node its range, if read, and
  // the values the check passes whatever the context holds (none without a
  // fixed node). A step whose item has no node (or no row, or a fixed node
  // of unknown kind) and whose row has a handler is the handler's alone:
  // with or without a symbol, the model cannot judge the item.
  struct ValidationStep {
    std::int32_t handlerRow;
    std::int32_t itemRow;
    bool handlerOnly = false;
    DmFixedPasses passes{};
    // For the items whose list follows the orientation: the values the
    // check passes while the switch offSwitch reads 0 (offSwitch 0: none).
    DmFixedPasses offPasses{};
    std::uint16_t offSwitch = 0;
    // The values the step's handler keeps in a merge without a write, in
    // kept (-1: none).
    std::int32_t keptSet = -1;
    std::uint16_t kind = 0;
    bool rangeRead = false;
    NumericValueRecord range{};
  };
  const DefaultHandlerRow* handlers = nullptr;  // the table the steps were made for
  std::vector<ValidationStep> validation;
  // The steps' sets of values kept by their handlers, for the few steps
  // that have one (kept apart so that the steps stay small).
  std::vector<DmFixedPasses> kept;
};

// The table of an image for the rows of an item table (null without
// memory or without image).
MdlRowNodes* MdlBuildRowNodes(const void* image, const ItemTable* items);
// Whether the table was built for exactly these rows.
bool MdlRowNodesFit(const MdlRowNodes* table, const ItemTable* items);
// The process cache's table of the context's model for the context's rows,
// built on first use; null when the model is not one the cache holds or the
// context's rows are not those the table was built for (callers then
// search as before).
const MdlRowNodes* MdlRowNodesOf(SettingsContext* ctx);
// The values a step's handler keeps (an empty set for none).
inline const DmFixedPasses& MdlKeptPasses(const MdlRowNodes* table, const MdlRowNodes::ValidationStep& step) {
  static const DmFixedPasses none;
  return step.keptSet >= 0 ? table->kept[static_cast<std::size_t>(step.keptSet)] : none;
}
// The node MdlFindItemNode gives for the item of a row of a fitting table:
// the custom-size items whose answer follows the context's values are
// asked afresh, every other row answers from the table.
inline const ItemNode* MdlRowNode(const MdlRowNodes* table, std::int32_t row, SettingsContext* ctx) {
  const ItemNode* node = table->nodes[static_cast<std::size_t>(row)];
  const std::uint16_t id = table->ids[static_cast<std::size_t>(row)];
  if (node != nullptr && (id == item::kdmPaperFreeSizeWidth || id == item::kdmPaperFreeSizeLength)) return MdlFindItemNode(id, ctx);
  return node;
}
