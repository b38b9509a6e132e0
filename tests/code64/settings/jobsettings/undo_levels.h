// Test contexts are not made by context creation: what the undo stack
// allocated in their work area is freed here.
#pragma once
#include "code64/settings/context/settings_context.h"

namespace kvdltest {

inline void FreeUndoLevels(SettingsContext* ctx) { CtxFreeUndoLevels(ctx->work); }

}  // namespace kvdltest
