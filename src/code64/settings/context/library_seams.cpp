/*
 * Keeps one process-wide record of function pointers, zeroed on first use and returned by
 * reference for modules to fill, and forwards two calls that do nothing or answer 0 while their
 * pointer is null.
 */
#include "code64/settings/context/library_seams.h"

SettingsSeams& CtxSeams() {
  static SettingsSeams seams{};
  return seams;
}

void SeamSendEvent(SettingsContext* ctx, std::uint32_t code, void* payload) {
  if (CtxSeams().ucfSendEvent != nullptr) CtxSeams().ucfSendEvent(ctx, code, payload);
}

int SeamGetFreeSizeLimits(SettingsContext* ctx, std::int32_t tray, std::int32_t orientation, std::int32_t* minimum,
                          std::int32_t* maximum, int lengthFlag) {
  auto limits = CtxSeams().ucfGetFreeSizeLimits;
  return limits != nullptr ? limits(ctx, tray, orientation, minimum, maximum, lengthFlag) : 0;
}
