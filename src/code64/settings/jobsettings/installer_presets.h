// Installer presets: settings files shipped with the driver package that
// become presets of every printer the driver serves. The printer's section of
// the settings ini names a list file ("DefaultQst"); the list file names the
// shipped files ("NumDeficonfiles", "Deficonfiles1", ...), each carrying its
// preset name and comment ("setname", "setcomment"). Each shipped file gets a
// private copy in the settings folder (extension qsr) and is listed as a
// preset through that copy. Also the question whether a batch-install
// settings file is named for the printer.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Import flags.
inline constexpr std::uint32_t kQstImportAdd = 0x1;
inline constexpr std::uint32_t kQstImportPlace = 0x2;
inline constexpr std::uint32_t kQstImportRefresh = 0x10;
inline constexpr std::uint32_t kQstImportDeleteCopy = 0x20;
inline constexpr std::uint32_t kQstImportGates = 0x40;
inline constexpr std::uint32_t kQstImportNewOnly = 0x80;
inline constexpr std::uint32_t kQstImportInstalling = 0x100;
inline constexpr std::uint32_t kQstImportKeepCopy = 0x1000;
// The list comes from a file only administrators write (the batch-install
// file's default settings file, the driver package's ini): the files it
// names are taken wherever they lie. Without it they must pass
// QstIsInstallerPathAllowed, as a list a user's own ini names must.
inline constexpr std::uint32_t kQstImportAdminList = 0x10000;

// The preset list holds at most this many entries after an import.
inline constexpr std::int32_t kQstMaxImportedPresets = 16;
// Shipped files of one list: its count is clamped to this.
inline constexpr std::uint32_t kQstMaxShippedFiles = 65534;
// Buffers of the entries, in characters with the terminator.
inline constexpr int kQstEntryPathChars = 260;
inline constexpr int kQstEntryTextChars = 513;

// One listed preset while the list is checked again.
struct QstPresetEntry {
  WCHAR qsdPath[kQstEntryPathChars];  // the file with extension qsd
  WCHAR file[kQstEntryPathChars];
  WCHAR name[kQstEntryTextChars];
  WCHAR comment[kQstEntryTextChars];
  std::uint16_t drop;  // 1: left out of the rebuilt list
};

// 1 when the printer's "DefaultQst" names a list file inside the driver or
// settings folders (path in buf, 260 characters).
int QstGetDefaultQstPath(WCHAR* buf, SettingsContext* ctx);
// Checks the listed presets against the shipped list again, rebuilds the
// list without the dropped ones and imports the shipped files; 0 when there
// is no list file or it cannot be read (the list unchanged), else the
// import's result. The confirmation flag is for the UI DLL; this library
// never asks.
int QstInstallShippedPresets(SettingsContext* ctx, int confirm);
// 1 keep, 0 drop: a preset file whose loading raises an alert on the preset
// control is dropped. The context's settings are restored.
int QstPresetPassesAlerts(const WCHAR* path, SettingsContext* ctx);
// 1 success, 0 failure (see the flags above).
int QstImportDefaultPresets(const WCHAR* listFile, const WCHAR* section, std::uint32_t flags, SettingsContext* ctx,
                            std::int32_t entryCount, const QstPresetEntry* entries);
// 1 when the leaf of path (its first 8 characters, ignoring case) is the leaf
// of an entry's file; *outIndex the entry.
int QstFindListedLeaf(const WCHAR* path, std::int32_t entryCount, const QstPresetEntry* entries,
                      std::int32_t* outIndex);
// name and comment hold kQstEntryTextChars characters each.
void QstReadSetNames(const WCHAR* path, const WCHAR* section, WCHAR* name, WCHAR* comment);
// buf holds 260 characters; 1 when a non-empty value was read.
int QstReadIniString(const WCHAR* file, const WCHAR* section, const WCHAR* key, WCHAR* buf);
int QstWriteIniInt(const WCHAR* file, const WCHAR* section, std::uint32_t value, const WCHAR* key);
// 1 when "BatchInstQst" of the printer in the machine settings ini is set.
int QstGetBatchInstQst(SettingsContext* ctx);
// Loader of user-code defaults: switched off in this build, answers 1.
int QstLoadUserCodeDefaults(SettingsContext* ctx);
// 1 when path lies inside the driver folder or a settings folder of the
// context and has no ".." step: the only places a list file and the files it
// names may be, since in terminal-server mode a user's own ini names them.
int QstIsInstallerPathAllowed(const WCHAR* path, SettingsContext* ctx);
// Whether a file a list names may be taken under the import flags: always
// from an administrator's list (kQstImportAdminList), else only where
// QstIsInstallerPathAllowed allows.
int QstIsListedFileAllowed(const WCHAR* path, std::uint32_t flags, SettingsContext* ctx);
