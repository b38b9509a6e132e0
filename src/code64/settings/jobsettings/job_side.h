// The job settings' per-context record, hung off the work area: made when a
// context is created and freed when it is destroyed.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Stored values up to this size are read through the record's transfer
// buffer; larger ones through a temporary buffer.
inline constexpr std::uint32_t kSyncTransferBytes = 1044;

// The in-memory copies of applied presets: slot i belongs to the preset key
// "PresetList<i>". A block holds the bytes of the preset and stamp items in
// item-table order; size is its length in bytes.
inline constexpr int kPresetSnapshotSlots = 16;
struct PresetSnapshot {
  BYTE* block;
  std::uint32_t size;
};

struct JobSide {
  BYTE transfer[kSyncTransferBytes];
  PresetSnapshot presets[kPresetSnapshotSlots];
};

// The context's record, or null (a context made without the job settings).
JobSide* JobSideOf(SettingsContext* ctx);
int JobSideCreate(SettingsContext* ctx);
void JobSideFree(SettingsContext* ctx);
