// Process attach and detach of the settings API DLL.
#include "api_handles.h"
#include "code64/export_guard.h"
#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/library_seams.h"
#include "platform/win32.h"

KVDL_EXPORT BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  return KvdlGuardExport(BOOL{FALSE}, [&]() -> BOOL {
    if (reason == DLL_PROCESS_ATTACH) {
      // An attach that cannot finish leaves nothing set up.
      try {
        CtxProcessAttach(CtxLibraryHost::Api);
      } catch (...) {
        CtxProcessDetach();
        throw;
      }
      // The device query's failures reach the handle that owns the context.
      CtxSeams().apiStoreLastError = ApiStoreContextLastError;
    } else if (reason == DLL_PROCESS_DETACH) {
      CtxProcessDetach();
    }
    return TRUE;
  });
}
