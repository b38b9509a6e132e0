// Process attach and detach of the printer interface DLL.
#include "code64/settings/context/context_seams.h"
#include "code64/ui64/entry/dll_module.h"
#include "code64/ui64/entry/ui_seams.h"
#include "code64/ui64/pages/job_owner_session.h"
#include "code64/ui64/sheet/ui_hooks.h"
#include "code64/ui64/sheet/value_change.h"
#include "platform/win32.h"

namespace {
HINSTANCE g_module = nullptr;
}  // namespace

HINSTANCE UiGetModule() { return g_module; }

// Attach: the module handle is kept for the sheets' header, the settings
// library and this DLL's steps are installed. Detach: the parked contexts,
// the locks and the model cache go. Thread attach and detach do nothing.
KVDL_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = module;
    CtxProcessAttach(CtxLibraryHost::Ui);
    JobOwnerInstallSeams();
    UiInstallSeams();
    UiInstallModuleTable();
    DlgInstallItemEvents();
  } else if (reason == DLL_PROCESS_DETACH) {
    CtxProcessDetach();
    g_module = nullptr;
  }
  return TRUE;
}
