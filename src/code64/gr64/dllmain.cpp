// Process attach and detach of the printer graphics DLL.
#include "platform/win32.h"

namespace {
HINSTANCE g_module = nullptr;
}

KVDL_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = module;
  if (reason == DLL_PROCESS_DETACH) g_module = nullptr;
  return TRUE;
}
