// The machine settings directory as installation sees it: found for a
// printer, made, hidden and given its owner and rights, secured again at
// every installation, and the default tree removed once configuration moved
// the directory elsewhere; and the per-user folders installation asks for.
// Sizes are capacities in characters.
#pragma once
#include "code64/settings/context/settings_context.h"
#include "platform/spooler/spooler.h"

// The printer's settings directory with the caller's PRINTER_INFO_2 (or
// null): a record naming a server takes the resolved _KVDLDirectoryClient
// first; then the registry's _KVDLDirectory when not empty; then the
// default. The system directory before Windows 2000. Its length, 0 on
// failure.
int PrnGetSettingsDirEx(WCHAR* buffer, int size, HANDLE printer, const PRINTER_INFO_2W* info);
// The system drive's root followed by _kvdl; its length, 0 when the system
// directory cannot be read or the text does not fit.
int EnvGetDefaultSettingsDir(WCHAR* buffer, int size);
// The calling thread's (else the process's) profile directory, with no
// fallback: 1 or 0.
int EnvGetUserProfileDirNoFallback(WCHAR* buffer, int size, HANDLE printer);
// The user's LocalAppDataLow folder through shell32.dll and ole32.dll, both
// loaded for the call: 1 when the folder was had and is shorter than size;
// 0 otherwise, the buffer untouched.
int EnvGetLocalAppDataLow(WCHAR* buffer, int size);
// Makes the settings directory (an existing one counts), hides it and sets
// owner and access on the directory itself. 1 when it is a folder
// afterwards; 0 when it could not be made or a link or file stands in its
// place (nothing is then done through that name).
int PrnPrepareSettingsDir(HANDLE printer);
int CtxPrepareSettingsDir(SettingsContext* ctx);
// Owner, then access, on the settings directory and the files directly in
// it; the access step's answer.
int PrnSecureSettingsDir(HANDLE printer);
void InstSecureSettingsDir(SettingsContext* ctx);
// Removes the default settings tree once the settings directory in use lies
// elsewhere: nothing is removed, and the answer is 0, when the directory in
// use cannot be found or is the default directory, inside it or around it.
// A default directory that is a link loses only the link. 1 when the
// directory was removed.
int EnvRemoveDefaultSettingsDir(HANDLE printer, void* unused);
// Empties a folder: files are deleted as they are (read-only ones stay),
// folders emptied and removed, links removed without being followed. 1 when
// the folder could be listed; 0 for a folder that is itself a link.
int EnvRemoveTree(const WCHAR* dir);
