// Process attach and detach of the printer interface DLL.
#include <atomic>

#include "code64/export_guard.h"
#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/ui64/entry/dll_module.h"
#include "code64/ui64/entry/ui_seams.h"
#include "code64/ui64/pages/job_owner/job_owner_session.h"
#include "code64/ui64/sheet/ui_hooks.h"
#include "code64/ui64/sheet/value_change.h"
#include "platform/win32.h"

namespace {
HINSTANCE g_module = nullptr;
// UserEnv.dll as UiHoldUserEnv holds it; null: not held.
std::atomic<HMODULE> g_heldUserEnv{nullptr};

void ReleaseHeldModules() {
  if (HMODULE held = g_heldUserEnv.exchange(nullptr)) {
    EnvUseHeldUserEnv(nullptr);
    FreeLibrary(held);
  }
}
}  // namespace

HINSTANCE UiGetModule() { return g_module; }

void UiHoldUserEnv() {
  if (g_heldUserEnv.load(std::memory_order_acquire) != nullptr) return;
  HMODULE loaded = LoadLibraryW(u"UserEnv.dll");
  HMODULE none = nullptr;
  // Another thread that held it first keeps its reference alone.
  if (loaded == nullptr) return;
  if (g_heldUserEnv.compare_exchange_strong(none, loaded)) {
    EnvUseHeldUserEnv(loaded);
  } else {
    FreeLibrary(loaded);
  }
}

// Attach: the module handle is kept for the sheets' header, the settings
// library and this DLL's steps are installed. Detach: the parked contexts,
// the locks, the model cache and the modules held go. Thread attach and
// detach do nothing.
KVDL_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  return KvdlGuardExport(BOOL{FALSE}, [&]() -> BOOL {
    if (reason == DLL_PROCESS_ATTACH) {
      g_module = module;
      // An attach that cannot finish leaves nothing set up.
      try {
        CtxProcessAttach(CtxLibraryHost::Ui);
        JobOwnerInstallSeams();
        UiInstallSeams();
        UiInstallModuleTable();
        DlgInstallItemEvents();
      } catch (...) {
        CtxProcessDetach();
        ReleaseHeldModules();
        g_module = nullptr;
        throw;
      }
    } else if (reason == DLL_PROCESS_DETACH) {
      CtxProcessDetach();
      ReleaseHeldModules();
      g_module = nullptr;
    }
    return TRUE;
  });
}
