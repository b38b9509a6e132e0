// Derived items and short ways to the later layers.
#include "code64/settings/context/derived_items.h"

#include <algorithm>

#include "code64/settings/context/layer_ops.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_items.h"

namespace {

constexpr std::uint16_t kItemSortType = 119;
constexpr std::uint32_t kEventLoadChapters = 12;
constexpr int kAreaWork = 3;
constexpr std::uint32_t kSaveChangedOnly = 2;

}  // namespace

std::uint32_t CtxLoadChapterSettings(SettingsContext* ctx) {
  std::uint32_t value = 1;
  CoreSendEvent(ctx, kEventLoadChapters, &value);
  return value;
}

void CtxSetLastIniError(SettingsContext* ctx, std::uint32_t error) {
  if (ctx != nullptr && ctx->work != nullptr) ctx->work->lastIniError = error;
}

std::uint32_t CtxGetLastIniError(SettingsContext* ctx) {
  return ctx != nullptr && ctx->work != nullptr ? ctx->work->lastIniError : 0;
}

void CtxSaveWorkItemsToIni(SettingsContext* ctx) {
  const SettingsLayerOps& ops = CtxGetLayerOps();
  if (ops.SyncSaveArea != nullptr) ops.SyncSaveArea(ctx, kAreaWork, kSaveChangedOnly);
}

const void* CtxGetItemNode(SettingsContext* ctx, std::uint16_t itemId) {
  const SettingsLayerOps& ops = CtxGetLayerOps();
  return ops.MdlFindItemNode != nullptr ? ops.MdlFindItemNode(itemId, ctx) : nullptr;
}

int CtxEvalItemNode(SettingsContext* ctx, std::uint16_t itemId) {
  if (itemId == 0) return 0;
  const void* node = CtxGetItemNode(ctx, itemId);
  const SettingsLayerOps& ops = CtxGetLayerOps();
  if (node == nullptr || ops.RuleIsDisabled == nullptr) return 0;
  return ops.RuleIsDisabled(node, 0, ctx) != 0 ? 1 : 0;
}

int CtxIsSortAvailable(SettingsContext* ctx) {
  const SettingsLayerOps& ops = CtxGetLayerOps();
  if (ops.PjlListAllowedValues == nullptr) return 0;
  std::int32_t count = 0;
  if (ops.PjlListAllowedValues(ctx, kItemSortType, 0, nullptr, &count) != 1 || count <= 0) return 0;
  auto* values = static_cast<std::int32_t*>(MemAllocZero(static_cast<std::size_t>(count) * sizeof(std::int32_t)));
  if (values == nullptr) return 0;
  // The second answer may list fewer values than the first; never more than
  // the buffer holds are read.
  std::int32_t listed = 0;
  ops.PjlListAllowedValues(ctx, kItemSortType, count, values, &listed);
  listed = std::clamp(listed, 0, count);
  int onlyZero = listed == 1 && values[0] == 0;
  MemFree(values);
  return onlyZero ? 0 : 1;
}
