// The static item table's getter and the search of its rows.
#include "code64/settings/context/item_tables.h"

const ItemDefTable* CtxGetItemDefs() {
  static const ItemDefTable table{kItemDefCount, settings_data::kItemDefs};
  return &table;
}

std::vector<int> CtxStaticItemRowsWhere(bool (*keep)(std::uint64_t id)) {
  std::vector<int> found;
  const ItemDefTable* defs = CtxGetItemDefs();
  for (int row = 0; row < defs->count; ++row)
    if (keep(defs->rows[row].id)) found.push_back(row);
  return found;
}
