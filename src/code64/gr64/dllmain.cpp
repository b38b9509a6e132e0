// Process attach and detach of the printer graphics DLL. The settings
// library is set up here once, not at every DrvEnableDriver; the module
// handle is kept for the device records.
#include "code64/export_guard.h"
#include "code64/gr64/gr_pdev.h"
#include "code64/settings/context/context_seams.h"
#include "platform/win32.h"

KVDL_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  return KvdlGuardExport(BOOL{FALSE}, [&]() -> BOOL {
    if (reason == DLL_PROCESS_ATTACH) {
      GrSetModule(module);
      // An attach that cannot finish leaves nothing set up.
      try {
        CtxProcessAttach(CtxLibraryHost::Graphics);
      } catch (...) {
        CtxProcessDetach();
        throw;
      }
    } else if (reason == DLL_PROCESS_DETACH) {
      CtxProcessDetach();
    }
    return TRUE;
  });
}
