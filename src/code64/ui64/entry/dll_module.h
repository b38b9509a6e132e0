// The UI DLL's module handle, kept at process attach (the sheets' hInst).
#pragma once
#include "platform/win32.h"

HINSTANCE UiGetModule();
