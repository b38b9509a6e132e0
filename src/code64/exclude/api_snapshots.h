// Snapshots of a context's settings for roll-back: the DEVMODE (1236
// bytes), the work record (4232 bytes) or the whole settings block (DEVMODE,
// device record and work record, 10732 bytes). A snapshot is a zero-filled
// copy owned by the caller until its restore, which frees it.
#pragma once
#include "code64/settings/context/settings_context.h"

// A copy of the part, or null when memory is short or the context has no block.
BYTE* ApiSnapshotDevmode(SettingsContext* ctx);
BYTE* ApiSnapshotWorkRecord(SettingsContext* ctx);
BYTE* ApiSnapshotBlock(SettingsContext* ctx);
// With restore non-zero the copy goes back first; the copy is freed (a null
// copy is ignored).
void ApiRestoreDevmode(SettingsContext* ctx, BYTE* copy, int restore);
void ApiRestoreWorkRecord(SettingsContext* ctx, BYTE* copy, int restore);
void ApiRestoreBlock(SettingsContext* ctx, BYTE* copy, int restore);
