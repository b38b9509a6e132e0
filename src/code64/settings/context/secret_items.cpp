// The one list of secret items.
#include "code64/settings/context/secret_items.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "code64/settings/context/item_tables.h"
#include "code64/settings/context/settings_items.h"
#include "platform/memory.h"

bool CtxIsSecretItem(std::uint64_t itemId) {
  switch (itemId) {
    case 207:   // kdmJOBPassword
    case 208:   // kdmStoredPassword
    case 610:   // kdmSavePrintPassword
    case 682:   // kdmPrintAndSavePassword
    case 1113:  // wdmAuthenticationPassword
    case 1114:  // wdmAuthenticationNetworkKey
    case 1115:  // wdmChkAuthenticationPassword
    case 1116:  // wdmChkAuthenticationNetworkKey
      return true;
    default:
      return false;
  }
}

void CtxWipeSecret(void* data, std::size_t bytes) {
  if (data != nullptr && bytes != 0) SecureZeroMemory(data, bytes);
}

namespace {

// The rows of the static item table that hold a secret item, found once by
// asking the predicate of every row. A copy of that table keeps its rows'
// ids for its life, so these are the secret rows of every copy.
const std::vector<int>& SecretRowsOfStaticTable() {
  static const std::vector<int> rows = [] {
    std::vector<int> found;
    const ItemDefTable* defs = CtxGetItemDefs();
    for (int row = 0; row < defs->count; ++row) {
      if (CtxIsSecretItem(defs->rows[row].id)) found.push_back(row);
    }
    return found;
  }();
  return rows;
}

void ClearItemIn(SettingsContext* ctx, const SettingsItem* item, BYTE* copy, std::size_t size) {
  // The field's place in the live block is its place in the copy.
  const BYTE* live = CtxGetItemAddress(ctx, item);
  if (live == nullptr) return;
  const auto at = static_cast<std::size_t>(live - ctx->block);
  const std::size_t length = ItemTypeSize(item->type);
  if (at < size) std::memset(copy + at, 0, std::min(length, size - at));
}

}  // namespace

void CtxClearSecretItems(SettingsContext* ctx, BYTE* copy, std::size_t size) {
  if (ctx == nullptr || ctx->block == nullptr || ctx->items == nullptr || ctx->items->rows == nullptr ||
      copy == nullptr)
    return;
  const ItemTable* table = ctx->items;
  const ItemDefTable* defs = CtxGetItemDefs();
  if (table->defs == defs && table->count == defs->count) {
    for (int row : SecretRowsOfStaticTable()) ClearItemIn(ctx, &table->rows[row], copy, size);
    return;
  }
  // Any other table: every row asks the predicate.
  for (int row = 0; row < table->count; ++row) {
    const SettingsItem* item = &table->rows[row];
    if (CtxIsSecretItem(item->id)) ClearItemIn(ctx, item, copy, size);
  }
}
