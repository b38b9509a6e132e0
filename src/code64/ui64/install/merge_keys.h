// The job-merge and preview keys of a printer's section of the settings ini:
// their defaults from the driver-directory ini at installation, the settings
// files a preset or batch installation names, and the per-user folders.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// A row of the key table: the key and the mode that writes it (0 the
// driver-directory ini's defaults, 1 DefaultQst, 2 PresetRefresh, 3
// DefaultQst and BatchInstQst, 4 BatchInstQst).
struct MergeKeyRow {
  const WCHAR* key;
  std::int32_t kind;
};
// The 22 rows, then a row with a null key.
inline constexpr int kMergeKeyRows = 22;
const MergeKeyRow* InstGetMergeKeyTable();

// Writes the keys of a mode into the printer's section of the context's
// settings ini. Mode 1: the value (not null) under DefaultQst; modes 3 and 4:
// the value under the rows of that kind, a null value deleting them; modes 0
// and 2: the driver-directory ini's defaults of the language section (mode 2
// empties only the keys it has no value for) and PresetRefresh, then the
// context's work-record and DEVMODE items are saved. 1, or 0 when a path or
// name is missing, a buffer cannot be had or a write failed.
int InstWriteMergeKeys(SettingsContext* ctx, int mode, const WCHAR* value);
// DrvDefJobMergePath and DrvDefPreviewPath of the printer's section of the
// per-user settings ini: the per-user settings directory with "\QMP" and
// "\PREVIEW". 1 when both were written.
int InstWriteUserDefaultPaths(HANDLE printer);
