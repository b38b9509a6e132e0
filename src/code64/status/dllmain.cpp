// Process attach of the device-status data DLL: it keeps its module handle,
// which every resource lookup uses, and does nothing else.
#include "status/sts_records.h"

namespace {
HINSTANCE g_module = nullptr;
}

HINSTANCE StsModuleHandle() { return g_module; }

KVDL_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = module;
  return TRUE;
}
