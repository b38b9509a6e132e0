#include "code64/settings/context/library_seams.h"

SettingsSeams& CtxSeams() {
  static SettingsSeams seams{};
  return seams;
}
