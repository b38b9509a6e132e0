// The static settings item table (generated data) and its getter.
#pragma once
#include <cstdint>
#include <vector>

#include "code64/settings/context/item_types.h"

inline constexpr int kItemDefCount = 1994;

// The template's item definitions, sorted by id.
const ItemDefTable* CtxGetItemDefs();

// The rows of the static item table whose id keep accepts. A copy of that
// table keeps its rows' ids for its life, so rows found once serve every
// copy (CtxVisitItemRowsWhere).
std::vector<int> CtxStaticItemRowsWhere(bool (*keep)(std::uint64_t id));

// Calls visit(item) for each row of table whose id keep accepts: the rows
// of staticRows (CtxStaticItemRowsWhere(keep), found once by the caller) for
// a copy of the static table, every row asked for any other table.
template <typename Visit>
void CtxVisitItemRowsWhere(ItemTable* table, const std::vector<int>& staticRows, bool (*keep)(std::uint64_t id),
                           Visit&& visit) {
  if (table == nullptr || table->rows == nullptr) return;
  const ItemDefTable* defs = CtxGetItemDefs();
  if (table->defs == defs && table->count == defs->count) {
    for (int row : staticRows) visit(&table->rows[row]);
    return;
  }
  for (int row = 0; row < table->count; ++row)
    if (keep(table->rows[row].id)) visit(&table->rows[row]);
}

namespace settings_data {
extern const SettingsItemDef kItemDefs[kItemDefCount];
}  // namespace settings_data
