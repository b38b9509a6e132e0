// Process attach and detach of the settings API DLL.
#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/env_locks.h"
#include "platform/win32.h"

KVDL_EXPORT BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    CtxSetLibraryHost(CtxLibraryHost::Api);
    EnvInitLocks();
  } else if (reason == DLL_PROCESS_DETACH) {
    CtxPurgeCache(1);
    EnvDeleteLocks();
  }
  return TRUE;
}
