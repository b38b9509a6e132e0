// Process attach and detach of the printer graphics DLL. The settings
// library is set up here once, not at every DrvEnableDriver; the module
// handle is kept for the device records.
#include "code64/gr64/gr_pdev.h"
#include "code64/settings/context/context_seams.h"
#include "platform/win32.h"

KVDL_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    GrSetModule(module);
    CtxProcessAttach(CtxLibraryHost::Graphics);
  } else if (reason == DLL_PROCESS_DETACH) {
    CtxProcessDetach();
  }
  return TRUE;
}
