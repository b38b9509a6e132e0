// Process attach and detach of the printer interface DLL.
#include "code64/settings/context/context_seams.h"
#include "code64/ui64/pages/job_owner_session.h"
#include "platform/win32.h"

KVDL_EXPORT BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    CtxProcessAttach(CtxLibraryHost::Ui);
    JobOwnerInstallSeams();
  } else if (reason == DLL_PROCESS_DETACH) {
    CtxProcessDetach();
  }
  return TRUE;
}
