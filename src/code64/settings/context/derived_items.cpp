// Derived items and short ways to the later layers.
#include "code64/settings/context/derived_items.h"

#include <algorithm>

#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/ucf_events.h"

namespace {

constexpr std::uint16_t kItemSortType = 119;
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
  std::int32_t count = 0;
  if (list(ctx, kItemSortType, 0, nullptr, &count) != 1 || count <= 0) return 0;
  auto* values = static_cast<std::int32_t*>(MemAllocZero(static_cast<std::size_t>(count) * sizeof(std::int32_t)));
  if (values == nullptr) return 0;
  // The second answer may list fewer values than the first; never more than
  // the buffer holds are read.
  std::int32_t listed = 0;
  list(ctx, kItemSortType, count, values, &listed);
  listed = std::clamp(listed, 0, count);
  int onlyZero = listed == 1 && values[0] == 0;
  MemFree(values);
  return onlyZero ? 0 : 1;
}
