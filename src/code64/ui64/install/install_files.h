// Small file utilities of installation, scenarios and the terminal-server
// transfer: making a folder, deleting the files of a pattern, clearing
// read-only, copying by mode, bringing a driver file up to date, and writing
// an ini value with the file's last-write time kept. Paths are UTF-16 texts
// of fewer than 260 characters.
//
// The folders these work in may be writable by every user, and installation
// runs as the spooler: none of them acts through a symbolic link or a hard
// link someone planted (EnvIsLinkedName).
#pragma once
#include "code64/settings/context/settings_context.h"

// 1 when the folder was made or a name of that path exists already; 0
// otherwise or for a null path.
int EnvCreateDirectory(const WCHAR* path);
// Deletes the entries matching a pattern with a folder part ("C:\d\*.qsd"):
// each gets FILE_ATTRIBUTE_NORMAL and is deleted; a linked name is only
// deleted, its shared attributes untouched. 1 when at least one entry got as
// far as the delete (attributes set, or a linked name deleted), else 0.
int EnvDeleteMatchingFiles(const WCHAR* pattern);
// Clears FILE_ATTRIBUTE_READONLY of a plain file, keeping its other
// attributes; a missing path or a linked name stays as it is. Always 1.
int EnvClearReadOnly(const WCHAR* path);
// Copy modes of EnvCopyFileByMode.
inline constexpr int kCopyWhenMissing = 1;  // any other mode: replace unless the times are equal
// Both paths absolute with a drive letter, else 0; equal paths 1. Mode 1:
// copies when the source exists and the target does not (an existing target
// gives 1). Other modes: copies when the source exists and the last-write
// times differ (equal times give 0), replacing the target by a new copy,
// never writing through it. EnvCopyFile's answer.
int EnvCopyFileByMode(const WCHAR* target, const WCHAR* source, int mode);
// EnvSyncDriverFileEx, unchanged.
int UiSyncDriverFileEx(const WCHAR* target, const WCHAR* sourceName, int copyMode, SettingsContext* ctx,
                       int timeMode);
// IniWriteString (a null value deletes the key) with the file's last-write
// time set back afterwards when it could be read; a missing file is made
// first. IniWriteString's answer.
BOOL IniWriteKeepTime(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* iniPath);
