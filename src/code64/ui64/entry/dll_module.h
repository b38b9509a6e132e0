// The UI DLL's module handle, kept at process attach (the sheets' hInst),
// and the modules it holds loaded until its process detach.
#pragma once
#include "platform/win32.h"

HINSTANCE UiGetModule();

// Holds UserEnv.dll loaded from the first call on until the process detach:
// the per-user settings lookup loads it by name and frees it again on every
// call, and a load by name of a module the process holds answers with it
// without searching the folders. A load that fails holds nothing (the next
// call tries again; each lookup searches as before).
void UiHoldUserEnv();
