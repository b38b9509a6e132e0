// Process attach and detach of the printer graphics DLL. The settings
// library is set up here once, not at every DrvEnableDriver.
#include "code64/settings/context/context_seams.h"
#include "platform/win32.h"

KVDL_EXPORT BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    CtxProcessAttach(CtxLibraryHost::Graphics);
  } else if (reason == DLL_PROCESS_DETACH) {
    CtxProcessDetach();
  }
  return TRUE;
}
