// Presets: named settings files registered for a printer in the settings
// ini ("Count", "PresetList<i>" with its "Name" and "Comment"), applied into
// a context, with an in-memory snapshot of each of the first 16 so that one
// can be applied again without reading its file; and the administrator's
// default section of the settings ini.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Item flag bits that put an item into a preset snapshot: a preset item or a
// stamp item.
inline constexpr std::uint64_t kPresetSnapshotItemFlags = 0xCC;

enum class PresetSnapshotMode : int { Reset = 0, Apply = 1, Capture = 2, Free = 3 };

std::int32_t PrsGetPresetCount(SettingsContext* ctx);
// "PresetList<index>", + "Name" for kind 1, + "Comment" for kind 2; the
// buffer holds kStoredKeyChars characters.
void PrsFormatPresetKey(WCHAR* buffer, std::int32_t index, int kind);
// Appends an entry and frees the snapshots; 1, or 0 without a context or
// when the settings ini cannot be written (the count then stays).
int PrsAppendPreset(SettingsContext* ctx, const WCHAR* path, const WCHAR* name, const WCHAR* comment);
// Writes "Count" = 0 (the entries' keys stay) and frees the snapshots.
void PrsClearPresets(SettingsContext* ctx);
// Reset forgets every slot (a fresh record), Free frees them; Capture fills
// the key's slot from the context; Apply copies the key's slot into the
// context and answers 1 when it held a snapshot. A key that is not
// "PresetList0" to "PresetList15" exactly has no slot (result 0).
std::int32_t PrsPresetSnapshot(SettingsContext* ctx, const WCHAR* key, PresetSnapshotMode mode);
// Loads the file of the key (preset 0's when the key holds no path),
// re-checks the watermark against the stored stamps, captures the snapshot
// and announces the change (event 11); 1. In the UI DLL a preset with a
// snapshot is applied from it alone, and one whose file fails to load is
// removed from the list (its key deleted) with preset 0's file loaded in
// its place; the failed load's status stays in lastIniError for the sheet's
// warning. There the preset's name and comment come from the list where it
// has them (PrsLoadPresetTexts, Keep) and are kept in its snapshot, so the
// sheet names the preset it applied.
int PrsApplyPreset(SettingsContext* ctx, const WCHAR* key);
// PrsApplyPreset of "PresetList<index>" for index 0 to 15; otherwise nothing
// (0).
int PrsApplyPresetIndex(SettingsContext* ctx, std::int32_t index);
// The key's "Name" and "Comment" values into wdmPresetName and
// wdmPresetComment, the texts the sheets' preset name edits show, cut to
// those items' ANSI sizes. A value the list holds no text for empties its
// item (Clear) or leaves it as the preset's file gave it (Keep).
enum class PresetTextGap { Clear, Keep };
void PrsLoadPresetTexts(SettingsContext* ctx, const WCHAR* key, PresetTextGap gap);
// A watermark left on by loaded settings must name one of the first
// `stampLimit` stored stamps, of a known kind: that stamp is loaded again;
// one beyond them, or a watermark that is off, is switched off.
void PrsRecheckWatermark(SettingsContext* ctx, std::int32_t stampLimit);

// The section "<printer>.DefaultSection": load answers 1 when it exists
// (names a machine) and was read; save answers 1 when it was written.
int PrsLoadDefaultSection(SettingsContext* ctx);
int PrsSaveDefaultSection(SettingsContext* ctx);

// The presets', undo stack's and custom sizes' seams of the settings core.
void PrsInstallSeams();
