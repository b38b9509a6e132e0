// The record of later-layer operations the settings core calls.
#include "code64/settings/context/layer_ops.h"

namespace {
SettingsLayerOps g_ops{};
}  // namespace

// Replaces the whole record: a pointer left null in the new one drops the operation installed
// before, so a later caller must carry over what should stay.
void CtxSetLayerOps(const SettingsLayerOps* ops) { g_ops = ops != nullptr ? *ops : SettingsLayerOps{}; }

const SettingsLayerOps& CtxGetLayerOps() { return g_ops; }

void CoreSendEvent(SettingsContext* ctx, std::uint32_t code, void* payload) {
  if (g_ops.UcfSendEvent != nullptr) g_ops.UcfSendEvent(ctx, code, payload);
}

int CoreGetFreeSizeLimits(SettingsContext* ctx, std::int32_t tray, std::int32_t orientation, std::int32_t* minimum,
                          std::int32_t* maximum, int lengthFlag) {
  // The limits are left unwritten here, so callers must check the result before using them.
  if (g_ops.UcfGetFreeSizeLimits == nullptr) return 0;
  return g_ops.UcfGetFreeSizeLimits(ctx, tray, orientation, minimum, maximum, lengthFlag);
}
