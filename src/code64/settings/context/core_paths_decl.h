// Path, ini and printer-data operations of the settings core that the units,
// language and resource-string code calls. They are defined with the paths
// and ini access.
#pragma once
#include "code64/settings/context/settings_context.h"

const WCHAR* CtxGetDriverIniPath(SettingsContext* ctx);
const WCHAR* CtxGetDriverName(SettingsContext* ctx);
const WCHAR* CtxGetSettingsIniPath(SettingsContext* ctx);
const WCHAR* CtxGetDriverDir(SettingsContext* ctx);
UINT IniGetInt(const WCHAR* section, const WCHAR* key, INT defaultValue, const WCHAR* file);
int PrnGetData(HANDLE printer, void* buffer, DWORD size, const WCHAR* valueName);
