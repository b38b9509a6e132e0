// Which form the model gives the resolution setting.
#include "api_resolution_form.h"

#include <cstdint>

#include "api_rules.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_types.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/model/model_readers.h"

namespace {

// Node kinds the resolution form knows.
constexpr std::uint16_t kFormListKind = 1;
constexpr std::uint16_t kFormCombinedKind = 8;

}  // namespace

int ApiGetResolutionForm(SettingsContext* ctx) {
  const ItemNode* node = ApiGetEffectiveNode(item::kdmDstResolutionW, ctx);
  if (node == nullptr) return -1;
  const std::uint16_t kind = KindBase(MdlNodeKind(node));
  const void* choices = MdlNodeData(node);
  // Only list kinds are counted; for another kind the count stays 0 and its data is never read as
  // a list.
  const std::int32_t count = KindIsList(kind) ? MdlCountList(choices) : 0;
  if (kind == kFormListKind && count > 0 && choices != nullptr) return 0;
  // The low 16 bits of the current value must be non-zero: 0x02580000 fails here and ends at -1. A
  // combined node that also has a counted list answers 0, the list form.
  if (kind == kFormCombinedKind && (CtxGetItemValue(ctx, item::kdmDstResolutionW) & 0xFFFF) != 0)
    return count == 0 ? 1 : 0;
  return -1;
}
