// The one list of secret items.
#include "code64/settings/context/secret_items.h"

#include <algorithm>
#include <cstring>

#include "code64/settings/context/settings_items.h"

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

void CtxClearSecretItems(SettingsContext* ctx, BYTE* copy, std::size_t size) {
  if (ctx == nullptr || ctx->block == nullptr || ctx->items == nullptr || ctx->items->rows == nullptr ||
      copy == nullptr)
    return;
  for (int row = 0; row < ctx->items->count; ++row) {
    const SettingsItem* item = &ctx->items->rows[row];
    if (!CtxIsSecretItem(item->id)) continue;
    // The field's place in the live block is its place in the copy.
    const BYTE* live = CtxGetItemAddress(ctx, item);
    if (live == nullptr) continue;
    const auto at = static_cast<std::size_t>(live - ctx->block);
    const std::size_t length = ItemTypeSize(item->type);
    if (at < size) std::memset(copy + at, 0, std::min(length, size - at));
  }
}
