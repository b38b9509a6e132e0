// Process attach and detach of the settings API DLL.
#include "platform/win32.h"

KVDL_EXPORT BOOL DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
