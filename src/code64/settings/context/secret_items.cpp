// The one list of secret items.
#include "code64/settings/context/secret_items.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "code64/settings/context/item_tables.h"
#include "code64/settings/context/settings_items.h"
#include "platform/memory.h"

// Keeps passwords and network keys out of copies of the settings block. One fixed list of ids
// decides what is secret, and the clearing pass uses it both to preselect the item rows and to
// test them while visiting. Each row found has its field located in the live block, and the same
// offset is zeroed in the copy; the live block stays unchanged.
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

void ClearItemIn(SettingsContext* ctx, const SettingsItem* item, BYTE* copy, std::size_t size) {
  // The field's place in the live block is its place in the copy.
  const BYTE* live = CtxGetItemAddress(ctx, item);
  if (live == nullptr) return;
  const auto at = static_cast<std::size_t>(live - ctx->block);
  const std::size_t length = ItemTypeSize(item->type);
  // The test also keeps the unsigned size - at from wrapping. A field crossing the end is cleared
  // up to it: with size 1236, a 16-byte field at 1230 loses 6 bytes.
  if (at < size) std::memset(copy + at, 0, std::min(length, size - at));
}

}  // namespace

void CtxClearSecretItems(SettingsContext* ctx, BYTE* copy, std::size_t size) {
  if (ctx == nullptr || ctx->block == nullptr || ctx->items == nullptr || ctx->items->rows == nullptr ||
      copy == nullptr)
    return;
  // Built on the first call and reused for every later context.
  static const std::vector<int> secretRows = CtxStaticItemRowsWhere(CtxIsSecretItem);
  CtxVisitItemRowsWhere(ctx->items, secretRows, CtxIsSecretItem,
                        [&](const SettingsItem* item) { ClearItemIn(ctx, item, copy, size); });
}
