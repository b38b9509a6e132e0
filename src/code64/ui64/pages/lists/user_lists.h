// The user's four stored lists as the UI DLL keeps them: presets and quality
// sets (files listed in the printer's section of the settings ini), stamps
// and custom sizes (sections of its language section), the driver's default
// stamps and sizes of the driver-directory ini, the condition sections of the
// driver's shipped files, and the rewrite of every entry after the device
// configuration changed.
//
// The settings ini lies in a folder every user may write: every count read
// from it is bounded before it drives a loop (kUserListMax*). Each operation
// that saves a whole list runs its loads inside one undo level that it pops
// with restore on every path, so the context's settings are the same
// afterwards; the stored lists change, the context does not.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "code64/settings/jobsettings/undo_stack.h"

// Bounds of the counts read from an ini.
inline constexpr std::int32_t kUserListMaxPresets = 16;
inline constexpr std::int32_t kUserListMaxQuality = 255;
inline constexpr std::int32_t kUserListMaxStamps = 255;
inline constexpr std::int32_t kUserListMaxFreeSizes = 10;
// Sections copied by PresetInstallDefaultSections hold at most this many
// characters (lines with their separators); a longer one is skipped whole.
inline constexpr int kUserListSectionChars = 30720;

// One undo level around an operation that loads entries through the
// context's items: popped with restore however the operation ends; a level
// that could not be pushed is not popped (that would put back an older one).
class UserListUndoLevel {
 public:
  explicit UserListUndoLevel(SettingsContext* ctx) : ctx_(ctx), pushed_(PrsPushUndo(ctx) != 0) {}
  ~UserListUndoLevel() {
    if (pushed_) PrsPopUndo(ctx_, 1);
  }
  UserListUndoLevel(const UserListUndoLevel&) = delete;
  UserListUndoLevel& operator=(const UserListUndoLevel&) = delete;

 private:
  SettingsContext* ctx_;
  bool pushed_;
};

// ---- Presets ----
// Saves the context's preset items into the file the key names (flags 4),
// then its name (wdmPresetName) and comment (wdmPresetComment) under the key
// followed by "Name" and "Comment", and frees the preset snapshots. Nothing
// for a key without a file.
void PresetSaveByKey(SettingsContext* ctx, const WCHAR* key);
void PresetSaveEntry(SettingsContext* ctx, std::int32_t index);
// Only the name and comment under the key (an entry whose file is read-only
// keeps its file as it is), then the preset snapshots freed.
void PresetWriteEntryTexts(SettingsContext* ctx, const WCHAR* key);
// The "qsd" companion of entry index (0 to 15) in the settings directory,
// loaded from its language section, the entry's name and comment into the
// name items, the watermark checked against the stored stamps, the entry's
// snapshot captured and event 11 sent. Nothing when the entry has no file,
// the companion is missing or the snapshot is already there.
void PresetLoadCompanionFile(SettingsContext* ctx, std::int32_t index);
// Every listed preset loaded (its companion, then the entry) and saved again;
// a file's "Readonly" key is written back after the save.
void PresetResaveAll(SettingsContext* ctx);
// The "condition", "disable" and language sections of the driver's shipped
// preset files and the language sections of its quality files, copied from
// the store the default list names into each file. The store and every file
// must lie where QstIsInstallerPathAllowed allows. 1, 0 when a buffer
// cannot be had.
int PresetInstallDefaultSections(SettingsContext* ctx);

// ---- Quality sets ----
void QualityResetCount(SettingsContext* ctx);
// "qualityname" of the section of the file into name (260 characters). 0.
int QualityInstallReadName(const WCHAR* file, const WCHAR* section, WCHAR* name);
// Appends the file as the next quality set of the printer's section of the
// settings ini, named by name ("NoName" when null or empty); a list already
// at its bound is left as it is. 1.
int QualityInstallAddEntry(const WCHAR* settingsIni, const WCHAR* file, const WCHAR* name, std::int32_t index,
                           SettingsContext* ctx);
void QualityResaveAll(SettingsContext* ctx);

// ---- Stamps ----
// "StampCount" of the driver-directory ini's language section, bounded.
std::int32_t StampReadDefaultCount(SettingsContext* ctx);
// Stamp section index of the driver-directory ini (or of the given ini) into
// the stamp items, the section's name standing in for the printer name
// during the load. The load's answer.
int StampLoadDefaultEntry(SettingsContext* ctx, std::int32_t index);
int StampLoadEntryFromIni(const WCHAR* iniPath, const WCHAR* unusedSection, std::int32_t index,
                          SettingsContext* ctx);
void StampResaveAll(SettingsContext* ctx);

// ---- Custom sizes ----
// "FreeSizeCount" of the driver-directory ini's language section when it is
// exactly 10, else 0.
std::int32_t FreeSizeReadDefaultCount(SettingsContext* ctx);
void FreeSizeWriteCount(SettingsContext* ctx, std::int32_t count);
// Clears the custom-size name, width and length, then loads custom size
// index of the driver-directory ini into items 915-919. The load's answer.
int FreeSizeLoadDefaultEntry(SettingsContext* ctx, std::int32_t index);
void FreeSizeResaveAll(SettingsContext* ctx);

// ---- All lists ----
// The device state saved (a local printer only), the job-merge defaults
// written, then the preset, quality, stamp and custom-size lists rewritten.
// printer null: the context's. 1.
int PageRefreshUserLists(HANDLE printer, SettingsContext* ctx);

// A count key of an ini section, clamped to 0..max (absent or unreadable: 0).
std::int32_t UserListReadCount(const WCHAR* iniPath, const WCHAR* section, const WCHAR* key, std::int32_t max);
