// Getter of the static item table.
#include "code64/settings/context/item_tables.h"

const ItemDefTable* CtxGetItemDefs() {
  static const ItemDefTable table{kItemDefCount, settings_data::kItemDefs};
  return &table;
}
