// Process attach and detach of the device-status data DLL: it keeps its
// module handle for its resources.
#include "status/sts_text.h"

namespace {
HINSTANCE g_module = nullptr;
}

HINSTANCE StsModuleInstance() { return g_module; }

KVDL_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = module;
  if (reason == DLL_PROCESS_DETACH) g_module = nullptr;
  return TRUE;
}
