// The small path helpers of installation: the printer's name, the Windows
// directory, the per-user settings folder, a key test of an ini, and paths
// given relative to the driver directory or with macros. Buffers hold 260
// characters unless a size says otherwise.
#pragma once
#include "code64/settings/context/settings_context.h"

// The printer's name from PRINTER_INFO_2, copied only when shorter than
// size; the buffer is left as it was otherwise. The buffer (null for a null
// buffer).
WCHAR* UiCopyPrinterName(HANDLE printer, WCHAR* buffer, int size);
// "BatchInstallDone": section and key of the batch-install mark.
const WCHAR* InstGetBatchDoneSection();
// The shared Windows directory (GetSystemWindowsDirectoryW). 1.
int UiGetWindowsDirectory(WCHAR* buffer, int size);
// The printer's per-user settings directory, "\" and name; the empty text
// when the directory cannot be found or the whole does not fit. A null
// buffer or name, or size 0, changes nothing. The buffer.
WCHAR* UiMakeUserSettingsPath(WCHAR* buffer, int size, const WCHAR* name, HANDLE printer);
// 1 when the key's integer is neither 0 nor absent (a stored 32767 counts as
// absent), else 0, also for a null section.
int IniHasNonZeroKey(const WCHAR* iniPath, const WCHAR* section, const WCHAR* key);
// A path with a drive letter is kept; any other text becomes the printer's
// driver directory followed by it, when that is not empty and fits. A text
// with a ".." step is kept as it is: after the driver directory it would
// lead outside. The path.
WCHAR* UiResolveDriverPath(WCHAR* path, int size, SettingsContext* ctx);
// EnvExpandPathMacros in mode 0.
int UiExpandPathMacros(WCHAR* path, int size, SettingsContext* ctx);
