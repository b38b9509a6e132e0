// Test contexts are not made by context creation: what the undo stack
// allocated in their work area is freed here.
#pragma once
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/jobsettings/undo_stack.h"

namespace kvdltest {

inline void FreeUndoLevels(SettingsContext* ctx) {
  while (PrsPopUndo(ctx, 0) != 0) {
  }
  for (BYTE*& b : ctx->work->undoSnapshot) {
    MemFree(b);
    b = nullptr;
  }
  MemFree(ctx->work->undoOverflow);
  ctx->work->undoOverflow = nullptr;
}

}  // namespace kvdltest
