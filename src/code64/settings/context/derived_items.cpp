// Derived items and short ways to the later layers.
#include "code64/settings/context/derived_items.h"

#include <algorithm>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/ucf_events.h"

namespace {

constexpr int kAreaWork = 3;
constexpr std::uint32_t kSaveChangedOnly = 2;

}  // namespace

std::uint32_t CtxLoadChapterSettings(SettingsContext* ctx) {
  UcfLoadChaptersEvent event{1};
  SeamSendEvent(ctx, UcfEvLoadChapters, &event);
  return static_cast<std::uint32_t>(event.result);
}

void CtxSetLastIniError(SettingsContext* ctx, std::uint32_t error) {
  if (ctx != nullptr && ctx->work != nullptr) ctx->work->lastIniError = error;
}

std::uint32_t CtxGetLastIniError(SettingsContext* ctx) {
  return ctx != nullptr && ctx->work != nullptr ? ctx->work->lastIniError : 0;
}

void CtxSaveWorkItemsToIni(SettingsContext* ctx) {
  if (CtxSeams().syncSaveArea != nullptr) CtxSeams().syncSaveArea(ctx, kAreaWork, kSaveChangedOnly);
}

const void* CtxGetItemNode(SettingsContext* ctx, std::uint16_t itemId) {
  auto find = CtxSeams().mdlFindItemNode;
  return find != nullptr ? find(itemId, ctx) : nullptr;
}

int CtxEvalItemNode(SettingsContext* ctx, std::uint16_t itemId) {
  if (itemId == 0) return 0;
  const void* node = CtxGetItemNode(ctx, itemId);
  auto disabled = CtxSeams().ruleIsDisabled;
  if (node == nullptr || disabled == nullptr) return 0;
  return disabled(node, 0, ctx) != 0 ? 1 : 0;
}

int CtxIsSortAvailable(SettingsContext* ctx) {
  auto list = CtxSeams().pjlListAllowedValues;
  if (list == nullptr) return 0;
  // Sorting is offered unless the list is empty or holds 0 alone. Asked
  // with room for one value, the layer copies a list of one (answer 0) and
  // only counts a longer one (answer 1), so one question tells.
  std::int32_t first = 0, count = 0;
  const int answer = list(ctx, item::kdmSortType, 1, &first, &count);
  if (answer == 0) return count == 1 && first != 0 ? 1 : 0;
  return answer == 1 && count > 1 ? 1 : 0;
}
