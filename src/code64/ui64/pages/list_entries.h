// The feature pages' edits of the user's quality sets, stamps and custom
// sizes: a quality set saved with its name, a stamp deleted with the later
// ones moved up, the custom sizes' defaults and their slots saved, and the
// settings-file dialogs' last path.
//
// Every write is checked: a failed one ends the operation, which answers 0.
// Loads run inside one undo level popped with restore on every path.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// ---- Quality sets ----
// "QualityList<index>", followed by "Name" when withName is set, into a
// buffer of kStoredKeyChars characters.
void QualityFormatListKey(WCHAR* buffer, std::int32_t index, int withName);
// The context's quality items into the file the key names, then
// wdmUserSetName under the key followed by "Name". 1 when both were written,
// 0 for a key without a file or a failed write. The library's quality-set
// save lands here in the UI DLL.
int QualitySaveByKey(SettingsContext* ctx, const WCHAR* key);
// wdmUserSetName := "qualityname" of the language section of the "qsq"
// companion of quality set index (empty when there is none).
void QualityLoadSetName(SettingsContext* ctx, std::int32_t index);

// ---- Stamps ----
// Deletes stamp index: every later stamp moves down by one, then
// "StampCount" drops by one. The count stays as it was until every later
// stamp has moved, so an interrupted delete leaves the list whole. 1 when
// done; 0 for an index outside 0 to count - 1 (nothing happens) or a failed
// write.
int StampDeleteEntry(SettingsContext* ctx, std::int32_t index);
// "StampCount" of the section of the ini, bounded; 0 when absent.
std::int32_t StampReadCount(const WCHAR* iniPath, const WCHAR* section, SettingsContext* ctx);

// ---- Custom sizes ----
// The ten slots from the driver's defaults: names of strings 109 to 118
// (the display name decorated), sizes, tray and orientation from the
// driver-directory ini's "FreeSize<i><language>" sections, A4 portrait in
// tray 4 where a key is missing. 1, 0 without a context.
int FreeSizeLoadDefaults(SettingsContext* ctx);
// Every slot saved into its section of the settings ini (the custom-size
// dialog closed with OK); the context's settings as before. 1, 0 when a
// write failed (the later slots are not written). Under the named mutex, a
// slot not edited here that the settings ini holds is first read again, so
// what another program stored there meanwhile stays; the edit marks are
// cleared.
int FreeSizeRefreshList(SettingsContext* ctx);
// Marks a slot (every slot for -1) as changed in this context since the
// slots were loaded; FreeSizeForgetEdits clears the marks (the slots were
// loaded again).
void FreeSizeMarkEdited(SettingsContext* ctx, std::int32_t slot);
void FreeSizeForgetEdits(SettingsContext* ctx);
// 1 when the display unit is millimetres and dmPaperSize is 256 (custom).
int PrsIsCustomPaperMm(SettingsContext* ctx);
