// KVDLDrvSetStatus: one status item changed as a transaction on the
// handle's settings context. The item's set handler stores the record, the
// model's consequences are re-applied, the changed-items bitmap is filled,
// the verify handler confirms the record, and any failure puts the settings
// back as they were.
#pragma once
#include <cstdint>

#include "api_handles.h"
#include "api_tables.h"
#include "code64/settings/context/settings_context.h"

// Results of ApiCompareSetVersion.
enum class ApiSetVersion : std::int32_t {
  Same = 0,     // the record's version is at most the row's
  Newer = 1,    // newer, carried out as far as the row's version goes
  Refused = 2,  // newer with mode 2 (or no record): nothing is changed
};
ApiSetVersion ApiCompareSetVersion(std::uint32_t statusId, const void* record, std::uint32_t rowVersion,
                                   std::int32_t mode);

// The changed-items bitmap size of a level: 32 bytes below level 6, else 64.
std::int32_t ApiChangedBitmapBytes(std::int32_t level);

// Refreshes the open-time snapshot (its font lists freed first) and the
// constraint snapshot, when the context has an open-time snapshot.
void ApiPrepareChangeScan(SettingsContext* ctx, std::int32_t level);
// Records, per status id of the level and linked setting, whether the rules
// disable or hide the whole setting now.
void ApiTakeConstraintSnapshot(SettingsContext* ctx, std::int32_t level);

// After a set: the consequences re-applied, the public DEVMODE re-derived,
// the settings re-validated, and the bitmap (may be null; bitmapBytes from
// the level) filled with the status items whose watched settings changed.
void ResolveAndDiffItems(SettingsContext* ctx, const StatusItemRow* row, const void* record, std::uint8_t* bitmap,
                         std::int32_t level);

// The transaction after the supported-item test; the export's result.
std::int32_t SetStatusTransaction(KvdlApiHandle handle, std::uint32_t statusId, void* record, void* bitmap,
                                  std::int32_t mode);
