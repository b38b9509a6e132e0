// Where the driver's stored settings live: the machine and per-user settings
// directories, the settings ini, the driver directory and its ini, the path
// macros of installer lists, the names of settings files, and the small file
// operations that settings files and installer presets use.
//
// Paths are UTF-16 texts of at most 260 characters with the terminator,
// compared without regard to case; a path is absolute when its second
// character is ':'. A size argument is a capacity in characters; a result
// that would not fit fails like a missing directory (empty text, 0).
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

inline constexpr int kMaxPathChars = 260;

// Fixed texts.
inline constexpr const WCHAR* kSettingsFolderName = u"_kvdl";
inline constexpr const WCHAR* kMakerFolderName = u"tarvo";  // older systems only
inline constexpr const WCHAR* kFallbackDriverDirTail = u"\\spool\\drivers\\w32x86\\2\\";
inline constexpr const WCHAR* kSettingsDirRegValue = u"_KVDLDirectory";
inline constexpr const WCHAR* kSettingsDirClientValue = u"_KVDLDirectoryClient";

// ---- Settings directories ----
// Machine settings directory: a connection's resolved _KVDLDirectoryClient,
// else the registry's _KVDLDirectory, else <system drive>\_kvdl. Its length,
// 0 on failure.
int CtxFindSettingsDir(WCHAR* buf, int size, SettingsContext* ctx);
int PrnFindSettingsDir(WCHAR* buf, int size, HANDLE printer);
// CtxFindSettingsDir on NT 5 and later, else the system directory.
int CtxGetSettingsDir(WCHAR* buf, int size, SettingsContext* ctx);
int PrnGetSettingsDir(WCHAR* buf, int size, HANDLE printer);
// PrnGetSettingsDir for a caller that knows from its record whether the
// printer is a connection, so the printer is not fetched again.
int PrnGetSettingsDirFor(WCHAR* buf, int size, HANDLE printer, bool remote);
// Resolves a printer-data directory value: 1 resolved (copied when shorter
// than size), 0 not usable, -1 internal failure.
int EnvResolveDirValue(HANDLE printer, const WCHAR* valueName, WCHAR* buf, int size);
// Per-user settings directory; its length, 0 on failure.
int CtxGetUserSettingsDir(WCHAR* buf, int size, SettingsContext* ctx);
int PrnGetUserSettingsDir(WCHAR* buf, int size, HANDLE printer);
// The calling thread's profile directory from UserEnv.dll, falling back to
// the machine settings directory; 1 or 0.
int EnvGetUserProfileDir(WCHAR* buf, int size, HANDLE printer);
// The same; with fallbackOff nonzero a profile that cannot be had answers 0
// (and an empty text) instead of the machine settings directory.
int EnvGetUserProfileDirEx(WCHAR* buf, int size, HANDLE printer, int fallbackOff);
// While a caller holds UserEnv.dll loaded (module), the profile lookups call
// the export it resolved once: a load by name gives the held module, so the
// same export, without the load, the lookup and the free each time. Null,
// before the caller frees the module, gives the hold up.
void EnvUseHeldUserEnv(HMODULE module);

// ---- The settings ini ----
// The work area's settings-ini path, rebuilt at each call (empty when no
// directory can be had).
const WCHAR* CtxGetSettingsIniPath(SettingsContext* ctx);
// buf holds 260 characters. perUser 1: the per-user directory of the printer.
int EnvGetSettingsIniPath(WCHAR* buf, int perUser, HANDLE printer);
// The machine settings ini the same way, through PrnGetSettingsDirFor.
int EnvGetSettingsIniPathFor(WCHAR* buf, HANDLE printer, bool remote);
// What EnvGetConnectionIniPath tells when it did not resolve the client value.
inline constexpr int kClientDirNotResolved = -2;
// EnvGetSettingsIniPathFor of a connection, telling also what resolving its
// _KVDLDirectoryClient answered on the way (EnvResolveDirValue's 1, 0 or -1),
// or kClientDirNotResolved when the value was not looked at: a caller that
// needs that answer next, with nothing changed meanwhile, spares a second
// read of the printer's data.
int EnvGetConnectionIniPath(WCHAR* buf, HANDLE printer, int* clientResolved);

// ---- The driver directory ----
// The work area's driver directory (ending in a backslash), recomputed.
const WCHAR* CtxGetDriverDir(SettingsContext* ctx);
// buf holds 260 characters; returns buf.
WCHAR* PrnGetDriverDir(HANDLE printer, WCHAR* buf);
const WCHAR* CtxGetDriverIniPath(SettingsContext* ctx);
// Driver directory + file name in the driver-directory buffer of the work
// area (valid until its next use).
const WCHAR* CtxGetDriverFilePath(SettingsContext* ctx, const WCHAR* fileName);

// ---- Names kept in the work area ----
const WCHAR* CtxGetDriverName(SettingsContext* ctx);
const WCHAR* CtxGetLanguageSection(SettingsContext* ctx);
void CtxInitLanguageSection(SettingsContext* ctx);
// The "Models" entry of the driver name in the driver-directory ini, or null.
const WCHAR* CtxGetModelsKey(SettingsContext* ctx);

// ---- Paths from names (length of the result, 0 and empty text on failure) ----
int EnvMakeSettingsPath(WCHAR* buf, int size, const WCHAR* name, SettingsContext* ctx);
int EnvMakeWindowsPath(WCHAR* buf, int size, const WCHAR* name);
int EnvMakeSystemPath(WCHAR* buf, int size, const WCHAR* name);
int EnvMakeDriverPath(WCHAR* buf, int size, const WCHAR* name, HANDLE printer);
int EnvMakeSystemRelativePath(WCHAR* buf, int size, const WCHAR* relativeName);

// ---- Path macros ----
// Expands "%windir%", "%sysdir%", "..\", ".\" and bare names in place. Mode 1
// on NT 5 and later is the driver-package mode. 1 when the path is usable.
// The text after a macro may not climb ("..").
int EnvExpandPathMacros(WCHAR* path, int size, int mode, SettingsContext* ctx);
// Mode 1, then 1 only when the leaf has a base name and a 1-3 character
// extension.
int EnvExpandFileName(WCHAR* path, int size, SettingsContext* ctx);
// "%SYSTEMDRIVE%" and "%SYSTEMROOT%"; absolute paths unchanged.
int EnvExpandSystemMacros(WCHAR* path, int size, SettingsContext* ctx);

// ---- Settings-file names ----
int QstMakeQsrPath(WCHAR* buf, const WCHAR* name, int size, SettingsContext* ctx);
int QstMakeQsqPath(WCHAR* buf, const WCHAR* name, int size, SettingsContext* ctx);
int QstSetQsdExtension(WCHAR* buf, const WCHAR* sourcePath, int size);
int QstSetQsqExtension(WCHAR* buf, const WCHAR* sourcePath, int size);
int StrReplaceExtension(WCHAR* buf, const WCHAR* sourcePath, const WCHAR* extension, int size);
const WCHAR* StrGetLeafName(const WCHAR* path);
// The text after the leaf's last '.' and its length; a leaf without '.'
// gives the leaf with length 0; an empty leaf the whole path with length 0.
const WCHAR* StrGetExtension(const WCHAR* path, int* outLength);
// The leaf and the length of its part before the first '.'.
const WCHAR* StrGetBaseName(const WCHAR* path, int* outLength);
int StrHasShortExtension(const WCHAR* path);
int StrIsAbsolutePath(const WCHAR* path);

// ---- Files ----
int EnvFileExists(const WCHAR* path);
// 1 when nothing is found at the path (the file or its folder is missing, or
// the path is empty); 0 when something is there or the answer is another
// failure (no access, a device or share not ready).
int EnvIsPathGone(const WCHAR* path);
int EnvDeleteFile(const WCHAR* path);
int EnvCopyFile(const WCHAR* source, const WCHAR* target, int failIfExists);
// Folders every user may write in can hold names planted by anyone: a
// symbolic link, or a second name (hard link) of a file elsewhere. Acting on
// such a name by path would act on the file it leads to.
// 1 when the path is a symbolic link, a file with more than one name, or an
// object that cannot be opened to tell; 0 for a plain file or folder and for
// a missing path.
int EnvIsLinkedName(const WCHAR* path);
// Deletes the name at path without acting through it: a plain file as
// EnvDeleteFile does (attributes normal, then deleted; 1 when the attributes
// could be set); a linked name only loses the name, the attributes it shares
// untouched (1 when deleted). 0 for a null or missing path.
int EnvDeleteFileNoFollow(const WCHAR* path);
// Replaces the target with a copy of the source made new: an existing
// target name is deleted (EnvDeleteFileNoFollow) and the copy fails when a
// name reappears there, so it never writes through a link. EnvCopyFile's
// answer.
int EnvReplaceWithCopy(const WCHAR* source, const WCHAR* target);
// Mode 0: last-write times equal; mode 1: the second is not older.
int EnvCompareFileTimes(const WCHAR* first, const WCHAR* second, int mode);
int EnvReadFileBytes(HANDLE file, void* buffer, DWORD count);
int EnvWriteFileBytes(HANDLE file, const void* buffer, DWORD count);
// Brings a file of the driver directory up to date at the target. Type 1:
// copy only when the target is missing; other types: copy when the times
// differ (time mode as for EnvCompareFileTimes).
int EnvSyncDriverFile(const WCHAR* target, const WCHAR* sourceName, int type, SettingsContext* ctx);
int EnvSyncDriverFileEx(const WCHAR* target, const WCHAR* sourceName, int type, SettingsContext* ctx, int timeMode);

// Whether a directory text is an absolute local drive path that cannot climb
// or name a device ("C:\folder"): the form a print server's directory value
// must have.
bool EnvIsSafeLocalDir(const WCHAR* dir);
