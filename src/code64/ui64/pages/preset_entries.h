// The preset list's entries as the preset page, its maintenance dialog and
// the property-sheet engine use them: whether an entry may be written, a
// fresh user file for it, its name and comment, finding entries by name,
// and moving and removing entries of the maintenance dialog's list.
//
// A list control's entry names its preset by its text, the entry key
// ("PresetList<i>", i = 0 to 15); an entry whose text is not such a key is
// not acted on. Every ini write is checked: a failed one ends the operation,
// which answers 0.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "platform/ui/user.h"

// The private message the maintenance dialog gets for a duplicate name
// (wParam = the entry's index).
inline constexpr UINT kPresetDuplicateMessage = WM_APP + 4;
// Entry texts and the user file name are read into buffers of this many
// characters.
inline constexpr int kPresetTextChars = 1025;

enum class PresetTextKind : int { Name = 1, Comment = 2 };

// 1 unless the file's "Readonly" key of the printer's section is 1.
int PresetIsFileWritable(SettingsContext* ctx, const WCHAR* path);
// 0 for an index outside 0 to 15, else PresetIsFileWritable of its file.
int PresetIsEntryWritable(SettingsContext* ctx, std::int32_t index);
// The first "user<NNNN>.qst" (0000 to 9999) of the settings directory (the
// per-user one in a terminal-server session outside installation) that is
// free: missing, or without a non-zero "QstMachine" of the printer's
// section. 1 with the path in path (kPresetTextChars characters); 0 and an
// empty path when every name is taken or no directory can be had: a save
// must then be refused rather than overwrite another preset's file.
int PresetMakeUserFileName(SettingsContext* ctx, WCHAR* path);
// Gives entry index (0 to 15) a fresh user file when it has none or its
// file is one of the driver's "qsr" files, and writes it as the entry's
// file. 1 when the entry has a file of its own afterwards, 0 when no name
// was free or the write failed.
int PresetEnsureFileName(SettingsContext* ctx, std::int32_t index);
// The storage of wdmPresetName (37 bytes) and wdmPresetComment (513 bytes)
// in the settings block, ANSI; null without one.
char* PresetGetNameBuffer(SettingsContext* ctx);
char* PresetGetCommentBuffer(SettingsContext* ctx);
// The entry whose name equals name exactly: preferred when it matches, else
// the first; -1 when none does.
std::int32_t PresetFindByName(SettingsContext* ctx, const WCHAR* name, std::int32_t preferred);
// index -1: j of the first pair of entries i < j (ascending i, then j) with
// equal names; index 0 to 15: the first other entry named as that one. -1
// when there is none. PresetPostDuplicate also posts kPresetDuplicateMessage
// with the index to the dialog.
std::int32_t PresetFindDuplicateName(SettingsContext* ctx, HWND dialog, std::int32_t index);
std::int32_t PresetPostDuplicate(SettingsContext* ctx, HWND dialog, std::int32_t index);
// The index a list entry's text names ("PresetList0" to "PresetList15"
// exactly), -1 for any other text or position.
std::int32_t PresetEntryOfListPosition(HWND list, std::int32_t position);
// The name or comment of the list's entry at position into buffer
// (kPresetTextChars characters, empty when absent). 1, 0 when the entry
// names no preset.
int PresetReadEntryText(SettingsContext* ctx, HWND list, std::int32_t position, PresetTextKind kind,
                        WCHAR* buffer);
// Exchanges the file, name and comment of the list's entries at positions a
// and b, then frees the preset snapshots. 1 when done.
int PresetSwapEntries(SettingsContext* ctx, HWND list, std::int32_t a, std::int32_t b);
// Empties the file, name and comment of the list's entry at position (the
// last one) and lowers "Count" by one; the file stays on disk. 1 when done.
int PresetRemoveLastEntry(SettingsContext* ctx, HWND list, std::int32_t position);

// Whether a user file name is taken; tests put their own in place of the
// file check (null: the file check) and get the one before back.
using PresetNameTakenTest = int (*)(SettingsContext* ctx, const WCHAR* path);
PresetNameTakenTest PresetSetNameTakenTest(PresetNameTakenTest test);
