// Process attach and detach of the printer interface DLL.
#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/env_locks.h"
#include "platform/win32.h"

namespace {
HINSTANCE g_module = nullptr;
}

KVDL_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = module;
    CtxSetLibraryHost(CtxLibraryHost::Ui);
    EnvInitLocks();
  } else if (reason == DLL_PROCESS_DETACH) {
    CtxPurgeCache(1);
    EnvDeleteLocks();
    g_module = nullptr;
  }
  return TRUE;
}
